// The frame scaled into a window: sharp scaling's size and evenness, and a frame sent in its
// changed rectangles only showing exactly what the whole frame would.
#include "platform/frame_fit.h"
#include "platform/frame_scale.h"
#include "platform/i_video.h"
#include "platform/simd_level.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct WindowSize {
    int w, h;
};

// Windows between two multiples, full screens, the smallest window and a whole multiple.
const WindowSize window_sizes[] = {
    {1000, 700}, {1920, 1080}, {2560, 1440}, {3840, 2160}, {1366, 768}, {800, 600},
    {641, 481},  {1300, 960},  {640, 1000},  {1280, 960}, {640, 480},   {1920, 1200},
};

// For one axis of the prepared box: how much of each frame pixel (in 256ths of an output pixel)
// the output shows, how many output pixels show it alone, and whether the edge between two frame
// pixels is ever more than one output pixel wide (soft instead of crisp).
struct AxisCheck {
    // pure[i] counts the output pixels that show frame pixel i and nothing else; coverage[i] also
    // includes its share of mixed pixels. Both are indexed by frame pixel, not by output pixel.
    std::vector<int> coverage, pure;
    bool soft_edge = false;
};

// Walks the output pixels of one axis and adds up what each one shows. The source functions take
// no box size, so frame_scale_prepare must have succeeded for this out_len first, or the numbers
// describe another box.
AxisCheck check_axis(int frame_len, int out_len, void (*source)(int, int*, int*, int*))
{
    AxisCheck c;
    c.coverage.assign(frame_len, 0);
    c.pure.assign(frame_len, 0);
    int edge_before = -1;
    for (int o = 0; o < out_len; o++) {
        int from, to, weight;
        source(o, &from, &to, &weight);
        EXPECT_TRUE(from >= 0 && to < frame_len && from <= to && to - from <= 1) << o << ": " << from << ".." << to;
        // Each output pixel hands out exactly 256 in all: weight goes to `to`, the rest to `from`.
        // A weight of 64 gives 192 and 64; a weight of 0 gives all 256 to `from`.
        c.coverage[from] += 256 - weight;
        c.coverage[to] += weight;
        // A mixed pixel is named by the left or upper frame pixel of its pair; -1 stands for a
        // pixel that mixes nothing.
        int edge = weight != 0 ? from : -1;
        if (edge < 0)
            c.pure[from]++;
        // Two neighbouring output pixels that mix the same pair mean that edge is two pixels wide.
        // A pure pixel between them resets edge_before to -1, so separate edges don't count as
        // one.
        c.soft_edge = c.soft_edge || (edge >= 0 && edge == edge_before);
        edge_before = edge;
    }
    return c;
}

void expect_even(const AxisCheck& c, int frame_len, int out_len, const char* axis, WindowSize size)
{
    // The ideal coverage of one frame pixel: 640 pixels over 1280 give 512, over 1000 give 400.
    double share = 256.0 * out_len / frame_len;
    int fewest = out_len, most = 0;
    for (int i = 0; i < frame_len; i++) {
        // Coverage may miss the ideal by at most one whole output pixel, which is 256.
        EXPECT_LE(std::abs(c.coverage[i] - share), 256) << axis << " pixel " << i << " in " << size.w << "x" << size.h;
        fewest = std::min(fewest, c.pure[i]);
        most = std::max(most, c.pure[i]);
    }
    // Evenness: frame pixels may differ by one in how many output pixels they own alone. A larger
    // gap would make some columns or rows visibly fatter than others.
    EXPECT_LE(most - fewest, 1) << axis << " in " << size.w << "x" << size.h;
    EXPECT_FALSE(c.soft_edge) << axis << " in " << size.w << "x" << size.h;
}

