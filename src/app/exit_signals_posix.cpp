#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>

#include "app/exit_signals.h"

namespace brevix {

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

// The write end of the self-pipe; the handler may touch nothing else.
volatile sig_atomic_t g_write_fd = -1;

void on_signal(int number) {
    const int saved_errno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (g_write_fd >= 0) {
        // A full pipe already holds a request to end; dropping this one loses nothing.
        [[maybe_unused]] const ssize_t written = write(g_write_fd, &byte, 1);
    }
    errno = saved_errno;
}

}  // namespace

struct ExitSignals::Impl {
    int fds[2] = {-1, -1};
    QSocketNotifier* notifier = nullptr;
    std::array<struct sigaction, kSignals.size()> previous{};
    bool installed = false;
};

void ExitSignals::restore_handlers() {
    if (!impl_->installed) return;
    impl_->installed = false;
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &impl_->previous[i], nullptr);
}

ExitSignals::ExitSignals(QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>()) {
    if (pipe2(impl_->fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_write_fd = impl_->fds[1];
    impl_->notifier = new QSocketNotifier(impl_->fds[0], QSocketNotifier::Read, this);
    connect(impl_->notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        bool requested = false;
        while (read(impl_->fds[0], &byte, 1) == 1) requested = true;
        if (!requested) return;
        // One request is enough: a second signal, should the orderly end hang, ends it the hard way.
        restore_handlers();
        emit exit_requested(byte);
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &impl_->previous[i]);
    impl_->installed = true;
}

ExitSignals::~ExitSignals() {
    if (impl_->fds[0] >= 0) {
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            sigaction(kSignals[i], &impl_->previous[i], nullptr);
        g_write_fd = -1;
        delete impl_->notifier;
        close(impl_->fds[0]);
        close(impl_->fds[1]);
    }
}

}  // namespace brevix
