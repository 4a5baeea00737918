// drawing.cpp - the draw state, the sprite batch and the drawing calls:
// images, rectangles, lines, ovals and text.
//
// Every draw call becomes quads in window pixels: the logical surface is
// stretched over the whole window, and scale and rotation act about the
// image's handle, a rectangle's top-left corner or the text's drawing point.
// Quads that share an image and blend mode collect in one batch, which goes to
// the back end (our OpenGL renderer, SDL's OpenGL ES 2 renderer or our
// software rasteriser) when either changes, so a frame of thousands of
// sprites costs a handful of draw calls. The back end is told to start on
// what it has every 2048 quads and whenever the program sleeps (the frame's
// pacing), so rendering overlaps the wait and Flip is left with little more
// than the swap.
//
// Called by the drawing helpers above the platform; the context they draw
// into is graphics.cpp's. Nothing here fails: without an open context, or
// with an empty image, font or frame out of range, a draw does nothing.
#include "internal.h"
#include "slots.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A frame of many sprites is handed to the back end in runs of this many
// quads (at most the GL back end's 16-bit index range), so the driver
// rasterises the first while we build the rest.
constexpr int SubmitQuads = 2048;
constexpr int OvalSegments = 48;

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
    auto w = static_cast<float>(Context.pixelW), h = static_cast<float>(Context.pixelH);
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
    double wx = (p.ox + px * RotCos - py * RotSin) * Context.toPixelX;
    double wy = (p.oy + px * RotSin + py * RotCos) * Context.toPixelY;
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

} // namespace

void FlushBatch()
{
    if (!Pending.empty() && Context.renderer && PendingImage) {
        Context.unsubmitted = true;
        Context.renderer->DrawQuads(PendingImage, PendingBlend, Pending.data(), static_cast<int>(Pending.size() / 4));
        ChargeDrawingTime(Pending.size() / 4);
        Context.quadsSinceSubmit += Pending.size() / 4;
        if (Context.quadsSinceSubmit >= static_cast<size_t>(SubmitQuads)) {
            Context.quadsSinceSubmit = 0;
            Context.renderer->SubmitIfIdle();
        }
    }
    Pending.clear();
}

void DropBatch()
{
    Pending.clear();
    PendingImage = nullptr;
}

ImageData::~ImageData()
{
    if (PendingImage == this) FlushBatch();
    if (Context.renderer && generation == Context.generation) Context.renderer->ReleaseImage(*this);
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
    if (!Context.renderer || !image || frame < 0 || frame >= image->frames) return;
    const ImageData& im = *image;
    // Transparent texels change nothing under every blend but Solid, so the
    // quad shrinks to the frame's visible part: same picture, fewer pixels.
    ImageData::Trim t{0, 0, im.width, im.height};
    if (Blend != SolidBlend) {
        t = At(im.trims, frame);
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
    if (!Context.renderer) return;
    EnsureWhitePixel();
    uint8_t rgba[4];
    CurrentColour(rgba[0], rgba[1], rgba[2], rgba[3]);
    BeginQuads(WhitePixel.get(), 1, rgba[3]);
    PushQuad(Placement{x, y, ScaleX, ScaleY}, 0, 0, width, height, 0.5f, 0.5f, 0.5f, 0.5f, rgba);
}

void DrawLine(double x1, double y1, double x2, double y2)
{
    if (!Context.renderer) return;
    EnsureWhitePixel();
    uint8_t rgba[4];
    CurrentColour(rgba[0], rgba[1], rgba[2], rgba[3]);
    // Ends in window pixels, then a quad one pixel wide around the segment.
    double dx = (x2 - x1) * ScaleX, dy = (y2 - y1) * ScaleY;
    double ax = x1 * Context.toPixelX, ay = y1 * Context.toPixelY;
    double bx = (x1 + dx * RotCos - dy * RotSin) * Context.toPixelX,
           by = (y1 + dx * RotSin + dy * RotCos) * Context.toPixelY;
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
    if (!Context.renderer) return;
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
    if (!Context.renderer || !CurrentFont || !CurrentFont->page || text.empty()) return;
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
