// system.cpp - start-up, the clock, files and streams, whole-file saves, the
// data folder lock, random numbers, text rules, memory figures, leaving at
// once on a signal, and exit.
//
// InitPlatform brings the host up (host_sdl.cpp on the desktop, web/host_web.cpp
// in a browser) and moves into the executable's folder so
// "Files/" is found from any start folder. With a virtual clock, time stands
// still until SleepMillis or a paced Flip moves it, and scripted input is
// delivered as the clock passes its moments. File failures are quiet: empty
// streams, false results, nothing thrown.
//
// With a user folder (an installed, read-only data folder), the current
// folder lives in the user folder and mirrors the data folder: writes land in
// the user folder under the same names, reads fall back to the data folder.
#include "internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <numbers>

namespace {

PlatformOptions Options;
bool HostStarted = false;

// Virtual clock: starts at an arbitrary non-zero moment like a real tick count.
int64_t VirtualNow = 1000;

// The overlay of a separate user folder: both absolute and ending in "/";
// both empty when the program writes into its data folder.
std::string DataRoot;
std::string UserRoot;

// Scripted input, ordered by moment; equal moments keep their order.
std::multimap<int32_t, std::function<void()>> Script;

// The signal that asked the program to leave (SIGTERM, SIGHUP), 0 for none.
volatile std::sig_atomic_t LeaveSignal = 0;
std::function<void(const std::string&, int)> LeaveHandler;

void NoteLeaveSignal(int signal) { LeaveSignal = signal; }

} // namespace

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

int RawPathKind(const std::string& path)
{
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return 0;
    if (S_ISDIR(st.st_mode)) return 2;
    return 1;
}

// Creates every missing folder along a path (absolute or relative).
// On failure errno tells the first step that went wrong.
bool MakeFolders(const std::string& path)
{
    int firstError = 0;
    auto make = [&](const std::string& folder) {
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST && firstError == 0) firstError = errno;
    };
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) make(path.substr(0, at));
    make(path);
    if (RawPathKind(path) == 2) return true;
    errno = firstError != 0 ? firstError : ENOTDIR;
    return false;
}

void StartOverlay(const std::string& dataFolder, const std::string& userFolder)
{
    DataRoot.clear();
    UserRoot.clear();
    if (userFolder.empty() || !MakeFolders(userFolder)) return;
    DataRoot = AbsoluteFolder(dataFolder);
    UserRoot = AbsoluteFolder(userFolder);
    if (DataRoot.empty() || UserRoot.empty()) DataRoot.clear(), UserRoot.clear();
}

// The same place seen from the data folder instead of the user folder; ""
// without an overlay and outside the user folder.
std::string DataTwin(const std::string& path)
{
    if (UserRoot.empty() || path.empty()) return "";
    std::string full = path[0] == '/' ? path : CurrentFolder() + "/" + path;
    if (full.compare(0, UserRoot.size(), UserRoot) != 0) return "";
    return DataRoot + full.substr(UserRoot.size());
}

} // namespace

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

std::string AbsoluteFolder(const std::string& path)
{
    std::array<char, PATH_MAX> buf{};
    if (path.empty() || !realpath(path.c_str(), buf.data())) return "";
    std::string out = buf.data();
    if (out.back() != '/') out += '/';
    return out;
}

bool FolderWritable(const std::string& path)
{
    return RawPathKind(path) == 2 && access(path.c_str(), W_OK | X_OK) == 0;
}

void InitPlatform(const PlatformOptions& options)
{
    // A different video driver (a test moving between headless and a real
    // display) needs the video subsystem started again.
    bool newVideo = !HostStarted || options.videoDriver != Options.videoDriver;
    Options = options;
    VirtualNow = 1000; // scripted input scheduled before start-up stays queued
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
// Scripted input and the clock

void ScheduleInput(int32_t atMillis, std::function<void()> action) { Script.emplace(atMillis, std::move(action)); }

void ClearScheduledInput() { Script.clear(); }

void RunDueScheduledInput()
{
    // An action may schedule more; take one at a time from the front.
    while (!Script.empty() && Script.begin()->first <= TickMillis()) {
        auto action = std::move(Script.begin()->second);
        Script.erase(Script.begin());
        action();
    }
}

void AdvanceVirtualClock(int ms) { VirtualNow += ms; }

int32_t TickMillis()
{
    if (Options.virtualClock) return static_cast<int32_t>(VirtualNow);
    return static_cast<int32_t>(HostMillis());
}

void SleepMillis(int ms)
{
    if (ms < 0) ms = 0;
    // Whatever the frame has drawn so far is rendered while we wait.
    SubmitDrawing();
    if (Options.virtualClock) {
        VirtualNow += ms;
        RunDueScheduledInput();
        return;
    }
    HostSleep(ms);
}

namespace {
constexpr std::array<const char*, 12> MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::tm LocalNow()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}
} // namespace

