// icons.cpp - the 16 x 16 menu icon sheet (Common/icons.png).
//
// Called by assetgen.cpp. Icons are drawn light on transparent so the menus
// can tint them, then given a soft dark halo so they read on any background.
// Frame numbers are fixed by the menus: 63 the pointer, 0 the benchmark dot,
// 3 key, 8 hat, 9 axis, 10 button, 7 chart point, 11/12 aspect, 13/14 window
// mode, 18-20 option chips, 21-23 slider, 24-29 audio outputs. Cannot fail.
#include "assetgen.h"

#include <array>
#include <cmath>

namespace {

// Every icon is painted in its own 16 x 16 image, and `DrawCut` rasterises its masks at that same
// size, so cell coordinates run 0..16 on both axes.
constexpr int kCell = 16;
// A ramp of near-greys from white down to `kDeep`: bodies use the light end, and cut-in details
// (faces, holes, slots) use `kMid` or `kDeep` so they still read once the icon is tinted.
const Rgba kWhite = Hex(0xFFFFFF);
const Rgba kLight = Hex(0xD4D9E1);
const Rgba kMid = Hex(0x8C95A3);
const Rgba kDeep = Hex(0x404856);

// Fills a path with one solid colour at full opacity; the overload below wraps a single polygon
// into a one-element Path.
void Draw(Image& img, const Path& path, Rgba colour) { Fill(img, path, Solid(colour)); }

void Draw(Image& img, const Polygon& polygon, Rgba colour) { Fill(img, Path{polygon}, Solid(colour)); }

// Takes the hole's coverage away from the shape's before filling, so the hole is simply left
// unpainted and shows whatever was drawn beneath it (the transparent ground, or the white cabinet
// in `IconSpeakerBox`).
void DrawCut(Image& img, const Path& shape, const Path& hole, Rgba colour)
{
    Fill(img, Minus(Raster(shape, kCell, kCell), Raster(hole, kCell, kCell)), Solid(colour));
}

// Strokes the polyline with `Stroke`'s default round ends and fills it solid.
void DrawLine(Image& img, std::vector<Vec2> points, double width, Rgba colour)
{
    Draw(img, Stroke(points, width), colour);
}

// Moves every vertex by (dx, dy).
Polygon Translated(Polygon p, double dx, double dy)
{
    for (Vec2& v : p) v = {v.x + dx, v.y + dy};
    return p;
}

// --- individual icons -------------------------------------------------------

void IconDot(Image& img)
{
    // A disc of radius 3.2 blurred by 2.4 gives a soft glow, and a sharper 1.8 core at 0.8 opacity
    // sits on top; `PaintIcons` adds no halo to this frame.
    Fill(img, Blur(Raster(Circle({8, 8}, 3.2), kCell, kCell), 2.4), Solid(kWhite));
    Fill(img, Path{Circle({8, 8}, 1.8)}, Solid(kWhite), 0.8);
}

void IconArrowLeft(Image& img) { Draw(img, Polygon{{4, 8}, {11, 2.5}, {11, 13.5}}, kWhite); }

void IconArrowRight(Image& img) { Draw(img, Polygon{{12, 8}, {5, 2.5}, {5, 13.5}}, kWhite); }

void IconKey(Image& img)
{
    // A blank keycap with a dark face: the binding's key name is written over
    // it in the same tint, so the face must not compete with the letters.
    Draw(img, RoundRect(1.5, 2, 14.5, 14.5, 2.6), kWhite);
    // The face is inset about 1.1 px at the sides and top but ends at 12.6 against 14.5, leaving a
    // thicker white lip along the bottom of the cap.
    Draw(img, RoundRect(2.6, 2.9, 13.4, 12.6, 1.9), kDeep);
    // A faint strip across the top of the face, at 0.4 opacity.
    Fill(img, Path{RoundRect(3.3, 3.4, 12.7, 5.4, 1.2)}, Solid(kMid), 0.4);
}

void IconMouse(Image& img)
{
    Draw(img, RoundRect(4, 1.5, 12, 14.5, 4), kWhite);
    // A thin vertical split between the two buttons, then a horizontal seam under them, then the
    // wheel over the split.
    Draw(img, Rect(7.55, 2, 8.45, 6.5), kMid);
    Draw(img, Rect(4.5, 6.2, 11.5, 7), kMid);
    Draw(img, RoundRect(7.3, 3, 8.7, 5.6, 0.7), kDeep);
}

void IconGamepad(Image& img)
{
    // `Union` gives the body and the two grip discs one winding, so their overlaps fill as one
    // solid piece.
    Path body = Union({RoundRect(1, 4.5, 15, 11, 3.2), Circle({4, 10.5}, 3.2), Circle({12, 10.5}, 3.2)});
    Draw(img, body, kWhite);
    // Two crossed bars make the d-pad, and the two dots make the face buttons.
    Draw(img, Rect(3, 7.2, 6.6, 8.4), kDeep);
    Draw(img, Rect(4.2, 6, 5.4, 9.6), kDeep);
    Draw(img, Circle({11.2, 6.9}, 0.9), kDeep);
    Draw(img, Circle({12.8, 8.6}, 0.9), kDeep);
}

void IconKeyboard(Image& img)
{
    // Two rows of five keys on a 2.5 px pitch across and 2.3 px down, plus a wide bar as the space
    // key.
    Draw(img, RoundRect(0.5, 3.5, 15.5, 12.5, 1.5), kWhite);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 5; ++col)
            Draw(img, Rect(2 + col * 2.5, 5 + row * 2.3, 3.4 + col * 2.5, 6.3 + row * 2.3), kMid);
    Draw(img, Rect(4, 9.8, 12, 11.1), kMid);
}

