// host_sdl.cpp - the desktop machine under system.cpp: SDL's start-up, real
// clock and sleep, the display check, the library versions, the data folder
// lock (flock) and the C library's heap figures.
//
// The browser's counterpart is web/host_web.cpp; system.cpp calls only what
// internal.h lists. Failures are quiet, as everywhere in the platform.
#include "internal.h"

#include <SDL.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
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

void RestartHostVideo(const std::string& videoDriver)
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (videoDriver.empty()) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    else SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDriver.c_str());
    SDL_InitSubSystem(SDL_INIT_VIDEO);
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
    std::string reason;
    for (const char* driver : drivers) {
        if (SDL_VideoInit(driver) == 0) {
            SDL_VideoQuit();
            return "";
        }
        reason += (reason.empty() ? "" : "; ") + std::string(SDL_GetError());
    }
    return "no display found (" + reason + ")";
}

std::vector<std::string> LibraryVersions()
{
    return {SdlVersion(), OpenALVersion(), FreeTypeVersion(), PngVersion(), VorbisVersion()};
}

// ---------------------------------------------------------------------------
// One writer per data folder

namespace {
int LockFd = -1;
}

int LockDataFolder(const std::string& lockPath)
{
    // A new run in the same process (tests) lets go of the last one's lock.
    if (LockFd >= 0) close(LockFd);
    LockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (LockFd < 0) LockFd = open(lockPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (LockFd < 0) return FolderLockUnavailable;
    if (flock(LockFd, LOCK_EX | LOCK_NB) == 0) return FolderLocked;
    bool heldElsewhere = errno == EWOULDBLOCK;
    close(LockFd);
    LockFd = -1;
    return heldElsewhere ? FolderLockedElsewhere : FolderLockUnavailable;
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
