// internal.h - what the platform's own source files share and nothing else sees.
//
// The records behind the public handles, the back-end interface of the
// renderer, and the hooks one module offers another (input pumping, the
// virtual clock, audio start-up). Only platform/*.cpp include it.
#pragma once

#include "platform.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// --- system.cpp: start-up, the user-folder overlay, leaving ------------------
const PlatformOptions& CurrentOptions();
// The path every loader opens: the path itself when it exists, else its twin
// in the data folder when the program writes into a separate user folder.
std::string ReadablePath(const std::string& path);
// The same place seen from the data folder instead of the user folder; ""
// without an overlay and outside the user folder.
std::string DataTwin(const std::string& path);
void LeaveIfAsked();        // leaves at once if a signal asked for it
void InstallLeaveSignals(); // SIGTERM and SIGHUP only note that they came

// --- clock.cpp: the clock, sleeping and scripted input -----------------------
void ResetVirtualClock();    // back to its starting moment; the script stays
void RunDueScheduledInput(); // delivers scripted input whose time has come
void AdvanceVirtualClock(int ms);

// --- files.cpp: paths, folders and streams -----------------------------------
int RawPathKind(const std::string& path); // as PathKind, without the data folder's twin
// Creates every missing folder along a path; on failure errno tells why.
bool MakeFolders(const std::string& path);

// --- sounds.cpp --------------------------------------------------------------
// A whole file (its readable path) of at most 1 GiB; false when it is
// missing, empty, larger or cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);

// --- host_sdl.cpp (desktop) or web/host_web.cpp (browser) --------------------
// The machine under system.cpp and clock.cpp. Also defines DisplayProblem,
// LibraryVersions, LockDataFolder, MemoryInUse and ReclaimMemory of the
// contract.
bool StartHost(); // events and joysticks; false when the host cannot start
void RestartHostVideo(const std::string& videoDriver);
void StopHost();
int64_t HostMillis(); // the real clock
void HostSleep(int ms);
// A file was written, renamed or deleted: false when the change cannot be
// kept (a browser's storage refused it), which fails the save that made it.
bool FilesChanged();

// --- xlib.cpp ----------------------------------------------------------------
void InstallDisplayHandlers();                // once the video system starts: X errors never end the process
void WatchDisplayConnection(void* sdlWindow); // after a window opens: its loss is noticed
void ForgetWatchedWindow();                   // before our own window is destroyed
bool DisplayWindowLost();                     // another client destroyed our window

// --- window_sdl.cpp (desktop) or web/window_web.cpp (browser) ----------------
// The window graphics.cpp draws in and the back ends it offers. A window is
// an opaque pointer; null means none could be made.
struct RenderBackEnd;
void* CreateHostWindow(int driver, int width, int height, bool fullscreen, const std::string& caption,
                       const TPixmap& icon);
// Full screen: the display mode nearest the request; windowed: the size locked.
void FitHostWindow(void* window, int width, int height, int depth, int refresh, bool fullscreen);
void DestroyHostWindow(void* window);
void HostWindowPixels(void* window, int& width, int& height); // the drawable
void SetHostWindowTitle(void* window, const std::string& caption);
void WarpHostPointer(void* window, int x, int y);
void ShowHostPointer(bool shown);
void RestoreHostWindowSize(void* window, int width, int height);
std::vector<TGraphicsMode> HostDisplayModes();
// The back end that serves a driver choice on this host; ok = false when it
// cannot start in this window.
RenderBackEnd* CreateHostBackEnd(int driver, void* window, bool& ok);

// --- input.cpp (desktop) or web/input_web.cpp (browser) ----------------------
void InitInput();
void PumpEvents(); // drains the event queue into the input tables

// --- input_state.cpp ---------------------------------------------------------
void ResetInputState();
void OnWindowOpened(double logicalW, double logicalH, int pixelW, int pixelH);

// --- keys_sdl.cpp (desktop) --------------------------------------------------
int KeyOfScancode(int scancode); // SDL scancode -> virtual-key number, 0 for none
int ScancodeOfKey(int key);      // and back, SDL_SCANCODE_UNKNOWN for none

// --- joysticks_sdl.cpp (desktop) ---------------------------------------------
void OpenJoystick(int deviceIndex);     // present or plugged in: it takes its port
void OnJoystickRemoved(int instanceId); // unplugged: its port stays reserved
void CloseAllJoysticks();               // every port forgotten

// --- library versions, each from the file that uses the library --------------
std::string SdlVersion();      // window_sdl.cpp
std::string FreeTypeVersion(); // images.cpp
std::string PngVersion();
std::string OpenALVersion(); // audio_openal.cpp
std::string VorbisVersion();

// --- graphics.cpp: the context, the window, presenting -----------------------
void UndoWindowResize();       // the window keeps the size it was opened at
void SubmitDrawing();          // hands the frame so far to the back end
unsigned GraphicsGeneration(); // changes whenever the context's textures are lost
void ResetPresentCount();

// --- drawing.cpp: the draw state and the batch -------------------------------
void FlushBatch(); // hands the pending quads to the back end
void DropBatch();  // forgets them (a cleared frame, a closed context)
bool AutoMidHandleOn();

// --- audio.cpp ---------------------------------------------------------------
void InitAudioSystem(bool useDevice); // called by InitPlatform; quiet on failure
void ShutdownAudioSystem();
void OnAudioDeviceRemoved(uint32_t deviceId, bool capture); // from the event queue
void WatchAudioOutput(bool now);                            // notices a lost OpenAL device; cheap, throttled