void IconChartPoint(Image& img)
{
    // A glow at 0.55 opacity under a diamond whose half-diagonal is 4.4 px.
    Fill(img, Blur(Raster(Circle({8, 8}, 4.5), kCell, kCell), 2.5), Solid(kWhite), 0.55);
    Draw(img, Polygon{{8, 3.6}, {12.4, 8}, {8, 12.4}, {3.6, 8}}, kWhite);
}

void IconHat(Image& img)
{
    // A d-pad cross, one triangle pointing outward on each arm, and a round pivot in the middle.
    Path cross = Union({RoundRect(5.6, 1, 10.4, 15, 1.3), RoundRect(1, 5.6, 15, 10.4, 1.3)});
    Draw(img, cross, kWhite);
    Draw(img, Polygon{{8, 2.4}, {9.6, 4.4}, {6.4, 4.4}}, kMid);
    Draw(img, Polygon{{8, 13.6}, {6.4, 11.6}, {9.6, 11.6}}, kMid);
    Draw(img, Polygon{{2.4, 8}, {4.4, 6.4}, {4.4, 9.6}}, kMid);
    Draw(img, Polygon{{13.6, 8}, {11.6, 9.6}, {11.6, 6.4}}, kMid);
    Draw(img, Circle({8, 8}, 1.3), kLight);
}

void IconStick(Image& img)
{
    // Base ellipse, lighter collar, shaft, then a ball lit from the upper left by moving the
    // radial centre off the ball's centre.
    Draw(img, Ellipse({8, 12.6}, 6.5, 2.6), kMid);
    Draw(img, Ellipse({8, 12}, 4.6, 1.6), kLight);
    Draw(img, Rect(7, 6, 9, 12), kLight);
    Fill(img, Path{Circle({8, 5.2}, 3.8)}, Radial({6.8, 4}, 4.5, kWhite, kLight));
}

void IconButton(Image& img)
{
    // The dark disc sits 1 px lower than the face, so a dark rim shows mostly along the bottom;
    // the tilted ellipse is the gloss.
    Draw(img, Circle({8, 8.6}, 6.6), kMid);
    Fill(img, Path{Circle({8, 7.6}, 5.4)}, Radial({6.5, 6}, 6, kWhite, kLight));
    Fill(img, Path{Ellipse({6.6, 5.6}, 2, 1.2, -0.6)}, Solid(kWhite), 0.9);
}

