#include "app_targets.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include "local_page_server.h"

namespace brevix::e2e {

namespace {

constexpr const char* kSwingEditor = BREVIX_SWING_EDITOR;

std::string file_content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    return static_cast<bool>(out);
}

std::string drop_suffix(std::string_view text, std::string_view suffix) {
    if (text.ends_with(suffix)) text.remove_suffix(suffix.size());
    return std::string(text);
}

std::string drop_byte_order_mark(std::string_view text) {
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
    return std::string(text);
}

// Window names are matched as regular expressions.
std::string escaped_for_pattern(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// Environment shared by the desktop programs: their own HOME, no session bus or accessibility bus
// to wait for, settings kept in memory, and real windows for Qt programs even when the test script
// runs widget tests offscreen.
std::vector<std::string> program_environment(const std::string& home) {
    return {"HOME=" + home,
            "XDG_CONFIG_HOME=" + home + "/.config",
            "XDG_CACHE_HOME=" + home + "/.cache",
            "XDG_DATA_HOME=" + home + "/.local/share",
            "XDG_RUNTIME_DIR=" + home,
            "DBUS_SESSION_BUS_ADDRESS=disabled:",
            "QT_QPA_PLATFORM=xcb",
            "GSETTINGS_BACKEND=memory",
            "NO_AT_BRIDGE=1",
            "LANG=C.UTF-8",
            "LC_ALL=C.UTF-8"};
}

// A terminal running `cat` into a file, a fresh one per case: the bytes the terminal hands its program.
class TerminalTarget final : public AppTarget {
public:
    TerminalTarget(const Desktop& desktop, std::string program, TerminalInput input)
        : desktop_(desktop),
          program_(std::move(program)),
          home_(desktop.make_folder(program_)),
          input_(input) {}

    bool begin(int number, std::string& error) override {
        close_current();
        const std::string name = program_ + "-case-" + std::to_string(number);
        output_path_ = home_ + "/" + name + ".txt";
        std::string command =
            std::string(input_ == TerminalInput::kBytes ? "stty -icanon -echo min 1; " : "") + "exec cat > " +
            output_path_;
        if (input_ == TerminalInput::kReadline) {
            // Readline echoes on its output, so each line is written on its own.
            const std::string script = home_ + "/readline.sh";
            if (!write_file(script,
                            "while IFS= read -r -e line; do printf '%s\\n' \"$line\" >> \"$1\"; done\n")) {
                error = "cannot write " + script;
                return false;
            }
            command = "exec bash --norc --noprofile " + script + " " + output_path_;
        }
        std::vector<std::string> argv;
        if (program_ == "xterm") {
            argv = {"xterm", "-T", name, "-n", name, "-geometry", "100x30", "-e", "sh", "-c", command};
        } else {
            argv = {"lxterminal", "--no-remote", "--title=" + name, "--command=sh -c '" + command + "'"};
        }
        process_ = desktop_.session().launch(argv, program_environment(home_));
        window_ = process_ ? desktop_.find_window_matching("^" + name + "$", 30s) : std::string();
        if (window_.empty()) {
            error = program_ + " did not open its window";
            return false;
        }
        if (!desktop_.activate(window_)) {
            error = program_ + "'s window could not be focused";
            return false;
        }
        return true;
    }

    std::string read_back(const std::string& expected) override {
        // `cat` writes whole lines.
        desktop_.session().key({"Return"});
        wait_until([&] { return file_content(output_path_) == expected + "\n"; }, 15s);
        const std::string got = file_content(output_path_);
        close_current();
        return drop_suffix(got, "\n");
    }

    std::optional<std::string> content_now() override {
        if (input_ == TerminalInput::kLines) return std::nullopt;
        return file_content(output_path_);
    }

    ~TerminalTarget() override { close_current(); }

private:
    void close_current() {
        if (!process_) return;
        // Ctrl-D ends a reader of lines; a byte reader is simply ended.
        if (input_ != TerminalInput::kBytes) {
            desktop_.session().key({"ctrl+d"});
            process_->wait(3s);
        }
        process_.reset();
    }

    const Desktop& desktop_;
    const std::string program_;
    const std::string home_;
    const TerminalInput input_;
    std::unique_ptr<ChildProcess> process_;
    std::string window_;
    std::string output_path_;
};

// Saves with Ctrl+S (after the keys `before`, Emacs's Ctrl+X) until the file holds what is expected (or the
// time is up): a save may come before the program has taken in the last of the text.
std::string save_until(const XvfbSession& session, const std::string& path, const std::string& expected,
                       std::string (*normalise)(std::string), const std::vector<std::string>& before = {}) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!before.empty()) session.key(before);
        session.key({"ctrl+s"});
        if (wait_until([&] { return normalise(file_content(path)) == expected; }, 3s)) break;
    }
    return normalise(file_content(path));
}