// --- graphics records: images, fonts, the back ends, the open context --------

// A texture page's pixels live on the CPU too, so a graphics re-open (new
// context, new renderer) can upload them again on first use.
struct ImageData {
    int width = 0, height = 0; // one frame
    int frames = 0;
    int flags = 0;
    double handleX = 0, handleY = 0;
    int columns = 1; // frames are laid out in a grid on one page
    int pageWidth = 0, pageHeight = 0;
    std::vector<uint8_t> rgba; // the page, R G B A
    // Opaque bounds of each frame (pixels with alpha > 0), relative to the
    // frame's top-left; drawing trims its quad to them where the blend allows.
    struct Trim {
        int x0, y0, x1, y1;
    };
    std::vector<Trim> trims;
    bool opaque = false;     // every pixel of the page has alpha 255
    bool plainWhite = false; // the one white texel shapes are drawn with
    // Back-end textures, valid while `generation` matches the open context.
    unsigned generation = 0;
    bool dirty = true;
    unsigned glTexture = 0;
    void* sdlTexture = nullptr;
    void* sdlMaskTexture = nullptr;  // alpha cut to 0 or 255
    void* sdlShadeTexture = nullptr; // colour premultiplied by alpha
    ~ImageData();
};

struct Glyph {
    int x = 0, y = 0, w = 0, h = 0; // rectangle on the font's page
    int left = 0, top = 0;          // offset from pen position (top-left based)
    int advance = 0;
};

struct FontData {
    int pixelSize = 0;
    int ascent = 0;
    int lineHeight = 0;
    std::array<Glyph, 256> glyphs{};
    TImage page; // white glyphs, coverage in alpha
};

// One vertex as both back ends take it: window pixels, texture units, colour.
struct Vertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
};

// The renderer behind the batch. Vertices come in quads (4 per quad, drawn as
// two triangles 0-1-2, 0-2-3) already transformed into window pixels.
struct RenderBackEnd {
    virtual ~RenderBackEnd() = default;
    virtual void Clear() = 0;
    virtual void DrawQuads(ImageData* image, int blend, const Vertex* vertices, int quads) = 0;
    // Starts the work queued so far without waiting for it (called when the
    // frame's pacing sleep begins, so drawing overlaps the wait).
    virtual void Submit() {}
    // The same in the middle of a frame, when the program is still drawing:
    // it must not wait for earlier work, so a back end busy with it may
    // leave this for the next Submit.
    virtual void SubmitIfIdle() { Submit(); }
    // Presenting waits for the vertical blank while on; false when it cannot.
    virtual bool SetVSync(bool) { return false; }
    virtual void Present() = 0;
    virtual bool ReadPixels(int x, int y, int w, int h, uint8_t* rgba) = 0; // rows top first
    virtual void ReleaseImage(ImageData& image) = 0;
};

// The open context as graphics.cpp keeps it, for the batch (drawing.cpp) and
// the read-back (readback.cpp).
struct GraphicsContext {
    std::unique_ptr<RenderBackEnd> renderer; // null while no window is open
    int pixelW = 0, pixelH = 0;              // the window's drawable
    double toPixelX = 1, toPixelY = 1;       // logical units -> window pixels
    unsigned generation = 1;                 // changes whenever the context's textures are lost
    bool unsubmitted = false;                // drawn since the back end was last handed the frame
    size_t quadsSinceSubmit = 0;
};
extern GraphicsContext Context;

// --- codecs.cpp (libpng, FreeType) or web/codecs_stb.cpp (stb) ---------------
constexpr int MaxPictureSide = 16384;
// 256 MiB of RGBA at most: two sides at the limit would need 1 GiB per copy.
constexpr size_t MaxPicturePixels = size_t(64) << 20;

TPixmap ReadPng(const std::string& path, bool& hadAlpha); // empty when missing or damaged
// False with the reason when the file cannot be written whole (and then it is gone).
bool WritePng(const TPixmap& pixmap, const std::string& path, int compression, std::string& why);

struct RenderedGlyph {
    int w = 0, h = 0, left = 0, top = 0, advance = 0;
    std::vector<uint8_t> coverage; // w x h, 0..255
};
struct RasterisedFont {
    int ascent = 0, lineHeight = 0;
    std::vector<RenderedGlyph> glyphs; // by Latin-1 code; 32..255 filled
};
// False when the file is no font or the size cannot be set.
bool RasteriseFont(const std::string& path, int pixelSize, bool smooth, RasterisedFont& font);

// --- soft_raster.cpp: one convex quad into rows top..bottom - 1 of an RGBA
// frame `width` pixels wide, in the blend mode given.
void RasteriseQuad(std::vector<uint8_t>& frame, int width, int top, int bottom, const ImageData& image, int blend,
                   const Vertex* quad);
// A rectangle of such a frame, rows top first, alpha made opaque (ReadPixels).
void CopyFrameRect(const std::vector<uint8_t>& frame, int width, int x, int y, int w, int h, uint8_t* rgba);

// --- the back ends: render_gl.cpp (web/render_webgl.cpp in a browser),
// render_sdl.cpp and render_soft.cpp
RenderBackEnd* CreateGLBackEnd(void* sdlWindow, bool& ok);
RenderBackEnd* CreateSDLBackEnd(void* sdlWindow, const char* driverName, bool& ok);
RenderBackEnd* CreateSoftBackEnd(void* sdlWindow, bool& ok);

// --- images.cpp --------------------------------------------------------------
void ComputeTrims(ImageData& image); // visible bounds of every frame, and `opaque`