void MonitorStand(Image& img, double bottom)
{
    // The neck reaches bottom + 1.8 and the foot starts at bottom + 1.5, so the two overlap and no
    // gap shows; `bottom` is the lower edge of each monitor's frame.
    Draw(img, Rect(7, bottom, 9, bottom + 1.8), kLight);
    Draw(img, RoundRect(4.5, bottom + 1.5, 11.5, bottom + 2.7, 0.6), kWhite);
}

void IconMonitor43(Image& img)
{
    // The frame is 12 by 9.5 here, against 15 by 8.3 in `IconMonitorWide`, so frames 11 and 12
    // show different aspects.
    Draw(img, RoundRect(2, 1.5, 14, 11, 1.1), kWhite);
    Fill(img, Path{Rect(3.3, 2.8, 12.7, 9.7)}, Linear({3, 3}, kMid, {12, 10}, kDeep));
    MonitorStand(img, 11);
}

void IconMonitorWide(Image& img)
{
    Draw(img, RoundRect(0.5, 3, 15.5, 11.3, 1.1), kWhite);
    Fill(img, Path{Rect(1.8, 4.3, 14.2, 10)}, Linear({2, 4}, kMid, {14, 10}, kDeep));
    MonitorStand(img, 11.3);
}

void IconWindowed(Image& img)
{
    // The window body, a dark content area below a title bar, and two dots in that bar.
    Draw(img, RoundRect(2, 2.5, 14, 13.5, 1.2), kWhite);
    Draw(img, Rect(3.2, 5.8, 12.8, 12.3), kDeep);
    Draw(img, Circle({4.4, 4.2}, 0.7), kMid);
    Draw(img, Circle({6.4, 4.2}, 0.7), kMid);
}

void IconFullscreen(Image& img)
{
    // Four corner brackets with 4 px legs, framing a smaller screen square.
    const double w = 1.9;
    DrawLine(img, {{1.6, 5.6}, {1.6, 1.6}, {5.6, 1.6}}, w, kWhite);
    DrawLine(img, {{10.4, 1.6}, {14.4, 1.6}, {14.4, 5.6}}, w, kWhite);
    DrawLine(img, {{14.4, 10.4}, {14.4, 14.4}, {10.4, 14.4}}, w, kWhite);
    DrawLine(img, {{5.6, 14.4}, {1.6, 14.4}, {1.6, 10.4}}, w, kWhite);
    Draw(img, RoundRect(4.6, 4.6, 11.4, 11.4, 0.8), kLight);
}

void IconWrench(Image& img)
{
    // The handle runs from the lower left up to just short of the head's centre.
    DrawLine(img, {{3.2, 12.8}, {9.5, 6.5}}, 2.8, kWhite);
    Path head = {Circle({10.8, 5.2}, 3.9)};
    // The notch is built at the origin, spanning y -5 to 0.6; `Transformed` with scale 1 moves it
    // onto the head centre, and `Rotated` turns it 45 degrees about that point. Because it reaches
    // 5 units from the centre against a head radius of 3.9, the cut opens the rim into a jaw.
    Path notch = {Translated(RoundRect(-1.2, -5, 1.2, 0.6, 0.5), 0, 0)};
    notch = Rotated(Transformed(notch, 1, {10.8, 5.2}), {10.8, 5.2}, kPi / 4);
    DrawCut(img, head, notch, kWhite);
}

void IconMusic(Image& img)
{
    // Two heads tilted by -0.35 rad, a stem rising from each head's right side, and a 2.6 px thick
    // beam joining the stem tops.
    Draw(img, Ellipse({4.6, 12.3}, 2.4, 1.7, -0.35), kWhite);
    Draw(img, Ellipse({11.6, 10.6}, 2.4, 1.7, -0.35), kWhite);
    Draw(img, Rect(5.9, 3.8, 7.1, 12), kWhite);
    Draw(img, Rect(12.9, 2.2, 14.1, 10.4), kWhite);
    Draw(img, Polygon{{5.9, 3.8}, {14.1, 2.2}, {14.1, 4.8}, {5.9, 6.4}}, kWhite);
}

