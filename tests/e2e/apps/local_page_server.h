#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace brevix::e2e {

// A web server on 127.0.0.1 for one browser: it serves a page with a text field, tells the page when a
// new case starts (the page then empties the field and focuses it) and keeps what the page posts back.
class LocalPageServer final {
public:
    static std::unique_ptr<LocalPageServer> start(std::string& error);
    ~LocalPageServer();

    LocalPageServer(const LocalPageServer&) = delete;
    LocalPageServer& operator=(const LocalPageServer&) = delete;

    std::string url() const;
    // The window title the page sets.
    static const char* title() { return "brevix-page"; }

    // Starts case `number` (from 1) and waits until the page has an empty, focused field for it.
    bool begin_case(int number, std::chrono::milliseconds timeout);
    // What the field holds in the current case, once it equals `expected` or `timeout` passes.
    std::string wait_for_value(const std::string& expected, std::chrono::milliseconds timeout);
    // When the field changed to the value last posted (on this process's steady clock, less the time
    // the answer took on its way).
    std::optional<std::chrono::steady_clock::time_point> value_changed_at();

private:
    LocalPageServer() = default;
    void accept_loop();
    void serve(int connection);
    std::string answer(const std::string& method, const std::string& path, const std::string& body);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ = false;
    std::thread acceptor_;
    std::mutex mutex_;
    std::condition_variable changed_;
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Touched by the accepting thread only (and the destructor once it has stopped).
    std::list<Connection> connections_;
    int case_ = 0;
    int ready_case_ = 0;
    long value_sequence_ = 0;
    std::string value_;
    std::optional<std::chrono::steady_clock::time_point> value_changed_at_;
};

}  // namespace brevix::e2e
