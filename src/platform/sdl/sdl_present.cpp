// The present path: the frame scaled into the window by the GPU, or scaled by hand into the
// window's shared-memory pixels, sending only the rectangles that changed once the borders are black.
#include "platform/sdl/sdl_present.h"

#include "platform/draw_internal.h"
#include "platform/frame_fit.h"
#include "platform/frame_scale.h"
#include "platform/i_system.h"
#include "platform/i_video.h"

#include <cstring>

static SDL_Window* present_window;
static SDL_Renderer* renderer;       // the GPU path; nullptr on the framebuffer path
static SDL_Texture* screen_texture;
static SDL_Texture* upscaled;        // sharp scaling on the GPU: the frame at a whole multiple
static int upscaled_multiple;
static int framebuffer_path;         // 1 when the frame goes into the window's own pixels
static int smooth_scaling;
static int full_screen_fit;          // FULL_SCREEN_SHARP or FULL_SCREEN_WHOLE
// The framebuffer path: the window's pixels are fetched again after a resize; after that, or
// when the window was uncovered, the whole window (black borders included) is sent once, and
// from then on only the rectangles that changed.
static SDL_Surface* window_pixels;
static FrameRect box;  // the frame's place in window_pixels
static int pixels_stale = 1;
static int send_whole_window = 1;
static unsigned last_sent[SCREEN_WIDTH * SCREEN_HEIGHT];  // the frame as the window shows it
static unsigned version_sent;  // the back buffer's version that frame had
static int version_known;      // 0 until a frame was sent, and after the window closes

static int open_gpu(SDL_Window* window)
{
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer)
        return -1;
    screen_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!screen_texture) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        return -1;
    }
    // The back buffer's top byte is not alpha: show every pixel as it is.
    SDL_SetTextureBlendMode(screen_texture, SDL_BLENDMODE_NONE);
    return 0;
}

int present_open(SDL_Window* window, int use_gpu, int smooth)
{
    present_window = window;
    smooth_scaling = smooth;
    pixels_stale = 1;
    send_whole_window = 1;
    if (use_gpu && open_gpu(window) == 0)
        return 0;
    // Without a GPU, loading a GL driver (a software one) only to show a small picture would cost
    // the start-up most of a second: the window's own framebuffer takes the frame instead.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    framebuffer_path = 1;
    return 0;
}

void present_window_resized(void)
{
    pixels_stale = 1;
    send_whole_window = 1;
}

void present_set_smooth(int smooth)
{
    smooth_scaling = smooth;
    pixels_stale = 1;
    send_whole_window = 1;
}

void present_set_full_screen_fit(int fit)
{
    full_screen_fit = fit;
    pixels_stale = 1;
    send_whole_window = 1;
}

void present_window_exposed(void) { send_whole_window = 1; }

// The frame's box in a window of w x h pixels: in full screen, a whole multiple when the player chose that.
static FrameRect frame_box(int w, int h)
{
    bool full = (SDL_GetWindowFlags(present_window) & SDL_WINDOW_FULLSCREEN) != 0;
    return full && full_screen_fit == FULL_SCREEN_WHOLE ? fit_frame_whole(w, h) : fit_frame(w, h);
}

// Sharp scaling on the GPU: the frame repeated `k` times into a texture of its own, which is
// then scaled down linearly into the box.
static SDL_Texture* upscaled_texture(int k)
{
    if (upscaled && upscaled_multiple == k)
        return upscaled;
    if (upscaled)
        SDL_DestroyTexture(upscaled);
    upscaled_multiple = k;
    upscaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, SCREEN_WIDTH * k,
                                 SCREEN_HEIGHT * k);
    if (upscaled)
        SDL_SetTextureScaleMode(upscaled, SDL_ScaleModeLinear);
    return upscaled;
}

