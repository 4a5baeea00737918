// window_web.cpp - the browser's window under graphics.cpp: a canvas made
// anew for each open, scaled to fit the page with its aspect kept and its
// pixels matched to the screen's (crisp on high-DPI screens), full screen
// through the browser's fullscreen API, and which back end serves which
// driver choice (WebGL 1 for the two accelerated ones, our own rasteriser on
// a 2D canvas for the third, and for any choice when WebGL is missing).
//
// The page keeps the canvas in the element with id "stage". Called only by
// graphics.cpp through internal.h; failures are quiet.
#include "../internal.h"
#include "web.h"

#include <emscripten.h>
#include <emscripten/html5.h>

namespace {

int WindowToken = 0; // the one canvas; its address is the window handle
bool WantFullscreen = false;

// The modes offered when the page cannot tell the screen's own size.
const std::vector<TGraphicsMode> CommonModes = {{800, 600, 32, 60},  {1024, 768, 32, 60}, {1280, 720, 32, 60},
                                                {1280, 960, 32, 60}, {1440, 900, 32, 60}, {1600, 900, 32, 60},
                                                {1920, 1080, 32, 60}};

} // namespace

// clang-format off
// A fresh canvas each time: one that has had a WebGL context can never have
// a 2D one, and the reverse. Its drawing buffer is the size it is shown at
// times the device's pixel ratio, so the picture is as sharp as the screen.
EM_JS(void, PageOpenCanvas, (int width, int height, const char* caption), {
    var stage = document.getElementById("stage") || document.body;
    var old = document.getElementById("canvas");
    if (old) old.remove();
    var canvas = document.createElement("canvas");
    canvas.id = "canvas";
    canvas.tabIndex = 0;
    canvas.oncontextmenu = function(e) { e.preventDefault(); };
    stage.appendChild(canvas);
    Module.canvas = canvas;
    Module.knotAspect = width / height;
    Module.knotFit = function() {
        var c = Module.canvas;
        if (!c) return;
        var availW = Math.max(1, window.innerWidth), availH = Math.max(1, window.innerHeight);
        var w = availW, h = availW / Module.knotAspect;
        if (h > availH) { h = availH; w = availH * Module.knotAspect; }
        c.style.width = Math.floor(w) + "px";
        c.style.height = Math.floor(h) + "px";
        return [w, h];
    };
    var shown = Module.knotFit();
    var ratio = window.devicePixelRatio || 1;
    canvas.width = Math.max(1, Math.round(shown[0] * ratio));
    canvas.height = Math.max(1, Math.round(shown[1] * ratio));
    if (!Module.knotFitting) {
        Module.knotFitting = true;
        window.addEventListener("resize", function() { Module.knotFit(); });
    }
    document.title = UTF8ToString(caption);
    canvas.focus();
});
EM_JS(void, PageCloseCanvas, (), {
    var old = document.getElementById("canvas");
    if (old) old.remove();
    Module.canvas = null;
});
EM_JS(int, PageCanvasWidth, (), { return Module.canvas ? Module.canvas.width : 0; });
EM_JS(int, PageCanvasHeight, (), { return Module.canvas ? Module.canvas.height : 0; });
EM_JS(void, PageSetCaption, (const char* caption), { document.title = UTF8ToString(caption); });
EM_JS(void, PageShowPointer, (int shown), {
    if (Module.canvas) Module.canvas.style.cursor = shown ? "default" : "none";
    Module.knotPointerShown = shown;
});
EM_JS(int, PageScreenWidth, (), { return Math.round(screen.width * (window.devicePixelRatio || 1)); });
EM_JS(int, PageScreenHeight, (), { return Math.round(screen.height * (window.devicePixelRatio || 1)); });
// clang-format on

// A page has no display connection to lose, nor a window another program
// could destroy.
void InstallDisplayHandlers() {}
void WatchDisplayConnection(void*) {}
void ForgetWatchedWindow() {}
bool DisplayWindowLost() { return false; }

void* CreateHostWindow(int, int width, int height, bool fullscreen, const std::string& caption, const TPixmap&)
{
    PageOpenCanvas(width, height, caption.c_str());
    PageShowPointer(1);
    WantFullscreen = fullscreen;
    return &WindowToken;
}

void FitHostWindow(void*, int, int, int, int, bool fullscreen)
{
    // A page may go full screen only from inside a click or key handler:
    // the request waits for the player's next one.
    if (fullscreen) emscripten_request_fullscreen("#canvas", 1);
    else if (WantFullscreen) emscripten_exit_fullscreen();
    WantFullscreen = fullscreen;
}

void DestroyHostWindow(void*)
{
    if (WantFullscreen) emscripten_exit_fullscreen();
    PageCloseCanvas();
}

void HostWindowPixels(void*, int& width, int& height)
{
    width = PageCanvasWidth();
    height = PageCanvasHeight();
}

void SetHostWindowTitle(void*, const std::string& caption) { PageSetCaption(caption.c_str()); }

// A page cannot move the player's pointer; the program's own pointer is
// drawn where the real one is.
void WarpHostPointer(void*, int, int) {}

void ShowHostPointer(bool shown) { PageShowPointer(shown ? 1 : 0); }

void RestoreHostWindowSize(void*, int, int) {}

std::vector<TGraphicsMode> HostDisplayModes()
{
    std::vector<TGraphicsMode> modes = CommonModes;
    const int w = PageScreenWidth(), h = PageScreenHeight();
    bool listed = false;
    for (const TGraphicsMode& m : modes) listed = listed || (m.width == w && m.height == h);
    if (w > 0 && h > 0 && !listed) modes.push_back({w, h, 32, 60});
    return modes;
}

RenderBackEnd* CreateHostBackEnd(int driver, void*, bool& ok)
{
    ok = false;
    if (driver == OpenGLDriver || driver == GLES2Driver) return CreateGLBackEnd(nullptr, ok);
    return CreateCanvasBackEnd(ok);
}
