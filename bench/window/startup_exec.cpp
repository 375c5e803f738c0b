// From exec to the main window mapped on an X display, for the application
// with an empty data folder and, in the same rounds, for a bare widgets
// program linked with the same libraries. The bench starts its own Xvfb and
// watches the root window for the map of a window with the title
// "Tavrixel — Sem projeto". One unmeasured round of each warms the file cache.
// Target: the application within 1.5 times the bare program. TVX_APP names
// another build of the application (an earlier one, to compare in one run).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Times program starts from spawn to the map of a titled window, on a private X server. Display
// starts Xvfb, connects to it and asks for the root window's map events; timeToWindow then starts
// one program at a time with its own environment and folders, waits for its window and ends it.
// ExecToShownWindow runs the bare program and the application in turn over that one Display, so
// both meet the same server and much the same machine load. The connection's event queue is shared
// by all rounds, and the event request must be in place before the first program starts.
extern char **environ;

namespace {

// Compared byte for byte with the window's UTF-8 title, so both programs must set exactly this
// text.
const std::string title = "Tavrixel — Sem projeto";

// Returns -1 when the start fails. args must hold at least the program's path, which is used as it
// stands, with no PATH search. The pointer lists borrow the strings of args and env, which
// therefore have to live until posix_spawn returns.
pid_t spawn(const std::vector<std::string> &args, const std::vector<std::string> &env)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

void endProcess(pid_t pid)
{
    ::kill(pid, SIGTERM);
    int status = 0;
    // Allows 300 waits of 20 ms, about 6 s, for an orderly exit before the kill; waitpid also
    // reaps the child, so no zombie is left.
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return;
        ::usleep(20000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

// An Xvfb of our own, on the first free display it finds.
class Display {
public:
    Display()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child keeps only the write end, whose number goes to -displayfd; the server picks a
        // display and writes its number there.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp",
                                         "-screen", "0", "1920x1080x24"};
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&server_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            server_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // Blocks until the server reports its display: "99" and a newline give ":99". Closing our
        // write end above lets the read end with no data if the server dies or never started; the
        // number then stays empty and ready() is false.
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty())
            return;
        name_ = ":" + number;
        // xcb_connect returns an object even on failure, so the error has to be asked for
        // separately.
        connection_ = xcb_connect(name_.c_str(), nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        // Reports maps of the root's direct children, which is where top-level windows stay with
        // no window manager running.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        nameAtom_ = atom("_NET_WM_NAME");
        utf8Atom_ = atom("UTF8_STRING");
        xcb_flush(connection_);
    }
    ~Display()
    {
        if (connection_)
            xcb_disconnect(connection_);
        if (server_ > 0)
            endProcess(server_);
    }
    bool ready() const { return connection_ && !xcb_connection_has_error(connection_) && root_; }
    const std::string &name() const { return name_; }

    // Milliseconds until a window with the title maps; nothing when the
    // program ends first or 30 s pass.
    std::optional<double> waitForTitle(pid_t pid, std::chrono::steady_clock::time_point start)
    {
        // The queue is emptied before each poll, because events already read into it would not
        // wake the descriptor. A new map ends the poll at once; the 50 ms only bounds how late an
        // exit or the time limit is noticed.
        pollfd watched{xcb_get_file_descriptor(connection_), POLLIN, 0};
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
                // The top bit marks events sent by another client; masking it leaves the bare
                // event type.
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
                std::free(event);
                if (mapped && windowTitle(window) == title)
                    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count();
            }
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return std::nullopt;
            ::poll(&watched, 1, 50);
        }
        return std::nullopt;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, uint16_t(strlen(name)), name),
                                            nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }
    // Gives an empty text, which never matches, when the window is already gone or the property is
    // missing or of another type. The length 256 counts four-byte units, so up to 1,024 bytes are
    // read.
    std::string windowTitle(xcb_window_t window)
    {
        auto *reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, nameAtom_, utf8Atom_, 0, 256), nullptr);
        std::string text;
        if (reply)
            text.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                        size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
        return text;
    }

    pid_t server_ = -1;
    std::string name_;
    xcb_connection_t *connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t nameAtom_ = XCB_ATOM_NONE;
    xcb_atom_t utf8Atom_ = XCB_ATOM_NONE;
};

// The process's environment with the display and a fresh XDG home.
std::vector<std::string> environmentFor(const Display &display, const QString &home)
{
    std::vector<std::string> env;
    // Inherited entries are dropped rather than overridden, since a lookup usually takes the first
    // of two entries with the same name.
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
            entry.rfind("XDG_", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display.name());
    env.push_back("QT_QPA_PLATFORM=xcb");
    for (const char *sub : {"data", "config", "state", "cache", "runtime"}) {
        const QString folder = home + "/" + sub;
        QDir().mkpath(folder);
        // A runtime folder is expected to be open to its owner alone.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // For example, "data" gives XDG_DATA_HOME and "runtime" gives XDG_RUNTIME_DIR.
        env.push_back("XDG_" + QByteArray(sub).toUpper().toStdString() + "_" +
                      (std::string(sub) == "runtime" ? "DIR" : "HOME") + "=" + folder.toStdString());
    }
    // The web engine refuses to start as root without its sandbox flag.
    if (::getuid() == 0)
        env.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
    return env;
}

// The folders are made before the clock starts, and removed only after the program has been ended.
std::optional<double> timeToWindow(Display &display, const char *program)
{
    QTemporaryDir home;
    const std::vector<std::string> env = environmentFor(display, home.path());
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawn({program}, env);
    if (pid < 0)
        return std::nullopt;
    const std::optional<double> shown = display.waitForTitle(pid, start);
    endProcess(pid);
    return shown;
}

const char *appProgram()
{
    const char *named = std::getenv("TVX_APP");
    return named && *named ? named : TVX_APP_PROGRAM;
}

// Takes a copy because it sorts. With 11 values it returns the sixth; with an even count, the
// upper of the middle two.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void ExecToShownWindow(benchmark::State &state)
{
    Display display;
    if (!display.ready()) {
        state.SkipWithError("no Xvfb could be started");
        return;
    }
    timeToWindow(display, TVX_PEER_PROGRAM);
    timeToWindow(display, appProgram());
    std::vector<double> peer;
    std::vector<double> app;
    for (auto _ : state) {
        const std::optional<double> bare = timeToWindow(display, TVX_PEER_PROGRAM);
        const std::optional<double> ours = timeToWindow(display, appProgram());
        if (!bare || !ours) {
            state.SkipWithError("a program ended or timed out before its window showed");
            return;
        }
        peer.push_back(*bare);
        app.push_back(*ours);
        // Manual time is in seconds, so 750 ms is handed over as 0.75; only the application's
        // start counts as the benchmark's time.
        state.SetIterationTime(*ours / 1000);
    }
    state.counters["tavrixel_ms"] = median(app);
    state.counters["minimo_ms"] = median(peer);
    // A ratio of the two medians, not a median of per-round ratios, so one slow round hardly moves
    // it.
    state.counters["razao"] = median(app) / median(peer);
}
BENCHMARK(ExecToShownWindow)->Unit(benchmark::kMillisecond)->Iterations(11)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
