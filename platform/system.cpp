// system.cpp - start-up, the clock, files and streams, random numbers, text
// rules, memory figures and exit.
//
// InitPlatform brings SDL up and moves into the executable's folder so
// "Files/" is found from any start folder. With a virtual clock, time stands
// still until SleepMillis or a paced Flip moves it, and scripted input is
// delivered as the clock passes its moments. File failures are quiet: empty
// streams, false results, nothing thrown.
#include "internal.h"

#include <SDL.h>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <numbers>

#ifdef KNOTRUNNER_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

PlatformOptions Options;
bool SdlStarted = false;

// Virtual clock: starts at an arbitrary non-zero moment like a real tick count.
int64_t VirtualNow = 1000;

// Scripted input, ordered by moment; equal moments keep their order.
std::multimap<int32_t, std::function<void()>> Script;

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

void InitPlatform(const PlatformOptions& options)
{
    // A different video driver (a test moving between headless and a real
    // display) needs the video subsystem started again.
    bool newVideo = !SdlStarted || options.videoDriver != Options.videoDriver;
    Options = options;
    VirtualNow = 1000; // scripted input scheduled before start-up stays queued
    if (!SdlStarted) {
        // Joystick events must arrive even while the window is unfocused (and
        // headless, where it never is).
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK) == 0) SdlStarted = true;
        InitAudioSystem(Options.audioDevice);
    }
    if (newVideo) {
        CloseGraphics();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (Options.videoDriver.empty()) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        else SDL_SetHint(SDL_HINT_VIDEODRIVER, Options.videoDriver.c_str());
        SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    InitInput();
    ResetPresentCount();
    std::string folder = Options.startFolder.empty() ? ProgramFolder() : Options.startFolder;
    ChangeFolder(folder);
}

void ShutdownPlatform()
{
    CloseGraphics();
    ShutdownAudioSystem();
    if (SdlStarted) SDL_Quit();
    SdlStarted = false;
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
    return static_cast<int32_t>(SDL_GetTicks64());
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
    SDL_Delay(static_cast<Uint32>(ms));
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
};

int PathKind(const std::string& path)
{
    struct stat st{};
    if (path.empty() || stat(path.c_str(), &st) != 0) return 0;
    if (S_ISDIR(st.st_mode)) return 2;
    return 1;
}

bool ChangeFolder(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

std::string CurrentFolder()
{
    std::array<char, 4096> buf{};
    if (!getcwd(buf.data(), buf.size())) return "";
    return buf.data();
}

bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || PathKind(path) == 2; }

bool DeleteFile(const std::string& path)
{
    if (PathKind(path) == 2) return false;
    std::remove(path.c_str());
    return PathKind(path) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

namespace {
TStream OpenStream(const std::string& path, bool writing)
{
    if (path.empty() || PathKind(path) == 2) return nullptr;
    std::FILE* f = std::fopen(path.c_str(), writing ? "wb" : "rb");
    if (!f) return nullptr;
    auto s = std::make_shared<StreamData>();
    s->file = f;
    s->writing = writing;
    return s;
}
} // namespace

TStream OpenRead(const std::string& path) { return OpenStream(path, false); }
TStream OpenWrite(const std::string& path) { return OpenStream(path, true); }

std::string ReadLine(const TStream& stream)
{
    std::string line;
    if (!stream || !stream->file || stream->writing) return line;
    for (int c = std::getc(stream->file); c != EOF; c = std::getc(stream->file)) {
        if (c == 10 || c == 0) break;
        if (c != 13) line.push_back(static_cast<char>(c));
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
    if (!stream || !stream->file) return true;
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
    return !stream->failed;
}

// ---------------------------------------------------------------------------
// Memory, tracing, exit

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
    int64_t freed = static_cast<int64_t>(before.arena + before.hblkhd) - static_cast<int64_t>(after.arena + after.hblkhd);
    return freed > 0 ? freed : 0;
}

void DebugTrace(const std::string& text)
{
    // Only a debugger watching stderr with KNOTRUNNER_TRACE set sees these.
    static const bool enabled = std::getenv("KNOTRUNNER_TRACE") != nullptr;
    if (enabled) std::fprintf(stderr, "%s\n", text.c_str());
}

void EndProgram()
{
    if (Options.endThrows) throw ProgramEnded{};
    std::fflush(nullptr);
    ShutdownPlatform();
    std::exit(0);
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
