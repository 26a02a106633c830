/*
 * Serves one web page with a text field on the loopback address and tracks what the field holds,
 * so a test can wait for text typed in a browser. An acceptor thread hands each connection to a
 * thread that reads one request, answers it and closes. The page fetches the case number, reports
 * when its field is ready and posts changes of the field. The answering threads store these under
 * mutex_ and signal changed_, on which begin_case() and wait_for_value() wait. Call begin_case()
 * before typing, as values are accepted only for the current case.
 */
#include "local_page_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace brevix::e2e {

namespace {

// The page polls for the current case; on a new one it empties and focuses the field, and says it is
// ready only once the document has the keyboard focus and the field is the focused element (and
// leaves the focus alone after that, so a key that moves it shows). Every
// change of the field is posted back with a sequence number, so a late answer never hides a newer one,
// and with how long ago (on the page's clock) the change was, so the server can tell when it happened.
constexpr char kPage[] = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>brevix-page</title></head>
<body>
<textarea id="field" rows="24" cols="100"></textarea>
<button id="after">after</button>
<script>
const field = document.getElementById('field');
let sequence = 0, current = -1, announced = -1, pending = null, changedAt = 0;
function post(path, body) { return fetch(path, {method: 'POST', body: body}); }
field.addEventListener('input', () => {
  changedAt = performance.now();
  clearTimeout(pending);
  pending = setTimeout(() => {
    const lag = performance.now() - changedAt;
    post('/value', (++sequence) + '\n' + current + '\n' + lag + '\n' + field.value);
  }, 20);
});
async function poll() {
  try {
    const answer = await fetch('/case', {cache: 'no-store'});
    const number = parseInt(await answer.text());
    if (number !== current) { current = number; field.value = ''; field.focus(); }
    if (announced !== current && document.hasFocus() && document.activeElement === field) {
      await post('/ready', String(current));
      announced = current;
    } else if (announced !== current && document.activeElement !== field) {
      field.focus();
    }
  } catch (e) {}
  setTimeout(poll, 40);
}
poll();
</script>
</body></html>
)html";

// The length is in bytes, as HTTP wants, not in characters. Each reply closes its connection,
// which is why serve() reads just one request.
std::string response(const std::string& status, const std::string& type, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

// Reads one request: the request line and headers, then a body of Content-Length bytes.
bool read_request(int connection, const std::atomic<bool>& stopping, std::string& method, std::string& path,
                  std::string& body) {
    // Collects bytes until the request is whole, for at most 30 seconds in all. For "POST /ready
    // HTTP/1.1" with "Content-Length: 1" and the body "3", it stops one byte after the blank line
    // and gives "POST", "/ready" and "3". Without that header the length stays 0 and the body
    // empty.
    std::string data;
    std::size_t header_end = std::string::npos;
    std::size_t length = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!stopping && std::chrono::steady_clock::now() < deadline) {
        if (header_end == std::string::npos) {
            header_end = data.find("\r\n\r\n");
            if (header_end != std::string::npos) {
                std::string headers = data.substr(0, header_end);
                // Header names may come in either case, so a lowered copy is searched; the body in
                // `data` stays untouched.
                for (char& c : headers) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const auto at = headers.find("content-length:");
                // 15 is the length of "content-length:"; strtoul skips the space after it.
                if (at != std::string::npos) length = std::strtoul(headers.c_str() + at + 15, nullptr, 10);
            }
        }
        // Tested before waiting for more input, since the last read may already have completed the
        // request. The 4 is the blank line's "\r\n\r\n".
        if (header_end != std::string::npos && data.size() >= header_end + 4 + length) break;
        pollfd p{connection, POLLIN, 0};
        // Waits in steps of 100 ms, so that a silent connection still notices `stopping` soon and
        // does not hold up the destructor.
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[8192];
        const ssize_t n = read(connection, buffer, sizeof buffer);
        if (n <= 0) return false;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    // The loop also ends on stopping or at the deadline, with the request perhaps incomplete, so
    // this is checked once more.
    if (header_end == std::string::npos || data.size() < header_end + 4 + length) return false;
    const auto first_space = data.find(' ');
    const auto second_space = data.find(' ', first_space + 1);
    if (first_space == std::string::npos || second_space == std::string::npos) return false;
    method = data.substr(0, first_space);
    path = data.substr(first_space + 1, second_space - first_space - 1);
    body = data.substr(header_end + 4, length);
    return true;
}

}  // namespace

std::unique_ptr<LocalPageServer> LocalPageServer::start(std::string& error) {
    std::unique_ptr<LocalPageServer> server(new LocalPageServer);
    // Close-on-exec keeps the socket out of programs the test launches, such as the browser; a
    // child holding it would keep the port in use.
    server->listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server->listener_ < 0) {
        error = "cannot make a socket";
        return nullptr;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one, so servers running side by side do not collide;
    // getsockname() then tells which it is.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (bind(server->listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(server->listener_, 64) != 0 ||
        getsockname(server->listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        error = "cannot listen on 127.0.0.1";
        return nullptr;
    }
    server->port_ = ntohs(address.sin_port);
    // The thread keeps a plain pointer. The object stays at its place on the heap when the
    // unique_ptr is returned, and its destructor joins the thread.
    server->acceptor_ = std::thread([s = server.get()] { s->accept_loop(); });
    return server;
}

