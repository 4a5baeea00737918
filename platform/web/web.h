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

// keys_web.cpp: the page's physical key code (KeyboardEvent.code) -> the
// virtual-key number, 0 for none; and back, null for none.
int KeyOfCode(const char* code);
const char* CodeOfKey(int key);

// joysticks_web.cpp, for input_web.cpp's pump.
void ForgetPads();    // every port forgotten, then the pads present now taken
void PollPadsIfDue(); // the pads read again, at most every 2 ms
