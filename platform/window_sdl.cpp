// window_sdl.cpp - the desktop's window under graphics.cpp: an SDL window
// for each back end (an OpenGL 2.1 one for ours), the display's modes, the
// pointer, and which back end serves which driver choice.
//
// Called only by graphics.cpp through internal.h; a window that cannot be
// made is a null pointer and graphics.cpp tries the next back end.
#include "internal.h"

#include <SDL.h>

namespace {

SDL_Window* AsWindow(void* window) { return static_cast<SDL_Window*>(window); }

int ModeDepth(const SDL_DisplayMode& m)
{
    // 32-bit formats report 24 bits of colour; the program counts storage.
    int bytes = SDL_BYTESPERPIXEL(m.format);
    return bytes >= 4 ? 32 : static_cast<int>(SDL_BITSPERPIXEL(m.format));
}

void AskForOpenGL21()
{
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A 2D renderer never tests depth: no depth or stencil buffer to keep.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

} // namespace

void* CreateHostWindow(int driver, int width, int height, bool fullscreen, const std::string& caption,
                       const TPixmap& icon)
{
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (driver == OpenGLDriver) flags |= SDL_WINDOW_OPENGL;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    if (driver == OpenGLDriver) AskForOpenGL21();
    SDL_Window* window =
        SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window && icon.width > 0) {
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon.rgba.data()), icon.width, icon.height, 32,
                                               icon.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (surface) SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
    return window;
}

void FitHostWindow(void* window, int width, int height, int depth, int refresh, bool fullscreen)
{
    if (!fullscreen) {
        SDL_SetWindowMinimumSize(AsWindow(window), width, height);
        SDL_SetWindowMaximumSize(AsWindow(window), width, height);
        return;
    }
    SDL_DisplayMode want{};
    want.w = width;
    want.h = height;
    want.refresh_rate = refresh;
    want.format = depth == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
    SDL_DisplayMode got{};
    if (SDL_GetClosestDisplayMode(0, &want, &got)) SDL_SetWindowDisplayMode(AsWindow(window), &got);
}

void DestroyHostWindow(void* window) { SDL_DestroyWindow(AsWindow(window)); }

void HostWindowPixels(void* window, int& width, int& height)
{
    SDL_GetWindowSizeInPixels(AsWindow(window), &width, &height);
}

void SetHostWindowTitle(void* window, const std::string& caption)
{
    SDL_SetWindowTitle(AsWindow(window), caption.c_str());
}

void WarpHostPointer(void* window, int x, int y) { SDL_WarpMouseInWindow(AsWindow(window), x, y); }

void ShowHostPointer(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

void RestoreHostWindowSize(void* window, int width, int height)
{
    int w = 0, h = 0;
    SDL_GetWindowSize(AsWindow(window), &w, &h);
    if (w != width || h != height) SDL_SetWindowSize(AsWindow(window), width, height);
}

std::vector<TGraphicsMode> HostDisplayModes()
{
    std::vector<TGraphicsMode> modes;
    int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(0, i, &m) == 0) modes.push_back({m.w, m.h, ModeDepth(m), m.refresh_rate});
    }
    return modes;
}

RenderBackEnd* CreateHostBackEnd(int driver, void* window, bool& ok)
{
    ok = false;
    if (driver == OpenGLDriver) return CreateGLBackEnd(window, ok);
    if (driver == GLES2Driver) return CreateSDLBackEnd(window, "opengles2", ok);
    return CreateSoftBackEnd(window, ok);
}

std::string SdlVersion()
{
    SDL_version v{};
    SDL_GetVersion(&v);
    return "SDL " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}
