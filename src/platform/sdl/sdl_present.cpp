// The present path: the frame scaled into the window by the GPU, or copied and scaled by hand
// into the window's shared-memory pixels, sending only the frame's box once the borders are black.
#include "platform/sdl/sdl_present.h"

#include "platform/frame_fit.h"
#include "platform/i_video.h"

#include <cstring>

static SDL_Window* present_window;
static SDL_Renderer* renderer;       // the GPU path; nullptr on the framebuffer path
static SDL_Texture* screen_texture;
static SDL_Surface* frame_surface;   // the back buffer seen as a surface, for SDL's own scalers
static int smooth_scaling;
// The framebuffer path: the window's pixels are fetched again after a resize; after that, or
// when the window was uncovered, the whole window (black borders included) is sent once.
static SDL_Surface* window_pixels;
static int pixels_stale = 1;
static int send_whole_window = 1;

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
    SDL_SetTextureScaleMode(screen_texture, smooth_scaling ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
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
    frame_surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned*>(i_screen_pixels()), SCREEN_WIDTH,
                                                       SCREEN_HEIGHT, 32, SCREEN_WIDTH * 4, SDL_PIXELFORMAT_RGB888);
    return frame_surface ? 0 : -1;
}

void present_window_resized(void) { pixels_stale = 1; }

void present_set_smooth(int smooth)
{
    smooth_scaling = smooth;
    if (screen_texture)
        SDL_SetTextureScaleMode(screen_texture, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    pixels_stale = 1;
    send_whole_window = 1;
}

void present_window_exposed(void) { send_whole_window = 1; }

static void present_on_gpu(const unsigned* pixels)
{
    int w = 0;
    int h = 0;
    SDL_UpdateTexture(screen_texture, nullptr, pixels, SCREEN_WIDTH * static_cast<int>(sizeof(unsigned)));
    SDL_GetRendererOutputSize(renderer, &w, &h);  // real pixels, on HiDPI displays too
    FrameRect box = fit_frame(w, h, smooth_scaling);
    SDL_Rect target = {box.x, box.y, box.w, box.h};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, screen_texture, nullptr, &target);
    SDL_RenderPresent(renderer);
}

// Each frame pixel written `scale` times along its row, each row copied `scale` times down:
// the crisp whole-multiple case, which is every frame of a game at its default settings.
static void copy_whole_multiple(const unsigned* pixels, SDL_Surface* to, FrameRect box, int scale)
{
    auto* row0 = static_cast<unsigned char*>(to->pixels) + box.y * to->pitch + box.x * 4;
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        const unsigned* from = pixels + y * SCREEN_WIDTH;
        auto* first = reinterpret_cast<unsigned*>(row0 + y * scale * to->pitch);
        if (scale == 1) {
            std::memcpy(first, from, SCREEN_WIDTH * sizeof(unsigned));
            continue;
        }
        unsigned* out = first;
        for (int x = 0; x < SCREEN_WIDTH; x++)
            for (int k = 0; k < scale; k++)
                *out++ = from[x];
        for (int k = 1; k < scale; k++)
            std::memcpy(row0 + (y * scale + k) * to->pitch, first, static_cast<size_t>(box.w) * 4);
    }
}

static void copy_into_window(const unsigned* pixels, SDL_Surface* to, FrameRect box)
{
    int scale = box.w / SCREEN_WIDTH;
    SDL_Rect target = {box.x, box.y, box.w, box.h};
    if (to->format->format == SDL_PIXELFORMAT_RGB888 && box.w == SCREEN_WIDTH * scale && box.h == SCREEN_HEIGHT * scale)
        copy_whole_multiple(pixels, to, box, scale);
    else if (smooth_scaling && to->format->format == SDL_PIXELFORMAT_RGB888)
        SDL_SoftStretchLinear(frame_surface, nullptr, to, &target);
    else
        SDL_BlitScaled(frame_surface, nullptr, to, &target);
}

static void present_in_framebuffer(const unsigned* pixels)
{
    if (pixels_stale) {
        window_pixels = SDL_GetWindowSurface(present_window);
        if (!window_pixels)
            return;
        pixels_stale = 0;
        send_whole_window = 1;
    }
    if (send_whole_window)
        SDL_FillRect(window_pixels, nullptr, 0);
    FrameRect box = fit_frame(window_pixels->w, window_pixels->h, smooth_scaling);
    if (SDL_MUSTLOCK(window_pixels) && SDL_LockSurface(window_pixels) != 0)
        return;
    copy_into_window(pixels, window_pixels, box);
    if (SDL_MUSTLOCK(window_pixels))
        SDL_UnlockSurface(window_pixels);
    SDL_Rect sent = {box.x, box.y, box.w, box.h};
    if (send_whole_window)
        SDL_UpdateWindowSurface(present_window);
    else
        SDL_UpdateWindowSurfaceRects(present_window, &sent, 1);
    send_whole_window = 0;
}

void present_frame(const unsigned* pixels)
{
    if (renderer)
        present_on_gpu(pixels);
    else if (frame_surface)
        present_in_framebuffer(pixels);
}

void present_close(void)
{
    if (screen_texture)
        SDL_DestroyTexture(screen_texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (frame_surface)
        SDL_FreeSurface(frame_surface);
    screen_texture = nullptr;
    renderer = nullptr;
    frame_surface = nullptr;
    window_pixels = nullptr;
    present_window = nullptr;
}
