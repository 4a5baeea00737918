// xlib.cpp - what the program does when its X connection or window is lost.
//
// Xlib calls its IO error handler when the server goes away, and ends the
// process with exit() if the handler returns; static destructors would then
// run against a renderer whose context is gone. Our handler never returns:
// it leaves at once through the program's leave handler, which saves the
// settings and scores. Protocol errors go to our own error handler instead
// of Xlib's default one (which prints and exits): an error about our window
// means another client destroyed it, and the program leaves at its next
// input poll, saving as for a signal; any other error is ignored. Both
// handlers are installed before the first connection to the display opens.
#include "internal.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

namespace {

unsigned long WatchedWindow = 0; // our window's X id, 0 when none is open
volatile bool WindowLost = false;

int OnDisplayLost(Display* /*display*/) { LeaveAtOnce("the display connection was lost", LostDisplayExitStatus); }

// Called from inside Xlib, so it only notes what happened: no Xlib call and
// no leaving from here.
int OnProtocolError(Display* /*display*/, XErrorEvent* error)
{
    bool aboutWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (aboutWindow && WatchedWindow != 0 && error->resourceid == WatchedWindow) WindowLost = true;
    return 0;
}

bool OnX11()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

} // namespace

void InstallDisplayHandlers()
{
    WatchedWindow = 0;
    WindowLost = false;
    // Xlib's handlers are the process's, set before any connection opens;
    // without X they are never called.
    XSetIOErrorHandler(OnDisplayLost);
    XSetErrorHandler(OnProtocolError);
}

void WatchDisplayConnection(void* sdlWindow)
{
    WatchedWindow = 0;
    if (!OnX11() || !sdlWindow) return;
    // SDL's own start-up may have put its handler in place meanwhile.
    XSetIOErrorHandler(OnDisplayLost);
    XSetErrorHandler(OnProtocolError);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) && info.subsystem == SDL_SYSWM_X11)
        WatchedWindow = info.info.x11.window;
}

void ForgetWatchedWindow() { WatchedWindow = 0; }

bool DisplayWindowLost() { return WindowLost; }