// The order matters: the acceptor is joined first because it adds to and erases from connections_,
// and only then can the list be walked. The listener is closed last, as the acceptor polls it
// until it ends.
LocalPageServer::~LocalPageServer() {
    stopping_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& c : connections_) c.thread.join();
    if (listener_ >= 0) close(listener_);
}

std::string LocalPageServer::url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

// While it runs, only this thread touches connections_, so the list needs no lock. The 100 ms poll
// bounds how long a stop goes unnoticed.
void LocalPageServer::accept_loop() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        // A browser may open a connection and send nothing for a while; each one gets its own thread.
        auto done = std::make_shared<std::atomic<bool>>(false);
        // The flag is shared between the thread and its list entry, and is set as the thread's
        // last step.
        connections_.push_back({std::thread([this, connection, done] {
                                    serve(connection);
                                    *done = true;
                                }),
                                done});
        // Clears away finished threads each time a connection comes in, as the page polls many
        // times a second and the list would otherwise keep growing. Joining is brief because
        // `done` is already set.
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (*it->done) {
                it->thread.join();
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void LocalPageServer::serve(int connection) {
    std::string method, path, body;
    if (read_request(connection, stopping_, method, path, body)) {
        const std::string reply = answer(method, path, body);
        std::size_t sent = 0;
        while (sent < reply.size()) {
            // send() may take only part of the reply, hence the loop. MSG_NOSIGNAL makes a browser
            // that has gone away an error here instead of a SIGPIPE that would end the test
            // program.
            const ssize_t n = send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
    }
    close(connection);
}

// Runs on the connections' threads, so the whole answer is made under the lock that the waiting
// test functions share.
std::string LocalPageServer::answer(const std::string& method, const std::string& path,
                                    const std::string& body) {
    std::lock_guard lock(mutex_);
    if (method == "GET" && path == "/") return response("200 OK", "text/html; charset=utf-8", kPage);
    if (method == "GET" && path == "/case") return response("200 OK", "text/plain", std::to_string(case_));
    if (method == "POST" && path == "/ready") {
        // A late report for an earlier case is ignored; otherwise begin_case() could return before
        // the field was emptied for the new one.
        if (std::atoi(body.c_str()) == case_) ready_case_ = case_;
        changed_.notify_all();
        return response("204 No Content", "text/plain", "");
    }
    if (method == "POST" && path == "/value") {
        // "<sequence>\n<case>\n<ms since the change>\n<the field's value>"
        const auto first = body.find('\n');
        // A missing line break is carried along as npos, so a malformed body fails the single test
        // of `third` and changes nothing.
        const auto second = first == std::string::npos ? first : body.find('\n', first + 1);
        const auto third = second == std::string::npos ? second : body.find('\n', second + 1);
        if (third != std::string::npos) {
            const long sequence = std::strtol(body.c_str(), nullptr, 10);
            const int number = std::atoi(body.c_str() + first + 1);
            // Drops a value posted for another case, and one overtaken by a later change, since
            // requests on separate connections may arrive out of order.
            if (number == case_ && sequence > value_sequence_) {
                value_sequence_ = sequence;
                const double lag_ms = std::strtod(body.c_str() + second + 1, nullptr);
                // The page's clock cannot be compared with this one, so only the elapsed time is
                // used: a lag of 25 ms puts the change 25 ms before now. The time the request took
                // to arrive is not taken off.
                value_changed_at_ = std::chrono::steady_clock::now() -
                                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double, std::milli>(lag_ms));
                // The rest of the body is the value, line breaks included: "7\n3\n12.5\nab\ncd"
                // gives "ab\ncd".
                value_ = body.substr(third + 1);
            }
        }
        changed_.notify_all();
        return response("204 No Content", "text/plain", "");
    }
    return response("404 Not Found", "text/plain", "");
}

// Changing case_ is the whole signal: the page sees it at its next poll, empties and focuses the
// field and posts /ready. False means that did not happen in time. The wait releases the lock,
// without which those requests could not be answered.
bool LocalPageServer::begin_case(int number, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    case_ = number;
    // The page empties its field by script, which raises no input event and so posts nothing; the
    // old value has to be cleared here. value_sequence_ is kept, since the page goes on counting
    // from case to case.
    value_.clear();
    value_changed_at_.reset();
    return changed_.wait_for(lock, timeout, [&] { return ready_case_ == number; });
}

// On a timeout the value held at that moment is returned, so the caller can show how it differs
// from `expected`.
std::string LocalPageServer::wait_for_value(const std::string& expected, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return value_ == expected; });
    return value_;
}

}  // namespace brevix::e2e

namespace brevix::e2e {

// Empty from begin_case() until the first change of that case is accepted; then the time of the
// latest accepted change, the one that gave value_.
std::optional<std::chrono::steady_clock::time_point> LocalPageServer::value_changed_at() {
    std::lock_guard lock(mutex_);
    return value_changed_at_;
}

}  // namespace brevix::e2e
