// graphics.cpp - the window, the draw state and the sprite batch.
//
// Every draw call becomes quads in window pixels: the logical surface is
// stretched over the whole window, and scale and rotation act about the
// image's handle, a rectangle's top-left corner or the text's drawing point.
// Quads that share an image and blend mode collect in one batch, which goes to
// the back end (our OpenGL renderer, SDL's OpenGL ES 2 renderer or our software
// rasteriser) when either changes, so a
// frame of thousands of sprites costs a handful of draw calls. The back end is
// told to start on what it has every 2048 quads and whenever the program
// sleeps (the frame's pacing), so rendering overlaps the wait and Flip is
// left with little more than the swap.
//
// OpenGraphics tries the selected back end first and falls back to the next
// (OpenGL, OpenGL ES 2, software, around) rather than leave the player without
// a window. With no window, drawing does nothing.
// The window itself and the choice of back ends belong to the host:
// window_sdl.cpp on the desktop, web/window_web.cpp in a browser.
#include "internal.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr int BackEndCount = 3;
// A frame of many sprites is handed to the back end in runs of this many
// quads (at most the GL back end's 16-bit index range), so the driver
// rasterises the first while we build the rest.
constexpr int SubmitQuads = 2048;
constexpr int OvalSegments = 48;

void* Window = nullptr;
std::unique_ptr<RenderBackEnd> Renderer;
int RequestedDriver = OpenGLDriver;
int ActiveDriver = -1;
unsigned Generation = 1;
std::string Caption = "Knotrunner";
TPixmap WindowIcon;
int PixelW = 0, PixelH = 0;
int OpenedW = 0, OpenedH = 0; // the window's size as opened, in window units
bool OpenedFullscreen = false;
double LogicalW = 1, LogicalH = 1;
double ToPixelX = 1, ToPixelY = 1; // logical units -> window pixels
int RefreshRate = 60;
bool FullscreenOpen = false;
double LastPacedFlip = 0; // milliseconds, fractional: periods are not whole
bool Unsubmitted = false; // drawn since the back end was last handed the frame
size_t QuadsSinceSubmit = 0;

// Draw state.
uint8_t ColourR = 255, ColourG = 255, ColourB = 255;
double Alpha = 1;
int Blend = SolidBlend;
double ScaleX = 1, ScaleY = 1;
double Rotation = 0, RotCos = 1, RotSin = 0;
TFont CurrentFont;
bool AutoMidHandle = false;

// The pending batch.
std::vector<Vertex> Pending;
ImageData* PendingImage = nullptr;
int PendingBlend = 0;
TImage WhitePixel;

int Presented = 0;
double VirtualDrawMicros = 0; // drawing time not yet taken off the virtual clock

// A simulated machine speed for headless runs: drawing takes virtual time.
void ChargeDrawingTime(size_t quads)
{
    const PlatformOptions& o = CurrentOptions();
    if (!o.virtualClock || o.virtualMicrosPerQuad <= 0) return;
    VirtualDrawMicros += static_cast<double>(quads) * o.virtualMicrosPerQuad;
    auto ms = static_cast<int>(VirtualDrawMicros / 1000);
    VirtualDrawMicros -= ms * 1000.0;
    AdvanceVirtualClock(ms);
}

void FlushBatch()
{
    if (!Pending.empty() && Renderer && PendingImage) {
        Unsubmitted = true;
        Renderer->DrawQuads(PendingImage, PendingBlend, Pending.data(), static_cast<int>(Pending.size() / 4));
        ChargeDrawingTime(Pending.size() / 4);
        QuadsSinceSubmit += Pending.size() / 4;
        if (QuadsSinceSubmit >= static_cast<size_t>(SubmitQuads)) {
            QuadsSinceSubmit = 0;
            Renderer->SubmitIfIdle();
        }
    }
    Pending.clear();
}

// An opaque picture at full alpha covers what is under it whatever the
// blend, and drawing without blending is cheaper on every back end.
int EffectiveBlend(const ImageData* image, uint8_t alpha)
{
    if (!image->opaque) return Blend;
    if (Blend == MaskBlend || (Blend == AlphaBlend && alpha == 255)) return SolidBlend;
    return Blend;
}