void IconClock(Image& img)
{
    // A ring 1.6 px thick (radii 6.8 and 5.2), a dark face at 0.6 opacity inside it, and two hands
    // drawn from the centre.
    DrawCut(img, {Circle({8, 8}, 6.8)}, {Circle({8, 8}, 5.2)}, kWhite);
    Fill(img, Path{Circle({8, 8}, 5.2)}, Solid(kDeep), 0.6);
    DrawLine(img, {{8, 8}, {8, 4.2}}, 1.4, kWhite);
    DrawLine(img, {{8, 8}, {10.8, 9.6}}, 1.4, kWhite);
}

void IconChip(Image& img)
{
    // Pins sit on whole pixels so they stay crisp at this size.
    for (const double p : {5.0, 7.5, 10.0}) {
        // Each pass places one pin on every side, so the three values give twelve pins; the pins
        // reach 4 and 12, under the body drawn next.
        Draw(img, Rect(p, 1.5, p + 1, 4), kLight);
        Draw(img, Rect(p, 12, p + 1, 14.5), kLight);
        Draw(img, Rect(1.5, p, 4, p + 1), kLight);
        Draw(img, Rect(12, p, 14.5, p + 1), kLight);
    }
    // The body spans 3.5..12.5 and is drawn after the pins, so it covers their inner ends.
    Draw(img, RoundRect(3.5, 3.5, 12.5, 12.5, 1.2), kWhite);
    Draw(img, Rect(6, 6, 10, 10), kMid);
    // A small dot in one corner of the die area, so the chip has a marked corner.
    Draw(img, Circle({5.4, 5.4}, 0.7), kMid);
}

void IconGear(Image& img)
{
    Path teeth;
    // The same tooth, a rounded rect reaching up to y 0.8, is turned by i * 45 degrees about the
    // centre for eight teeth. Each tooth stands 7.2 px from the centre against a 5.3 body.
    for (int i = 0; i < 8; ++i) teeth = Joined(teeth, Rotated({RoundRect(6.6, 0.8, 9.4, 5, 0.5)}, {8, 8}, i * kPi / 4));
    // The union makes teeth and body one solid piece before `DrawCut` punches the 2.2 px hub.
    Path gear = Union(Joined(teeth, {Circle({8, 8}, 5.3)}));
    DrawCut(img, gear, {Circle({8, 8}, 2.2)}, kWhite);
}

void IconCube(Image& img)
{
    // An isometric cube whose three faces meet at `mid`: top white, left light, right mid, so it
    // looks lit from the upper left.
    const Vec2 top{8, 1.6}, left{2, 4.8}, right{14, 4.8}, mid{8, 8}, bl{2, 11.4}, br{14, 11.4}, bottom{8, 14.6};
    Draw(img, Polygon{top, right, mid, left}, kWhite);
    Draw(img, Polygon{left, mid, bottom, bl}, kLight);
    Draw(img, Polygon{mid, right, br, bottom}, kMid);
}

// The track pieces are stretched sideways, so every column must be the same.
void SliderRows(Image& img, const std::array<Rgba, kCell>& rows)
{
    // Overwrites each pixel instead of compositing, turning the row's straight-alpha colour into
    // premultiplied values. The same colour goes to all 16 columns, so the track can be stretched;
    // pixel (x, y) starts at float (y * 16 + x) * 4.
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            float* p = &img.px[static_cast<size_t>(y * kCell + x) * 4];
            const Rgba c = rows[y];
            p[0] = c.r * c.a, p[1] = c.g * c.a, p[2] = c.b * c.a, p[3] = c.a;
        }
}

void IconSliderFilled(Image& img)
{
    // Rows 4 and 11 are soft shadow and rows 5 and 10 a dark edge. Rows 6..9 are the bright fill,
    // fading from white to `kLight`, and rows 0..3 and 12..15 stay clear.
    const Rgba none{}, edge = Hex(0x000000, 0.7), soft = Hex(0x000000, 0.25);
    SliderRows(img, {none, none, none, none, soft, edge, kWhite, kWhite, Hex(0xE8ECF2), kLight, edge, soft, none, none,
                     none, none});
}