TEST(SharpScaling, FillsTheWindowAt4By3EvenlyWithCrispEdges)
{
    for (WindowSize size : window_sizes) {
        FrameRect box = fit_frame(size.w, size.h);
        EXPECT_TRUE(box.w == size.w || box.h == size.h) << size.w << "x" << size.h << ": not filled";
        // The tolerance of 4 leaves room for rounding a side down by one pixel. In 1000x700 a
        // 933x700 box gives 2799 against 2800.
        EXPECT_LE(std::abs(box.w * 3 - box.h * 4), 4) << size.w << "x" << size.h << ": not 4:3";
        // The division rounds down, so an odd pixel of border goes to the right or bottom: 67
        // spare columns split into 33 and 34.
        EXPECT_EQ(box.x, (size.w - box.w) / 2);
        EXPECT_EQ(box.y, (size.h - box.h) / 2);
        // Fatal on failure, because both axis checks below read the tables of the box prepared
        // here.
        ASSERT_EQ(frame_scale_prepare(box.w, box.h, 0), 0);
        expect_even(check_axis(SCREEN_WIDTH, box.w, frame_scale_column_source), SCREEN_WIDTH, box.w, "column", size);
        expect_even(check_axis(SCREEN_HEIGHT, box.h, frame_scale_row_source), SCREEN_HEIGHT, box.h, "row", size);
    }
    // A side of zero and a side one past SCALED_SIDE_MAX are both refused with -1.
    EXPECT_EQ(frame_scale_prepare(0, 480, 0), -1);
    EXPECT_EQ(frame_scale_prepare(SCALED_SIDE_MAX + 1, 480, 0), -1);
}

TEST(SharpScaling, WholeMultiplesRepeatPixels)
{
    ASSERT_EQ(frame_scale_prepare(1920, 1440, 0), 0);
    std::vector<unsigned> frame(SCREEN_WIDTH * SCREEN_HEIGHT);
    // The multiplier is odd, so its products differ in their low 24 bits for every index below
    // 2^24. All pixels of the frame get different colours, and a wrong source pixel can't match by
    // chance.
    for (size_t i = 0; i < frame.size(); i++)
        frame[i] = static_cast<unsigned>(i * 2654435761u) & 0xFFFFFF;
    std::vector<unsigned> out(1920 * 1440);
    frame_scale_rows(frame.data(), reinterpret_cast<unsigned char*>(out.data()), 1920 * 4, RowBand{0, 1440});
    // Steps of 7 and 5 share no factor with 3, so the samples fall on the first, middle and last
    // pixel of the tripled blocks.
    for (int y = 0; y < 1440; y += 7)
        for (int x = 0; x < 1920; x += 5)
            ASSERT_EQ(out[y * 1920 + x], frame[(y / 3) * SCREEN_WIDTH + x / 3]) << x << "," << y;
}

// Full screen at whole multiples: the largest multiple that fits (8 at most), centred on black,
// every output pixel one frame pixel; a screen smaller than the frame gets the 4:3 box.
TEST(WholeMultipleFit, TakesTheLargestMultipleThatFitsCentred)
{
    // In 1920x1080 three frames fit across but only two down, so the multiple is 2: a 1280x960 box
    // with (1920 - 1280) / 2 = 320 and (1080 - 960) / 2 = 60 as borders.
    const struct {
        WindowSize screen;
        FrameRect box;
    } cases[] = {
        {{1920, 1080}, {320, 60, 1280, 960}},  {{2560, 1440}, {320, 0, 1920, 1440}},
        {{3840, 2160}, {640, 120, 2560, 1920}}, {{1366, 768}, {363, 144, 640, 480}},
        {{1280, 1024}, {0, 32, 1280, 960}},     {{1920, 1200}, {320, 120, 1280, 960}},
        {{640, 480}, {0, 0, 640, 480}},         {{1280, 960}, {0, 0, 1280, 960}},
        {{7680, 4320}, {1280, 240, 5120, 3840}},  // 9 would fit: the scaler goes to 8
        {{600, 400}, {33, 0, 533, 400}},        // smaller than the frame: as fit_frame
    };
    for (const auto& c : cases) {
        FrameRect box = fit_frame_whole(c.screen.w, c.screen.h);
        std::string where = std::to_string(c.screen.w) + "x" + std::to_string(c.screen.h);
        EXPECT_EQ(box.x, c.box.x) << where;
        EXPECT_EQ(box.y, c.box.y) << where;
        EXPECT_EQ(box.w, c.box.w) << where;
        EXPECT_EQ(box.h, c.box.h) << where;
        // The box of a screen smaller than the frame isn't a whole multiple, so the one-to-one
        // check below doesn't apply to it.
        if (box.w < SCREEN_WIDTH)
            continue;
        int k = box.w / SCREEN_WIDTH;
        ASSERT_EQ(frame_scale_prepare(box.w, box.h, 0), 0) << where;
        for (int o = 0; o < box.w; o += 7) {
            int from, to, weight;
            frame_scale_column_source(o, &from, &to, &weight);
            // With k = 2, output column 7 must show frame column 3 alone.
            ASSERT_TRUE(from == o / k && to == from && weight == 0) << where << " column " << o;
        }
        for (int o = 0; o < box.h; o += 5) {
            int from, to, weight;
            frame_scale_row_source(o, &from, &to, &weight);
            ASSERT_TRUE(from == o / k && to == from && weight == 0) << where << " row " << o;
        }
    }
}