// Starts or continues the batch for this image and blend; room for `quads`.
void BeginQuads(ImageData* image, int quads, uint8_t alpha)
{
    int blend = EffectiveBlend(image, alpha);
    if (image != PendingImage || blend != PendingBlend ||
        Pending.size() + static_cast<size_t>(quads) * 4 > static_cast<size_t>(SubmitQuads) * 4)
        FlushBatch();
    PendingImage = image;
    PendingBlend = blend;
}

// Drops the last quad again when it lies wholly outside the window: the
// driver would clip it to nothing, after setting it up.
void DropQuadIfOutside()
{
    const Vertex* q = &Pending[Pending.size() - 4];
    auto w = static_cast<float>(PixelW), h = static_cast<float>(PixelH);
    bool left = true, right = true, above = true, below = true;
    for (int i = 0; i < 4; ++i) {
        left = left && q[i].x <= 0;
        right = right && q[i].x >= w;
        above = above && q[i].y <= 0;
        below = below && q[i].y >= h;
    }
    if (left || right || above || below) Pending.resize(Pending.size() - 4);
}

// Vertex colour: the draw colour, and the alpha only where the blend uses it.
void CurrentColour(uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a)
{
    r = ColourR;
    g = ColourG;
    b = ColourB;
    bool usesAlpha = Blend == AlphaBlend || Blend == LightBlend;
    a = usesAlpha ? static_cast<uint8_t>(Alpha * 255.0 + 0.5) : 255;
}

// A point given relative to (ox, oy) in unscaled, unrotated units, taken
// through scale, rotation and the logical-to-window stretch.
struct Placement {
    double ox, oy, sx, sy;
};

inline void PushVertex(const Placement& p, double lx, double ly, float u, float v, const uint8_t* rgba)
{
    double px = lx * p.sx, py = ly * p.sy;
    double wx = (p.ox + px * RotCos - py * RotSin) * ToPixelX;
    double wy = (p.oy + px * RotSin + py * RotCos) * ToPixelY;
    Pending.push_back(Vertex{static_cast<float>(wx), static_cast<float>(wy), u, v, rgba[0], rgba[1], rgba[2], rgba[3]});
}

// One textured quad: local rectangle (x0,y0)-(x1,y1), texture rectangle (u0,v0)-(u1,v1).
void PushQuad(const Placement& p, double x0, double y0, double x1, double y1, float u0, float v0, float u1, float v1,
              const uint8_t* rgba)
{
    PushVertex(p, x0, y0, u0, v0, rgba);
    PushVertex(p, x1, y0, u1, v0, rgba);
    PushVertex(p, x1, y1, u1, v1, rgba);
    PushVertex(p, x0, y1, u0, v1, rgba);
    DropQuadIfOutside();
}

void EnsureWhitePixel()
{
    if (WhitePixel) return;
    WhitePixel = std::make_shared<ImageData>();
    WhitePixel->width = WhitePixel->height = WhitePixel->frames = 1;
    WhitePixel->pageWidth = WhitePixel->pageHeight = 1;
    WhitePixel->rgba = {255, 255, 255, 255};
    WhitePixel->trims = {{0, 0, 1, 1}};
    WhitePixel->opaque = true;
    WhitePixel->plainWhite = true;
}

// A shape is drawn with the white texel, sampled at its centre.
void PushShapeVertex(double wx, double wy, const uint8_t* rgba)
{
    Pending.push_back(
        Vertex{static_cast<float>(wx), static_cast<float>(wy), 0.5f, 0.5f, rgba[0], rgba[1], rgba[2], rgba[3]});
}

bool CreateBackEnd(int driver)
{
    bool ok = false;
    RenderBackEnd* backEnd = CreateHostBackEnd(driver, Window, ok);
    if (!ok) {
        delete backEnd;
        return false;
    }
    Renderer.reset(backEnd);
    return true;
}

void UpdateScale()
{
    ToPixelX = PixelW / LogicalW;
    ToPixelY = PixelH / LogicalH;
    OnWindowOpened(LogicalW, LogicalH, PixelW, PixelH);
}

} // namespace

unsigned GraphicsGeneration() { return Generation; }
int PresentCount() { return Presented; }
void ResetPresentCount() { Presented = 0; }

