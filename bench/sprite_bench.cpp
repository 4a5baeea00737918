// sprite_bench.cpp - how many blended sprites each renderer keeps at 58 fps.
//
// Owns the engine-test workload: every frame clears, then draws N copies of
// the icon sheet's dot (frame 0), each rotated 1..360 degrees, scaled 2x,
// black at alpha 0 with alpha blending - invisible, yet fully drawn - at
// random places on a 1280 x 960 logical screen in an 800 x 600 window, and
// presents without waiting for vsync. It runs that on our three back ends and
// on a minimal hand-written OpenGL 2.1 batcher (its own SDL window, one draw
// call per frame) that shows what the machine can do, then prints the sprites
// each keeps at 58 fps, ms per frame, main-thread CPU per frame and the two
// ratios of our OpenGL renderer against the minimal one, with FAIL beside a
// missed bar. Every frame ends by reading one pixel back, so the time counts
// the rasteriser's work and not just the queueing of it. Samples taken while
// other processes kept the machine busy are retried, and flagged if still so.
//
// Run by hand or by bench/run_bench.sh (which brings up Xvfb when there is no
// display). It measures and never judges: the exit status is 0 even when a
// bar is missed; only a usage error or a missing icon sheet gives 1.
#include "platform.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifndef KNOTRUNNER_ICONS
#define KNOTRUNNER_ICONS "Files/Common/icons.png"
#endif

namespace {

constexpr int WindowW = 800, WindowH = 600;
constexpr double LogicalW = 1280, LogicalH = 960;
constexpr double TargetFps = 58;
constexpr int StepN = 500, MaxN = 20000;
constexpr int WarmUpFrames = 5;
constexpr double StepSeconds = 0.5;   // per step of the sprites-held search
constexpr double PointSeconds = 0.75; // per fixed point (N = 5000, 20000)
constexpr int PointRounds = 5;        // fixed points report the median of these
constexpr int MinFrames = 5;
constexpr double BusyCores = 0.3; // other processes' load that spoils a sample
constexpr int BusyRetries = 1;
constexpr int32_t Seed = 20240601;
constexpr double HeldBar = 0.9, CpuBar = 1.25;

double WallSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Time this thread spent on a CPU; waits for the rasteriser or X are not in it.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU time the whole machine has spent busy (or had stolen), from /proc/stat;
// 0 where that cannot be read, which turns the busy-machine check off.
double MachineBusySeconds()
{
    std::FILE* f = std::fopen("/proc/stat", "r");
    if (!f) return 0;
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    int got = std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system, &idle, &iowait, &irq,
                          &softirq, &steal);
    std::fclose(f);
    if (got != 8) return 0;
    return static_cast<double>(user + nice + system + irq + softirq + steal) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The X server that shows our windows works for us on every swap; its time is
// ours, not a neighbour's. Found by the display argument on its command line;
// -1 when there is none to find (a remote display, a server started with
// -displayfd), and then its time counts as other load.
int FindDisplayServer()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || display[0] != ':') return -1;
    std::string wanted(display);
    wanted = wanted.substr(0, wanted.find('.'));
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::FILE* f = std::fopen((entry.path() / "cmdline").c_str(), "rb");
        if (!f) continue;
        std::string cmdline;
        char buf[512];
        size_t got = 0;
        while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) cmdline.append(buf, got);
        std::fclose(f);
        std::vector<std::string> args;
        for (size_t at = 0; at < cmdline.size();) {
            size_t end = cmdline.find('\0', at);
            if (end == std::string::npos) end = cmdline.size();
            args.push_back(cmdline.substr(at, end - at));
            at = end + 1;
        }
        if (args.empty()) continue;
        std::string program = std::filesystem::path(args[0]).filename().string();
        if (program != "Xvfb" && program != "Xorg" && program != "X" && program != "Xwayland") continue;
        if (std::find(args.begin() + 1, args.end(), wanted) != args.end()) return std::atoi(pid.c_str());
    }
    return -1;
}

int DisplayServer = -1;