void IconSliderEmpty(Image& img)
{
    const Rgba none{}, edge = Hex(0x000000, 0.7), soft = Hex(0x000000, 0.25);
    // Same edge rows as the filled track, but the inside is one dark inset row over three groove
    // rows.
    const Rgba inset = Hex(0x1E232B, 0.9), groove = Hex(0x4A525E, 0.85);
    SliderRows(img,
               {none, none, none, none, soft, edge, inset, groove, groove, groove, edge, soft, none, none, none, none});
}

void IconKnob(Image& img)
{
    // A dark disc, a lit face raised 0.4 px, and a small dark centre.
    Draw(img, Circle({8, 8}, 5.6), kMid);
    Fill(img, Path{Circle({8, 7.6}, 4.8)}, Radial({6.4, 6}, 6.5, kWhite, kLight));
    Draw(img, Circle({8, 7.6}, 1.1), kMid);
}

void SpeakerBody(Image& img, double dx)
{
    // A box plus a cone trapezoid. `dx` slides the whole speaker so the body and its waves fit the
    // cell: -0.5 with three waves, 0.5 with two, 1.5 with one, 0 when muted.
    Draw(img, RoundRect(1 + dx, 5.7, 4.6 + dx, 10.3, 0.5), kWhite);
    Draw(img, Polygon{{4 + dx, 5.9}, {8.2 + dx, 2.2}, {8.2 + dx, 13.8}, {4 + dx, 10.1}}, kWhite);
}

void SpeakerWaves(Image& img, int count)
{
    for (int i = 0; i < count; ++i) {
        // Wave i has radius 2.5 + 2.3i (2.5, 4.8, 7.1) and half-span 0.95 - 0.08i rad, so outer
        // waves are shorter arcs. The outermost reaches x 7.6 + 7.1 + 0.65 = 15.35, inside the
        // cell.
        const double r = 2.5 + i * 2.3;
        const double span = 0.95 - i * 0.08;
        Draw(img, Stroke(Arc({7.6, 8}, r, -span, span, 12), 1.3), kWhite);
    }
}

void IconSpeaker3(Image& img)
{
    SpeakerBody(img, -0.5);
    SpeakerWaves(img, 3);
}

void IconSpeaker2(Image& img)
{
    SpeakerBody(img, 0.5);
    SpeakerWaves(img, 2);
}

void IconSpeaker1(Image& img)
{
    SpeakerBody(img, 1.5);
    // The single wave gets its own centre (9.6) and width instead of using `SpeakerWaves`, to
    // follow the body shifted by 1.5; the loop runs once.
    for (int i = 0; i < 1; ++i) Draw(img, Stroke(Arc({9.6, 8}, 2.8, -0.95, 0.95, 12), 1.4), kWhite);
}

void IconSpeakerMute(Image& img)
{
    SpeakerBody(img, 0);
    DrawLine(img, {{10.2, 5.8}, {14.6, 10.2}}, 1.6, kWhite);
    DrawLine(img, {{14.6, 5.8}, {10.2, 10.2}}, 1.6, kWhite);
}

void IconHeadphones(Image& img)
{
    // With y down, angles pi to 2 pi pass through the top, so the band arches from x 2.4 to 13.6
    // with its top at y 3.4. The ear cups and their dark grooves sit under its ends.
    Draw(img, Stroke(Arc({8, 9}, 5.6, kPi, 2 * kPi, 20), 1.7), kWhite);
    Draw(img, RoundRect(1.4, 8.4, 5, 14.6, 1.3), kWhite);
    Draw(img, RoundRect(11, 8.4, 14.6, 14.6, 1.3), kWhite);
    Draw(img, Rect(3.6, 9.4, 4.4, 13.6), kMid);
    Draw(img, Rect(11.6, 9.4, 12.4, 13.6), kMid);
}

