// host_sdl.cpp - the desktop machine under system.cpp: SDL's start-up, real
// clock and sleep, the display check, the library versions, the data folder
// lock (flock) and the C library's heap figures.
//
// The browser's counterpart is web/host_web.cpp; system.cpp, clock.cpp and
// the file modules call only what internal.h lists. Failures are quiet, as everywhere in the platform.
#include "internal.h"

#include <SDL.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#ifdef KNOTRUNNER_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

bool StartHost()
{
    // Joystick events must arrive even while the window is unfocused (and
    // headless, where it never is).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_Init(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK) == 0;
}

namespace {
std::string FoundDisplayDriver; // the window system DisplayProblem found, "" before it ran
}

void RestartHostVideo(const std::string& videoDriver)
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The window system the display check found, and only that one: if it
    // has gone meanwhile, SDL must not fall back to an off-screen surface
    // and play on where nobody sees.
    const std::string& driver = videoDriver.empty() ? FoundDisplayDriver : videoDriver;
    if (driver.empty()) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    else SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    InstallDisplayHandlers(); // before SDL connects
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 && !FoundDisplayDriver.empty() && videoDriver.empty())
        LeaveAtOnce("the display connection was lost", LostDisplayExitStatus);
    InstallDisplayHandlers(); // SDL sets an error handler of its own while it starts
}

void StopHost() { SDL_Quit(); }

int64_t HostMillis() { return static_cast<int64_t>(SDL_GetTicks64()); }

void HostSleep(int ms) { SDL_Delay(static_cast<Uint32>(ms)); }

// The disk keeps what was written; nothing to pass on.
bool FilesChanged() { return true; }

std::string DisplayProblem(const std::string& videoDriver)
{
    // Left to itself SDL would fall back to an off-screen surface nobody
    // sees; only a real window system counts.
    std::vector<const char*> drivers;
    if (!videoDriver.empty()) drivers.push_back(videoDriver.c_str());
    else {
        if (std::getenv("DISPLAY")) drivers.push_back("x11");
        if (std::getenv("WAYLAND_DISPLAY")) drivers.push_back("wayland");
    }
    if (drivers.empty()) return "no display found (DISPLAY and WAYLAND_DISPLAY are unset)";
    // From the first moment SDL runs, a signal is ours: SDL's own handler
    // would turn it into a close request that start-up never reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    InstallLeaveSignals();
    // Held until the check is over: a signal must not cut the connection
    // attempt short and pass for a missing display.
    sigset_t leaveSignals, before;
    sigemptyset(&leaveSignals);
    sigaddset(&leaveSignals, SIGTERM);
    sigaddset(&leaveSignals, SIGHUP);
    sigprocmask(SIG_BLOCK, &leaveSignals, &before);
    InstallDisplayHandlers();
    std::string reason;
    for (const char* driver : drivers) {
        if (SDL_VideoInit(driver) == 0) {
            SDL_VideoQuit();
            FoundDisplayDriver = driver;
            reason.clear();
            break;
        }
        reason += (reason.empty() ? "" : "; ") + std::string(SDL_GetError());
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return reason.empty() ? "" : "no display found (" + reason + ")";
}

std::vector<std::string> LibraryVersions()
{
    return {SdlVersion(), OpenALVersion(), FreeTypeVersion(), PngVersion(), VorbisVersion()};
}

// ---------------------------------------------------------------------------
// One writer per data folder

namespace {

int LockFd = -1;       // the lock file
int FolderLockFd = -1; // the folder the lock file is in

// flock on an open descriptor: 1 taken, 0 another process holds it, -1 failed.
int TakeLock(int fd)
{
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 1;
    return errno == EWOULDBLOCK ? 0 : -1;
}

void LetGo(int& fd)
{
    if (fd >= 0) close(fd);
    fd = -1;
}

// The lock file, opened without following a link: a dangling one would make
// the open fail, a live one would lock some other file. A link at the name
// is replaced by a file of our own.
int OpenLockFile(const std::string& lockPath)
{
    struct stat st {};
    if (lstat(lockPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(lockPath.c_str());
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) fd = open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    return fd;
}

} // namespace

int LockDataFolder(const std::string& lockPath)
{
    // A new run in the same process (tests) lets go of the last one's locks.
    LetGo(LockFd);
    LetGo(FolderLockFd);
    // The folder itself is locked too: it can always be opened, even where
    // no lock file can be made (a read-only folder whose files are still
    // writable), so two copies never both write there.
    size_t slash = lockPath.rfind('/');
    std::string folder = slash == std::string::npos ? "." : lockPath.substr(0, slash + 1);
    FolderLockFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int onFolder = TakeLock(FolderLockFd);
    // The file's lock is what an older copy holds, so it is taken as well.
    LockFd = OpenLockFile(lockPath);
    int onFile = TakeLock(LockFd);
    if (onFolder == 0 || onFile == 0) {
        LetGo(LockFd);
        LetGo(FolderLockFd);
        return FolderLockedElsewhere;
    }
    if (onFile < 0) LetGo(LockFd);
    if (onFolder < 0) LetGo(FolderLockFd);
    return onFolder > 0 || onFile > 0 ? FolderLocked : FolderLockUnavailable;
}

// ---------------------------------------------------------------------------
// Files for the player: on the desktop they are in the player's own folders.

bool DownloadsOffered() { return false; }
void OfferDownload(const std::string&) {}
std::string TakeDroppedFile() { return ""; }

// ---------------------------------------------------------------------------
// Memory

int64_t MemoryInUse()
{
#ifdef KNOTRUNNER_ASAN
    // Sanitizer builds allocate through their own allocator, which malloc's
    // statistics do not see.
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    struct mallinfo2 m = mallinfo2();
    return static_cast<int64_t>(m.uordblks + m.hblkhd);
#endif
}

int64_t ReclaimMemory()
{
    struct mallinfo2 before = mallinfo2();
    malloc_trim(0);
    struct mallinfo2 after = mallinfo2();
    int64_t freed =
        static_cast<int64_t>(before.arena + before.hblkhd) - static_cast<int64_t>(after.arena + after.hblkhd);
    return freed > 0 ? freed : 0;
}
