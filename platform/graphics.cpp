// graphics.cpp - the graphics context: the window, its back end and the
// fallback between back ends, the logical surface's stretch, presenting and
// pacing, and the system pointer.
//
// OpenGraphics tries the selected back end first and falls back to the next
// (OpenGL, OpenGL ES 2, software, around) rather than leave the player without
// a window; it answers false only when none of them opens. With no window,
// drawing does nothing. The window itself and the choice of back ends belong
// to the host: window_sdl.cpp on the desktop, web/window_web.cpp in a browser.
// The draw state and the sprite batch are drawing.cpp's, reading the back
// buffer is readback.cpp's; both reach the open context through `Context`.
#include "internal.h"

#include <algorithm>
#include <cmath>
#include <memory>

GraphicsContext Context;

namespace {

constexpr int BackEndCount = 3;

void* Window = nullptr;
int RequestedDriver = OpenGLDriver;
int ActiveDriver = -1;
std::string Caption = "Knotrunner";
TPixmap WindowIcon;
int OpenedW = 0, OpenedH = 0; // the window's size as opened, in window units
bool OpenedFullscreen = false;
double LogicalW = 1, LogicalH = 1;
int RefreshRate = 60;
bool FullscreenOpen = false;
double LastPacedFlip = 0; // milliseconds, fractional: periods are not whole

int Presented = 0;

bool CreateBackEnd(int driver)
{
    bool ok = false;
    RenderBackEnd* backEnd = CreateHostBackEnd(driver, Window, ok);
    if (!ok) {
        delete backEnd;
        return false;
    }
    Context.renderer.reset(backEnd);
    return true;
}

void UpdateScale()
{
    Context.toPixelX = Context.pixelW / LogicalW;
    Context.toPixelY = Context.pixelH / LogicalH;
    OnWindowOpened(LogicalW, LogicalH, Context.pixelW, Context.pixelH);
}

} // namespace

unsigned GraphicsGeneration() { return Context.generation; }
int PresentCount() { return Presented; }
void ResetPresentCount() { Presented = 0; }

// ---------------------------------------------------------------------------
// Context and window

void SelectGraphicsDriver(int backEnd, int /*flags*/)
{
    if (backEnd >= 0 && backEnd < BackEndCount) RequestedDriver = backEnd;
}

int ActiveGraphicsDriver() { return Window ? ActiveDriver : -1; }

std::vector<TGraphicsMode> ListGraphicsModes()
{
    if (!CurrentOptions().displayModes.empty()) return CurrentOptions().displayModes;
    return HostDisplayModes();
}

bool GraphicsModeExists(int width, int height, int depth, int refresh)
{
    for (const TGraphicsMode& m : ListGraphicsModes())
        if (m.width == width && m.height == height && m.depth == depth && (refresh == 0 || m.refresh == refresh))
            return true;
    return false;
}

void SetWindowIcon(const TPixmap& icon)
{
    bool whole = icon.width > 0 && icon.height > 0 &&
                 icon.rgba.size() == static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height) * 4;
    WindowIcon = whole ? icon : TPixmap{};
}

void SetWindowCaption(const std::string& caption)
{
    Caption = caption;
    if (Window) SetHostWindowTitle(Window, Caption);
}

bool OpenGraphics(int width, int height, int depth, int refresh, int /*flags*/)
{
    CloseGraphics();
    if (width <= 0 || height <= 0) return false;
    // A simulated display has no modes to switch to: its "full screen" is a
    // window of the requested size.
    bool fullscreen = depth != 0 && CurrentOptions().displayModes.empty();
    for (int attempt = 0; attempt < BackEndCount && !Context.renderer; ++attempt) {
        int driver = (RequestedDriver + attempt) % BackEndCount;
        Window = CreateHostWindow(driver, width, height, fullscreen, Caption, WindowIcon);
        if (!Window) continue;
        if (fullscreen) FitHostWindow(Window, width, height, depth, refresh, true);
        ++Context.generation;
        if (CreateBackEnd(driver)) {
            ActiveDriver = driver;
            break;
        }
        DestroyHostWindow(Window);
        Window = nullptr;
    }
    if (!Context.renderer) return false;
    // The picture is laid out for the size asked for; the window manager is
    // told it cannot change, and a resize that happens anyway is undone.
    OpenedW = width, OpenedH = height, OpenedFullscreen = fullscreen;
    if (!fullscreen) FitHostWindow(Window, width, height, depth, refresh, false);
    WatchDisplayConnection(Window);
    RefreshRate = refresh > 0 ? refresh : 60;
    FullscreenOpen = fullscreen;
    HostWindowPixels(Window, Context.pixelW, Context.pixelH);
    if (LogicalW <= 1 || LogicalH <= 1) LogicalW = width, LogicalH = height;
    UpdateScale();
    if (fullscreen) WarpHostPointer(Window, width / 2, height / 2);
    LastPacedFlip = TickMillis();
    Context.renderer->Clear();
    Context.unsubmitted = false;
    return true;
}

void CloseGraphics()
{
    DropBatch();
    Context.renderer.reset();
    ForgetWatchedWindow(); // our own closing is no loss
    if (Window) DestroyHostWindow(Window);
    Window = nullptr;
    ++Context.generation; // every texture of the old context is gone
    Context.pixelW = Context.pixelH = 0;
}

void UndoWindowResize()
{
    if (!Window || OpenedFullscreen) return;
    RestoreHostWindowSize(Window, OpenedW, OpenedH);
}

int WindowPixelWidth() { return Context.pixelW; }
int WindowPixelHeight() { return Context.pixelH; }

void SetVirtualResolution(double width, double height)
{
    if (width <= 0 || height <= 0) return;
    FlushBatch();
    LogicalW = width;
    LogicalH = height;
    UpdateScale();
}

void SubmitDrawing()
{
    if (!Context.renderer) return;
    FlushBatch();
    if (!Context.unsubmitted) return;
    Context.unsubmitted = false;
    Context.quadsSinceSubmit = 0;
    Context.renderer->Submit();
}

void Flip(int sync)
{
    FlushBatch();
    Context.unsubmitted = false;
    // Full screen waits for the vertical blank where the back end can.
    bool synced = sync == -1 && FullscreenOpen && Context.renderer && Context.renderer->SetVSync(true);
    if (Context.renderer) Context.renderer->Present(), ++Presented;
    if (synced) {
        Context.renderer->SetVSync(false);
        LastPacedFlip = TickMillis();
    } else if (sync == -1) {
        // Pace to the next 1/refresh tick after the previous paced flip; the
        // period is fractional (16.67 ms at 60 Hz), so 60 flips take a second.
        double period = 1000.0 / RefreshRate;
        double now = TickMillis();
        double due = LastPacedFlip + period;
        if (due > now) SleepMillis(static_cast<int>(std::ceil(due - now)));
        LastPacedFlip = std::max(due, now);
    }
    PumpEvents();
}

void Cls()
{
    DropBatch();
    if (Context.renderer) Context.renderer->Clear(), Context.unsubmitted = true;
}

void HidePointer() { ShowHostPointer(false); }
void ShowPointer() { ShowHostPointer(true); }

void MovePointer(double x, double y)
{
    if (!Window) return;
    auto wx = static_cast<int>(x * Context.toPixelX);
    auto wy = static_cast<int>(y * Context.toPixelY);
    WarpHostPointer(Window, wx, wy);
    InjectPointer(wx, wy); // some drivers send no motion event for a warp
}