// User plus system time of the display server, 0 when it is unknown.
double DisplayServerSeconds()
{
    if (DisplayServer < 0) return 0;
    std::FILE* f = std::fopen(("/proc/" + std::to_string(DisplayServer) + "/stat").c_str(), "r");
    if (!f) return 0;
    char text[1024] = {};
    size_t got = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[got] = 0;
    // Fields after the parenthesised name: state is 3rd, utime 14th, stime 15th.
    const char* p = std::strrchr(text, ')');
    if (!p) return 0;
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return 0;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// One renderer under test: open it, draw one whole frame of N sprites, close.
struct Contender {
    std::string name;
    std::function<bool()> open;
    std::function<void(int)> frame;
    std::function<void()> close;
};

struct Sample {
    double fps = 0, wallMs = 0, cpuMs = 0;
    double otherCores = 0; // cores' worth of CPU other processes took meanwhile
    int frames = 0;
};

struct Result {
    std::string name;
    bool opened = false;
    int held = 0; // largest N at >= 58 fps, 0 if not even the first step
    double heldFps = 0;
    Sample at5000, at20000;            // medians of the rounds
    std::vector<double> roundCpu20000; // per round, 0 where it could not open
};

Sample MeasureOnce(const Contender& c, int n, double seconds)
{
    SeedRandom(Seed);
    for (int i = 0; i < WarmUpFrames; ++i) c.frame(n);
    Sample s;
    double wall0 = WallSeconds(), cpu0 = ThreadCpuSeconds();
    double process0 = ProcessCpuSeconds() + DisplayServerSeconds(), machine0 = MachineBusySeconds();
    double wall = 0;
    do {
        c.frame(n);
        ++s.frames;
        wall = WallSeconds() - wall0;
    } while (wall < seconds || s.frames < MinFrames);
    double cpu = ThreadCpuSeconds() - cpu0;
    double process = ProcessCpuSeconds() + DisplayServerSeconds() - process0;
    double machine = MachineBusySeconds() - machine0;
    s.fps = s.frames / wall;
    s.wallMs = wall * 1000 / s.frames;
    s.cpuMs = cpu * 1000 / s.frames;
    s.otherCores = machine0 > 0 ? std::max(0.0, (machine - process) / wall) : 0;
    return s;
}

// Builds and tests share the machine's cores; a sample taken while they ran
// is taken again, and the quietest of the tries is kept.
int SamplesTaken = 0, SamplesBusy = 0;

Sample Measure(const Contender& c, int n, double seconds)
{
    Sample best = MeasureOnce(c, n, seconds);
    for (int retry = 0; retry < BusyRetries && best.otherCores > BusyCores; ++retry) {
        Sample s = MeasureOnce(c, n, seconds);
        if (s.otherCores < best.otherCores) best = s;
    }
    ++SamplesTaken;
    if (best.otherCores > BusyCores) ++SamplesBusy;
    return best;
}

std::string BusyNote(const Sample& s)
{
    if (s.otherCores <= BusyCores) return "";
    char text[64];
    std::snprintf(text, sizeof text, "  [busy: others took %.2f cores]", s.otherCores);
    return text;
}

// Steps N up by 500 for every renderer together, each measured straight
// after the others at the same N, so a slow spell of the machine lands on all
// of them rather than on one. A renderer stops when it misses 58 fps twice in
// a row, or once clearly (10% short) on a quiet machine; a near miss alone,
// or a miss while other processes were busy, may be noise.
void FindHeld(const std::vector<Contender>& contenders, std::vector<Result>& results)
{
    std::vector<int> misses(contenders.size(), 0);
    std::vector<bool> going(contenders.size(), true);
    for (int n = StepN; n <= MaxN; n += StepN) {
        bool any = false;
        for (size_t i = 0; i < contenders.size(); ++i) {
            if (!going[i]) continue;
            const Contender& c = contenders[i];
            Result& r = results[i];
            if (!c.open()) {
                std::printf("  %s: could not open, skipped\n", c.name.c_str());
                going[i] = false;
                continue;
            }
            r.opened = true;
            Sample s = Measure(c, n, StepSeconds);
            c.close();
            bool holds = s.fps >= TargetFps;
            std::printf("  %-20s N=%5d  %7.1f fps  %7.2f ms/frame  %6.2f cpu ms/frame%s%s\n", c.name.c_str(), n, s.fps,
                        s.wallMs, s.cpuMs, holds ? "" : "  (below 58)", BusyNote(s).c_str());
            std::fflush(stdout);
            if (holds) {
                r.held = n;
                r.heldFps = s.fps;
                misses[i] = 0;
            } else if ((s.fps < TargetFps * 0.9 && s.otherCores <= BusyCores) || ++misses[i] >= 2) {
                going[i] = false;
            }
            any = any || going[i];
        }
        if (!any) break;
    }
}

Sample Median(const std::vector<Sample>& samples)
{
    Sample m;
    if (samples.empty()) return m;
    auto middle = [&samples](double Sample::*field) {
        std::vector<double> v;
        for (const Sample& s : samples) v.push_back(s.*field);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    m.fps = middle(&Sample::fps);
    m.wallMs = middle(&Sample::wallMs);
    m.cpuMs = middle(&Sample::cpuMs);
    m.otherCores = middle(&Sample::otherCores);
    return m;
}

// The fixed points are taken in rounds that visit every renderer in turn, so
// a slow spell of the machine lands on all of them rather than on one; the
// CPU ratio pairs the two OpenGL renderers round by round for the same reason.
void MeasurePoints(const std::vector<Contender>& contenders, std::vector<Result>& results)
{
    std::vector<std::vector<Sample>> at5000(contenders.size()), at20000(contenders.size());
    for (int round = 1; round <= PointRounds; ++round)
        for (size_t i = 0; i < contenders.size(); ++i) {
            const Contender& c = contenders[i];
            results[i].roundCpu20000.push_back(0);
            if (!results[i].opened || !c.open()) continue;
            Sample a = Measure(c, 5000, PointSeconds);
            Sample b = Measure(c, 20000, PointSeconds);
            c.close();
            at5000[i].push_back(a);
            at20000[i].push_back(b);
            results[i].roundCpu20000.back() = b.cpuMs;
            std::printf("  round %d  %-20s N=5000 %7.2f ms/frame %6.2f cpu ms%s"
                        "   N=20000 %7.2f ms/frame %6.2f cpu ms%s\n",
                        round, c.name.c_str(), a.wallMs, a.cpuMs, BusyNote(a).c_str(), b.wallMs, b.cpuMs,
                        BusyNote(b).c_str());
            std::fflush(stdout);
        }
    for (size_t i = 0; i < contenders.size(); ++i) {
        results[i].at5000 = Median(at5000[i]);
        results[i].at20000 = Median(at20000[i]);
    }
}

// ---------------------------------------------------------------------------
// Our renderers, through the platform layer exactly as the game drives them

TImage Icons;

bool OpenOurs(int driver, const char* name)
{
    SelectGraphicsDriver(driver);
    if (!OpenGraphics(WindowW, WindowH, 0, 60, 0)) return false;
    SetVirtualResolution(LogicalW, LogicalH);
    if (ActiveGraphicsDriver() != driver) {
        std::printf("  %s: fell back to back end %d, skipped\n", name, ActiveGraphicsDriver());
        CloseGraphics();
        return false;
    }
    return true;
}

void OurFrame(int n)
{
    Cls();
    for (int i = 0; i < n; ++i) {
        SetDrawRotation(RandomInt(1, 360));
        SetColor(0, 0, 0);
        SetAlpha(0);
        SetBlend(AlphaBlend);
        SetDrawScale(2, 2);
        int x = RandomInt(1, 1280);
        int y = RandomInt(1, 960);
        DrawImageFrame(Icons, x, y, 0);
    }
    Flip(0);
    GrabPixmap(0, 0, 1, 1);
}

Contender OurContender(int driver, const char* name)
{
    return {name, [driver, name] { return OpenOurs(driver, name); }, OurFrame, [] { CloseGraphics(); }};
}

// ---------------------------------------------------------------------------
// The minimal batcher: fixed-function OpenGL 2.1, one streamed vertex buffer,
// one static index buffer, all sprites built on the CPU in one array and drawn
// with one glDrawElements. Full 32 x 32 quads, no trimming.

struct RefVertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
};

struct RefGL {
    PFNGLGENBUFFERSPROC GenBuffers = nullptr;
    PFNGLBINDBUFFERPROC BindBuffer = nullptr;
    PFNGLBUFFERDATAPROC BufferData = nullptr;
    PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
};

struct Reference {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    RefGL gl;
    GLuint texture = 0, vertexBuffer = 0, indexBuffer = 0;
    std::vector<RefVertex> vertices;
    TPixmap dot; // frame 0 of the sheet, 16 x 16 RGBA
};

Reference Ref;

// Frame 0 as the game sees it: a sheet without alpha loses its black pixels.
TPixmap CutDot(const std::string& path)
{
    TPixmap sheet = LoadPixmapPNG(path);
    TPixmap dot;
    if (sheet.width < 16 || sheet.height < 16) return dot;
    bool opaque = true;
    for (size_t i = 3; i < sheet.rgba.size(); i += 4) opaque = opaque && sheet.rgba[i] == 255;
    dot.width = dot.height = 16;
    dot.rgba.resize(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        std::memcpy(&dot.rgba[static_cast<size_t>(y) * 16 * 4], &sheet.rgba[static_cast<size_t>(y) * sheet.width * 4],
                    16 * 4);
    if (opaque)
        for (size_t i = 0; i < dot.rgba.size(); i += 4)
            if (dot.rgba[i] == 0 && dot.rgba[i + 1] == 0 && dot.rgba[i + 2] == 0) dot.rgba[i + 3] = 0;
    return dot;
}

template <typename F>
bool FetchGL(F& fn, const char* name)
{
    fn = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return fn != nullptr;
}

void CloseReference()
{
    if (Ref.context) {
        if (Ref.texture) glDeleteTextures(1, &Ref.texture);
        if (Ref.vertexBuffer) Ref.gl.DeleteBuffers(1, &Ref.vertexBuffer);
        if (Ref.indexBuffer) Ref.gl.DeleteBuffers(1, &Ref.indexBuffer);
        SDL_GL_DeleteContext(Ref.context);
    }
    if (Ref.window) SDL_DestroyWindow(Ref.window);
    Ref.context = nullptr;
    Ref.window = nullptr;
    Ref.texture = Ref.vertexBuffer = Ref.indexBuffer = 0;
}

bool OpenReference()
{
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Ref.window = SDL_CreateWindow("sprite_bench reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WindowW,
                                  WindowH, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (Ref.window) Ref.context = SDL_GL_CreateContext(Ref.window);
    if (!Ref.context || !FetchGL(Ref.gl.GenBuffers, "glGenBuffers") || !FetchGL(Ref.gl.BindBuffer, "glBindBuffer") ||
        !FetchGL(Ref.gl.BufferData, "glBufferData") || !FetchGL(Ref.gl.DeleteBuffers, "glDeleteBuffers")) {
        CloseReference();
        return false;
    }
    SDL_GL_SetSwapInterval(0);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(Ref.window, &w, &h);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, LogicalW, LogicalH, 0, -1, 1); // logical units straight to the window
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    glGenTextures(1, &Ref.texture);
    glBindTexture(GL_TEXTURE_2D, Ref.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, Ref.dot.rgba.data());
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    std::vector<GLuint> indices(static_cast<size_t>(MaxN) * 6);
    for (GLuint q = 0; q < static_cast<GLuint>(MaxN); ++q) {
        GLuint* i = &indices[q * 6];
        i[0] = q * 4, i[1] = q * 4 + 1, i[2] = q * 4 + 2;
        i[3] = q * 4, i[4] = q * 4 + 2, i[5] = q * 4 + 3;
    }
    Ref.gl.GenBuffers(1, &Ref.indexBuffer);
    Ref.gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, Ref.indexBuffer);
    Ref.gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                      GL_STATIC_DRAW);
    Ref.gl.GenBuffers(1, &Ref.vertexBuffer);
    Ref.gl.BindBuffer(GL_ARRAY_BUFFER, Ref.vertexBuffer);
    const auto stride = static_cast<GLsizei>(sizeof(RefVertex));
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(RefVertex, x)));
    glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(RefVertex, u)));
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, reinterpret_cast<void*>(offsetof(RefVertex, r)));
    Ref.vertices.reserve(static_cast<size_t>(MaxN) * 4);
    if (glGetError() != GL_NO_ERROR) {
        CloseReference();
        return false;
    }
    return true;
}

