#pragma once
#include <QObject>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "store/data_file_save.h"

namespace brevix {

// Runs the data file's saves, one at a time, on a thread of its own, and tells the thread it lives on
// when one is done. That thread looks every few milliseconds while a save runs: nothing of Qt is
// touched from the worker.
class SaveWorker final : public QObject {
    Q_OBJECT
public:
    explicit SaveWorker(QObject* parent = nullptr);
    // Finishes the save under way first: a file half replaced is never left behind.
    ~SaveWorker() override;

    // Starts saving `request`; only when no save is under way.
    void start(SaveRequest request);
    // Whether a save was started and its outcome not yet taken.
    bool busy() const { return busy_; }
    // Waits for the save under way and gives its outcome; only while busy.
    Result<SaveOutcome> take();
    // Frees `map` on the worker: the last copy of a large map takes milliseconds to free.
    void let_go(CategoryMap map);

    static constexpr int kLookMs = 4;

signals:
    // The save under way is done; take() gives its outcome at once.
    void done();

private:
    void run();
    void look();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<SaveRequest> request_;
    std::optional<Result<SaveOutcome>> outcome_;
    std::vector<CategoryMap> let_go_;
    bool stopping_ = false;
    // Touched by the owner's thread alone.
    bool busy_ = false;
    QTimer look_;
    std::thread thread_;
};

}  // namespace brevix
