// Speed of the software renderer on the draws a game frame and the title intro make.
#include "platform/i_video.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A picture with transparent corners, like a piece or the cursor.
int round_tile(int size, unsigned color)
{
    std::vector<unsigned> pixels(static_cast<size_t>(size) * size);
    double r = size / 2.0;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            double dx = x + 0.5 - r, dy = y + 0.5 - r;
            pixels[y * size + x] = dx * dx + dy * dy < r * r ? (0xFF000000u | color) : 0;
        }
    return i_make_image(size, size, pixels.data());
}

// An opaque picture with some pattern in it.
int opaque_picture(int w, int h)
{
    std::vector<unsigned> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            pixels[y * w + x] = 0xFF000000u | static_cast<unsigned>((x * 3) ^ (y * 5)) * 0x010305u;
    return i_make_image(w, h, pixels.data());
}

void BM_FullScreenBackground(benchmark::State& state)
{
    i_video_init();
    int back = opaque_picture(SCREEN_WIDTH, SCREEN_HEIGHT);
    for (auto _ : state) {
        i_draw_image(0, 0, back, IMAGE_TRANSPARENT);
        benchmark::DoNotOptimize(i_screen_pixels());
    }
    i_video_shutdown();
}
BENCHMARK(BM_FullScreenBackground);

void draw_pieces(const int* tiles)
{
    for (int c = 0; c < 6; c++)
        for (int r = 0; r < 12; r++)
            i_draw_image_rotated(30 + 40 * c, 20 + 40 * r, 1.0, 0.0, tiles[(c + r) % 9], IMAGE_TRANSPARENT);
}

void BM_SeventyTwoPieceTiles(benchmark::State& state)
{
    i_video_init();
    int tiles[9];
    for (int k = 0; k < 9; k++)
        tiles[k] = round_tile(40, 0x203040u * (k + 1));
    for (auto _ : state) {
        draw_pieces(tiles);
        benchmark::DoNotOptimize(i_screen_pixels());
    }
    i_video_shutdown();
}
BENCHMARK(BM_SeventyTwoPieceTiles);

// Everything a busy BOOST frame draws except text: background, frame, 72 pieces, cursor, 96 strips.
void BM_GameFrame(benchmark::State& state)
{
    i_video_init();
    int back = opaque_picture(SCREEN_WIDTH, SCREEN_HEIGHT);
    int tiles[9];
    for (int k = 0; k < 9; k++)
        tiles[k] = round_tile(40, 0x203040u * (k + 1));
    int cursor = round_tile(80, 0xFFFFFF);
    int strips[40];
    for (int k = 0; k < 40; k++)
        strips[k] = opaque_picture(10, 5);
    for (auto _ : state) {
        i_clear_screen();
        i_draw_image(0, 0, back, IMAGE_TRANSPARENT);
        i_draw_box(10, 0, 250, 480, 0xFF0000, BOX_OUTLINE);
        draw_pieces(tiles);
        i_draw_image_rotated(130, 240, 1.0, 0.0, cursor, IMAGE_TRANSPARENT);
        for (int k = 0; k < 96; k++)
            i_draw_image(250, 5 * k, strips[k % 40], IMAGE_OPAQUE);
        benchmark::DoNotOptimize(i_screen_pixels());
    }
    i_video_shutdown();
}
BENCHMARK(BM_GameFrame);

void BM_AdditiveGlowScaled(benchmark::State& state)
{
    i_video_init();
    std::vector<unsigned> pixels(45 * 15);
    for (int i = 0; i < 45 * 15; i++)
        pixels[i] = static_cast<unsigned>(i * 255 / (45 * 15)) << 24 | 0x80C0FFu;  // a soft glow
    int glow = i_make_image(45, 15, pixels.data());
    for (auto _ : state) {
        i_set_blend(BLEND_ADD, 190);
        i_draw_image_rotated(130, 240, 3.2, 0.0, glow, IMAGE_TRANSPARENT);
        i_set_blend(BLEND_NONE, 0);
        benchmark::DoNotOptimize(i_screen_pixels());
    }
    i_video_shutdown();
}
BENCHMARK(BM_AdditiveGlowScaled);

void BM_FullScreenAlphaBox(benchmark::State& state)
{
    i_video_init();
    for (auto _ : state) {
        i_set_blend(BLEND_ALPHA, 128);
        i_draw_box(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, BOX_FILLED);
        i_set_blend(BLEND_NONE, 0);
        benchmark::DoNotOptimize(i_screen_pixels());
    }
    i_video_shutdown();
}
BENCHMARK(BM_FullScreenAlphaBox);

// The title's tumbling picture: corners truncated to whole pixels, so rarely an exact parallelogram.
void BM_TitleQuad(benchmark::State& state)
{
    i_video_init();
    int picture = opaque_picture(400, 300);
    int frame = static_cast<int>(state.range(0));
    double angle = frame * 3.141592 / 135;
    double s = std::sin(angle), c = std::cos(angle), a = std::sin(0.785398), b = std::cos(0.785398);
    double p = (a * s * b - a * c) * 250, r = (-s * a - c * a * b) * 250;
    double g = c * (b * 250), h = s * (b * 250);
    int x[4] = {static_cast<int>(320 - (p + r)), static_cast<int>(320 + (r - p)), static_cast<int>(320 + (p + r)),
                static_cast<int>(320 + (p - r))};
    int y[4] = {static_cast<int>(240 + (h - g)), static_cast<int>(240 + (g + h)), static_cast<int>(240 + (g - h)),
                static_cast<int>(240 - (g + h))};
    for (auto _ : state) {
        i_draw_image_quad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], picture, IMAGE_OPAQUE);
        benchmark::DoNotOptimize(i_screen_pixels());
    }
    i_video_shutdown();
}
BENCHMARK(BM_TitleQuad)->Arg(0)->Arg(20)->Arg(60);

}  // namespace
