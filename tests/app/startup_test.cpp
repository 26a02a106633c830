/*
 * Tests how a copy of the program starts, finds another copy of the same data file and asks it to
 * quit, and how the switch behaves under X11 and Wayland. In the single-instance tests the running
 * copy lives in the test's own thread and answers while that thread pumps events, so a claim or
 * quit request that expects an answer comes from a second thread. The Wayland tests put the real
 * window over fake services and read back the notes, boxes and registrations. Smaller tests cover
 * the session and bus address choices, which depend on environment values and on whether a file
 * exists.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <thread>

#include "abbreviation/fake/fake_abbreviation_service.h"
#include "app/brevix_app.h"
#include "app/session_bus.h"
#include "app/single_instance.h"
#include "app/wayland_session.h"
#include "event_pump.h"
#include "scripted_dialogs.h"

namespace brevix {
namespace {

using namespace std::chrono_literals;
using testing::pump_until;

class SingleInstanceTest : public ::testing::Test {
protected:
    // Just a path: most tests claim it without the file existing, and a test that needs the file
    // creates it.
    QString data_file() const { return home.filePath(QStringLiteral(".brevix_data.json")); }

    // What the running copy answers to `bytes`, sent by a client that then waits; and whether the
    // copy showed its window or began to quit.
    struct Outcome {
        QByteArray reply;
        bool shown;
        bool quit = false;
    };
    // Client and running copy share this thread, so both make progress as events are pumped.
    // Whether each signal came is kept in local counters for the length of the call.
    Outcome send(SingleInstance& running, const QByteArray& bytes) {
        int shown = 0;
        int quit = 0;
        const auto connection =
            QObject::connect(&running, &SingleInstance::show_requested, [&shown] { ++shown; });
        const auto quitting =
            QObject::connect(&running, &SingleInstance::quit_requested, [&quit] { ++quit; });
        QLocalSocket client;
        client.connectToServer(running.socket_path());
        EXPECT_TRUE(pump_until([&] { return client.state() == QLocalSocket::ConnectedState; }));
        client.write(bytes);
        QByteArray reply;
        // The running copy hangs up after a request, well-formed or not, or after a silence.
        pump_until([&] {
            // Replies are gathered piece by piece, since one read returns just what has arrived so
            // far.
            reply += client.readAll();
            return client.state() == QLocalSocket::UnconnectedState;
        });
        reply += client.readAll();
        // The two handlers refer to local counters, so they must be gone before this function
        // returns; `running` lives on and may emit again.
        QObject::disconnect(connection);
        QObject::disconnect(quitting);
        return {reply, shown > 0, quit > 0};
    }

    // "first", "handed over", or the failure's message.
    static std::string claim_role(SingleInstance& instance) {
        // Turns either outcome into one string, so a failing comparison prints the error's own
        // message.
        const Result<SingleInstance::Role> role = instance.claim();
        if (!role) return role.error();
        return *role == SingleInstance::Role::kFirst ? "first" : "handed over";
    }

    // What a later copy with `path` gets while this thread's event loop answers for the running copy.
    std::string claim_while_running(const QString& path) {
        // Written by the second thread and read here after the join, so the plain string needs no
        // lock. The atomic flag merely tells the pump when to stop.
        std::string role;
        std::atomic<bool> done = false;
        std::thread later([&] {
            // Created, used and destroyed in the second thread, since a Qt object belongs to the
            // thread that made it.
            SingleInstance copy(path, runtime.path());
            role = claim_role(copy);
            done = true;
        });
        // Not a fatal check: the thread has to be joined even after a timeout, because destroying
        // a std::thread that is still joinable ends the program. The join also waits until `copy`
        // has been destroyed.
        EXPECT_TRUE(pump_until([&] { return done.load(); }, std::chrono::seconds(20)));
        later.join();
        return role;
    }

    QTemporaryDir home;
    QTemporaryDir runtime;
};

TEST_F(SingleInstanceTest, TheRunningCopyActsOnTheExactRequestAloneAndHangsUpOnAnythingElse) {
    SingleInstance running(data_file(), runtime.path());
    ASSERT_EQ(claim_role(running), "first");

    // The one effect a request may have. Both signals are checked for every case, so a show
    // request that also quit would fail.
    enum Acted { kNothing, kShown, kQuit };
    struct Case {
        QByteArray bytes;
        Acted acted;
    };
    // A request has to match from its first byte to its line end: other letter case, a missing
    // line end or garbage in front makes it count for nothing. In the last case the quit request
    // is acted on and the show request behind it is ignored.
    const Case cases[] = {
        {kShowRequest, kShown},
        {kQuitRequest, kQuit},
        {"brevix show", kNothing},  // cut short, then silence
        {"brevix quit", kNothing},
        {"brevix shout\n", kNothing},
        {"brevix quiet\n", kNothing},
        {"BREVIX SHOW\n", kNothing},
        {"BREVIX QUIT\n", kNothing},
        {"\n", kNothing},
        {QByteArray(100000, 'x'), kNothing},
        {QByteArray("garbage") + kShowRequest, kNothing},
        {QByteArray("garbage") + kQuitRequest, kNothing},
        {QByteArray(kQuitRequest) + kShowRequest, kQuit},  // one request a connection
    };
    // One running copy serves all the cases in turn, so a malformed request must not keep it from
    // answering the next.
    for (const auto& c : cases) {
        // Cut to 40 bytes, which keeps the 100000-byte case from flooding the output.
        SCOPED_TRACE(c.bytes.left(40).toStdString());
        const Outcome outcome = send(running, c.bytes);
        EXPECT_EQ(outcome.shown, c.acted == kShown);
        EXPECT_EQ(outcome.quit, c.acted == kQuit);
        EXPECT_EQ(outcome.reply, c.acted == kShown  ? QByteArray(kShowReply)
                                 : c.acted == kQuit ? QByteArray(kQuitReply)
                                                    : QByteArray());
    }
}

// What --quit gets from the running copy, asked from another thread while this one's event loop
// answers for the running copy.
class QuitRequestTest : public SingleInstanceTest {
protected:
    // Works as claim_while_running does, but asks the running copy to quit. The result is the
    // error's message, "ended" if a copy was there and went away, or "none ran".
    std::string quit_while_running(int patience_ms) {
        std::string outcome;
        std::atomic<bool> done = false;
        std::thread asker([&] {
            SingleInstance asking(data_file(), runtime.path());
            const Result<SingleInstance::Quit> quit = asking.request_quit(patience_ms);
            outcome = !quit ? quit.error() : *quit == SingleInstance::Quit::kEnded ? "ended" : "none ran";
            done = true;
        });
        // The 20 seconds exceed the longest patience the tests pass, 10 seconds, so the request
        // gives up before the pump does.
        EXPECT_TRUE(pump_until([&] { return done.load(); }, std::chrono::seconds(20)));
        asker.join();
        return outcome;
    }
};

TEST_F(QuitRequestTest, TheRunningCopyIsAskedAndWaitedForUntilItHasEnded) {
    // Held by pointer, so the timer below can destroy it while the other thread is still waiting.
    auto running = std::make_unique<SingleInstance>(data_file(), runtime.path());
    ASSERT_EQ(claim_role(*running), "first");
    int asked = 0;
    // As the program does: it begins to quit, and goes a little later, locks last.
    QObject::connect(running.get(), &SingleInstance::quit_requested, [&] {
        ++asked;
        // Destroyed from a timer and not inside the handler, where the object would still be
        // emitting its signal. The 300 ms leave a time in which the copy has been asked but still
        // holds its lock.
        QTimer::singleShot(300, [&running] { running.reset(); });
    });
    // The patience of 10 seconds is far longer than the 300 ms the copy takes, so the wait ends
    // because the copy has gone.
    EXPECT_EQ(quit_while_running(10000), "ended");
    EXPECT_EQ(asked, 1) << "asked again while it was ending";
    EXPECT_EQ(running, nullptr);

    // Nothing runs now: --quit says so at once and leaves no lock behind it.
    EXPECT_EQ(quit_while_running(10000), "none ran");
    // A lock left behind by either quit request would keep this copy from being the first.
    SingleInstance next(data_file(), runtime.path());
    EXPECT_EQ(claim_role(next), "first");
}

TEST_F(QuitRequestTest, ACopyThatDoesNotEndOrDoesNotAnswerIsReportedAfterThePatience) {
    {
        // The block ends this copy's life, so its lock is free for the next one below.
        SingleInstance stays(data_file(), runtime.path());
        ASSERT_EQ(claim_role(stays), "first");
        int asked = 0;
        QObject::connect(&stays, &SingleInstance::quit_requested, [&asked] { ++asked; });
        // The handler counts the request and does nothing more, so the copy answers but stays. The
        // patience of 2000 ms is what the message gives as 2 seconds.
        const std::string outcome = quit_while_running(2000);
        EXPECT_NE(outcome.find("asked to quit but is still running after 2 seconds"), std::string::npos)
            << outcome;
        EXPECT_EQ(asked, 1);
    }
    SingleInstance stuck(data_file(), runtime.path());
    ASSERT_EQ(claim_role(stuck), "first");
    // No event loop runs here, so the holder never answers.
    SingleInstance asking(data_file(), runtime.path());
    // Called from this thread and not through quit_while_running: the call blocks the thread that
    // would have to answer. The message therefore differs from the one for a copy that answered
    // but stayed.
    const Result<SingleInstance::Quit> quit = asking.request_quit(500);
    ASSERT_FALSE(quit);
    EXPECT_NE(quit.error().find("does not answer"), std::string::npos) << quit.error();
}

TEST_F(SingleInstanceTest, ALaterCopyHandsOverToTheRunningOneOfTheSameDataFileOnly) {
    SingleInstance running(data_file(), runtime.path());
    ASSERT_EQ(claim_role(running), "first");
    int shown = 0;
    QObject::connect(&running, &SingleInstance::show_requested, [&shown] { ++shown; });

    // The later copy blocks while it asks; the running copy answers from its event loop.
    EXPECT_EQ(claim_while_running(data_file()), "handed over");
    // The handover is also the request to show the window, and it arrives once.
    EXPECT_EQ(shown, 1);

    // Another data file is another copy, and the first's socket is its user's alone.
    QTemporaryDir other_home;
    // Shares the runtime folder with the first copy and differs in its data file alone, so that
    // has to be enough to separate their locks and sockets.
    SingleInstance other(other_home.filePath(QStringLiteral(".brevix_data.json")), runtime.path());
    EXPECT_EQ(claim_role(other), "first");
    EXPECT_NE(other.socket_path(), running.socket_path());
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(running.socket_path()).constData(), &st), 0);
    // 077 covers all permission bits of the group and of others; none of them may be set.
    EXPECT_EQ(st.st_mode & 077, 0u) << "others may reach the socket";
}

TEST_F(SingleInstanceTest, TheLockAndSocketGoWithTheCopySoTheNextStartRuns) {
    // Kept outside the block, because the path is needed after the copy that reported it has gone.
    QString socket;
    {
        SingleInstance running(data_file(), runtime.path());
        ASSERT_EQ(claim_role(running), "first");
        socket = running.socket_path();
    }
    EXPECT_FALSE(QFile::exists(socket));
    // A socket file left behind, as a crash leaves it, is replaced.
    QFile(socket).open(QIODevice::WriteOnly);
    // The file left at the socket's path is a plain one that nobody listens on, so the claim
    // cannot succeed by connecting to it.
    SingleInstance next(data_file(), runtime.path());
    EXPECT_EQ(claim_role(next), "first");
    // Being first shows that the lock was free; the reply shows that the new socket works as well.
    EXPECT_EQ(send(next, kShowRequest).reply, QByteArray(kShowReply));
}

TEST_F(SingleInstanceTest, ACopyThatHoldsTheLockButDoesNotAnswerIsReportedNotJoined) {
    SingleInstance stuck(data_file(), runtime.path());
    ASSERT_EQ(claim_role(stuck), "first");
    // No event loop runs here, so the holder never answers.
    SingleInstance later(data_file(), runtime.path());
    // The claim blocks this thread, which would have to answer for `stuck`. The result is an error
    // and neither role, so the caller does not take itself for the first copy or believe it has
    // handed over.
    EXPECT_NE(claim_role(later).find("does not answer"), std::string::npos);
}

// Two copies would double every expansion and overwrite each other's saves: the file is one file
// however it is reached.
TEST_F(SingleInstanceTest, TheSameFileThroughASymbolicOrAHardLinkIsTheSameCopy) {
    // The file must exist here, since a hard link can be made to nothing else.
    QFile file(data_file());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    QTemporaryDir elsewhere;
    const QString symbolic = elsewhere.filePath(QStringLiteral("linked.json"));
    // Unlike a symbolic link, a hard link does not lead back to another path. Resolving paths is
    // therefore not enough to recognise it; the file itself has to be identified.
    const QString hard = elsewhere.filePath(QStringLiteral("hard.json"));
    ASSERT_TRUE(QFile::link(data_file(), symbolic));
    // The system call is used because QFile::link makes symbolic links.
    ASSERT_EQ(::link(QFile::encodeName(data_file()).constData(), QFile::encodeName(hard).constData()), 0);

    {
        // Ends with the block, so the lock is free when the next copy is started through the hard
        // link.
        SingleInstance running(data_file(), runtime.path());
        ASSERT_EQ(claim_role(running), "first");
        EXPECT_EQ(claim_while_running(symbolic), "handed over");
        EXPECT_EQ(claim_while_running(hard), "handed over");
    }
    // The other way round: started through a link, the plain path finds it.
    SingleInstance through_link(hard, runtime.path());
    ASSERT_EQ(claim_role(through_link), "first");
    EXPECT_EQ(claim_while_running(data_file()), "handed over");
}

// The lock's folder is the user's alone: one that others can enter is made private, and one that is
// not the user's, or is a link, is never used.
TEST_F(SingleInstanceTest, TheLockFolderIsPrivateAndTheUsersOwnOrNoCopyRuns) {
    const QString open_folder = runtime.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open_folder));
    // Set explicitly, because the mode of a new folder depends on the process's umask.
    ASSERT_EQ(chmod(QFile::encodeName(open_folder).constData(), 0777), 0);
    SingleInstance opened(data_file(), open_folder);
    EXPECT_EQ(claim_role(opened), "first");
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(open_folder).constData(), &st), 0);
    // The claim has taken away the access that 0777 gave to the group and to others.
    EXPECT_EQ(st.st_mode & 077, 0u);

    const QString link_folder = runtime.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(open_folder, link_folder));
    // The link leads to the folder that was just accepted, so it can be refused for nothing but
    // being a link. Another data file is named because `opened` still holds the lock for the
    // first.
    SingleInstance linked(home.filePath(QStringLiteral("b.json")), link_folder);
    EXPECT_NE(claim_role(linked).find("not a folder of this user's"), std::string::npos);

    // Giving a folder to another user takes root's rights, so this part runs for root alone.
    if (geteuid() == 0) {
        // Prepared by another user before Brevix made it.
        const QString foreign = runtime.filePath(QStringLiteral("foreign"));
        ASSERT_TRUE(QDir().mkpath(foreign));
        ASSERT_EQ(chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        SingleInstance taken(home.filePath(QStringLiteral("c.json")), foreign);
        EXPECT_NE(claim_role(taken).find("not a folder of this user's"), std::string::npos);
    }
}

TEST_F(SingleInstanceTest, TheKeyNamesTheSameFileHoweverItIsWritten) {
    const QString plain = data_file();
    const QString roundabout = home.path() + QStringLiteral("/./sub/../.brevix_data.json");
    // The folder has to exist for the path through sub/.. to resolve on disk.
    QDir(home.path()).mkdir(QStringLiteral("sub"));
    EXPECT_EQ(instance_key(plain, QStringLiteral("1000")), instance_key(roundabout, QStringLiteral("1000")));
    // The second argument is part of the key: the same file with 1000 and with 1001 gives two
    // keys.
    EXPECT_NE(instance_key(plain, QStringLiteral("1000")), instance_key(plain, QStringLiteral("1001")));
    // The key must not spell out the folder the data file lies in.
    EXPECT_FALSE(instance_key(plain, QStringLiteral("1000")).contains(home.path()));
}

TEST(DisplaySessionTest, WaylandIsToldApartByItsVariables) {
    struct Case {
        std::string wayland_display, session_type, display;
        DisplaySession expected;
    };
    // Either a Wayland display or the session type "wayland" marks a Wayland session; DISPLAY then
    // tells whether XWayland is there. Without either mark the answer is X11, even when DISPLAY is
    // empty.
    const Case cases[] = {
        {"", "", ":0", DisplaySession::kX11},
        {"", "x11", ":0", DisplaySession::kX11},
        {"", "", "", DisplaySession::kX11},
        {"wayland-0", "wayland", ":0", DisplaySession::kWaylandWithXWayland},
        {"wayland-0", "", ":1", DisplaySession::kWaylandWithXWayland},
        {"", "wayland", ":0", DisplaySession::kWaylandWithXWayland},
        {"wayland-0", "wayland", "", DisplaySession::kWaylandOnly},
        {"", "wayland", "", DisplaySession::kWaylandOnly},
    };
    for (const auto& c : cases) {
        // Takes the place of the environment, so the cases do not depend on the session the tests
        // run in. A name it does not know reads as empty, as an unset variable would.
        const auto variable = [&](const char* name) {
            const std::string n(name);
            return n == "WAYLAND_DISPLAY"    ? c.wayland_display
                   : n == "XDG_SESSION_TYPE" ? c.session_type
                   : n == "DISPLAY"          ? c.display
                                             : std::string();
        };
        EXPECT_EQ(display_session(variable), c.expected)
            << c.wayland_display << "|" << c.session_type << "|" << c.display;
    }
}

// The real window with the fake service behind the Wayland guard, switched on by the user.
class WaylandSwitch : public ::testing::Test {
protected:
    // `with_native`: a service for native Wayland programs is offered too (it starts unless told not to).
    void make(DisplaySession session, bool with_native = false) {
        auto fake_service = std::make_unique<FakeAbbreviationService>();
        // The raw pointer is taken before ownership moves on: the service goes to the guard, the
        // guard to the deps and the deps to the window. The tests steer and inspect the fakes
        // through these pointers.
        fake = fake_service.get();
        std::unique_ptr<FakeAbbreviationService> native_service;
        // Without a native service the guard is given a null pointer, and `native` keeps its
        // previous value.
        if (with_native) {
            native_service = std::make_unique<FakeAbbreviationService>();
            native = native_service.get();
        }
        auto guard = std::make_unique<WaylandAwareService>(std::move(fake_service), session,
                                                           std::move(native_service));
        guard->set_note([this](const std::string& text) { notes.push_back(text); });
        BrevixAppDeps deps;
        deps.service = std::move(guard);
        auto scripted = std::make_unique<testing::ScriptedDialogs>();
        dialogs = scripted.get();
        deps.dialogs = std::move(scripted);
        // When a test calls make a second time, the new window is built over the same data file
        // before the old one is destroyed.
        app = std::make_unique<BrevixApp>(dir.filePath(QStringLiteral(".brevix_data.json")), std::move(deps));
        // One shortcut, so that a switch turned on has something to register and the tests can
        // expect a count of 1.
        ASSERT_TRUE(applied(app->store().set_shortcut(QStringLiteral("General"), QStringLiteral("sig"),
                                                      QStringLiteral("Ann"))));
    }

    // The window is declared last and so is destroyed first, while the folder and the notes its
    // guard writes to still exist.
    QTemporaryDir dir;
    FakeAbbreviationService* fake = nullptr;
    FakeAbbreviationService* native = nullptr;
    testing::ScriptedDialogs* dialogs = nullptr;
    std::vector<std::string> notes;
    std::unique_ptr<BrevixApp> app;
};

TEST_F(WaylandSwitch, WithoutXWaylandTheSwitchStaysOffAndSaysWhy) {
    make(DisplaySession::kWaylandOnly);
    app->toggle_active();
    EXPECT_FALSE(app->active()) << "never on while nothing can expand";
    // The X11 service is not even tried, since there is no X server it could reach.
    EXPECT_EQ(fake->start_count(), 0);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("warning"));
    EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("Wayland")));
    EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("X11 session")));
    EXPECT_TRUE(notes.empty());
}

TEST_F(WaylandSwitch, WithXWaylandItGoesOnAndSaysOnceThatOnlyX11ProgramsAreReached) {
    make(DisplaySession::kWaylandWithXWayland);
    // The second round shows that the registrations do not pile up and that the note is not
    // repeated.
    for (int round = 0; round < 2; ++round) {
        app->toggle_active();
        EXPECT_TRUE(app->active());
        EXPECT_EQ(fake->registrations().size(), 1u);
        app->toggle_active();
        EXPECT_FALSE(app->active());
    }
    ASSERT_EQ(notes.size(), 1u) << "the note comes once a run";
    EXPECT_NE(notes[0].find("XWayland"), std::string::npos);
    EXPECT_NE(notes[0].find("Wayland programs"), std::string::npos);
}

TEST_F(WaylandSwitch, WhenXWaylandRefusesTheFailureSaysWhatWaylandAllows) {
    make(DisplaySession::kWaylandWithXWayland);
    // Set after make and before the switch, because the service is started when the user switches
    // on.
    fake->fail_start_with("The X server lacks the RECORD extension.");
    app->toggle_active();
    EXPECT_FALSE(app->active());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    // The service's own reason is kept and what Wayland allows is added to it. A failed start
    // gives a box and no note.
    EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("RECORD")));
    EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("XWayland")));
    EXPECT_TRUE(notes.empty());
}

TEST_F(WaylandSwitch, WhereTheCompositorOffersAnInputMethodBothRunAndTheNoteSaysWhatIsReached) {
    for (const DisplaySession session :
         {DisplaySession::kWaylandWithXWayland, DisplaySession::kWaylandOnly}) {
        // Both sessions must work with the native service; this flag marks what differs: whether
        // the X11 service runs and whether the note mentions it.
        const bool x11 = session == DisplaySession::kWaylandWithXWayland;
        SCOPED_TRACE(x11 ? "with XWayland" : "without XWayland");
        // The notes belong to the fixture and make does not clear them, so the first session's
        // note would otherwise be counted in the second.
        notes.clear();
        make(session, true);
        app->toggle_active();
        EXPECT_TRUE(app->active());
        EXPECT_TRUE(native->watching());
        EXPECT_EQ(fake->watching(), x11) << "the X11 service runs beside it only where XWayland runs";
        EXPECT_EQ(native->registrations().size(), 1u);
        // The expansion is asked of the native service, which shows that the shortcut registered
        // there can be used.
        ASSERT_TRUE(native->simulate_expansion(U"sig").has_value());
        app->toggle_active();
        EXPECT_FALSE(native->watching());
        EXPECT_FALSE(fake->watching());
        EXPECT_TRUE(dialogs->shown.empty());
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find("Wayland programs whose text fields take input methods"), std::string::npos);
        // Compares two booleans: the phrase has to be present with XWayland and absent without it.
        EXPECT_EQ(notes[0].find("X11 programs through XWayland") != std::string::npos, x11);
    }
}

TEST_F(WaylandSwitch, WhenTheInputMethodIsTakenOnlyXWaylandIsServedAndTheReasonIsGiven) {
    // With XWayland there is still a service to fall back on, so the switch goes on and a note
    // gives the reason. The second half removes that fallback, and the same failure keeps the
    // switch off and comes as a box.
    make(DisplaySession::kWaylandWithXWayland, true);
    native->fail_start_with("Another input method (such as fcitx5 or IBus) is running.");
    app->toggle_active();
    EXPECT_TRUE(app->active());
    EXPECT_TRUE(fake->watching());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("Another input method"), std::string::npos);
    EXPECT_NE(notes[0].find("only in programs that run through XWayland"), std::string::npos);

    // This also brings new dialogs, so the count of boxes below starts from zero.
    make(DisplaySession::kWaylandOnly, true);
    native->fail_start_with("Another input method (such as fcitx5 or IBus) is running.");
    app->toggle_active();
    EXPECT_FALSE(app->active());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("Another input method")));
}

TEST_F(WaylandSwitch, OnX11NothingIsAddedToWhatTheServiceSays) {
    // With X11 the guard should go unnoticed: the switch goes on with neither a note nor a box.
    make(DisplaySession::kX11);
    app->toggle_active();
    EXPECT_TRUE(app->active());
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST(SessionBusAddress, AnExistingBusIsUsedAndNoneIsNeverLaunched) {
    QTemporaryDir runtime;
    const QString socket = runtime.filePath(QStringLiteral("bus"));
    // An address that is already given is returned unchanged, although no socket exists at the
    // other path.
    EXPECT_EQ(session_bus_address("unix:path=/run/user/1000/bus", socket), "unix:path=/run/user/1000/bus");
    EXPECT_EQ(session_bus_address("", socket), "disabled:") << "no socket yet";
    EXPECT_EQ(session_bus_address("", QString()), "disabled:");
    // A plain file is enough here, since the path's existence is what changes the answer from
    // "disabled:" to an address built from that path.
    QFile(socket).open(QIODevice::WriteOnly);
    EXPECT_EQ(session_bus_address("", socket), "unix:path=" + socket.toUtf8());
}

}  // namespace
}  // namespace brevix