ImageData::~ImageData()
{
    if (PendingImage == this) FlushBatch();
    if (Renderer && generation == Generation) Renderer->ReleaseImage(*this);
}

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
    for (int attempt = 0; attempt < BackEndCount && !Renderer; ++attempt) {
        int driver = (RequestedDriver + attempt) % BackEndCount;
        Window = CreateHostWindow(driver, width, height, fullscreen, Caption, WindowIcon);
        if (!Window) continue;
        if (fullscreen) FitHostWindow(Window, width, height, depth, refresh, true);
        ++Generation;
        if (CreateBackEnd(driver)) {
            ActiveDriver = driver;
            break;
        }
        DestroyHostWindow(Window);
        Window = nullptr;
    }
    if (!Renderer) return false;
    // The picture is laid out for the size asked for; the window manager is
    // told it cannot change, and a resize that happens anyway is undone.
    OpenedW = width, OpenedH = height, OpenedFullscreen = fullscreen;
    if (!fullscreen) FitHostWindow(Window, width, height, depth, refresh, false);
    WatchDisplayConnection(Window);
    RefreshRate = refresh > 0 ? refresh : 60;
    FullscreenOpen = fullscreen;
    HostWindowPixels(Window, PixelW, PixelH);
    if (LogicalW <= 1 || LogicalH <= 1) LogicalW = width, LogicalH = height;
    UpdateScale();
    if (fullscreen) WarpHostPointer(Window, width / 2, height / 2);
    LastPacedFlip = TickMillis();
    Renderer->Clear();
    Unsubmitted = false;
    return true;
}

void CloseGraphics()
{
    Pending.clear();
    PendingImage = nullptr;
    Renderer.reset();
    ForgetWatchedWindow(); // our own closing is no loss
    if (Window) DestroyHostWindow(Window);
    Window = nullptr;
    ++Generation; // every texture of the old context is gone
    PixelW = PixelH = 0;
}

void UndoWindowResize()
{
    if (!Window || OpenedFullscreen) return;
    RestoreHostWindowSize(Window, OpenedW, OpenedH);
}

int WindowPixelWidth() { return PixelW; }
int WindowPixelHeight() { return PixelH; }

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
    if (!Renderer) return;
    FlushBatch();
    if (!Unsubmitted) return;
    Unsubmitted = false;
    QuadsSinceSubmit = 0;
    Renderer->Submit();
}