std::string as_saved(std::string text) {
    return text;
}

// LibreOffice's text export starts with a byte order mark and ends every paragraph with a line break.
std::string as_saved_by_writer(std::string text) {
    return drop_suffix(drop_byte_order_mark(text), "\n");
}

// A text editor opened on an empty file, a fresh one per case; read back by saving.
class EditorTarget final : public AppTarget {
public:
    EditorTarget(const Desktop& desktop, std::string program)
        : desktop_(desktop), program_(std::move(program)), home_(desktop.make_folder(program_)) {
        if (program_ == "featherpad") {
            // FeatherPad adds a line break at the end of a saved file unless told not to.
            desktop.make_folder(program_ + "/.config/featherpad");
            write_file(home_ + "/.config/featherpad/fp.conf", "[text]\nappendEmptyLine=false\n");
        } else if (program_ == "geany") {
            // So does Geany.
            desktop.make_folder(program_ + "/.config/geany");
            write_file(home_ + "/.config/geany/geany.conf", "[geany]\npref_editor_new_line=false\n");
        }
    }

    bool begin(int number, std::string& error) override {
        process_.reset();
        const std::string name = program_ + "-case-" + std::to_string(number) + ".txt";
        path_ = home_ + "/" + name;
        if (!write_file(path_, "")) {
            error = "cannot write " + path_;
            return false;
        }
        process_ = desktop_.session().launch(command(), program_environment(home_));
        const std::string window =
            process_ ? desktop_.find_window_matching(escaped_for_pattern(name), 30s) : std::string();
        if (window.empty()) {
            error = program_ + " did not open a window for " + path_;
            return false;
        }
        if (!desktop_.activate(window)) {
            error = program_ + "'s window for " + path_ + " could not be focused";
            return false;
        }
        return true;
    }

    std::string read_back(const std::string& expected) override {
        if (program_ == "emacs") return save_until(desktop_.session(), path_, expected, as_saved, {"ctrl+x"});
        return save_until(desktop_.session(), path_, expected, as_saved);
    }

private:
    std::vector<std::string> command() const {
        // Emacs without the user's init files, and without the line break text mode adds on saving.
        if (program_ == "emacs")
            return {"emacs", "-Q", "--eval", "(setq mode-require-final-newline nil)", path_};
        // A Geany of its own, not one already running with its socket.
        if (program_ == "geany") return {"geany", "--new-instance", "--no-session", path_};
        if (program_ == "java") return {"java", std::string(kSwingEditor), path_};
        return {program_, path_};
    }

    const Desktop& desktop_;
    const std::string program_;
    const std::string home_;
    std::unique_ptr<ChildProcess> process_;
    std::string path_;
};

// LibreOffice Writer, started once; each case opens a new empty text file in it by path.
class WriterTarget final : public AppTarget {
public:
    explicit WriterTarget(const Desktop& desktop)
        : desktop_(desktop), home_(desktop.make_folder("libreoffice")) {
        // A fresh profile that saves text files as text without asking which format to keep.
        desktop.make_folder("libreoffice/profile/user");
        write_file(home_ + "/profile/user/registrymodifications.xcu",
                   R"xml(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Save/Document"><prop oor:name="WarnAlienFormat" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)xml");
    }

    bool begin(int number, std::string& error) override {
        const std::string name = "writer-case-" + std::to_string(number) + ".txt";
        path_ = home_ + "/" + name;
        if (!write_file(path_, "")) {
            error = "cannot write " + path_;
            return false;
        }
        // A second start hands the file to the running instance and ends.
        auto process =
            desktop_.session().launch({"soffice", "-env:UserInstallation=file://" + home_ + "/profile",
                                       "--norestore", "--nologo", "--writer", path_},
                                      program_environment(home_));
        if (!process) {
            error = "soffice did not start";
            return false;
        }
        if (!first_) first_ = std::move(process);
        const std::string window =
            desktop_.find_window_matching(escaped_for_pattern(name) + " - LibreOffice Writer", 90s);
        if (window.empty()) {
            error = "LibreOffice Writer did not open a window for " + path_;
            return false;
        }
        if (!desktop_.activate(window)) {
            error = "LibreOffice Writer's window for " + path_ + " could not be focused";
            return false;
        }
        return true;
    }

    std::string read_back(const std::string& expected) override {
        return save_until(desktop_.session(), path_, expected, as_saved_by_writer);
    }

private:
    const Desktop& desktop_;
    const std::string home_;
    std::unique_ptr<ChildProcess> first_;
    std::string path_;
};

