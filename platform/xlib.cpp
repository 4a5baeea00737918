// xlib.cpp - what the program does when its X connection is lost.
//
// Xlib calls its IO error handler when the server goes away or the window is
// killed from outside, and ends the process with exit() if the handler
// returns; static destructors would then run against a renderer whose
// context is gone. Our handler never returns: it leaves at once through the
// program's leave handler, which saves the settings and scores. Installed
// after SDL has opened the display, so ours is the one that counts.
#include "internal.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstring>

namespace {

int OnDisplayLost(Display* /*display*/) { LeaveAtOnce("the display connection was lost", LostDisplayExitStatus); }

} // namespace

void WatchDisplayConnection()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) XSetIOErrorHandler(OnDisplayLost);
}