void ReferenceFrame(int n)
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Ref.vertices.resize(static_cast<size_t>(n) * 4);
    RefVertex* v = Ref.vertices.data();
    for (int i = 0; i < n; ++i, v += 4) {
        int degrees = RandomInt(1, 360);
        auto x = static_cast<float>(RandomInt(1, 1280));
        auto y = static_cast<float>(RandomInt(1, 960));
        // Half of 16 x 16 scaled by 2, about the middle; corners rotated.
        auto c = static_cast<float>(CosDeg(degrees)) * 16, s = static_cast<float>(SinDeg(degrees)) * 16;
        v[0] = {x - c + s, y - s - c, 0, 0, 0, 0, 0, 0};
        v[1] = {x + c + s, y + s - c, 1, 0, 0, 0, 0, 0};
        v[2] = {x + c - s, y + s + c, 1, 1, 0, 0, 0, 0};
        v[3] = {x - c - s, y - s + c, 0, 1, 0, 0, 0, 0};
    }
    // Orphan the buffer so the driver never waits on the last frame's draw.
    Ref.gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Ref.vertices.size() * sizeof(RefVertex)),
                      Ref.vertices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, n * 6, GL_UNSIGNED_INT, nullptr);
    SDL_GL_SwapWindow(Ref.window);
    uint8_t pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    SDL_PumpEvents();
}