// A browser showing a local page with a text field, which posts the field's value to the test's server.
class BrowserTarget final : public AppTarget {
public:
    BrowserTarget(const Desktop& desktop, std::string program, std::unique_ptr<LocalPageServer> server)
        : desktop_(desktop),
          program_(std::move(program)),
          home_(desktop.make_folder(program_)),
          server_(std::move(server)) {}

    bool begin(int number, std::string& error) override {
        // A browser that failed once is not waited for again in every case.
        if (!launch_error_.empty()) {
            error = launch_error_;
            return false;
        }
        if (!process_ && !launch(launch_error_)) {
            error = launch_error_;
            return false;
        }
        if (!desktop_.activate(window_)) {
            error = program_ + "'s window could not be focused";
            return false;
        }
        // The first time includes loading the page.
        const bool first = !page_waited_for_;
        page_waited_for_ = true;
        if (!server_->begin_case(number, first ? 60s : 20s)) {
            error = "the page in " + program_ + " did not get the keyboard focus";
            return false;
        }
        return true;
    }

    std::string read_back(const std::string& expected) override {
        return server_->wait_for_value(expected, 15s);
    }
    std::optional<std::string> content_now() override { return server_->wait_for_value({}, 0ms); }
    std::optional<std::chrono::steady_clock::time_point> changed_at() override {
        return server_->value_changed_at();
    }

private:
    bool launch(std::string& error) {
        const std::string profile = home_ + "/profile";
        desktop_.make_folder(program_ + "/profile");
        std::vector<std::string> argv;
        std::string title_pattern;
        if (program_ == "firefox-esr") {
            // A fresh profile that shows no first-run, privacy or default-browser pages.
            write_file(profile + "/user.js", R"js(user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.policy.firstRunURL", "");
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.auto", false);
user_pref("app.normandy.enabled", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
)js");
            argv = {"firefox-esr", "--no-remote", "--new-instance", "-profile", profile, server_->url()};
            title_pattern = "^" + std::string(LocalPageServer::title()) + ".*Mozilla Firefox$";
        } else {
            argv = {"chromium",
                    "--user-data-dir=" + profile,
                    "--no-first-run",
                    "--no-default-browser-check",
                    "--disable-background-networking",
                    "--disable-component-update",
                    "--disable-sync",
                    "--disable-gpu",
                    "--password-store=basic"};
            // Chromium refuses to run as root with its sandbox on.
            if (geteuid() == 0) argv.push_back("--no-sandbox");
            argv.push_back(server_->url());
            title_pattern = "^" + std::string(LocalPageServer::title()) + " - Chromium$";
        }
        std::vector<std::string> environment = program_environment(home_);
        environment.push_back("MOZ_CRASHREPORTER_DISABLE=1");
        process_ = desktop_.session().launch(argv, environment);
        window_ = process_ ? desktop_.find_window_matching(title_pattern, 90s) : std::string();
        if (window_.empty()) {
            error = program_ + " did not show the local page";
            process_.reset();
            return false;
        }
        return true;
    }

    const Desktop& desktop_;
    const std::string program_;
    const std::string home_;
    std::unique_ptr<LocalPageServer> server_;
    std::unique_ptr<ChildProcess> process_;
    std::string window_;
    std::string launch_error_;
    bool page_waited_for_ = false;
};

}  // namespace

const std::vector<std::string>& matrix_programs() {
    static const std::vector<std::string> programs{"xterm",       "lxterminal", "mousepad",   "featherpad",
                                                   "emacs",       "geany",      "java",       "abiword",
                                                   "firefox-esr", "chromium",   "libreoffice"};
    return programs;
}

std::string package_of(const std::string& program) {
    if (program == "libreoffice") return "libreoffice-writer";
    if (program == "emacs") return "emacs-gtk";
    if (program == "java") return "openjdk-17-jdk";
    return program;
}

std::unique_ptr<AppTarget> make_app_target(const std::string& program, const Desktop& desktop,
                                           std::string& error, TerminalInput input) {
    if (program == "xterm" || program == "lxterminal")
        return std::make_unique<TerminalTarget>(desktop, program, input);
    if (program == "mousepad" || program == "featherpad" || program == "abiword" || program == "emacs" ||
        program == "geany" || program == "java")
        return std::make_unique<EditorTarget>(desktop, program);
    if (program == "libreoffice") return std::make_unique<WriterTarget>(desktop);
    if (program == "firefox-esr" || program == "chromium") {
        auto server = LocalPageServer::start(error);
        if (!server) return nullptr;
        return std::make_unique<BrowserTarget>(desktop, program, std::move(server));
    }
    error = "no target for " + program;
    return nullptr;
}

}  // namespace brevix::e2e
