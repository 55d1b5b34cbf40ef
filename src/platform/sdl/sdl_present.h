// Showing the 640 x 480 back buffer in a window of any size: on the GPU where there is one,
// else straight into the window's own pixels.
#pragma once

#include <SDL.h>

// Called when the window has opened: the GPU renderer with a streaming texture when `use_gpu`
// and one can be made, else the window's framebuffer. Returns 0 or -1.
int present_open(SDL_Window* window, int use_gpu, int smooth);
// When the window's size changed (its pixels must be fetched again)
// or it was uncovered (every pixel must be sent again).
void present_window_resized(void);
void present_window_exposed(void);
// Called when the player switches smooth scaling while the game runs.
void present_set_smooth(int smooth);
// Called when the window opens and when the player changes how full screen fills the screen
// (FULL_SCREEN_SHARP or FULL_SCREEN_WHOLE, platform/i_system.h).
void present_set_full_screen_fit(int fit);
// With the back buffer and its version (screen_version): shows the frame
// centred and scaled, on black; a frame like the one before sends nothing, and only the pixels
// that changed (in rectangles) are scaled and sent.
void present_frame(const unsigned* pixels, unsigned version);
// Before the window is destroyed.
void present_close(void);
