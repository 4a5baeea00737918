// host_web.cpp - the browser under system.cpp and clock.cpp: the page's
// clock, sleeping by yielding to the browser (ASYNCIFY), storage sync after
// every write, the one-copy lock through the Web Locks API, and the heap
// figures.
//
// The page (page.js) mounts the per-user folder on IndexedDB and asks for
// the lock before the program starts; these calls only read what it found
// and ask it to sync. Nothing here fails loudly: storage that refuses to sync
// is reported to the page's console and the game plays on.
#include "../internal.h"
#include "web.h"

#include <emscripten.h>
#include <emscripten/version.h>

#include <malloc.h>

namespace {

bool Yielded = false;
int ClockReadsSinceSleep = 0;

} // namespace

// clang-format off
// A copy of the file from the program's storage, handed to the browser's downloads.
EM_JS(void, PageDownload, (const char* path), {
    var name = UTF8ToString(path);
    var bytes;
    try { bytes = FS.readFile(name); } catch (e) { return; }
    var link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], {type: "application/octet-stream"}));
    link.download = name.substring(name.lastIndexOf("/") + 1);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
});
// The oldest file page.js took from a drop, copied into `buffer`; its length, 0 for none.
EM_JS(int, PageTakeDropped, (char* buffer, int size), {
    var list = Module.knotDropped || [];
    if (!list.length) return 0;
    var path = list.shift();
    if (lengthBytesUTF8(path) + 1 > size) return 0;
    stringToUTF8(path, buffer, size);
    return lengthBytesUTF8(path);
});
EM_JS(int, PageLockState, (), { return Module.knotLockState === undefined ? -1 : Module.knotLockState; });
// Waits (yielding) until the page has written the user folder to IndexedDB:
// 1 when it got there, 0 when storage refused it.
EM_ASYNC_JS(int, PageSyncFiles, (), {
    if (!Module.knotSyncFiles) return 1;
    return await new Promise(function(resolve) { Module.knotSyncFiles(function(kept) { resolve(kept ? 1 : 0); }); });
});
// Frame timing for the page's benchmark (bench/web_frame_rate.sh), kept only
// while the page asks for it: every present, and every frame update, counted
// as the desktop's benchmark counts them: a pacing sleep after more than one
// clock reading (the pacing loop reads the clock once per sleep).
EM_JS(void, PageNoteUpdate, (), {
    var m = Module.knotMeasure;
    if (m) m.updates.push(performance.now());
});
EM_JS(void, PageNotePresent, (), {
    var m = Module.knotMeasure;
    if (m) m.presents.push(performance.now());
});
EM_JS(void, PageProgramEnded, (), { if (Module.knotClosed) Module.knotClosed(); });
// clang-format on

void NotePresent() { PageNotePresent(); }

bool YieldedSinceAsked()
{
    bool was = Yielded;
    Yielded = false;
    return was;
}

bool StartHost() { return true; }
void RestartHostVideo(const std::string&) {}

// A page has no process to end: the program tells the page (which offers to
// play again, by reloading) and waits, quietly, for the page to go.
void StopHost()
{
    PageProgramEnded();
    for (;;) emscripten_sleep(60000);
}

int64_t HostMillis()
{
    ++ClockReadsSinceSleep;
    return static_cast<int64_t>(emscripten_get_now());
}

void HostSleep(int ms)
{
    // The browser runs its events, timers and compositing while we wait.
    if (ClockReadsSinceSleep >= 2) PageNoteUpdate();
    ClockReadsSinceSleep = 0;
    emscripten_sleep(static_cast<unsigned>(ms));
    Yielded = true;
}

bool FilesChanged() { return PageSyncFiles() != 0; }

std::string DisplayProblem(const std::string&) { return ""; }

std::vector<std::string> LibraryVersions()
{
    return {"Emscripten " + std::to_string(__EMSCRIPTEN_major__) + "." + std::to_string(__EMSCRIPTEN_minor__) + "." +
                std::to_string(__EMSCRIPTEN_tiny__),
            OpenALVersion(), FreeTypeVersion(), PngVersion(), VorbisVersion()};
}

// The page asked for the lock named after the game before the program
// started: held (1), held by another tab (0) or no Web Locks at all (-1).
int LockDataFolder(const std::string&)
{
    int state = PageLockState();
    if (state > 0) return FolderLocked;
    return state == 0 ? FolderLockedElsewhere : FolderLockUnavailable;
}

bool DownloadsOffered() { return true; }

void OfferDownload(const std::string& path)
{
    if (PathKind(path) == 1) PageDownload(path.c_str());
}

std::string TakeDroppedFile()
{
    std::array<char, 1024> buffer{};
    int length = PageTakeDropped(buffer.data(), static_cast<int>(buffer.size()));
    return length > 0 ? std::string(buffer.data(), static_cast<size_t>(length)) : "";
}

int64_t MemoryInUse()
{
    struct mallinfo m = mallinfo();
    return static_cast<int64_t>(m.uordblks);
}

// WebAssembly memory only grows; nothing goes back to the browser.
int64_t ReclaimMemory() { return 0; }
