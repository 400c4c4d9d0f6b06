#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/support/NamedRow.h"
#include "tests/support/ProgramFiles.h"
#include "tests/support/TempDir.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

const char* const Caption = "Kestavo専用 〒から住所検索\u3000XML-RPC";

// A child process, killed and reaped if it is still running when the scope ends.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
        posix_spawn_file_actions_t* files = nullptr)
    {
        std::vector<char*> args, vars;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        for (const auto& v : env)
            vars.push_back(const_cast<char*>(v.c_str()));
        args.push_back(nullptr);
        vars.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], files, nullptr, args.data(), vars.data()) != 0)
            pid_ = -1;
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // The exit status once the child has ended, nullopt while it runs.
    std::optional<int> Poll()
    {
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_)
            return std::nullopt;
        pid_ = -1;
        return status;
    }
    int Wait()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
};

// A private X server on a display number it picks itself.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, fds[1], 3);
        server_ = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-nolisten",
                                              "tcp", "-screen", "0", "1280x1024x24"},
            std::vector<std::string>{}, &files);
        posix_spawn_file_actions_destroy(&files);
        ::close(fds[1]);
        char number[16] = {};
        const ssize_t got = ::read(fds[0], number, sizeof number - 1);
        ::close(fds[0]);
        if (got > 0)
            name_ = ":" + std::string(number, std::strcspn(number, "\n"));
    }
    const std::string& Name() const { return name_; }

private:
    std::unique_ptr<Child> server_;
    std::string name_;
};

std::string WindowName(Display* display, Window window)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data)
        name.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    return name;
}

// The mapped top-level window with the caption, or None.
Window FindShownWindow(Display* display, const std::string& caption)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && found == None; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
                && WindowName(display, children[i]) == caption)
                found = children[i];
        }
        XFree(children);
    }
    return found;
}

// The sides of the images of the window's icon as the window manager reads them (_NET_WM_ICON:
// width, height and pixels, image after image), once set; empty when none is set within a bound.
std::set<unsigned long> IconSides(Display* display, Window window)
{
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    std::set<unsigned long> sides;
    for (int look = 0; look < 100 && sides.empty(); ++look) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(
                display, window, icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after, &data)
                == Success
            && data) {
            // Xlib hands 32-bit items as longs.
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long at = 0; at + 2 <= count; at += 2 + items[at] * items[at + 1])
                sides.insert(items[at]);
        }
        if (data)
            XFree(data);
        if (sides.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return sides;
}

// What a window manager sends when the user presses the close box.
void RequestClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// The test's environment for the program, on the given display instead of Qt's offscreen platform.
std::vector<std::string> ProgramEnvironment(const std::string& display)
{
    std::vector<std::string> env;
    for (char** var = environ; *var; ++var) {
        const std::string entry = *var;
        if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0
            && entry.rfind("WAYLAND_DISPLAY=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    return env;
}

// The program's window once it is shown, or None when the program ended or did not show it
// within a bound.
Window WaitForShownWindow(Display* display, Child& program)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Window window = None;
    while (window == None && !program.Poll() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        window = FindShownWindow(display, Caption);
    }
    return window;
}

// A headless Wayland compositor (weston) of the test's own, its socket in a runtime folder of its
// own; Ready() once the socket is there.
class HeadlessCompositor {
public:
    HeadlessCompositor()
    {
        std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        server_ = std::make_unique<Child>(
            std::vector<std::string>{"/usr/bin/weston", "--backend=headless-backend.so", "--no-config", "--idle-time=0",
                "--width=1280", "--height=1024", "--socket=" + std::string(Socket)},
            std::vector<std::string>{"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime_.path().string()}, &files);
        posix_spawn_file_actions_destroy(&files);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server_->Started() && !server_->Poll() && !Ready() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    bool Ready() const { return std::filesystem::exists(runtime_ / Socket); }
    // What a client needs to find the compositor.
    std::vector<std::string> ClientVariables() const
    {
        return {"XDG_RUNTIME_DIR=" + runtime_.path().string(), "WAYLAND_DISPLAY=" + std::string(Socket)};
    }

private:
    static constexpr const char* Socket = "kestavo-test";
    TempDir runtime_;
    std::unique_ptr<Child> server_;
};

// The program, started with env alone and its standard error going to the file err.
std::unique_ptr<Child> StartProgram(const std::vector<std::string>& env, const std::string& err)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    auto program = std::make_unique<Child>(std::vector<std::string>{LOOKUP_PROGRAM}, env, &files);
    posix_spawn_file_actions_destroy(&files);
    return program;
}

// XDestroyImage is a macro, not a function to hand a smart pointer.
struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// The window's pixels, once two captures a moment apart agree that painting has ended.
std::string Pixels(Display* display, Window window, int width, int height)
{
    std::string previous;
    for (int capture = 0; capture < 50; ++capture) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::unique_ptr<XImage, ImageDeleter> image(
            XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap));
        if (!image)
            return {};
        std::string pixels(image->data, static_cast<std::size_t>(image->bytes_per_line) * height);
        if (pixels == previous)
            return pixels;
        previous = std::move(pixels);
    }
    return {};
}

}  // namespace