void IconSpeakerBox(Image& img)
{
    Draw(img, RoundRect(3, 1, 13, 15, 1.6), kWhite);
    // A dark ring around the woofer: its centre is cut out, so the white cabinet shows through as
    // the dust cap.
    DrawCut(img, {Circle({8, 10.3}, 3.3)}, {Circle({8, 10.3}, 1.2)}, kDeep);
    Draw(img, Circle({8, 4.5}, 1.5), kDeep);
}

void IconArrowUp(Image& img)
{
    // A triangular head down to y 9 on a 4.4 px wide shaft; `IconArrowDown` mirrors it top to
    // bottom.
    Draw(img, Polygon{{8, 2}, {14, 9}, {10.2, 9}, {10.2, 14}, {5.8, 14}, {5.8, 9}, {2, 9}}, kWhite);
}

void IconArrowDown(Image& img)
{
    Draw(img, Polygon{{8, 14}, {2, 7}, {5.8, 7}, {5.8, 2}, {10.2, 2}, {10.2, 7}, {14, 7}}, kWhite);
}

void IconCheck(Image& img) { DrawLine(img, {{2.6, 8.4}, {6.2, 12}, {13.4, 3.8}}, 2.6, kWhite); }

void IconCross(Image& img)
{
    DrawLine(img, {{3.5, 3.5}, {12.5, 12.5}}, 2.6, kWhite);
    DrawLine(img, {{12.5, 3.5}, {3.5, 12.5}}, 2.6, kWhite);
}

void IconPlus(Image& img)
{
    // Two 2.8 px bars joined as one shape; `IconMinus` reuses the horizontal bar so the pair
    // match.
    Draw(img, Union({RoundRect(6.6, 2, 9.4, 14, 0.8), RoundRect(2, 6.6, 14, 9.4, 0.8)}), kWhite);
}

void IconMinus(Image& img) { Draw(img, RoundRect(2, 6.6, 14, 9.4, 0.8), kWhite); }

void IconStar(Image& img) { Draw(img, Star({8, 8.6}, 7.2, 3, 5), kWhite); }

void IconHeart(Image& img)
{
    // Two round lobes and a triangle whose top corners sit inside the lobes, made one shape by
    // `Union`.
    Path heart = Union({Circle({5.2, 6}, 3.4), Circle({10.8, 6}, 3.4), Polygon{{2.1, 7.4}, {13.9, 7.4}, {8, 14}}});
    Draw(img, heart, kWhite);
}

void IconPlay(Image& img) { Draw(img, Polygon{{4, 2}, {14, 8}, {4, 14}}, kWhite); }

void IconPause(Image& img)
{
    Draw(img, RoundRect(3.5, 2.5, 6.8, 13.5, 0.7), kWhite);
    Draw(img, RoundRect(9.2, 2.5, 12.5, 13.5, 0.7), kWhite);
}

void IconTrophy(Image& img)
{
    // The left handle sweeps pi/2 to 3 pi/2 (down, through the left, to up), and the right one
    // sweeps the mirror half. Then come the cup, the stem and the base.
    DrawLine(img, Arc({3.8, 5.6}, 2.3, kPi / 2, 3 * kPi / 2, 10), 1.2, kWhite);
    DrawLine(img, Arc({12.2, 5.6}, 2.3, -kPi / 2, kPi / 2, 10), 1.2, kWhite);
    Draw(img, Polygon{{3.6, 2}, {12.4, 2}, {12, 6.5}, {10, 9.4}, {6, 9.4}, {4, 6.5}}, kWhite);
    Draw(img, Rect(7, 9, 9, 12), kLight);
    Draw(img, RoundRect(4.5, 12, 11.5, 14.5, 0.6), kWhite);
}

void IconQuestion(Image& img)
{
    // The hook runs from 1.05 pi round the top to 2.35 pi, ending below and right of its centre.
    // The short stroke then carries it down to the stem above the dot.
    DrawLine(img, Arc({8, 5.6}, 3.3, kPi * 1.05, kPi * 2.35, 16), 2.2, kWhite);
    DrawLine(img, {{9.2, 8.7}, {8, 9.6}, {8, 10.4}}, 2.2, kWhite);
    Draw(img, Circle({8, 13.6}, 1.4), kWhite);
}

