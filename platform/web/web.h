// web.h - what the browser back end's own files share (platform/web/ only).
//
// The page's side of things lives in page.js (loaded before the program):
// the canvas, the storage sync, the one-copy lock and the closing state.
// These calls fail quietly like the rest of the platform.
#pragma once

// host_web.cpp: the program slept (yielded to the browser) since this was
// last asked; a frame presented without a yield would never be shown.
bool YieldedSinceAsked();
void NotePresent(); // for the page's frame-rate figures

// render_canvas_web.cpp: our own rasteriser on a 2D canvas.
struct RenderBackEnd;
RenderBackEnd* CreateCanvasBackEnd(bool& ok);