// ---------------------------------------------------------------------------
// Report

std::string HeldText(const Result& r)
{
    if (!r.opened) return "-";
    if (r.held == 0) return "< 500";
    return std::to_string(r.held);
}

void PrintTable(const std::vector<Result>& results)
{
    std::printf("\n%-22s %10s %12s %14s %15s %15s\n", "renderer", "held@58fps", "fps at held", "ms/frame@5000",
                "ms/frame@20000", "cpu ms@20000");
    for (const Result& r : results) {
        if (!r.opened) {
            std::printf("%-22s %10s\n", r.name.c_str(), "not available");
            continue;
        }
        std::printf("%-22s %10s %12.1f %14.2f %15.2f %15.2f\n", r.name.c_str(), HeldText(r).c_str(), r.heldFps,
                    r.at5000.wallMs, r.at20000.wallMs, r.at20000.cpuMs);
    }
}

void PrintRatios(const Result& ours, const Result& ref)
{
    if (!ours.opened || !ref.opened || ref.held == 0 || ref.at20000.cpuMs <= 0) {
        std::printf("\nratios: not available (a renderer did not run)\n");
        return;
    }
    double held = static_cast<double>(ours.held) / ref.held;
    std::vector<double> paired;
    for (size_t i = 0; i < ours.roundCpu20000.size() && i < ref.roundCpu20000.size(); ++i)
        if (ours.roundCpu20000[i] > 0 && ref.roundCpu20000[i] > 0)
            paired.push_back(ours.roundCpu20000[i] / ref.roundCpu20000[i]);
    std::sort(paired.begin(), paired.end());
    double cpu = paired.empty() ? ours.at20000.cpuMs / ref.at20000.cpuMs : paired[paired.size() / 2];
    std::printf("\nsprites held ratio (ours OpenGL / reference): %.2f  (bar: at least %.2f)%s\n", held, HeldBar,
                held >= HeldBar ? "" : "  FAIL");
    std::printf("main-thread CPU ratio at N=20000 (ours OpenGL / reference): %.2f  (bar: at most %.2f)%s\n", cpu,
                CpuBar, cpu <= CpuBar ? "" : "  FAIL");
    std::printf("  (median of %zu rounds' paired ratios:", paired.size());
    for (double r : paired) std::printf(" %.2f", r);
    std::printf(")\n");
}