void IconExclaim(Image& img)
{
    Draw(img, Polygon{{6.4, 1.8}, {9.6, 1.8}, {8.9, 10.6}, {7.1, 10.6}}, kWhite);
    Draw(img, Circle({8, 13.4}, 1.6), kWhite);
}

void IconLock(Image& img)
{
    // The shackle is a top half-arc with two short legs down to y 8, so it meets the body at 7.6.
    // A dark keyhole circle and slot are then drawn on the body.
    Draw(img, Stroke(Arc({8, 6.8}, 3.3, kPi, 2 * kPi, 14), 1.8), kWhite);
    Draw(img, Stroke({{4.7, 6.8}, {4.7, 8}}, 1.8), kWhite);
    Draw(img, Stroke({{11.3, 6.8}, {11.3, 8}}, 1.8), kWhite);
    Draw(img, RoundRect(2.8, 7.6, 13.2, 14.8, 1.2), kWhite);
    Draw(img, Circle({8, 10.6}, 1.3), kDeep);
    Draw(img, Rect(7.4, 10.6, 8.6, 13), kDeep);
}

void IconHome(Image& img)
{
    // A roof with eaves at y 8 running 1..15, over walls running 3..13, and a dark door.
    Draw(img, Polygon{{8, 1.5}, {15, 8}, {13, 8}, {13, 14.5}, {3, 14.5}, {3, 8}, {1, 8}}, kWhite);
    Draw(img, Rect(6.6, 9.6, 9.4, 14.5), kDeep);
}

void IconRefresh(Image& img)
{
    // The arc runs from -0.35 pi (upper right) down round the bottom to 1.35 pi (upper left),
    // leaving 0.3 pi open at the top. The arrowhead sits on the upper-right end, near (10.3, 3.5).
    Draw(img, Stroke(Arc({8, 8}, 5, -kPi * 0.35, kPi * 1.35, 24), 2), kWhite);
    Draw(img, Polygon{{10.6, 0.8}, {14.6, 4.6}, {9.2, 5.8}}, kWhite);
}

void IconFlag(Image& img)
{
    Draw(img, Rect(2.6, 1.5, 4, 15), kLight);
    // A wavy flag hung from a pole drawn in `kLight`.
    Draw(img, Polygon{{4, 2}, {8, 3}, {11, 2.2}, {14, 3}, {14, 9}, {11, 8.2}, {8, 9}, {4, 8}}, kWhite);
}

void IconCrown(Image& img)
{
    Draw(img, Polygon{{1.5, 4.5}, {5, 8}, {8, 2.5}, {11, 8}, {14.5, 4.5}, {13.2, 12}, {2.8, 12}}, kWhite);
    Draw(img, Rect(2.8, 12.6, 13.2, 14), kLight);
}

void IconBolt(Image& img)
{
    Draw(img, Polygon{{9.8, 0.8}, {3, 9.2}, {7.4, 9.2}, {6, 15.2}, {13, 6.4}, {8.6, 6.4}}, kWhite);
}

void IconEye(Image& img)
{
    // A white almond, a dark iris, and a highlight moved up and left.
    const Path eye = Union({Ellipse({8, 8}, 7, 4.2)});
    Draw(img, eye, kWhite);
    Draw(img, Circle({8, 8}, 2.9), kDeep);
    Draw(img, Circle({7, 7}, 0.9), kWhite);
}

void IconFastForward(Image& img)
{
    // Two triangles meeting at x 8.
    Draw(img, Polygon{{1, 3}, {8, 8}, {1, 13}}, kWhite);
    Draw(img, Polygon{{8, 3}, {15, 8}, {8, 13}}, kWhite);
}