std::string DateText()
{
    std::tm tm = LocalNow();
    std::array<char, 32> buf{};
    std::snprintf(buf.data(), buf.size(), "%02d %s %04d", tm.tm_mday, MonthNames[static_cast<size_t>(tm.tm_mon % 12)],
                  tm.tm_year + 1900);
    return buf.data();
}

std::string TimeText()
{
    std::tm tm = LocalNow();
    std::array<char, 32> buf{};
    std::snprintf(buf.data(), buf.size(), "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf.data();
}

// ---------------------------------------------------------------------------
// Random numbers: the minimal-standard Lehmer generator by Schrage's method.
// Levels are built from fixed seeds, so this sequence must never change.

namespace {
constexpr int32_t RandomModulus = 2147483647;
constexpr int32_t RandomStartState = 4660;
int32_t RandomState = RandomStartState;

int32_t RandomStep()
{
    int32_t s = 48271 * (RandomState % 44488) - 3399 * (RandomState / 44488);
    if (s < 0) s += RandomModulus;
    RandomState = s;
    return s;
}

double RandomUnit()
{
    int32_t a = RandomStep();
    int32_t b = RandomStep();
    return ((a & 536870908) + (b & 536870904) / 134217728.0) / 536870912.0;
}
} // namespace

void SeedRandom(int32_t seed)
{
    RandomState = seed & RandomModulus;
    if (RandomState == 0 || RandomState == RandomModulus) RandomState = RandomStartState;
}

int32_t CurrentRandomSeed() { return RandomState; }

int RandomInt(int min, int max)
{
    int64_t d = static_cast<int64_t>(max) - min;
    double u = RandomUnit();
    if (d > 0) return static_cast<int>(min + static_cast<int64_t>(u * static_cast<double>(d + 1)));
    return static_cast<int>(max + static_cast<int64_t>(u * static_cast<double>(1 - d)));
}

double RandomFloat(double min, double max) { return min + RandomUnit() * (max - min); }

// ---------------------------------------------------------------------------
// Files, folders and streams

struct StreamData {
    std::FILE* file = nullptr;
    bool writing = false;
    bool failed = false;
    int64_t budget = -1; // bytes a reader may still take; -1 without a limit
};

int PathKind(const std::string& path) { return RawPathKind(ReadablePath(path)); }

namespace {

// A twin folder made on entry; removed again on leaving it if nothing was
// written there, so reading the data folder's assets leaves no empty folders.
std::string MadeTwinFolder;

void ForgetEmptyTwin()
{
    if (MadeTwinFolder.empty()) return;
    std::string here = CurrentFolder() + "/";
    if (here.compare(0, MadeTwinFolder.size(), MadeTwinFolder) == 0) return;
    rmdir(MadeTwinFolder.c_str());
    MadeTwinFolder.clear();
}

} // namespace

bool ChangeFolder(const std::string& path)
{
    if (path.empty()) return false;
    if (chdir(path.c_str()) == 0) {
        ForgetEmptyTwin();
        return true;
    }
    // A folder only the data folder has yet: its twin in the user folder is
    // made now, so whatever is written there later has a place.
    std::string twin = DataTwin(path);
    if (twin.empty() || RawPathKind(twin) != 2 || !MakeFolders(path) || chdir(path.c_str()) != 0) return false;
    ForgetEmptyTwin();
    MadeTwinFolder = CurrentFolder() + "/";
    return true;
}

std::string CurrentFolder()
{
    std::array<char, 4096> buf{};
    if (!getcwd(buf.data(), buf.size())) return "";
    return buf.data();
}

bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || RawPathKind(path) == 2; }

bool DeleteFile(const std::string& path)
{
    if (RawPathKind(path) == 2) return false;
    std::remove(path.c_str());
    FilesChanged();
    return RawPathKind(path) == 0;
}

bool RenameFile(const std::string& from, const std::string& to)
{
    bool renamed = std::rename(from.c_str(), to.c_str()) == 0;
    FilesChanged();
    return renamed;
}

