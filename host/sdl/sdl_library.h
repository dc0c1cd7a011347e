// SDL2, and libX11 for the window's real size, loaded when the first window
// is made rather than at start-up: they bring in some forty more libraries
// (X, Wayland, the sound servers), which a headless run would pay for in
// start time and memory without using any of them.
#pragma once

#include <SDL.h>

#include <string>

namespace host::sdl_library {

// The functions the window, its keys and the audio device call, by their own
// names (SDL_BlitSurface by the one it stands for, SDL_UpperBlit).
// clang-format off
#define DEMOS_SDL_FUNCTIONS(X) \
    X(SDL_CloseAudioDevice) \
    X(SDL_CreateRGBSurfaceWithFormatFrom) \
    X(SDL_CreateRenderer) \
    X(SDL_CreateTexture) \
    X(SDL_CreateWindow) \
    X(SDL_DestroyRenderer) \
    X(SDL_DestroyTexture) \
    X(SDL_DestroyWindow) \
    X(SDL_FillRect) \
    X(SDL_FreeSurface) \
    X(SDL_GetAudioDeviceStatus) \
    X(SDL_GetCurrentAudioDriver) \
    X(SDL_GetCurrentVideoDriver) \
    X(SDL_GetDisplayDPI) \
    X(SDL_GetDisplayUsableBounds) \
    X(SDL_GetError) \
    X(SDL_GetRendererOutputSize) \
    X(SDL_GetTicks64) \
    X(SDL_GetWindowFlags) \
    X(SDL_GetWindowID) \
    X(SDL_GetWindowPosition) \
    X(SDL_GetWindowSize) \
    X(SDL_GetWindowSurface) \
    X(SDL_Init) \
    X(SDL_InitSubSystem) \
    X(SDL_LockSurface) \
    X(SDL_LockTexture) \
    X(SDL_MapRGB) \
    X(SDL_OpenAudioDevice) \
    X(SDL_PauseAudioDevice) \
    X(SDL_PollEvent) \
    X(SDL_HideWindow) \
    X(SDL_Quit) \
    X(SDL_QuitSubSystem) \
    X(SDL_RenderCopy) \
    X(SDL_RenderPresent) \
    X(SDL_SetError) \
    X(SDL_SetHint) \
    X(SDL_SetWindowFullscreen) \
    X(SDL_SetWindowMinimumSize) \
    X(SDL_SetWindowPosition) \
    X(SDL_SetWindowSize) \
    X(SDL_SetWindowTitle) \
    X(SDL_ShowCursor) \
    X(SDL_ShowWindow) \
    X(SDL_UnlockSurface) \
    X(SDL_UnlockTexture) \
    X(SDL_UpdateWindowSurface) \
    X(SDL_UpdateWindowSurfaceRects) \
    X(SDL_UpperBlit)
// clang-format on

struct Functions {
#define DEMOS_SDL_POINTER(name) decltype(&::name) name = nullptr;
    DEMOS_SDL_FUNCTIONS(DEMOS_SDL_POINTER)
#undef DEMOS_SDL_POINTER
    // SDL_GetWindowWMInfo and libX11's XGetGeometry, untyped: their types
    // come with SDL_syswm.h and Xlib.h, whose macros only window.cpp takes
    // in. XGetGeometry is nullptr without libX11 (a Wayland-only system):
    // the window then takes SDL's size.
    void* SDL_GetWindowWMInfo = nullptr;
    void* XGetGeometry = nullptr;
};

// The library of the major version this program was built with, loaded
// once; nullptr when it or one of its functions is missing, with `error`
// saying which.
const Functions* load(std::string& error);

}  // namespace host::sdl_library

namespace host {

// SDL's functions, once sdl_library::load has succeeded: every caller is
// behind a window or an audio device, which load it first.
const sdl_library::Functions& sdl();

}  // namespace host
