// The quick way of painting (changed rows only, opaque insides copied, AVX2 where there is one)
// against the plain way it replaced: the same pixels in every scene, the rows it reports painted
// covering every row that changed, a window sent only the rectangles that changed showing every
// frame whole, and the AVX2 scaler against the baseline at every size.
#include "puzzle_golden.h"
#include "screens_support.h"

#include "platform/draw_internal.h"
#include "platform/simd_level.h"
#include "puzzle/playback.h"
#include "screens/title.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const int FRAME_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;

// The vector levels this processor runs: the baseline, and AVX2 when it has it.
std::vector<int> simd_levels(void)
{
    std::vector<int> levels = {SIMD_BASELINE};
    int best = set_simd_level(SIMD_AVX2);
    if (best == SIMD_AVX2)
        levels.push_back(SIMD_AVX2);
    return levels;
}

// A window's box as the framebuffer path keeps it: the frame shown whole once, then only the
// rectangles that changed among the rows painted.
struct Window {
    int w, h, smooth;
    std::vector<unsigned> shown, kept;

    void show_whole(void)
    {
        ASSERT_EQ(frame_scale_prepare(w, h, smooth), 0);
        shown.assign(static_cast<size_t>(w) * h, 0);
        kept.assign(i_screen_pixels(), i_screen_pixels() + FRAME_PIXELS);
        frame_scale_rows(kept.data(), reinterpret_cast<unsigned char*>(shown.data()), w * 4, {0, h});
    }
    void send_changes(const RowBand* painted, int count)
    {
        PixelRect rects[CHANGED_RECTS_MAX];
        int sent = changed_rects(i_screen_pixels(), kept.data(), painted, count, rects);
        for (int i = 0; i < sent; i++)
            frame_scale_rect(i_screen_pixels(), reinterpret_cast<unsigned char*>(shown.data()), w * 4, rects[i]);
    }
    void expect_whole_frame(const std::string& where)
    {
        std::vector<unsigned> whole(shown.size());
        frame_scale_rows(i_screen_pixels(), reinterpret_cast<unsigned char*>(whole.data()), w * 4, {0, h});
        size_t first_bad = 0;
        while (first_bad < whole.size() && whole[first_bad] == shown[first_bad])
            first_bad++;
        ASSERT_EQ(first_bad, whole.size()) << where << ": the " << w << "x" << h << " window's pixel ("
                                           << first_bad % w << ", " << first_bad / w << ") is stale";
    }
};

// Checks the frame just drawn: painted the quick way it equals the plain way's, and every row
// that differs from `before` is among the rows the renderer says it painted (unless it says it
// does not know, when the window compares frames itself), which `window` is sent. `before`
// becomes this frame.
void expect_frame_as_plain(std::vector<unsigned>& before, const std::string& where, Window* window = nullptr)
{
    std::vector<unsigned> plain(FRAME_PIXELS);
    paint_plainly_into(plain.data());
    const unsigned* quick = i_screen_pixels();
    int first_bad = -1;
    for (int i = 0; i < FRAME_PIXELS && first_bad < 0; i++)
        if (quick[i] != plain[i])
            first_bad = i;
    ASSERT_EQ(first_bad, -1) << where << ": pixel (" << first_bad % SCREEN_WIDTH << ", " << first_bad / SCREEN_WIDTH
                             << ") is 0x" << std::hex << quick[first_bad] << ", the plain way 0x" << plain[first_bad];

    RowBand bands[CHANGED_BANDS_MAX];
    int count = take_painted_rows(bands);
    if (window)
        window->send_changes(bands, count);
    std::vector<bool> painted(SCREEN_HEIGHT, count < 0);
    for (int i = 0; i < count; i++)
        for (int y = bands[i].first; y < bands[i].end; y++)
            painted[y] = true;
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        const size_t row_bytes = SCREEN_WIDTH * sizeof(unsigned);
        bool changed = std::memcmp(quick + y * SCREEN_WIDTH, before.data() + y * SCREEN_WIDTH, row_bytes) != 0;
        ASSERT_TRUE(painted[y] || !changed) << where << ": row " << y << " changed but is not said to be painted";
    }
    before.assign(quick, quick + FRAME_PIXELS);
}

