// system.cpp - start-up and shutdown of the platform, the user-folder
// overlay, leaving at once on a signal, tracing and exit.
//
// InitPlatform brings the host up (host_sdl.cpp on the desktop, web/host_web.cpp
// in a browser) and moves into the executable's folder so
// "Files/" is found from any start folder. The program's start-up (core/)
// calls it once, the tests once per session. Failures are quiet: a host that
// cannot start leaves the program without a window or sound, and a user
// folder that cannot be made leaves the overlay off.
//
// With a user folder (an installed, read-only data folder), the current
// folder lives in the user folder and mirrors the data folder: writes land in
// the user folder under the same names, reads fall back to the data folder.
#include "internal.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace {

PlatformOptions Options;
bool HostStarted = false;

// The overlay of a separate user folder: both absolute and ending in "/";
// both empty when the program writes into its data folder.
std::string DataRoot;
std::string UserRoot;

// The signal that asked the program to leave (SIGTERM, SIGHUP), 0 for none.
volatile std::sig_atomic_t LeaveSignal = 0;
std::function<void(const std::string&, int)> LeaveHandler;

void NoteLeaveSignal(int signal) { LeaveSignal = signal; }

} // namespace

const PlatformOptions& CurrentOptions() { return Options; }

PlatformOptions HeadlessOptions()
{
    PlatformOptions o;
    o.videoDriver = "dummy";
    o.virtualClock = true;
    o.audioDevice = false;
    o.endThrows = true;
    o.startFolder = ".";
    return o;
}

std::string ProgramFolder()
{
    std::array<char, 4096> buf{};
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return "./";
    std::string path(buf.data(), static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

namespace {

void StartOverlay(const std::string& dataFolder, const std::string& userFolder)
{
    DataRoot.clear();
    UserRoot.clear();
    if (userFolder.empty() || !MakeFolders(userFolder)) return;
    DataRoot = AbsoluteFolder(dataFolder);
    UserRoot = AbsoluteFolder(userFolder);
    if (DataRoot.empty() || UserRoot.empty()) DataRoot.clear(), UserRoot.clear();
}

} // namespace

// The same place seen from the data folder instead of the user folder; ""
// without an overlay and outside the user folder.
std::string DataTwin(const std::string& path)
{
    if (UserRoot.empty() || path.empty()) return "";
    std::string full = path[0] == '/' ? path : CurrentFolder() + "/" + path;
    if (full.compare(0, UserRoot.size(), UserRoot) != 0) return "";
    return DataRoot + full.substr(UserRoot.size());
}

std::string ReadablePath(const std::string& path)
{
    if (RawPathKind(path) != 0) return path;
    std::string twin = DataTwin(path);
    return !twin.empty() && RawPathKind(twin) != 0 ? twin : path;
}

namespace {

// The home folder the user database gives, for a start without $HOME (a
// service, su without -l): the per-user folder then still lies in the home.
std::string HomeFromUserDatabase()
{
    std::array<char, 16384> buf{};
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir) return "";
    return found->pw_dir[0] == '/' ? found->pw_dir : "";
}

} // namespace

std::string UserDataFolder(const std::string& name)
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid and is ignored, as the base
    // directory rules say.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/" + name + "/";
    const char* home = std::getenv("HOME");
    std::string homeFolder = home && home[0] != 0 ? home : HomeFromUserDatabase();
    if (!homeFolder.empty()) return homeFolder + "/.local/share/" + name + "/";
    return "";
}

std::string UserFolderProblem(const std::string& folder)
{
    if (folder.empty()) return "no home folder is known";
    std::string files = folder + (folder.back() == '/' ? "" : "/") + "Files";
    if (!MakeFolders(files)) return std::strerror(errno);
    // The rights alone do not tell (a read-only mount, root on a folder
    // without write bits): a file is made and removed again.
    std::string probe = files + "/.write-test-" + std::to_string(getpid());
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    unlink(probe.c_str());
    return "";
}

void InitPlatform(const PlatformOptions& options)
{
    // A different video driver (a test moving between headless and a real
    // display) needs the video subsystem started again.
    bool newVideo = !HostStarted || options.videoDriver != Options.videoDriver;
    Options = options;
    ResetVirtualClock(); // scripted input scheduled before start-up stays queued
    static bool closesAtExit = false;
    if (!closesAtExit) {
        // Whatever ends the process, the window and renderer go before the
        // static destructors of the images that would call into them.
        std::atexit(CloseGraphics);
        InstallLeaveSignals();
        closesAtExit = true;
    }
    if (!HostStarted) HostStarted = StartHost();
    // Every start begins quiet; a change between headless and a real device
    // opens or closes the outputs.
    InitAudioSystem(Options.audioDevice);
    if (newVideo) {
        CloseGraphics();
        RestartHostVideo(Options.videoDriver);
    }
    InitInput();
    ResetPresentCount();
    std::string folder = Options.startFolder.empty() ? ProgramFolder() : Options.startFolder;
    StartOverlay(folder, Options.userFolder);
    ChangeFolder(UserRoot.empty() ? folder : UserRoot);
}

void ShutdownPlatform()
{
    CloseGraphics();
    ShutdownAudioSystem();
    if (HostStarted) StopHost();
    HostStarted = false;
}

// ---------------------------------------------------------------------------
// Leaving at once

// A signal only sets the flag: the next input poll leaves from a known
// point of the program, never from inside a save or a draw.
void InstallLeaveSignals()
{
    struct sigaction action {};
    action.sa_handler = NoteLeaveSignal;
    // Restarted, so a signal never makes a read or a save fail part-way.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void SetLeaveHandler(std::function<void(const std::string& why, int status)> handler)
{
    LeaveHandler = std::move(handler);
}

void LeaveAtOnce(const std::string& why, int status)
{
    // The handler saves what it can; nothing after it may touch the window,
    // the renderer or a destructor, so the process ends here.
    static bool leaving = false;
    if (!leaving && LeaveHandler) {
        leaving = true;
        LeaveHandler(why, status);
    } else if (!leaving) {
        // Before the program has a log (early in start-up) the reason goes
        // to the terminal instead.
        std::fprintf(stderr, "%s: leaving at once: %s\n", program_invocation_short_name, why.c_str());
    }
    std::fflush(nullptr);
    std::_Exit(status);
}

void LeaveIfAsked()
{
    // A window destroyed by another client is closed for good, like the
    // close button, but nothing can be shown on it any more.
    if (DisplayWindowLost()) LeaveAtOnce("the window was destroyed", 0);
    if (LeaveSignal == 0) return;
    LeaveAtOnce(LeaveSignal == SIGHUP ? "hang-up signal" : "termination signal", 0);
}

// ---------------------------------------------------------------------------
// Tracing and exit

void DebugTrace(const std::string& text)
{
    // Only a debugger watching stderr with KNOTRUNNER_TRACE set sees these.
    static const bool enabled = std::getenv("KNOTRUNNER_TRACE") != nullptr;
    if (enabled) std::fprintf(stderr, "%s\n", text.c_str());
}

void EndProgram(int status)
{
    if (Options.endThrows) throw ProgramEnded{status};
    std::fflush(nullptr);
    ShutdownPlatform();
    std::exit(status);
}