void IconPointer(Image& img)
{
    // The arrow's tip is at the cell's top-left corner (1.5, 1.5).
    const Polygon arrow = {{1.5, 1.5}, {1.5, 12.6}, {4.3, 10}, {6.4, 14.4}, {8.5, 13.4}, {6.5, 9.2}, {10.2, 9.2}};
    Draw(img, arrow, kWhite);
    // A faint inner highlight at 0.45 opacity along the arrow's left side.
    Fill(img, Path{Polygon{{2.5, 4}, {2.5, 10.2}, {4.6, 8.3}, {6.3, 8.3}}}, Solid(kLight), 0.45);
}

// Pairs a sheet frame with the function that paints it; no recipe uses frames 51 to 62, so those
// cells stay transparent.
struct Recipe {
    int frame;
    void (*draw)(Image&);
};

constexpr std::array kRecipes = {
    Recipe{0, IconDot},          Recipe{1, IconArrowLeft},     Recipe{2, IconArrowRight},   Recipe{3, IconKey},
    Recipe{4, IconMouse},        Recipe{5, IconGamepad},       Recipe{6, IconKeyboard},     Recipe{7, IconChartPoint},
    Recipe{8, IconHat},          Recipe{9, IconStick},         Recipe{10, IconButton},      Recipe{11, IconMonitor43},
    Recipe{12, IconMonitorWide}, Recipe{13, IconWindowed},     Recipe{14, IconFullscreen},  Recipe{15, IconWrench},
    Recipe{16, IconMusic},       Recipe{17, IconClock},        Recipe{18, IconChip},        Recipe{19, IconGear},
    Recipe{20, IconCube},        Recipe{21, IconSliderFilled}, Recipe{22, IconSliderEmpty}, Recipe{23, IconKnob},
    Recipe{24, IconSpeaker3},    Recipe{25, IconSpeaker2},     Recipe{26, IconSpeaker1},    Recipe{27, IconSpeakerMute},
    Recipe{28, IconHeadphones},  Recipe{29, IconSpeakerBox},   Recipe{30, IconArrowUp},     Recipe{31, IconArrowDown},
    Recipe{32, IconCheck},       Recipe{33, IconCross},        Recipe{34, IconPlus},        Recipe{35, IconMinus},
    Recipe{36, IconStar},        Recipe{37, IconHeart},        Recipe{38, IconPlay},        Recipe{39, IconPause},
    Recipe{40, IconTrophy},      Recipe{41, IconQuestion},     Recipe{42, IconExclaim},     Recipe{43, IconLock},
    Recipe{44, IconHome},        Recipe{45, IconRefresh},      Recipe{46, IconFlag},        Recipe{47, IconCrown},
    Recipe{48, IconBolt},        Recipe{49, IconEye},          Recipe{50, IconFastForward}, Recipe{63, IconPointer},
};

} // namespace

Image PaintIcons()
{
    // Eight columns of 16 px make a 128 x 128 sheet holding frames 0..63.
    constexpr int kColumns = 8;
    Image sheet = NewImage(kCell * kColumns, kCell * kColumns);
    for (const Recipe& r : kRecipes) {
        // Each icon is painted and haloed in its own cell image, so its outline and shadow are
        // confined to its 16 x 16 square and cannot spill into neighbouring icons.
        Image cell = NewImage(kCell, kCell);
        r.draw(cell);
        if (r.frame == 63) {
            // The pointer needs a crisp edge more than a soft halo.
            Outline(cell, 1.0, Hex(0x000000, 1.0));
            // A hard one-pixel black outline, then a light shadow offset (1, 1).
            DropShadow(cell, 1, 1, 1.5, Hex(0x000000, 0.35));
        } else if (r.frame == 0) {
            // The benchmark dot stays a bare soft disc.
        } else if (r.frame != 21 && r.frame != 22) {
            // The two slider tracks (21 and 22) carry their own dark edge rows and get no halo
            // here. Every other icon gets a soft 1 px halo at 0.72 opacity.
            Outline(cell, 1.0, Hex(0x000000, 0.72), 0.8);
        }
        // Frame f lands at column f % 8, row f / 8; frame 63, for example, goes to pixel (112,
        // 112) and frame 21 to (80, 32).
        Over(sheet, cell, (r.frame % kColumns) * kCell, (r.frame / kColumns) * kCell);
    }
    return sheet;
}