int64_t FileSize(const std::string& path)
{
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t FileWrittenNanos(const std::string& path)
{
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    DIR* dir = path.empty() ? nullptr : opendir(path.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

TStream StreamOn(int fd, bool writing)
{
    // Back to ordinary blocking reads and writes once the open has not hung.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, writing ? "wb" : "rb");
    if (!f) {
        close(fd);
        return nullptr;
    }
    auto s = std::make_shared<StreamData>();
    s->file = f;
    s->writing = writing;
    return s;
}

} // namespace

TStream OpenRead(const std::string& path, int64_t maxBytes)
{
    if (path.empty()) return nullptr;
    // Non-blocking, so a pipe at the path cannot hold the open; and only a
    // regular file is read at all, since a device or a pipe may never end.
    int fd = open(ReadablePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular || (maxBytes >= 0 && st.st_size > maxBytes)) {
        close(fd);
        return nullptr;
    }
    TStream s = StreamOn(fd, false);
    if (s) s->budget = maxBytes; // a file that grows while read still ends
    return s;
}

TStream OpenWrite(const std::string& path)
{
    if (path.empty() || RawPathKind(path) == 2) return nullptr;
    // A pipe nobody reads fails at once instead of blocking the program, and
    // a link is never written through to whatever file it names.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    return StreamOn(fd, true);
}

namespace {

// One byte from a reader, EOF at the end of the file or of its budget.
int NextByte(StreamData& s)
{
    if (s.budget == 0) return EOF;
    int c = getc_unlocked(s.file); // one reader per stream: no lock per byte
    if (c != EOF && s.budget > 0) --s.budget;
    return c;
}

} // namespace

std::string ReadLine(const TStream& stream, int64_t maxLength)
{
    std::string line;
    if (!stream || !stream->file || stream->writing) return line;
    size_t most = maxLength < 0 ? std::string::npos : static_cast<size_t>(maxLength);
    for (int c = NextByte(*stream); c != EOF; c = NextByte(*stream)) {
        if (c == 10 || c == 0) break;
        if (c != 13 && line.size() < most) line.push_back(static_cast<char>(c));
    }
    return line;
}

void WriteLine(const TStream& stream, const std::string& text)
{
    if (!stream || !stream->file || !stream->writing) return;
    if (std::fwrite(text.data(), 1, text.size(), stream->file) != text.size() ||
        std::fwrite("\r\n", 1, 2, stream->file) != 2)
        stream->failed = true;
}

bool Eof(const TStream& stream)
{
    if (!stream || !stream->file || stream->budget == 0) return true;
    int c = std::getc(stream->file);
    if (c == EOF) return true;
    std::ungetc(c, stream->file);
    return false;
}

bool FlushStream(const TStream& stream)
{
    if (!stream || !stream->file) return false;
    if (stream->writing && std::fflush(stream->file) != 0) stream->failed = true;
    return !stream->failed;
}

bool CloseStream(const TStream& stream)
{
    if (!stream || !stream->file) return false;
    // A written file is on the disk, not just in the system's cache, before
    // anyone renames it over the one it replaces.
    if (stream->writing && (std::fflush(stream->file) != 0 || fsync(fileno(stream->file)) != 0)) stream->failed = true;
    if (std::fclose(stream->file) != 0) stream->failed = true;
    stream->file = nullptr;
    if (stream->writing && !FilesChanged()) stream->failed = true;
    return !stream->failed;
}

// ---------------------------------------------------------------------------
// Saving whole files, whatever the folder allows

namespace {

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAllAndSync(int fd, const std::string& bytes) { return WriteAll(fd, bytes) && fsync(fd) == 0; }

// A temporary file's fate: written, not made (with the reason), or made but
// not filled (a full disk), in which case it is gone again.
struct TempResult {
    enum Kind { Written, NotCreated, WriteFailed } kind;
    int error = 0;
};

// Fills an open temporary file for path; on failure it is closed and
// removed again. The new file keeps the mode of the one it replaces.
TempResult FillTemp(int fd, const std::string& temp, const std::string& path, const std::string& bytes)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 0777);
    bool ok = WriteAllAndSync(fd, bytes);
    ok = close(fd) == 0 && ok;
    if (ok) return {TempResult::Written};
    unlink(temp.c_str());
    return {TempResult::WriteFailed};
}

TempResult WriteNamedTemp(const std::string& temp, const std::string& path, const std::string& bytes)
{
    // A file left at the temporary name is stale (one writer holds the data
    // folder's lock), and whatever it is - a link to a file elsewhere too -
    // it is removed, never written through: the new one must be ours.
    unlink(temp.c_str());
    // Non-blocking: a pipe made at the name meanwhile fails instead of hanging.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return {TempResult::NotCreated, errno};
    return FillTemp(fd, temp, path, bytes);
}

TempResult WriteUniqueTemp(const std::string& path, std::string& temp, const std::string& bytes)
{
    temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return {TempResult::NotCreated, errno};
    // mkstemp makes the file private; a first save gets the usual mode.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) fchmod(fd, 0644);
    return FillTemp(fd, temp, path, bytes);
}

// The folder's entry for a renamed file reaches the disk too, so a power cut
// after the save cannot bring the old file back.
void SyncFolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

bool RenamedOver(const std::string& temp, const std::string& path)
{
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    SyncFolderOf(path);
    return true;
}

// Unique temporaries (path.XXXXXX) left by a run that died mid-save.
void RemoveStaleUniqueTemps(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    constexpr size_t UniqueLength = 6;
    for (const std::string& name : ListFolder(folder)) {
        if (name.size() != prefix.size() + UniqueLength || name.compare(0, prefix.size(), prefix) != 0) continue;
        bool unique = std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                                  [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
        if (unique) unlink((folder + "/" + name).c_str());
    }
}

// Only a folder that refuses new files outright (its rights, a read-only
// mount) leaves the in-place write; a full disk or quota would make it stop
// part-way through the only good copy.
bool RefusedByRights(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// The file's own bytes replaced where they lie: the new length reserved
// first, so the write cannot run out of space part-way, then written over
// from the start and cut to length.
bool OverwriteInPlace(const std::string& path, const std::string& bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    auto length = static_cast<off_t>(bytes.size());
    if (ok && length > st.st_size) ok = posix_fallocate(fd, st.st_size, length - st.st_size) == 0;
    ok = ok && WriteAll(fd, bytes) && ftruncate(fd, length) == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    return ok;
}

} // namespace

namespace {

int SaveBytes(const std::string& path, const std::string& tempName, const std::string& bytes)
{
    RemoveStaleUniqueTemps(path);
    TempResult named = WriteNamedTemp(tempName, path, bytes);
    if (named.kind == TempResult::Written) return RenamedOver(tempName, path) ? SavedBeside : NotSaved;
    std::string unique;
    TempResult other = WriteUniqueTemp(path, unique, bytes);
    if (other.kind == TempResult::Written) return RenamedOver(unique, path) ? SavedBesideUnique : NotSaved;
    // Written over in place only when the folder refused both temporaries
    // for its rights; anything else (a full disk, no free inodes) leaves
    // the old file as it was.
    if (named.kind != TempResult::NotCreated || other.kind != TempResult::NotCreated) return NotSaved;
    if (!RefusedByRights(named.error) || !RefusedByRights(other.error)) return NotSaved;
    return OverwriteInPlace(path, bytes) ? SavedInPlace : NotSaved;
}

} // namespace

int SaveFileLines(const std::string& path, const std::string& tempName, const std::vector<std::string>& lines)
{
    if (path.empty() || RawPathKind(path) == 2) return NotSaved;
    std::string bytes;
    for (const std::string& line : lines) bytes.append(line).append("\r\n");
    int how = SaveBytes(path, tempName, bytes);
    return how != NotSaved && FilesChanged() ? how : NotSaved;
}

// ---------------------------------------------------------------------------
// Leaving at once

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
// Memory, tracing, exit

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

// ---------------------------------------------------------------------------
// Text and number rules

int TextToInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 33) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '%') base = 2, ++i;
    else if (i < text.size() && text[i] == '$') base = 16, ++i;
    uint32_t value = 0; // wraps like a 32-bit register on overflow
    for (; i < text.size(); ++i) {
        int c = static_cast<unsigned char>(text[i]);
        int digit = 99;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit >= base) break;
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    }
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