static void copy_on_gpu(FrameRect box)
{
    SDL_Rect target = {box.x, box.y, box.w, box.h};
    int k = (box.w + SCREEN_WIDTH - 1) / SCREEN_WIDTH;
    bool whole = box.w == SCREEN_WIDTH * k && box.h == SCREEN_HEIGHT * k;
    // A whole multiple repeats pixels even when smooth, as the framebuffer path does.
    SDL_SetTextureScaleMode(screen_texture, smooth_scaling && !whole ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_Texture* sharp = whole || smooth_scaling ? nullptr : upscaled_texture(k);
    if (sharp && SDL_SetRenderTarget(renderer, sharp) == 0) {
        SDL_RenderCopy(renderer, screen_texture, nullptr, nullptr);
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderCopy(renderer, sharp, nullptr, &target);
    } else {
        SDL_RenderCopy(renderer, screen_texture, nullptr, &target);
    }
}

// What changed since the frame sent before: among the rows the renderer painted (every row when
// it cannot say), the pixels that differ from the frame sent. A row painted again as it was, or
// changed in a few columns, sends nothing or those columns.
static int rects_to_send(const unsigned* pixels, PixelRect rects[CHANGED_RECTS_MAX])
{
    RowBand painted[CHANGED_BANDS_MAX];
    int count = take_painted_rows(painted);
    return changed_rects(pixels, last_sent, painted, count, rects);
}

// A frame like the one before is not drawn again: the window keeps showing it.
static void present_on_gpu(const unsigned* pixels)
{
    PixelRect rects[CHANGED_RECTS_MAX];
    if (rects_to_send(pixels, rects) == 0 && !send_whole_window)
        return;
    send_whole_window = 0;
    int w = 0;
    int h = 0;
    SDL_UpdateTexture(screen_texture, nullptr, pixels, SCREEN_WIDTH * static_cast<int>(sizeof(unsigned)));
    SDL_GetRendererOutputSize(renderer, &w, &h);  // real pixels, on HiDPI displays too
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    copy_on_gpu(frame_box(w, h));
    SDL_RenderPresent(renderer);
}

// The frame's box in the window's pixels changed size: the scaler is set up for it again.
static int fetch_window_pixels(void)
{
    window_pixels = SDL_GetWindowSurface(present_window);
    if (!window_pixels || window_pixels->format->format != SDL_PIXELFORMAT_RGB888)
        return -1;
    box = frame_box(window_pixels->w, window_pixels->h);
    if (frame_scale_prepare(box.w, box.h, smooth_scaling) != 0)
        return -1;
    pixels_stale = 0;
    send_whole_window = 1;
    return 0;
}

static unsigned char* box_pixels(void)
{
    return static_cast<unsigned char*>(window_pixels->pixels) + box.y * window_pixels->pitch + box.x * 4;
}

// After a resize or an uncovering: the borders black, the whole frame scaled, every pixel sent.
static void send_whole(const unsigned* pixels)
{
    SDL_FillRect(window_pixels, nullptr, 0);
    frame_scale_rows(pixels, box_pixels(), window_pixels->pitch, RowBand{0, box.h});
    RowBand known[CHANGED_BANDS_MAX];
    take_painted_rows(known);  // all of them are sent now
    std::memcpy(last_sent, pixels, sizeof last_sent);
    SDL_UpdateWindowSurface(present_window);
    send_whole_window = 0;
}

// Every other frame: only the rectangles that differ from the frame sent before are scaled and
// sent, and a frame like the one before sends nothing at all.
static void send_changed_rects(const unsigned* pixels)
{
    PixelRect rects[CHANGED_RECTS_MAX];
    SDL_Rect sent[CHANGED_RECTS_MAX];
    int count = rects_to_send(pixels, rects);
    for (int i = 0; i < count; i++) {
        PixelRect out = frame_scale_rect(pixels, box_pixels(), window_pixels->pitch, rects[i]);
        sent[i] = SDL_Rect{box.x + out.x0, box.y + out.y0, out.x1 - out.x0, out.y1 - out.y0};
    }
    if (count > 0)
        SDL_UpdateWindowSurfaceRects(present_window, sent, count);
}

static void present_in_framebuffer(const unsigned* pixels)
{
    if (pixels_stale && fetch_window_pixels() != 0)
        return;
    if (SDL_MUSTLOCK(window_pixels) && SDL_LockSurface(window_pixels) != 0)
        return;
    if (send_whole_window)
        send_whole(pixels);
    else
        send_changed_rects(pixels);
    if (SDL_MUSTLOCK(window_pixels))
        SDL_UnlockSurface(window_pixels);
}

void present_frame(const unsigned* pixels, unsigned version)
{
    // A back buffer not painted since the frame sent before: the window shows it already, and
    // not even its rows need comparing.
    if (version_known && version == version_sent && !send_whole_window && !pixels_stale)
        return;
    version_sent = version;
    version_known = 1;
    if (renderer)
        present_on_gpu(pixels);
    else if (framebuffer_path)
        present_in_framebuffer(pixels);
}

void present_close(void)
{
    if (screen_texture)
        SDL_DestroyTexture(screen_texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (upscaled)
        SDL_DestroyTexture(upscaled);
    screen_texture = nullptr;
    renderer = nullptr;
    upscaled = nullptr;
    upscaled_multiple = 0;
    framebuffer_path = 0;
    version_known = 0;
    window_pixels = nullptr;
    present_window = nullptr;
}