// What the first frame needs and no more: the icon is read without an image-format plug-in,
// and the captions and the memo share one Japanese font file.
TEST(Startup, FirstFrameLoadsNoImagePluginAndOneJapaneseFont)
{
    const VirtualDisplay server;
    ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(server.Name().c_str()), XCloseDisplay);
    ASSERT_TRUE(display);
    TempDir dir;
    const CurrentDirectory cwd(dir.path());
    Child program({LOOKUP_PROGRAM}, ProgramEnvironment(server.Name()));
    ASSERT_TRUE(program.Started());
    ASSERT_NE(WaitForShownWindow(display.get(), program), None);
    Pixels(display.get(), FindShownWindow(display.get(), Caption), 392, 313);

    std::set<std::string> plugins;
    std::set<std::string> japaneseFonts;
    std::ifstream maps("/proc/" + std::to_string(program.Pid()) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::string path = line.substr(std::min(line.size(), line.find('/')));
        if (path.find("/imageformats/") != std::string::npos)
            plugins.insert(path);
        if (path.find("/fonts/") != std::string::npos && path.find("ipa") != std::string::npos)
            japaneseFonts.insert(path);
    }
    EXPECT_TRUE(plugins.empty()) << *plugins.begin();
    EXPECT_EQ(japaneseFonts.size(), 1u);
}

// Run plainly, then with the options Qt and its X11 plug-in would read from a command line: a
// caption, a size and a place, a style, a layout direction, another display and another
// platform. The program reads no argument, so none of them reaches the window. Then in a
// right-to-left language, whose translation of Qt's words would mirror the layout of a window
// that takes it, and in Japanese: the window's words and layout are the program's own.
TEST(Startup, ShowsTheWindowAndExitsWithZeroWhenItIsClosed)
{
    const VirtualDisplay server;
    ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(server.Name().c_str()), XCloseDisplay);
    ASSERT_TRUE(display);

    const std::vector<std::string> toolkitOptions{"-title", "Other", "-qwindowtitle", "Other", "-geometry",
        "200x100+10+20", "-qwindowgeometry", "200x100+10+20", "-style", "Windows", "-reverse", "-display", ":999",
        "-platform", "offscreen"};
    struct Start {
        const char* name;
        std::vector<std::string> options;
        const char* language;  // LANG, the one locale variable; nullptr keeps the test's own
    };
    std::string plainPixels;
    for (const Start& start : {Start{"no options", {}, nullptr}, Start{"toolkit options", toolkitOptions, nullptr},
             Start{"Hebrew", {}, "LANG=he_IL.UTF-8"}, Start{"Japanese", {}, "LANG=ja_JP.UTF-8"}}) {
        SCOPED_TRACE(start.name);
        const std::vector<std::string>& options = start.options;
        std::vector<std::string> env = ProgramEnvironment(server.Name());
        if (start.language != nullptr) {
            std::erase_if(
                env, [](const std::string& entry) { return entry.starts_with("LANG") || entry.starts_with("LC_"); });
            env.emplace_back(start.language);
        }
        TempDir dir;
        const std::string request = ReadFile(REQUEST_TEMPLATE);
        dir.Write(RequestFile, request);
        const CurrentDirectory cwd(dir.path());
        std::vector<std::string> argv{LOOKUP_PROGRAM};
        argv.insert(argv.end(), options.begin(), options.end());
        Child program(argv, env);
        ASSERT_TRUE(program.Started());

        // Found by its own caption.
        const Window window = WaitForShownWindow(display.get(), program);
        ASSERT_NE(window, None) << "the program ended, or showed no window with its caption";
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(display.get(), window, &attributes));
        EXPECT_EQ(attributes.width, 392);
        EXPECT_EQ(attributes.height, 313);
        // Centred on the screen of 1280 x 1024, which has no window manager to add a frame.
        int left = 0, top = 0;
        Window child = None;
        XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 0, 0, &left, &top, &child);
        EXPECT_EQ(left, (1280 - 392) / 2);
        EXPECT_EQ(top, (1024 - 313) / 2);
        // Drawn alike, so neither the style nor the layout direction reached it.
        const std::string pixels = Pixels(display.get(), window, 392, 313);
        EXPECT_FALSE(pixels.empty());
        // The icon, which comes after the first frame, with every image of the icon group.
        EXPECT_EQ(IconSides(display.get(), window), (std::set<unsigned long>{16, 24, 32, 48, 256}));
        if (plainPixels.empty())
            plainPixels = pixels;
        else
            EXPECT_TRUE(pixels == plainPixels) << "the window looks different";

        RequestClose(display.get(), window);
        const int status = program.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);

        // Closing before any command has run writes no file.
        EXPECT_EQ(dir.Read(RequestFile), request);
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
    }
}