// --- Sending changed rectangles ---

class ChangedRects : public ::testing::Test {
protected:
    void SetUp() override { i_video_init(); }
    void TearDown() override
    {
        set_simd_level(SIMD_AVX2);
        i_video_shutdown();
    }
};

// A frame whose every row and column differs from its neighbours, so a pixel blended with a
// stale neighbour shows.
void draw_striped_frame(void)
{
    i_set_blend(BLEND_NONE, 0);
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        i_draw_box(0, y, SCREEN_WIDTH, y + 1, i_rgb(y * 7 & 255, y * 13 & 255, y * 29 & 255), BOX_FILLED);
    for (int x = 0; x < SCREEN_WIDTH; x += 16)
        i_draw_box(x, 0, x + 3, SCREEN_HEIGHT, 0xFFFFFF, BOX_FILLED);
    for (int x = 5; x < SCREEN_WIDTH; x += 16)
        i_draw_box(x, 0, x + 1, SCREEN_HEIGHT, 0x808080, BOX_FILLED);
}

struct Scene {
    const char* name;
    void (*change)(void);
    int most_sent;  // frame pixels the rectangles may cover at most: changed columns are sent alone
};

void dot(int x, int y, int color) { i_draw_box(x, y, x + 1, y + 1, color, BOX_FILLED); }

const Scene scenes[] = {
    {"nothing", [] {}, 0},
    {"top row", [] { i_draw_box(100, 0, 140, 1, 0xFF0000, BOX_FILLED); }, 48},
    {"bottom row", [] { i_draw_box(0, 479, 640, 480, 0x00FF00, BOX_FILLED); }, 640},
    {"a cursor and the frame-rate text", [] {
         i_draw_box(200, 150, 260, 210, 0xFFFF00, BOX_OUTLINE);
         i_draw_box(570, 445, 640, 462, 0xFF0000, BOX_FILLED);
     }, 72 * 62 + 72 * 18},
    {"rows a band apart", [] {
         for (int y = 20; y < 480; y += 30)
             i_draw_box(300, y, 301, y + 1, 0x0000FF, BOX_FILLED);
     }, 8 * 460},
    {"a pixel in each corner", [] {
         dot(0, 0, 0xFF0000);
         dot(639, 0, 0x00FF00);
         dot(0, 479, 0x0000FF);
         dot(639, 479, 0xFFFF00);
     }, 2 * 640},
    {"pixels either side of a block's edge, far apart", [] {
         dot(7, 100, 0xFF00FF);
         dot(8, 300, 0x00FFFF);
     }, 8 * 201},
    {"more scattered changes than rectangles", [] {
         for (int i = 0; i < 60; i++)
             dot(i * 97 % 640, i * 8, 0xFFFFFF);
     }, 640 * 480},
    {"a translucent panel", [] {
         i_set_blend(BLEND_ALPHA, 128);
         i_draw_box(40, 233, 600, 247, 0x000000, BOX_FILLED);
         i_set_blend(BLEND_NONE, 0);
     }, 560 * 14},
    {"every row", [] { i_draw_box(0, 0, 640, 480, 0x123456, BOX_FILLED); }, 640 * 480},
};