struct Scene {
    const char* name;
    int from, to;           // title frames, or passes of the playback
    std::vector<int> keys;  // held in the playback...
    bool every_other;       // ...or pressed every other pass
    bool title;
    int box_w, box_h, smooth;  // the window sent the frame's changes
};

const Scene scenes[] = {
    {"title intro", 1, 330, {}, false, true, 1280, 960, 0},
    {"title menu", 990, 1010, {}, false, true, 933, 700, 0},
    {"playback 1x, the countdown and the first falls", 0, 400, {}, false, false, 1440, 1080, 0},
    {"playback 4x", 0, 300, {KEY_RIGHT}, false, false, 1000, 750, 1},
    {"playback 16x into BOOST and to the end", 0, 260, {KEY_LEFT_SHIFT, KEY_RIGHT}, false, false, 1280, 960, 0},
    {"playback paused and resumed (the paused frame is painted at once)", 0, 40, {KEY_SPACE}, true, false, 640,
     480, 0},
};

// Frames between two looks at the whole window (each costs a whole scaling and compare).
const int WINDOW_CHECK_EVERY = 8;

class PaintWays : public ScreenTest {
protected:
    void TearDown() override { set_simd_level(SIMD_AVX2); }
};

TEST_F(PaintWays, QuickPaintingPaintsWhatThePlainWayDidInEveryScene)
{
    GoldenReplay replay;
    ASSERT_TRUE(read_golden_replay(std::string(VIREEL_SOURCE_DIR) + "/tests/golden/boost_game.replay", replay));
    for (int level : simd_levels()) {
        set_simd_level(level);
        for (const Scene& scene : scenes) {
            std::string where = std::string(scene.name) + (level == SIMD_AVX2 ? " (AVX2)" : " (baseline)");
            std::vector<unsigned> before(i_screen_pixels(), i_screen_pixels() + FRAME_PIXELS);
            RowBand ignored[CHANGED_BANDS_MAX];
            take_painted_rows(ignored);
            Window window = {scene.box_w, scene.box_h, scene.smooth, {}, {}};
            ASSERT_NO_FATAL_FAILURE(window.show_whole());
            if (!scene.title) {
                decode_replay(replay.bytes, replay.size);
                std::memset(key_hold, 0, sizeof key_hold);
                open_playback();
            }
            for (int f = scene.from; f <= scene.to; f++) {
                if (scene.title) {
                    set_keys({});
                    title_frame = f - 1;
                    i_clear_screen();
                    title_screen();
                } else {
                    playback_pass(scene.every_other && f % 2 == 0 ? std::vector<int>{} : scene.keys);
                }
                std::string frame = where + " frame " + std::to_string(f);
                ASSERT_NO_FATAL_FAILURE(expect_frame_as_plain(before, frame, &window));
                if (f % WINDOW_CHECK_EVERY == 0 || f == scene.to) {
                    ASSERT_NO_FATAL_FAILURE(window.expect_whole_frame(frame));
                }
            }
        }
    }
}

