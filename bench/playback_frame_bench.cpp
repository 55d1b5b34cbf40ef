// A pass of the replay theatre at 1x, 4x and 16x as the window's main thread runs it, and the
// blank frame under it: the rule frames, the drawing, the painting and the rectangles a 2x window
// is sent scaled, painted the quick way or the plain way it replaced, with AVX2 or the baseline.
// Fixed pass counts, so callgrind can count its instructions a pass (bench/frame_instructions.sh).
#include "puzzle_golden.h"
#include "test_support.h"

#include "platform/draw_internal.h"
#include "platform/simd_level.h"
#include "puzzle/playback.h"
#include "screens/playback_screen.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const int PASSES = 240;  // 16x plays 3,840 rule frames: the boost game to its end and past it
const int BOX_W = 2 * SCREEN_WIDTH, BOX_H = 2 * SCREEN_HEIGHT;

void start_once(void)
{
    static bool started = false;
    if (started)
        return;
    enter_scratch_dir();
    if (game_start() != 0)
        std::abort();
    finish_loading();
    started = true;
}

// The rectangles the window is sent, scaled into `box` as the framebuffer path does.
void send_rects(std::vector<unsigned>& box, std::vector<unsigned>& last_sent)
{
    RowBand painted[CHANGED_BANDS_MAX];
    PixelRect rects[CHANGED_RECTS_MAX];
    const unsigned* frame = i_screen_pixels();
    int painted_count = take_painted_rows(painted);
    int count = changed_rects(frame, last_sent.data(), painted, painted_count, rects);
    for (int i = 0; i < count; i++)
        frame_scale_rect(frame, reinterpret_cast<unsigned char*>(box.data()), BOX_W * 4, rects[i]);
    benchmark::DoNotOptimize(box.data());
}

// One pass, on its own so callgrind can count it alone (--toggle-collect='*theatre_pass*'); at
// speed 0 the floor under it, a blank frame cleared and sent with nothing drawn.
__attribute__((noinline)) void theatre_pass(const unsigned char* keys, std::vector<unsigned>& box,
                                            std::vector<unsigned>& last_sent, int speed)
{
    update_key_hold(keys);
    i_clear_screen();
    if (speed > 0)
        playback_screen();
    send_rects(box, last_sent);
}

// Arguments: the speed (1, 4 or 16; 0 the blank floor), the way (PAINT_QUICK or PAINT_PLAIN), the level (SIMD_*).
void BM_PlaybackPass(benchmark::State& state)
{
    start_once();
    GoldenReplay replay;
    if (!read_golden_replay(std::string(VIREEL_SOURCE_DIR) + "/tests/golden/boost_game.replay", replay))
        std::abort();
    int speed = static_cast<int>(state.range(0));
    set_paint_way(static_cast<int>(state.range(1)));
    if (set_simd_level(static_cast<int>(state.range(2))) != state.range(2)) {
        state.SkipWithError("no AVX2 here");
        return;
    }
    std::vector<unsigned> box(static_cast<size_t>(BOX_W) * BOX_H), last_sent(SCREEN_WIDTH * SCREEN_HEIGHT);
    frame_scale_prepare(BOX_W, BOX_H, 0);
    decode_replay(replay.bytes, replay.size);
    std::memset(key_hold, 0, sizeof key_hold);
    open_playback();
    unsigned char keys[KEY_COUNT] = {};
    keys[KEY_RIGHT] = speed > 1;
    keys[KEY_LEFT_SHIFT] = speed > 4;
    for (auto _ : state)
        theatre_pass(keys, box, last_sent, speed);
    set_paint_way(PAINT_QUICK);
    set_simd_level(SIMD_AVX2);
}
BENCHMARK(BM_PlaybackPass)
    ->ArgNames({"speed", "plain", "level"})
    ->ArgsProduct({{0, 1, 4, 16}, {PAINT_QUICK, PAINT_PLAIN}, {SIMD_BASELINE, SIMD_AVX2}})
    ->Iterations(PASSES)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