struct Box {
    int w, h, smooth;
};
const Box boxes[] = {
    {640, 480, 0}, {1280, 960, 0}, {1920, 1440, 0}, {1440, 1080, 0}, {933, 700, 0}, {1000, 750, 1},
};

// The rows a scene changed are told to the search as the renderer would (every row, then a
// band around them), and the rectangles found, scaled into a box showing the frame before,
// make it show the new frame exactly, at every size and vector level.
TEST_F(ChangedRects, SendingOnlyChangedRectanglesShowsTheWholeFrame)
{
    const RowBand every_row = {0, SCREEN_HEIGHT};
    std::vector<int> levels = {SIMD_BASELINE};
    if (set_simd_level(SIMD_AVX2) == SIMD_AVX2)
        levels.push_back(SIMD_AVX2);
    for (int level : levels) {
        set_simd_level(level);
        for (const Box& b : boxes) {
            ASSERT_EQ(frame_scale_prepare(b.w, b.h, b.smooth), 0);
            const int pitch = b.w * 4;
            for (const Scene& scene : scenes) {
                std::string where = std::string(scene.name) + " at " + std::to_string(b.w) + "x" +
                                    std::to_string(b.h) + " level " + std::to_string(level);
                std::vector<unsigned> shown(static_cast<size_t>(b.w) * b.h), whole(shown.size());
                draw_striped_frame();
                std::vector<unsigned> kept(i_screen_pixels(), i_screen_pixels() + SCREEN_WIDTH * SCREEN_HEIGHT);
                frame_scale_rows(i_screen_pixels(), reinterpret_cast<unsigned char*>(shown.data()), pitch, {0, b.h});

                scene.change();
                PixelRect rects[CHANGED_RECTS_MAX];
                int count = changed_rects(i_screen_pixels(), kept.data(), &every_row, 1, rects);
                long long sent = 0;
                for (int i = 0; i < count; i++) {
                    const PixelRect& r = rects[i];
                    ASSERT_TRUE(r.x0 >= 0 && r.x0 < r.x1 && r.x1 <= SCREEN_WIDTH && r.y0 >= 0 && r.y0 < r.y1 &&
                                r.y1 <= SCREEN_HEIGHT && r.x0 % 8 == 0 && r.x1 % 8 == 0)
                        << where << ": " << r.x0 << "," << r.y0 << " to " << r.x1 << "," << r.y1;
                    ASSERT_TRUE(i == 0 || r.y0 >= rects[i - 1].y1) << where << ": rectangles overlap";
                    sent += static_cast<long long>(r.x1 - r.x0) * (r.y1 - r.y0);
                    frame_scale_rect(i_screen_pixels(), reinterpret_cast<unsigned char*>(shown.data()), pitch, r);
                }
                frame_scale_rows(i_screen_pixels(), reinterpret_cast<unsigned char*>(whole.data()), pitch, {0, b.h});

                EXPECT_TRUE(shown == whole) << where;
                EXPECT_TRUE(std::equal(kept.begin(), kept.end(), i_screen_pixels())) << where;
                EXPECT_EQ(count == 0, scene.most_sent == 0) << where;
                EXPECT_LE(sent, scene.most_sent) << where;
                // The renderer's bands hold the changed rows among others: the same pixels are found.
                PixelRect again[CHANGED_RECTS_MAX];
                draw_striped_frame();
                kept.assign(i_screen_pixels(), i_screen_pixels() + SCREEN_WIDTH * SCREEN_HEIGHT);
                scene.change();
                const RowBand bands[] = {{0, 100}, {100, 101}, {101, 480}};
                EXPECT_EQ(changed_rects(i_screen_pixels(), kept.data(), bands, 3, again), count) << where;
            }
        }
    }
}

}  // namespace