// On Wayland alone, no X display beside it: the window comes up with its caption, is drawn at
// its size (with the frame Qt draws itself where the compositor leaves that to the program),
// and nothing but the protocol's own trace is said. WAYLAND_DEBUG makes libwayland write that
// trace, each line a time in brackets, to standard error.
TEST(Startup, ShowsTheWindowOnWayland)
{
    const HeadlessCompositor compositor;
    ASSERT_TRUE(compositor.Ready()) << "weston did not start";
    TempDir dir;
    const CurrentDirectory cwd(dir.path());
    std::vector<std::string> env = ProgramEnvironment("");
    env.pop_back();
    std::erase_if(env, [](const std::string& entry) { return entry.starts_with("XDG_RUNTIME_DIR="); });
    for (const std::string& variable : compositor.ClientVariables())
        env.push_back(variable);
    env.emplace_back("WAYLAND_DEBUG=client");
    const std::string err = (dir / "stderr").string();
    const std::unique_ptr<Child> started = StartProgram(env, err);
    Child& program = *started;
    ASSERT_TRUE(program.Started());

    // Shown: the caption set, then a buffer attached to the surface and committed.
    const std::string titled = std::string("set_title(\"") + Caption + "\")";
    const auto drawn = [&trace = std::as_const(err)] {
        const std::string said = ReadFile(trace);
        const std::size_t attached = said.find(".attach(wl_buffer@");
        return attached != std::string::npos && said.find(".commit()", attached) != std::string::npos;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!drawn() && !program.Poll() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(program.Poll()) << "the program ended";
    const std::string said = ReadFile(err);
    ASSERT_TRUE(drawn()) << said;
    EXPECT_NE(said.find(titled), std::string::npos);
    // The window's outer size, its frame included, as the program last told the compositor.
    const std::string geometry = "set_window_geometry(0, 0, ";
    const std::size_t at = said.rfind(geometry);
    ASSERT_NE(at, std::string::npos);
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(said.c_str() + at + geometry.size(), "%d, %d)", &width, &height), 2);
    EXPECT_GE(width, 392);
    EXPECT_GE(height, 313);
    EXPECT_LE(width, 392 + 2 * 8);
    EXPECT_LE(height, 313 + 40);
    for (std::size_t line = 0; line < said.size(); line = said.find('\n', line) + 1) {
        ASSERT_EQ(said[line], '[') << said.substr(line, said.find('\n', line) - line);
        if (said.find('\n', line) == std::string::npos)
            break;
    }
}

// The program's exit status and standard error when it runs with `env` and no window can open.
std::pair<int, std::string> EndWithoutWindow(const std::vector<std::string>& env)
{
    const TempDir dir;
    const std::string err = (dir / "stderr").string();
    const std::unique_ptr<Child> started = StartProgram(env, err);
    Child& program = *started;
    EXPECT_TRUE(program.Started());
    const int status = program.Wait();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), dir.Read("stderr")};
}

// Without a display the program says so in one line and exits with 1, before Qt would abort.
TEST(Startup, SaysThereIsNoDisplayAndExitsWithOne)
{
    // This environment without the display it ends with: none of the three variables is left.
    std::vector<std::string> env = ProgramEnvironment("");
    env.pop_back();
    const auto [status, err] = EndWithoutWindow(env);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err,
        "kestavo-lookup: no display: neither DISPLAY nor WAYLAND_DISPLAY is set. Start it from a desktop session, or "
        "under a virtual X server: Xvfb :99 & DISPLAY=:99 kestavo-lookup\n");
}

namespace {

using test_support::PrintTo;

struct UnreachableDisplayCase {
    const char* name;
    const char* variable;  // the one display variable set, to a display nobody serves
    const char* said;  // standard error, whole
};

class UnreachableDisplay : public testing::TestWithParam<UnreachableDisplayCase> {};

}  // namespace

// A display that cannot be reached: the program's one line, and none of Qt's reasons nor its
// abort with advice to reinstall.
TEST_P(UnreachableDisplay, IsSaidInOneLineAndExitsWithOne)
{
    std::vector<std::string> env = ProgramEnvironment("");
    env.pop_back();
    env.push_back(GetParam().variable);
    const auto [status, err] = EndWithoutWindow(env);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(Startup, UnreachableDisplay,
    testing::Values(UnreachableDisplayCase{"X11", "DISPLAY=:65000",
                        "kestavo-lookup: cannot open the display (DISPLAY=:65000, WAYLAND_DISPLAY=)\n"},
        UnreachableDisplayCase{"Wayland", "WAYLAND_DISPLAY=kestavo-nowhere",
            "kestavo-lookup: cannot open the display (DISPLAY=, WAYLAND_DISPLAY=kestavo-nowhere)\n"}),
    test_support::RowName);