void Usage()
{
    std::printf("usage: sprite_bench [icons.png] [--only gl,gles2,soft,ref] [--fixed N SECONDS] [--default-malloc]\n"
                "  --only            run just these renderers (the ratios need gl and ref)\n"
                "  --fixed           skip the search: draw N sprites for SECONDS on each and print the times\n"
                "  --default-malloc  keep glibc's adaptive heap thresholds (heap churn shows in cpu ms)\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::string iconsPath = KNOTRUNNER_ICONS;
    std::string only = "gl,gles2,soft,ref";
    bool defaultMalloc = false;
    int fixedN = 0;
    double fixedSeconds = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (a == "--fixed" && i + 2 < argc) fixedN = std::atoi(argv[++i]), fixedSeconds = std::atof(argv[++i]);
        else if (a == "--default-malloc") defaultMalloc = true;
        else if (a == "-h" || a == "--help") return Usage(), 0;
        else if (!a.empty() && a[0] != '-') iconsPath = a;
        else return Usage(), 1;
    }
    // Mesa allocates and frees megabytes per large draw. With glibc's adaptive
    // thresholds the heap top can go back to the kernel and fault in again
    // every frame - up to 6 ms of main-thread time at N = 20000, depending on
    // what ran before. Fixed thresholds give every renderer the same settled
    // heap, whatever the order of the run.
    if (!defaultMalloc) {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
    }
    // InitPlatform moves into the executable's folder; pin the path first.
    iconsPath = std::filesystem::absolute(iconsPath).string();

    PlatformOptions options;
    options.videoDriver = "";
    options.virtualClock = false;
    options.audioDevice = false;
    InitPlatform(options);

    DisplayServer = FindDisplayServer();
    SetAutoMidHandle(true);
    Icons = LoadAnimImage(iconsPath, 16, 16, 0, 64, MaskedImage);
    Ref.dot = CutDot(iconsPath);
    if (!Icons || Ref.dot.rgba.empty()) {
        std::printf("sprite_bench: cannot load the icon sheet %s\n", iconsPath.c_str());
        ShutdownPlatform();
        return 1;
    }
    std::printf("sprite_bench: %d x %d window, %g x %g logical, icons %s\n", WindowW, WindowH, LogicalW, LogicalH,
                iconsPath.c_str());
    if (defaultMalloc) std::printf("glibc's default heap thresholds\n");
    if (DisplayServer < 0) std::printf("display server not found: its work on our swaps counts as other load\n");
    std::printf("workload: N sprites of frame 0 per frame, rotated, scale 2, black, alpha 0, alpha blend; "
                "Flip(0) and one pixel read back per frame\n\n");
    std::fflush(stdout);

    auto wanted = [&only](const char* key) {
        return ("," + only + ",").find(std::string(",") + key + ",") != std::string::npos;
    };
    std::vector<Contender> contenders;
    // The compared pair goes first and side by side, so each of their samples
    // is taken moments after the other's.
    if (wanted("gl")) contenders.push_back(OurContender(OpenGLDriver, "ours OpenGL"));
    if (wanted("ref")) contenders.push_back({"reference OpenGL", OpenReference, ReferenceFrame, CloseReference});
    if (wanted("gles2")) contenders.push_back(OurContender(GLES2Driver, "ours DX9 (GLES2)"));
    if (wanted("soft")) contenders.push_back(OurContender(SoftwareDriver, "ours DX7 (software)"));

    if (fixedN > 0) {
        for (const Contender& c : contenders) {
            if (!c.open()) continue;
            Sample s = Measure(c, fixedN, fixedSeconds);
            std::printf("%-20s N=%5d  %4d frames  %7.1f fps  %7.2f ms/frame  %6.2f cpu ms/frame%s\n", c.name.c_str(),
                        fixedN, s.frames, s.fps, s.wallMs, s.cpuMs, BusyNote(s).c_str());
            c.close();
        }
        ShutdownPlatform();
        return 0;
    }

    double start = WallSeconds();
    std::vector<Result> results(contenders.size());
    std::printf("sprites held at %g fps (N in steps of %d):\n", TargetFps, StepN);
    for (size_t i = 0; i < contenders.size(); ++i) results[i].name = contenders[i].name;
    FindHeld(contenders, results);
    std::printf("\nms per frame at N = 5000 and 20000, median of %d rounds:\n", PointRounds);
    MeasurePoints(contenders, results);

    PrintTable(results);
    const Result* ours = nullptr;
    const Result* ref = nullptr;
    for (const Result& r : results) {
        if (r.name == "ours OpenGL") ours = &r;
        if (r.name == "reference OpenGL") ref = &r;
    }
    if (ours && ref) PrintRatios(*ours, *ref);
    if (SamplesBusy > 0)
        std::printf("\nnote: %d of %d samples were taken while other processes kept more than %.1f cores busy; "
                    "figures from a quiet machine are firmer\n",
                    SamplesBusy, SamplesTaken, BusyCores);
    std::printf("\nwhole run: %.0f s\n", WallSeconds() - start);
    ShutdownPlatform();
    return 0;
}
