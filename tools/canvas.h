// canvas.h - the small drawing and sound kit the asset generator paints with.
//
// Owns float RGBA images (premultiplied), coverage masks, an anti-aliased
// polygon rasteriser (8 sub-scanlines, exact horizontal coverage), shape
// builders, mask effects (dilate, blur, bevel light), a seeded random
// generator, periodic noise, outline text through FreeType, and the writers
// for PNG, WAV and Ogg Vorbis. Called only by the asset generator's painters
// and synthesisers. Every function is deterministic: same inputs, same bytes.
// Failures (a file that cannot be written, a font that cannot be read) throw
// std::runtime_error naming the file; nothing here exits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Geometry

struct Vec2 {
    double x = 0;
    double y = 0;
};

using Polygon = std::vector<Vec2>;
using Path = std::vector<Polygon>;

constexpr double kPi = 3.14159265358979323846;

Polygon Circle(Vec2 centre, double radius);
Polygon Ellipse(Vec2 centre, double rx, double ry, double rotation = 0);
Polygon Rect(double x0, double y0, double x1, double y1);
Polygon RoundRect(double x0, double y0, double x1, double y1, double radius);
Polygon Star(Vec2 centre, double outer, double inner, int points, double rotation = 0);
Polygon RegularPolygon(Vec2 centre, double radius, int sides, double rotation = 0);
// Points along an arc, angles in radians, y down (0 = right, pi/2 = down).
std::vector<Vec2> Arc(Vec2 centre, double radius, double from, double to, int steps);
// A thick polyline as a union of quads and round joints.
Path Stroke(const std::vector<Vec2>& points, double width, bool roundEnds = true);
// Same winding for every polygon, so overlaps add up instead of cancelling.
Path Union(Path path);
Path Joined(Path a, const Path& b);
Path Transformed(Path path, double scale, Vec2 offset);
Path Rotated(Path path, Vec2 centre, double angle);
Path Sheared(Path path, double shearX, double pivotY);

// ---------------------------------------------------------------------------
// Colours, images and masks

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0; // straight alpha, 0..1
};

Rgba Hex(uint32_t rgb, double alpha = 1.0);
Rgba Mix(Rgba a, Rgba b, double t);
Rgba Scaled(Rgba colour, double factor); // brightens or darkens rgb

struct Image {
    int width = 0;
    int height = 0;
    std::vector<float> px; // premultiplied RGBA
};

struct Mask {
    int width = 0;
    int height = 0;
    std::vector<float> cover; // 0..1
};

Image NewImage(int width, int height);
Mask NewMask(int width, int height);

enum class FillRule { NonZero, EvenOdd };
Mask Raster(const Path& path, int width, int height, FillRule rule = FillRule::NonZero);
Mask Raster(const Polygon& polygon, int width, int height);

using Paint = std::function<Rgba(double x, double y)>;
Paint Solid(Rgba colour);
Paint Linear(Vec2 from, Rgba a, Vec2 to, Rgba b);
Paint Linear3(Vec2 from, Rgba a, Rgba mid, Vec2 to, Rgba b);
Paint Radial(Vec2 centre, double radius, Rgba inner, Rgba outer);

// Source-over compositing of paint through a mask.
void Fill(Image& image, const Mask& mask, const Paint& paint, double opacity = 1.0);
void Fill(Image& image, const Path& path, const Paint& paint, double opacity = 1.0);
void Over(Image& dst, const Image& src, int x, int y);
// Keeps only what lies inside mask (used to clip textures to a shape).
void Clip(Image& image, const Mask& mask);

Mask AlphaOf(const Image& image);
Mask Dilate(const Mask& mask, double radius);
Mask Blur(const Mask& mask, double radius);
Mask Shift(const Mask& mask, int dx, int dy);
Mask Minus(Mask a, const Mask& b);
Mask Times(Mask a, const Mask& b);
// Ring of width `width` just inside the shape's edge.
Mask InnerEdge(const Mask& mask, double width);

// Lights the shape as a raised surface, light from the top left: its edges
// turn lighter or darker within `radius` pixels of the rim.
void Bevel(Image& image, const Mask& shape, double radius, double strength);
// Soft dark halo under everything already drawn (legibility on any ground).
void Outline(Image& image, double radius, Rgba colour, double softness = 0.0);
void DropShadow(Image& image, int dx, int dy, double blur, Rgba colour);

void WritePng(const Image& image, const std::string& file);

// ---------------------------------------------------------------------------
// Randomness and noise (seeded, so every run paints the same pixels)

struct Rng {
    uint64_t state = 0x9E3779B97F4A7C15ull;
};

uint64_t NextU64(Rng& rng);
double Uniform(Rng& rng, double lo, double hi);

// Value noise that repeats every `period` units on both axes, 0..1.
double TileNoise(double x, double y, int period, uint32_t seed);
// Several octaves of TileNoise; period doubles its frequency per octave.
double TileFbm(double x, double y, int period, int octaves, uint32_t seed);

// ---------------------------------------------------------------------------
// Text outlines

struct TextShape {
    std::vector<Path> letters; // y down, baseline at y = 0, first pen at x = 0
    std::vector<double> pen;   // x of each letter's origin
    double width = 0;          // advance of the whole string
    double capHeight = 0;      // height of a capital, for vertical centring
};

TextShape ShapeText(const std::string& fontFile, const std::string& text, double pixelSize, double tracking = 0);
Path TextPath(const TextShape& text, Vec2 origin);

// ---------------------------------------------------------------------------
// Sound files

// Mono samples in -1..1 to 16-bit PCM, 44100 Hz.
void WriteWav(const std::vector<float>& samples, const std::string& file);
// Stereo samples in -1..1, one vector per ear, to Ogg Vorbis, 44100 Hz.
void WriteOgg(const std::vector<float>& left, const std::vector<float>& right, float quality, const std::string& file);