std::string Trim(const std::string& text)
{
    size_t a = 0, b = text.size();
    while (a < b && static_cast<unsigned char>(text[a]) < 33) ++a;
    while (b > a && static_cast<unsigned char>(text[b - 1]) < 33) --b;
    return text.substr(a, b - a);
}

std::string Upper(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

int FindText(const std::string& text, const std::string& what, int from)
{
    if (from < 1) from = 1;
    if (static_cast<size_t>(from - 1) > text.size()) return 0;
    size_t at = text.find(what, static_cast<size_t>(from - 1));
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string Mid(const std::string& text, int pos, int length)
{
    int size = static_cast<int>(text.size());
    if (length < 0) length = size;
    if (pos < 1) {
        length += pos - 1;
        pos = 1;
    }
    if (pos > size || length <= 0) return "";
    return text.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(std::min(length, size - pos + 1)));
}

std::string Left(const std::string& text, int count)
{
    if (count <= 0) return "";
    return text.substr(0, std::min(text.size(), static_cast<size_t>(count)));
}

std::string Right(const std::string& text, int count)
{
    if (count <= 0) return "";
    size_t n = std::min(text.size(), static_cast<size_t>(count));
    return text.substr(text.size() - n);
}

std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with)
{
    if (what.empty()) return text;
    std::string out;
    size_t at = 0;
    for (size_t hit = text.find(what); hit != std::string::npos; hit = text.find(what, at)) {
        out.append(text, at, hit - at).append(with);
        at = hit + what.size();
    }
    return out.append(text, at);
}

double SinDeg(double degrees) { return std::sin(degrees * std::numbers::pi / 180.0); }
double CosDeg(double degrees) { return std::cos(degrees * std::numbers::pi / 180.0); }
