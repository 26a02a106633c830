#pragma once
#include <QObject>
#include <memory>

namespace brevix {

// Turns the system's requests to end the program (SIGTERM, SIGINT, SIGHUP on Linux) into a signal on
// the UI thread, so that the program ends the same orderly way as through its own Quit. Only one may
// exist at a time; the previous handlers come back after the first request, or when it goes.
class ExitSignals final : public QObject {
    Q_OBJECT
public:
    explicit ExitSignals(QObject* parent = nullptr);
    ~ExitSignals() override;

signals:
    // `number` is the system's signal number.
    void exit_requested(int number);

private:
    void restore_handlers();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace brevix
