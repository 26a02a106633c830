// GCC 12 with the sanitizers warns falsely (-Wmaybe-uninitialized) inside <regex>'s own code, where it is
// inlined into this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "accessibility_bus.h"

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "wait_until.h"

namespace brevix::e2e {

namespace {

using namespace std::chrono_literals;

// Applies to each gdbus run by itself. One pass of find() makes two such runs for each node it
// visits.
constexpr auto kCallTimeout = 5s;
constexpr char kRegistry[] = "org.a11y.atspi.Registry";
constexpr char kRoot[] = "/org/a11y/atspi/accessible/root";

// An object path means something only on the connection that owns it, so both parts are needed to
// address a control.
struct Node {
    std::string bus;
    std::string path;
};

// gdbus prints an array of (bus name, object path) as [(':1.4', objectpath '/a'), (':1.4', '/b')].
std::vector<Node> nodes_in(const std::string& printed) {
    // gdbus writes the type only on the first element, hence the optional objectpath. Text that
    // does not fit the pattern is passed over, so an empty array gives no nodes.
    static const std::regex pair(R"(\('(:[0-9.]+)', (?:objectpath )?'([^']+)'\))");
    std::vector<Node> nodes;
    for (auto it = std::sregex_iterator(printed.begin(), printed.end(), pair); it != std::sregex_iterator();
         ++it)
        nodes.push_back({(*it)[1].str(), (*it)[2].str()});
    return nodes;
}

// A property printed as (<'text'>,).
std::string text_in(const std::string& printed) {
    // Backslash escapes are returned as printed, and output without such a text gives an empty
    // string.
    static const std::regex text(R"(<'((?:[^'\\]|\\.)*)'>)");
    std::smatch match;
    return std::regex_search(printed, match, text) ? match[1].str() : std::string();
}

// Looking for `Search` accepts `Search` and `Search: 3 found`, but not `Searching`.
bool names(const std::string& announced, const std::string& name) {
    return announced == name || announced.rfind(name + ": ", 0) == 0;
}

}  // namespace

std::unique_ptr<AccessibilityBus> AccessibilityBus::start(const std::string& folder,
                                                          const std::string& display, std::string& error) {
    std::unique_ptr<AccessibilityBus> bus(new AccessibilityBus);
    bus->folder_ = folder;
    const std::string runtime = folder + "/run";
    std::filesystem::create_directories(runtime);
    // A runtime directory has to be open to its owner alone, and create_directories leaves the
    // permissions to the umask.
    chmod(runtime.c_str(), 0700);
    const std::string socket = folder + "/session-bus";
    bus->session_address_ = "unix:path=" + socket;
    // What the daemon hands the accessibility bus it starts: that bus's socket stays in this folder.
    bus->daemon_environment_ = {"HOME=" + folder, "XDG_RUNTIME_DIR=" + runtime, "DISPLAY=" + display,
                                "DBUS_SESSION_BUS_ADDRESS=" + bus->session_address_};
    // With --nofork the daemon remains the spawned child itself, so dropping daemon_ ends the bus
    // rather than a launcher that has already exited.
    bus->daemon_ = ChildProcess::spawn(
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus->session_address_},
        {bus->daemon_environment_, folder + "/session-bus.log", -1});
    // The socket file appearing is the sign that the bus can be reached. On failure the caller
    // gets null and the reason in `error`, which is left untouched on success.
    if (!bus->daemon_ || !testing::wait_until([&] { return std::filesystem::exists(socket); }, 10s)) {
        error =
            "the session bus did not start (dbus-daemon, and at-spi2-core and libglib2.0-bin for finding "
            "controls, are needed)";
        return nullptr;
    }
    return bus;
}

AccessibilityBus::~AccessibilityBus() {
    // The accessibility bus and its registry end by themselves once the session bus has gone.
    daemon_.reset();
}

// For the program whose controls are to be found: it has to share this session bus to reach the
// same accessibility bus. The last variable makes Qt expose its controls although no screen reader
// has asked.
std::vector<std::string> AccessibilityBus::environment() const {
    return {"DBUS_SESSION_BUS_ADDRESS=" + session_address_, "XDG_RUNTIME_DIR=" + folder_ + "/run",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"};
}

std::optional<std::string> AccessibilityBus::call(const std::string& address, const std::string& destination,
                                                  const std::string& path,
                                                  const std::vector<std::string>& method) const {
    std::vector<std::string> argv{"gdbus",     "call",          "--address", address,   "--dest",
                                  destination, "--object-path", path,        "--method"};
    // `method` holds the method's name followed by its arguments, which gdbus expects in that
    // order at the end of the command line.
    argv.insert(argv.end(), method.begin(), method.end());
    const auto result = run_program(argv, daemon_environment_, kCallTimeout);
    // A run without a result and one with a failing exit status look the same to callers, who
    // treat both as no answer yet.
    if (!result || result->status != 0) return std::nullopt;
    return result->output;
}

std::optional<std::string> AccessibilityBus::accessibility_address() const {
    const auto printed = call(session_address_, "org.a11y.Bus", "/org/a11y/bus", {"org.a11y.Bus.GetAddress"});
    if (!printed) return std::nullopt;
    // Printed as ('unix:path=...,guid=...',).
    static const std::regex quoted(R"('([^']+)')");
    std::smatch match;
    if (!std::regex_search(*printed, match, quoted)) return std::nullopt;
    return match[1].str();
}

std::optional<ControlBox> AccessibilityBus::find(const std::string& name,
                                                 std::chrono::milliseconds timeout) const {
    std::optional<ControlBox> found;
    // One pass over the whole tree, starting again from the address and the root, since windows
    // and controls come and go between passes. False means try again until the timeout.
    const auto search = [&]() -> bool {
        const auto address = accessibility_address();
        if (!address) return false;
        const auto children = [&](const Node& node) {
            const auto printed =
                call(*address, node.bus, node.path, {"org.a11y.atspi.Accessible.GetChildren"});
            return printed ? nodes_in(*printed) : std::vector<Node>{};
        };
        // Depth first with an explicit stack: the child pushed last is visited first, together
        // with everything below it. If several controls match, the first one reached in this order
        // wins.
        std::vector<Node> pending = children({kRegistry, kRoot});
        while (!pending.empty()) {
            const Node node = pending.back();
            pending.pop_back();
            const auto announced =
                call(*address, node.bus, node.path,
                     {"org.freedesktop.DBus.Properties.Get", "org.a11y.atspi.Accessible", "Name"});
            if (announced && names(text_in(*announced), name)) {
                // Screen coordinates (type 0).
                const auto box =
                    call(*address, node.bus, node.path, {"org.a11y.atspi.Component.GetExtents", "0"});
                static const std::regex numbers(R"(\(\((-?\d+), (-?\d+), (\d+), (\d+)\),\))");
                std::smatch match;
                // A match whose box cannot be read ends the pass instead of moving on to another
                // node, and the next pass looks for it afresh. Only x and y may be negative in the
                // pattern.
                if (!box || !std::regex_search(*box, match, numbers)) return false;
                found = ControlBox{std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]),
                                   std::stoi(match[4])};
                return true;
            }
            for (const Node& child : children(node)) pending.push_back(child);
        }
        return false;
    };
    // Pauses 200 ms between passes. `found` is set only by a pass that succeeds, so a timeout
    // returns nullopt.
    testing::wait_until(search, timeout, [] { std::this_thread::sleep_for(200ms); });
    return found;
}

}  // namespace brevix::e2e