// A picture with soft edges, holes and an opaque middle, drawn over a patterned background cut
// by every edge of the screen, in every blend mode, over boxes filled and outlined in it: the
// quick way's skipped ends and copied insides land exactly where the plain way's mixed pixels
// did, and its vector boxes mix as the plain way's.
TEST(PaintWaysPictures, SoftEdgedPictureCutByTheScreenInEveryBlendMode)
{
    i_video_init();
    const int w = 37, h = 23;
    std::vector<unsigned> pixels(w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            unsigned alpha = edge == 0 ? 0 : edge < 4 ? 60 * edge : (x * 7 + y) % 11 == 0 ? 0 : 255;
            pixels[y * w + x] = alpha << 24 | static_cast<unsigned>(x * 6) << 16 | static_cast<unsigned>(y * 11) << 8 | 0x40;
        }
    int picture = i_make_image(w, h, pixels.data());
    std::vector<unsigned char> stripes(SCREEN_WIDTH * 4);
    struct Blend {
        int mode, param;
    } blends[] = {{BLEND_NONE, 0}, {BLEND_ALPHA, 255}, {BLEND_ALPHA, 100}, {BLEND_ADD, 255}, {BLEND_ADD, 77}};
    const int places[][2] = {{-20, -10}, {620, 470}, {-5, 300}, {300, -22}, {300, 200}, {640, 0}, {-37, 0}};
    std::vector<unsigned> before(i_screen_pixels(), i_screen_pixels() + FRAME_PIXELS);
    for (int level : simd_levels()) {
        set_simd_level(level);
        for (const Blend& blend : blends) {
            for (int frame = 0; frame < 3; frame++) {
                i_clear_screen();
                i_set_blend(BLEND_NONE, 0);
                for (int y = 0; y < SCREEN_HEIGHT; y += 8)
                    i_draw_box(0, y, SCREEN_WIDTH, y + 5, i_rgb(y & 255, 90, 200 - y / 3), BOX_FILLED);
                i_set_blend(blend.mode, blend.param);
                i_draw_box(-3, 100 + frame, 637, 190, 0x3366CC, BOX_FILLED);
                i_draw_box(5, 150, 645, 230 + frame, 0xCC6633, BOX_OUTLINE);
                for (const auto& at : places) {
                    i_draw_image(at[0] + frame, at[1], picture, 1);
                    i_draw_image_rotated(at[0] + 60, at[1] + 40 + frame, 1.0, 0.0, picture, 1);
                    i_draw_image_rotated(at[0] + 120, at[1] + 80, 1.5, 0.3 * frame, picture, 1);
                }
                std::string where = "blend " + std::to_string(blend.mode) + "/" + std::to_string(blend.param) +
                                    " frame " + std::to_string(frame) + " level " + std::to_string(level);
                ASSERT_NO_FATAL_FAILURE(expect_frame_as_plain(before, where));
            }
        }
    }
    set_simd_level(SIMD_AVX2);
    i_video_shutdown();
}

// The AVX2 scaler writes exactly the baseline's pixels at whole multiples, sharp and smooth sizes.
TEST(PaintWaysScaling, AVX2ScalesAsTheBaselineAtEverySize)
{
    if (set_simd_level(SIMD_AVX2) != SIMD_AVX2)
        GTEST_SKIP() << "no AVX2 here";
    std::vector<unsigned> frame(FRAME_PIXELS);
    unsigned state = 12345;
    for (unsigned& p : frame) {
        state = state * 1103515245u + 12345u;
        p = state >> 8;
    }
    struct Box {
        int w, h, smooth;
    } boxes[] = {{640, 480, 0}, {1280, 960, 0}, {1920, 1440, 0}, {2560, 1920, 0}, {3200, 2400, 0},
                 {3840, 2880, 0}, {4480, 3360, 0}, {5120, 3840, 0}, {1440, 1080, 0}, {933, 700, 0},
                 {1000, 750, 1}, {2880, 2160, 0}};
    for (const Box& b : boxes) {
        ASSERT_EQ(frame_scale_prepare(b.w, b.h, b.smooth), 0);
        std::vector<unsigned> baseline(static_cast<size_t>(b.w) * b.h), avx2(baseline.size());
        set_simd_level(SIMD_BASELINE);
        frame_scale_rows(frame.data(), reinterpret_cast<unsigned char*>(baseline.data()), b.w * 4, {0, b.h});
        set_simd_level(SIMD_AVX2);
        frame_scale_rows(frame.data(), reinterpret_cast<unsigned char*>(avx2.data()), b.w * 4, {0, b.h});
        EXPECT_TRUE(baseline == avx2) << b.w << "x" << b.h << (b.smooth ? " smooth" : "");
    }
}

}  // namespace