void Flip(int sync)
{
    FlushBatch();
    Unsubmitted = false;
    // Full screen waits for the vertical blank where the back end can.
    bool synced = sync == -1 && FullscreenOpen && Renderer && Renderer->SetVSync(true);
    if (Renderer) Renderer->Present(), ++Presented;
    if (synced) {
        Renderer->SetVSync(false);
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
    Pending.clear();
    PendingImage = nullptr;
    if (Renderer) Renderer->Clear(), Unsubmitted = true;
}

void HidePointer() { ShowHostPointer(false); }
void ShowPointer() { ShowHostPointer(true); }

void MovePointer(double x, double y)
{
    if (!Window) return;
    auto wx = static_cast<int>(x * ToPixelX);
    auto wy = static_cast<int>(y * ToPixelY);
    WarpHostPointer(Window, wx, wy);
    InjectPointer(wx, wy); // some drivers send no motion event for a warp
}

// ---------------------------------------------------------------------------
// Draw state

void SetColor(int red, int green, int blue)
{
    ColourR = static_cast<uint8_t>(std::clamp(red, 0, 255));
    ColourG = static_cast<uint8_t>(std::clamp(green, 0, 255));
    ColourB = static_cast<uint8_t>(std::clamp(blue, 0, 255));
}

void SetAlpha(double alpha) { Alpha = std::isnan(alpha) ? 0 : std::clamp(alpha, 0.0, 1.0); }

void SetBlend(int mode)
{
    if (mode >= MaskBlend && mode <= ShadeBlend) Blend = mode;
}

void SetDrawScale(double x, double y)
{
    ScaleX = x;
    ScaleY = y;
}

void SetDrawRotation(double degrees)
{
    if (degrees == Rotation) return;
    Rotation = degrees;
    RotCos = CosDeg(degrees);
    RotSin = SinDeg(degrees);
}

void GetDrawScale(double& x, double& y)
{
    x = ScaleX;
    y = ScaleY;
}

double GetDrawAlpha() { return Alpha; }
int GetDrawBlend() { return Blend; }
void SetDrawFont(const TFont& font) { CurrentFont = font; }
void SetAutoMidHandle(bool on) { AutoMidHandle = on; }
bool AutoMidHandleOn() { return AutoMidHandle; }

// ---------------------------------------------------------------------------
// Drawing

void DrawImageFrame(const TImage& image, double x, double y, int frame)
{
    if (!Renderer || !image || frame < 0 || frame >= image->frames) return;
    const ImageData& im = *image;
    // Transparent texels change nothing under every blend but Solid, so the
    // quad shrinks to the frame's visible part: same picture, fewer pixels.
    ImageData::Trim t{0, 0, im.width, im.height};
    if (Blend != SolidBlend) {
        t = im.trims[static_cast<size_t>(frame)];
        if (t.x1 <= t.x0) return;
    }
    int cellX = (frame % im.columns) * im.width, cellY = (frame / im.columns) * im.height;
    float iw = 1.0f / static_cast<float>(im.pageWidth), ih = 1.0f / static_cast<float>(im.pageHeight);
    uint8_t rgba[4];
    CurrentColour(rgba[0], rgba[1], rgba[2], rgba[3]);
    BeginQuads(image.get(), 1, rgba[3]);
    Placement p{x, y, ScaleX, ScaleY};
    PushQuad(p, t.x0 - im.handleX, t.y0 - im.handleY, t.x1 - im.handleX, t.y1 - im.handleY,
             static_cast<float>(cellX + t.x0) * iw, static_cast<float>(cellY + t.y0) * ih,
             static_cast<float>(cellX + t.x1) * iw, static_cast<float>(cellY + t.y1) * ih, rgba);
}

void DrawRect(double x, double y, double width, double height)
{
    if (!Renderer) return;
    EnsureWhitePixel();
    uint8_t rgba[4];
    CurrentColour(rgba[0], rgba[1], rgba[2], rgba[3]);
    BeginQuads(WhitePixel.get(), 1, rgba[3]);
    PushQuad(Placement{x, y, ScaleX, ScaleY}, 0, 0, width, height, 0.5f, 0.5f, 0.5f, 0.5f, rgba);
}

void DrawLine(double x1, double y1, double x2, double y2)
{
    if (!Renderer) return;
    EnsureWhitePixel();
    uint8_t rgba[4];
    CurrentColour(rgba[0], rgba[1], rgba[2], rgba[3]);
    // Ends in window pixels, then a quad one pixel wide around the segment.
    double dx = (x2 - x1) * ScaleX, dy = (y2 - y1) * ScaleY;
    double ax = x1 * ToPixelX, ay = y1 * ToPixelY;
    double bx = (x1 + dx * RotCos - dy * RotSin) * ToPixelX, by = (y1 + dx * RotSin + dy * RotCos) * ToPixelY;
    double len = std::hypot(bx - ax, by - ay);
    double ux = len > 0 ? (bx - ax) / len : 1, uy = len > 0 ? (by - ay) / len : 0;
    double nx = -uy * 0.5, ny = ux * 0.5;
    ax -= ux * 0.5, ay -= uy * 0.5, bx += ux * 0.5, by += uy * 0.5; // cover the end pixels
    BeginQuads(WhitePixel.get(), 1, rgba[3]);
    PushShapeVertex(ax + nx, ay + ny, rgba);
    PushShapeVertex(bx + nx, by + ny, rgba);
    PushShapeVertex(bx - nx, by - ny, rgba);
    PushShapeVertex(ax - nx, ay - ny, rgba);
    DropQuadIfOutside();
}

void DrawOval(double x, double y, double width, double height)
{
    if (!Renderer) return;
    EnsureWhitePixel();
    uint8_t rgba[4];
    CurrentColour(rgba[0], rgba[1], rgba[2], rgba[3]);
    BeginQuads(WhitePixel.get(), OvalSegments, rgba[3]);
    // A fan of wedges about the centre, each a quad with its last corner doubled.
    Placement p{x, y, ScaleX, ScaleY};
    double rx = width / 2, ry = height / 2;
    for (int i = 0; i < OvalSegments; ++i) {
        double a0 = 2 * std::numbers::pi * i / OvalSegments, a1 = 2 * std::numbers::pi * (i + 1) / OvalSegments;
        double x0 = rx + rx * std::cos(a0), y0 = ry + ry * std::sin(a0);
        double x1 = rx + rx * std::cos(a1), y1 = ry + ry * std::sin(a1);
        PushVertex(p, rx, ry, 0.5f, 0.5f, rgba);
        PushVertex(p, x0, y0, 0.5f, 0.5f, rgba);
        PushVertex(p, x1, y1, 0.5f, 0.5f, rgba);
        PushVertex(p, x1, y1, 0.5f, 0.5f, rgba);
        DropQuadIfOutside();
    }
}

void DrawString(const std::string& text, double x, double y)
{
    if (!Renderer || !CurrentFont || !CurrentFont->page || text.empty()) return;
    const FontData& f = *CurrentFont;
    const ImageData& page = *f.page;
    float iw = 1.0f / static_cast<float>(page.pageWidth), ih = 1.0f / static_cast<float>(page.pageHeight);
    uint8_t rgba[4];
    CurrentColour(rgba[0], rgba[1], rgba[2], rgba[3]);
    Placement p{x, y, ScaleX, ScaleY};
    int pen = 0;
    for (unsigned char c : text) {
        const Glyph& g = f.glyphs[c];
        if (g.w > 0 && g.h > 0) {
            BeginQuads(f.page.get(), 1, rgba[3]);
            PushQuad(p, pen + g.left, g.top, pen + g.left + g.w, g.top + g.h, static_cast<float>(g.x) * iw,
                     static_cast<float>(g.y) * ih, static_cast<float>(g.x + g.w) * iw,
                     static_cast<float>(g.y + g.h) * ih, rgba);
        }
        pen += g.advance;
    }
}

int StringWidth(const std::string& text)
{
    if (!CurrentFont) return 0;
    int width = 0;
    for (unsigned char c : text) width += CurrentFont->glyphs[c].advance;
    return width;
}

int FontLineHeight() { return CurrentFont ? CurrentFont->lineHeight : 0; }

// ---------------------------------------------------------------------------
// Reading the back buffer

namespace {
// Clips a window-pixel rectangle to the window; false when nothing is left.
bool ClipToWindow(int& x, int& y, int& w, int& h)
{
    int x1 = std::min(x + w, PixelW), y1 = std::min(y + h, PixelH);
    x = std::max(x, 0);
    y = std::max(y, 0);
    w = x1 - x;
    h = y1 - y;
    return w > 0 && h > 0;
}
} // namespace

TPixmap GrabPixmap(int x, int y, int width, int height)
{
    TPixmap pm;
    if (!Renderer || width <= 0 || height <= 0) return pm;
    FlushBatch();
    pm.width = width;
    pm.height = height;
    pm.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    int cx = x, cy = y, cw = width, ch = height;
    if (!ClipToWindow(cx, cy, cw, ch)) return pm;
    std::vector<uint8_t> buf(static_cast<size_t>(cw) * ch * 4);
    if (!Renderer->ReadPixels(cx, cy, cw, ch, buf.data())) return pm;
    for (int row = 0; row < ch; ++row)
        std::copy_n(&buf[static_cast<size_t>(row) * cw * 4], static_cast<size_t>(cw) * 4,
                    &pm.rgba[(static_cast<size_t>(row + cy - y) * width + (cx - x)) * 4]);
    return pm;
}

void GrabImage(const TImage& image, int x, int y, int frame)
{
    if (!image || frame < 0 || frame >= image->frames) return;
    TPixmap pm = GrabPixmap(x, y, image->width, image->height);
    if (pm.rgba.empty()) return;
    ImageData& im = *image;
    int cellX = (frame % im.columns) * im.width, cellY = (frame / im.columns) * im.height;
    for (int row = 0; row < im.height; ++row)
        std::copy_n(&pm.rgba[static_cast<size_t>(row) * im.width * 4], static_cast<size_t>(im.width) * 4,
                    &im.rgba[(static_cast<size_t>(cellY + row) * im.pageWidth + cellX) * 4]);
    // The back buffer is opaque; the whole frame is visible.
    im.trims[static_cast<size_t>(frame)] = {0, 0, im.width, im.height};
    im.opaque = true;
    for (size_t i = 3; i < im.rgba.size() && im.opaque; i += 4) im.opaque = im.rgba[i] == 255;
    im.dirty = true;
}
