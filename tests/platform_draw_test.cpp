// Pixel checks of the software renderer: boxes, blending, transparency, turned and stretched images, loading.
#include "test_support.h"

#include "platform/draw_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Angles in these tests are radians, so PI / 2 is a quarter turn.
const double PI = 3.14159265358979323846;

// The framework builds a new fixture for each test, so images, blend mode and screen contents
// start afresh every time. Some tests call i_video_init or i_video_shutdown in their own body as
// well, so both must stand being called twice in a row.
class DrawTest : public ::testing::Test {
protected:
    void SetUp() override { i_video_init(); }
    void TearDown() override { i_video_shutdown(); }
};

// Whole-screen background without blending.
void fill_screen(int color)
{
    // Blending is left off afterwards. A test that wants a blended draw on this background has to
    // call i_set_blend after fill_screen, not before it.
    i_set_blend(BLEND_NONE, 0);
    i_draw_box(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, color, BOX_FILLED);
}

// Every channel within `tolerance` of the expected one (blending rounds).
::testing::AssertionResult near_rgb(int actual, int expected, int tolerance = 1)
{
    // Shifts 0, 8 and 16 pick blue, green and red; the top byte is not looked at. Comparing
    // channel by channel matters, because 0x7F7F7F and 0x808080 are one step apart in each channel
    // but far apart as plain numbers.
    for (int shift = 0; shift < 24; shift += 8) {
        int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "got 0x" << actual << ", want 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

// Gives back the new image's handle. The vector is gone once this returns, so the tests that draw
// with the handle later rely on i_make_image having taken its own copy of the pixels.
int solid_image(int w, int h, unsigned argb)
{
    std::vector<unsigned> pixels(static_cast<size_t>(w) * h, argb);
    return i_make_image(w, h, pixels.data());
}

// A w x h image, all `body`, with its top-left pixel `mark` (to see where that corner lands).
int marked_image(int w, int h, unsigned body, unsigned mark)
{
    std::vector<unsigned> pixels(static_cast<size_t>(w) * h, body);
    // Index 0 is row 0, column 0, so w and h must both be at least 1. The other w * h - 1 pixels
    // keep the body colour, a number the rotation test counts on.
    pixels[0] = mark;
    return i_make_image(w, h, pixels.data());
}

// Number of pixels of colour `color` on the screen, and their bounding box.
struct Extent {
    // The start values lie beyond the opposite edges, so the first match replaces all four through
    // min and max. With no match, count stays 0 and left is greater than right.
    int count = 0, left = SCREEN_WIDTH, top = SCREEN_HEIGHT, right = -1, bottom = -1;
};

// Scans the whole screen for exact matches, so a blended or rounded colour is not counted. The
// edges are inclusive: a box painted from 10 up to 13 gives left 10 and right 12.
Extent extent_of(int color)
{
    Extent e;
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++)
            if (i_screen_pixel(x, y) == color) {
                e.count++;
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
            }
    return e;
}

// ---- Boxes ---------------------------------------------------------------------------------

TEST_F(DrawTest, FilledBoxCoversHalfOpenRangeAndIsClipped)
{
    struct Case {
        int x1, y1, x2, y2;
        int left, top, right, bottom;  // expected painted extent, inclusive; count 0 when right < 0
    } cases[] = {
        {10, 20, 13, 24, 10, 20, 12, 23},
        {-5, -5, 3, 3, 0, 0, 2, 2},
        {630, 470, 700, 500, 630, 470, 639, 479},
        {-100000, 5, 100000, 6, 0, 5, 639, 5},
        {5, 5, 5, 9, 0, 0, -1, -1},      // empty
        {9, 5, 5, 9, 0, 0, -1, -1},      // inverted
        {700, 10, 800, 20, 0, 0, -1, -1} // wholly off screen
    };
    // The box arguments exclude x2 and y2 while Extent includes its last pixel, hence 10 to 13
    // turning into 10 to 12. Clipping cuts the box -5 to 3 down to columns 0 to 2.
    for (const Case& c : cases) {
        i_clear_screen();
        i_draw_box(c.x1, c.y1, c.x2, c.y2, 0x00FF00, BOX_FILLED);
        Extent e = extent_of(0x00FF00);
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        // A box that paints nothing leaves the extent at its start values, so its edges are not
        // worth comparing and the count alone decides.
        if (c.right < 0) {
            EXPECT_EQ(e.count, 0);
            continue;
        }
        EXPECT_EQ(e.left, c.left);
        EXPECT_EQ(e.top, c.top);
        EXPECT_EQ(e.right, c.right);
        EXPECT_EQ(e.bottom, c.bottom);
        // The four edges alone would also fit a box with holes. Requiring the full area rules that
        // out: the first case needs 3 * 4 = 12 pixels.
        EXPECT_EQ(e.count, (c.right - c.left + 1) * (c.bottom - c.top + 1));
    }
}

TEST_F(DrawTest, OutlineBoxPaintsOnlyBorderPixels)
{
    i_draw_box(10, 0, 250, 480, 0xFF0000, BOX_OUTLINE);  // the play field's frame
    for (int y : {0, 479})
        for (int x : {10, 100, 249})
            EXPECT_EQ(i_screen_pixel(x, y), 0xFF0000) << x << "," << y;
    for (int x : {10, 249})
        EXPECT_EQ(i_screen_pixel(x, 240), 0xFF0000) << x;
    // One step inside two opposite corners and one step outside the left and right edges: the
    // frame is one pixel thick and fills columns 10 to 249.
    EXPECT_EQ(i_screen_pixel(11, 1), 0);
    EXPECT_EQ(i_screen_pixel(248, 478), 0);
    EXPECT_EQ(i_screen_pixel(9, 0), 0);
    EXPECT_EQ(i_screen_pixel(250, 0), 0);
    // The top and bottom rows have 240 pixels each, corners included. The two side columns add the
    // 478 rows between them, so no corner is counted twice: 480 + 956 = 1436.
    EXPECT_EQ(extent_of(0xFF0000).count, 2 * 240 + 2 * 478);
}

TEST_F(DrawTest, OutlineCutByTheScreenShowsOnlyItsOwnEdges)
{
    // The left edge lies off screen, so column 0 stays empty between the top and bottom edges.
    i_draw_box(-5, 10, 20, 30, 0xFFFFFF, BOX_OUTLINE);
    EXPECT_EQ(i_screen_pixel(0, 10), 0xFFFFFF);
    EXPECT_EQ(i_screen_pixel(0, 29), 0xFFFFFF);
    EXPECT_EQ(i_screen_pixel(0, 20), 0);
    // The right edge is painted in column 19, which is x2 - 1, and column 20 stays clear.
    EXPECT_EQ(i_screen_pixel(19, 20), 0xFFFFFF);
    EXPECT_EQ(i_screen_pixel(20, 20), 0);
}

TEST_F(DrawTest, ThinOutlinesAndBlendedCornersArePaintedOnce)
{
    // One pixel wide or tall, and with blending a corner must not be mixed twice.
    fill_screen(0);
    // Has to follow fill_screen, which switches blending off.
    i_set_blend(BLEND_ALPHA, 128);
    i_draw_box(100, 100, 110, 110, 0xFFFFFF, BOX_OUTLINE);
    i_draw_box(200, 100, 201, 110, 0xFFFFFF, BOX_OUTLINE);
    i_draw_box(300, 100, 310, 101, 0xFFFFFF, BOX_OUTLINE);
    // Taken from the middle of the top edge, where no second edge can reach. The corners must
    // equal it exactly; a second coat of half white would lift them from about 0x80 to about 0xC0.
    int half = i_screen_pixel(105, 100);
    EXPECT_TRUE(near_rgb(half, 0x808080));
    for (int x : {100, 109})
        for (int y : {100, 109})
            EXPECT_EQ(i_screen_pixel(x, y), half) << x << "," << y;
    // In this box the left and right edges are the same column, and in the next one the top and
    // bottom edges are the same row. Painting both edges would mix these pixels twice.
    EXPECT_EQ(i_screen_pixel(200, 100), half);
    EXPECT_EQ(i_screen_pixel(200, 109), half);
    EXPECT_EQ(i_screen_pixel(300, 100), half);
    EXPECT_EQ(i_screen_pixel(309, 100), half);
}

// ---- Blending ------------------------------------------------------------------------------

TEST_F(DrawTest, BlendModesMixBoxesImagesAndTextBlocks)
{
    struct Case {
        const char* what;
        int mode, param;
        int background;
        unsigned source;  // 0xAARRGGBB
        int expected;
    } cases[] = {
        {"none overwrites", BLEND_NONE, 0, 0x204060, 0xFF808080, 0x808080},
        {"alpha half", BLEND_ALPHA, 128, 0x000000, 0xFFFFFFFF, 0x808080},
        {"alpha full", BLEND_ALPHA, 255, 0x102030, 0xFFC0C0C0, 0xC0C0C0},
        {"alpha clamps above 255", BLEND_ALPHA, 999, 0x102030, 0xFFC0C0C0, 0xC0C0C0},
        {"alpha clamps below 0", BLEND_ALPHA, -40, 0x102030, 0xFFC0C0C0, 0x102030},
        {"alpha zero keeps screen", BLEND_ALPHA, 0, 0x102030, 0xFFFFFFFF, 0x102030},
        {"add full", BLEND_ADD, 255, 0x102030, 0xFF203040, 0x305070},
        {"add saturates per channel", BLEND_ADD, 255, 0xF01020, 0xFF40F010, 0xFFFF30},
        {"add weighted", BLEND_ADD, 128, 0x101010, 0xFF808080, 0x505050},
        {"add clamps above 255", BLEND_ADD, 300, 0x000000, 0xFF123456, 0x123456},
    };
    // Mixing with param p gives screen + (source - screen) * p / 255, and adding gives screen +
    // source * p / 255, stopped at 255 in each channel. For "add weighted" that is 16 + 128 * 128
    // / 255, about 80 or 0x50. In the saturating case red and green hit 0xFF while blue stays at
    // 0x30, so nothing carries into a neighbouring channel.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int image = solid_image(4, 4, c.source);
        // The same source goes through a box, an image and a raw pixel block, and all three must
        // give the same colour. That works because every source here has alpha 0xFF, as a box has
        // no alpha of its own. The block's temporary vector lives until its call has returned.
        for (int how = 0; how < 3; how++) {
            fill_screen(c.background);
            i_set_blend(c.mode, c.param);
            if (how == 0)
                i_draw_box(50, 50, 54, 54, static_cast<int>(c.source & 0xFFFFFF), BOX_FILLED);
            else if (how == 1)
                i_draw_image(50, 50, image, IMAGE_TRANSPARENT);
            else
                i_blit_argb(50, 50, 4, 4, std::vector<unsigned>(16, c.source).data(), 4);
            EXPECT_TRUE(near_rgb(i_screen_pixel(52, 52), c.expected)) << "draw kind " << how;
            // The draw covers columns 50 to 53, so column 49 must still hold the exact background.
            EXPECT_EQ(i_screen_pixel(49, 52), c.background) << "draw kind " << how;
        }
    }
}

TEST_F(DrawTest, SourceAlphaWeighsEveryBlendMode)
{
    struct Case {
        const char* what;
        int mode, param;
        int transparent;
        int expected;  // over a 0x404040 screen, source 0x80FFFFFF (white at half alpha)
    } cases[] = {
        {"none honours alpha", BLEND_NONE, 0, IMAGE_TRANSPARENT, 0xA0A0A0},
        {"none, opaque draw ignores alpha", BLEND_NONE, 0, IMAGE_OPAQUE, 0xFFFFFF},
        {"alpha multiplies param and alpha", BLEND_ALPHA, 128, IMAGE_TRANSPARENT, 0x707070},
        {"alpha, opaque draw uses param only", BLEND_ALPHA, 128, IMAGE_OPAQUE, 0xA0A0A0},
        {"add weighted by alpha", BLEND_ADD, 255, IMAGE_TRANSPARENT, 0xC0C0C0},
        {"add weighted by param and alpha", BLEND_ADD, 128, IMAGE_TRANSPARENT, 0x808080},
    };
    int image = solid_image(4, 4, 0x80FFFFFFu);
    // The source alpha 0x80 is a weight of about 0.5, multiplied by param / 255 where a blend mode
    // is on. Mixing white into 64 at 0.5 gives about 160 (0xA0), and at 0.5 * 0.5 about 112
    // (0x70). Adding at those two weights gives about 192 (0xC0) and 128 (0x80).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill_screen(0x404040);
        i_set_blend(c.mode, c.param);
        i_draw_image(0, 0, image, c.transparent);
        // Two weights can each round, so this allows a difference of 2 instead of the usual 1.
        EXPECT_TRUE(near_rgb(i_screen_pixel(1, 1), c.expected, 2));
        fill_screen(0x404040);
        i_set_blend(c.mode, c.param);
        // The scale and the angle rule out a plain row copy, so this reaches the sampling code
        // with the same expectations. The drawn square is 8 pixels wide around (100, 100), so the
        // pixel checked is well inside it.
        i_draw_image_rotated(100, 100, 2.0, 0.3, image, c.transparent);
        EXPECT_TRUE(near_rgb(i_screen_pixel(100, 100), c.expected, 2)) << "sampled path";
    }
}

TEST_F(DrawTest, OpaqueImageStillBlendsWhenBlendingIsOn)
{
    // A fully opaque picture is copied row by row only while blending is off.
    int image = solid_image(8, 8, 0xFFFFFFFFu);
    fill_screen(0);
    i_set_blend(BLEND_ALPHA, 64);
    i_draw_image(0, 0, image, IMAGE_TRANSPARENT);
    EXPECT_TRUE(near_rgb(i_screen_pixel(3, 3), 0x404040));
    // The screen is not refilled in between: this adds about 0x40 on top of the 0x40 left by the
    // previous draw, which makes 0x80.
    i_set_blend(BLEND_ADD, 64);
    i_draw_image(0, 0, image, IMAGE_TRANSPARENT);
    EXPECT_TRUE(near_rgb(i_screen_pixel(3, 3), 0x808080));
}

TEST_F(DrawTest, BlendModeHoldsUntilChangedAndInitResetsIt)
{
    fill_screen(0);
    i_set_blend(BLEND_ALPHA, 128);
    i_draw_box(0, 0, 2, 2, 0xFFFFFF, BOX_FILLED);
    i_draw_box(2, 0, 4, 2, 0xFFFFFF, BOX_FILLED);
    EXPECT_EQ(i_screen_pixel(0, 0), i_screen_pixel(3, 0));
    // Without this line the equality above would also hold if neither box had been blended.
    EXPECT_NE(i_screen_pixel(3, 0), 0xFFFFFF);
    // Called without a shutdown before it. If the half blend survived, the white box below would
    // come out grey.
    i_video_init();
    i_draw_box(0, 0, 2, 2, 0xFFFFFF, BOX_FILLED);
    EXPECT_EQ(i_screen_pixel(0, 0), 0xFFFFFF);
}

// ---- Transparency flag ---------------------------------------------------------------------

TEST_F(DrawTest, TransparencyFlagChoosesBetweenAlphaAndOpaqueRectangle)
{
    // Row by row: clear red, solid green, then solid blue, clear yellow. The clear pixels still
    // carry a colour, so an opaque draw can be told apart from one that skips them.
    const unsigned pixels[4] = {0x00FF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x00FFFF00u};
    int image = i_make_image(2, 2, pixels);
    fill_screen(0x111111);
    i_draw_image(10, 10, image, IMAGE_TRANSPARENT);
    i_draw_image(20, 10, image, IMAGE_OPAQUE);
    EXPECT_EQ(i_screen_pixel(10, 10), 0x111111);
    EXPECT_EQ(i_screen_pixel(11, 10), 0x00FF00);
    EXPECT_EQ(i_screen_pixel(10, 11), 0x0000FF);
    EXPECT_EQ(i_screen_pixel(11, 11), 0x111111);
    // With IMAGE_OPAQUE the alpha byte is ignored, so the colours stored under zero alpha appear
    // as they are.
    EXPECT_EQ(i_screen_pixel(20, 10), 0xFF0000);
    EXPECT_EQ(i_screen_pixel(21, 11), 0xFFFF00);
}

TEST_F(DrawTest, ScreenPixelsNeverCarryAlpha)
{
    int image = solid_image(4, 4, 0xFF123456u);
    i_draw_image(0, 0, image, IMAGE_OPAQUE);
    i_draw_image_rotated(20, 20, 2.0, 0.5, image, IMAGE_TRANSPARENT);
    // The raw buffer is read here, since the top byte is what matters. ASSERT stops at the first
    // bad pixel instead of reporting every one on the screen.
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; i++)
        ASSERT_EQ(i_screen_pixels()[i] >> 24, 0u) << i;
}

// ---- Centred, scaled and turned images -----------------------------------------------------

TEST_F(DrawTest, CentredTileAtScaleOneLandsOnWholePixels)
{
    int tile = solid_image(40, 40, 0xFF00FF00u);
    // The given point is the image's centre: 30 - 20 = 10 is the first column and 10 + 40 - 1 = 49
    // the last. The count of 40 * 40 shows that no row or column was lost or softened at the
    // edges.
    i_draw_image_rotated(30, 20, 1.0, 0.0, tile, IMAGE_TRANSPARENT);
    Extent e = extent_of(0x00FF00);
    EXPECT_EQ(e.left, 10);
    EXPECT_EQ(e.right, 49);
    EXPECT_EQ(e.top, 0);
    EXPECT_EQ(e.bottom, 39);
    EXPECT_EQ(e.count, 1600);
}

TEST_F(DrawTest, TurnedImageMovesItsMarkedCorner)
{
    struct Case {
        double angle;
        int mark_x, mark_y;  // where the image's top-left pixel lands
    } cases[] = {
        {0.0, 100, 100},
        {PI / 2, 139, 100},  // clockwise: top-left goes to top-right
        {PI, 139, 139},
        {-PI / 2, 100, 139},
        {2 * PI, 100, 100},
    };
    int image = marked_image(40, 40, 0xFF0000FFu, 0xFFFF0000u);
    // The image covers 100 to 139 both ways around 120. Its first pixel has its centre 19.5 left
    // of and 19.5 above the middle; a quarter turn clockwise puts it 19.5 right and 19.5 above,
    // which is pixel (139, 100).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        i_clear_screen();
        i_draw_image_rotated(120, 120, 1.0, c.angle, image, IMAGE_TRANSPARENT);
        Extent mark = extent_of(0xFF0000);
        // One marked pixel and 1599 others mean that each source pixel lands exactly once, even
        // though the sine and cosine of PI / 2 or PI are slightly off their exact values.
        EXPECT_EQ(mark.count, 1);
        EXPECT_EQ(mark.left, c.mark_x);
        EXPECT_EQ(mark.top, c.mark_y);
        EXPECT_EQ(extent_of(0x0000FF).count, 1599);
    }
}

TEST_F(DrawTest, ScaledImageGrowsAroundItsCentreAndScaleZeroDrawsNothing)
{
    int glow = solid_image(45, 15, 0xFFFFFFFFu);
    i_draw_image_rotated(130, 200, 3.2, 0.0, glow, IMAGE_TRANSPARENT);
    Extent e = extent_of(0xFFFFFF);
    // 45 * 3.2 = 144 and 15 * 3.2 = 48, with one pixel of leeway for how the edges fall on pixel
    // centres.
    EXPECT_NEAR(e.right - e.left + 1, 144, 1);
    EXPECT_NEAR(e.bottom - e.top + 1, 48, 1);
    // right is the last painted column, so the far edge is right + 1. Columns 58 to 201 give (58 +
    // 201 + 1) / 2 = 130.
    EXPECT_NEAR((e.left + e.right + 1) / 2.0, 130, 1);
    EXPECT_NEAR((e.top + e.bottom + 1) / 2.0, 200, 1);

    i_clear_screen();
    i_draw_image_rotated(130, 200, 0.0, 0.0, glow, IMAGE_TRANSPARENT);
    // Not zero, but far smaller than a pixel; its inverse would be a huge step through the image.
    i_draw_image_rotated(130, 200, 1e-12, 1.0, glow, IMAGE_TRANSPARENT);
    // NaN makes every ordered comparison false, so a test such as scale <= 0 does not catch it.
    i_draw_image_rotated(130, 200, NAN, 0.0, glow, IMAGE_TRANSPARENT);
    EXPECT_EQ(extent_of(0xFFFFFF).count, 0);
}

TEST_F(DrawTest, HugeOrFarTurnedImagesAreClipped)
{
    int image = solid_image(40, 40, 0xFFFFFFFFu);
    // The image becomes 40000 pixels wide, so at any angle it covers the whole window and the
    // painted area must be cut to the screen.
    i_draw_image_rotated(320, 240, 1000.0, 0.7, image, IMAGE_OPAQUE);
    EXPECT_EQ(extent_of(0xFFFFFF).count, SCREEN_WIDTH * SCREEN_HEIGHT);
    i_clear_screen();
    i_draw_image_rotated(2000000000, -2000000000, 1.0, 0.3, image, IMAGE_OPAQUE);
    // Centred at -10, the image spans -30 to 9, which leaves columns and rows 0 to 9 on the
    // screen.
    i_draw_image_rotated(-10, -10, 1.0, 0.0, image, IMAGE_OPAQUE);
    Extent e = extent_of(0xFFFFFF);
    EXPECT_EQ(e.count, 100);  // only the 10 x 10 corner of the last one
}

// ---- Stretched onto four corners -----------------------------------------------------------

// 2 x 2 image with a distinct colour in each corner.
const unsigned CORNER_PIXELS[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF808080u, 0xFF0000FFu};
// The same colours as read back from the screen, without the alpha byte.
const int TOP_LEFT = 0xFF0000, TOP_RIGHT = 0x00FF00, BOTTOM_LEFT = 0x808080, BOTTOM_RIGHT = 0x0000FF;

TEST_F(DrawTest, QuadCornersReceiveTheImageCorners)
{
    struct Case {
        const char* what;
        int x[4], y[4];
    } cases[] = {
        {"rectangle", {100, 200, 200, 100}, {100, 100, 180, 180}},
        {"sheared parallelogram", {100, 200, 240, 140}, {100, 100, 180, 180}},
        {"turned a quarter, clockwise", {300, 300, 220, 220}, {100, 200, 200, 100}},
        {"mirrored", {200, 100, 100, 200}, {100, 100, 180, 180}},
        {"trapezoid", {120, 180, 220, 80}, {100, 100, 180, 180}},
        {"kite", {150, 210, 150, 90}, {60, 120, 200, 120}},
    };
    int image = i_make_image(2, 2, CORNER_PIXELS);
    // The points go round the shape: where the image's top-left, top-right, bottom-right and
    // bottom-left corners land. The order tells a turn or a mirroring from the plain rectangle
    // with the same outline.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        i_clear_screen();
        i_draw_image_quad(c.x[0], c.y[0], c.x[1], c.y[1], c.x[2], c.y[2], c.x[3], c.y[3], image, IMAGE_OPAQUE);
        // Follows the order of the points, so bottom right comes before bottom left. CORNER_PIXELS
        // is stored row by row and has those two the other way round.
        const int expect[4] = {TOP_LEFT, TOP_RIGHT, BOTTOM_RIGHT, BOTTOM_LEFT};
        double mid_x = (c.x[0] + c.x[1] + c.x[2] + c.x[3]) / 4.0, mid_y = (c.y[0] + c.y[1] + c.y[2] + c.y[3]) / 4.0;
        for (int k = 0; k < 4; k++) {
            // A few pixels in from each corner, towards the middle.
            double dx = mid_x - c.x[k], dy = mid_y - c.y[k], len = std::sqrt(dx * dx + dy * dy);
            // Moves 4 pixels along the line to the middle and takes the pixel holding that point.
            // For the rectangle's first corner the line is (50, 40), about 64 long, so 100 + 3.1
            // and 100 + 2.5 give pixel (103, 102).
            int px = static_cast<int>(std::floor(c.x[k] + 4 * dx / len));
            int py = static_cast<int>(std::floor(c.y[k] + 4 * dy / len));
            EXPECT_EQ(i_screen_pixel(px, py), expect[k]) << "corner " << k;
        }
        // Just outside the first corner, away from the middle, nothing is painted.
        double dx = mid_x - c.x[0], dy = mid_y - c.y[0], len = std::sqrt(dx * dx + dy * dy);
        EXPECT_EQ(i_screen_pixel(static_cast<int>(std::floor(c.x[0] - 3 * dx / len)),
                                 static_cast<int>(std::floor(c.y[0] - 3 * dy / len))),
                  0);
    }
}

TEST_F(DrawTest, RectangleQuadSqueezesTheWholeImage)
{
    // The gauge: a 10 x 480 picture squeezed into the lower 40 rows beside the field.
    std::vector<unsigned> pixels(10 * 480, 0xFF0000FFu);
    // Marks the picture's first row red and its last row green, so the ends can be told from the
    // blue body.
    for (int x = 0; x < 10; x++) {
        pixels[x] = 0xFFFF0000u;
        pixels[479 * 10 + x] = 0xFF00FF00u;
    }
    int gauge = i_make_image(10, 480, pixels.data());
    i_draw_image_quad(250, 440, 260, 440, 260, 480, 250, 480, gauge, IMAGE_OPAQUE);
    // Each screen row stands for 480 / 40 = 12 picture rows. The single red and green rows are not
    // the ones picked, so blue itself reaches both row 440 and row 479.
    Extent all = extent_of(0x0000FF);
    EXPECT_EQ(all.left, 250);
    EXPECT_EQ(all.right, 259);
    EXPECT_EQ(all.top, 440);
    EXPECT_EQ(all.bottom, 479);
    EXPECT_EQ(i_screen_pixel(249, 460), 0);
    EXPECT_EQ(i_screen_pixel(260, 460), 0);
    EXPECT_EQ(i_screen_pixel(255, 439), 0);

    // No height, no pixels; above the top of the window, clipped but still squeezed whole.
    i_clear_screen();
    i_draw_image_quad(250, 480, 260, 480, 260, 480, 250, 480, gauge, IMAGE_OPAQUE);
    EXPECT_EQ(extent_of(0x0000FF).count, 0);
    i_draw_image_quad(250, -480, 260, -480, 260, 480, 250, 480, gauge, IMAGE_OPAQUE);
    // Here the picture is stretched to 960 rows, two for each of its own. The bottom screen row
    // shows the last picture row, green, and screen row 0 falls at picture row 240, in the blue.
    EXPECT_EQ(i_screen_pixel(255, 479), 0x00FF00);
    EXPECT_EQ(i_screen_pixel(255, 0), 0x0000FF);
}

TEST_F(DrawTest, QuadPartlyOrFarOffScreenIsClipped)
{
    int image = solid_image(64, 64, 0xFFFFFFFFu);
    // The title's tumbling picture at its tallest: corners above and below the window.
    i_draw_image_quad(143, -9, 497, -8, 497, 489, 143, 487, image, IMAGE_OPAQUE);
    EXPECT_EQ(i_screen_pixel(320, 0), 0xFFFFFF);
    EXPECT_EQ(i_screen_pixel(320, 479), 0xFFFFFF);
    EXPECT_EQ(i_screen_pixel(100, 240), 0);

    // Fits in a 32-bit int, but the distance from -far to far is 4000000000 and does not. The
    // corner arithmetic therefore needs a wider type.
    const int far = 2000000000;
    struct Case {
        int x[4], y[4];
    } cases[] = {
        {{-far, far, far, -far}, {-far, -far, far, far}},     // covers everything
        {{-far, far, far + 1, -far}, {-far, -far, far, far}}, // nearly, not quite a parallelogram
        {{far, far + 5, far + 5, far}, {far, far, far + 5, far + 5}},
        {{-far, 0, far, 0}, {0, -far, 0, far}},
    };
    // For the earlier cases it is enough that the call returns. Each round clears the screen, so
    // the check after the loop sees the last case alone.
    for (const Case& c : cases) {
        i_clear_screen();
        i_draw_image_quad(c.x[0], c.y[0], c.x[1], c.y[1], c.x[2], c.y[2], c.x[3], c.y[3], image, IMAGE_OPAQUE);
    }
    EXPECT_EQ(i_screen_pixel(320, 240), 0xFFFFFF);  // the last one, a huge diamond around the window
    i_clear_screen();
    // The corners enclose no area, so there is no mapping back to the image and nothing may be
    // painted.
    i_draw_image_quad(0, 0, 100, 100, 200, 200, 300, 300, image, IMAGE_OPAQUE);  // all on one line
    EXPECT_EQ(extent_of(0xFFFFFF).count, 0);
}

TEST_F(DrawTest, QuadHonoursTransparencyAndBlend)
{
    const unsigned pixels[4] = {0x00FFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    int image = i_make_image(2, 2, pixels);
    fill_screen(0);
    i_draw_image_quad(0, 0, 100, 0, 100, 100, 0, 100, image, IMAGE_TRANSPARENT);
    // Each image pixel covers a 50 x 50 quarter here. (10, 10) lies in the clear one and (90, 10)
    // in the solid one beside it.
    EXPECT_EQ(i_screen_pixel(10, 10), 0);
    EXPECT_EQ(i_screen_pixel(90, 10), 0xFFFFFF);
    i_set_blend(BLEND_ALPHA, 128);
    // The corner at 301 keeps this from being a parallelogram. The pixel checked lies in the clear
    // quarter, but the opaque draw ignores alpha, so white is mixed in at half strength.
    i_draw_image_quad(200, 0, 300, 0, 301, 100, 200, 100, image, IMAGE_OPAQUE);
    EXPECT_TRUE(near_rgb(i_screen_pixel(210, 10), 0x808080));
}

// ---- Loading and handles -------------------------------------------------------------------

TEST_F(DrawTest, DividedImageTilesAreNumberedRowByRow)
{
    enter_scratch_dir(false);
    // A 3 x 2 sheet of 2 x 2 tiles; tile j is coloured j + 1, with an extra row and column of margin.
    const int sheet_w = 7, sheet_h = 5;
    std::vector<unsigned> sheet(sheet_w * sheet_h, 0xFF000000u);
    // Tile j sits in column j % 3 and row j / 3. Tile 4 is in column 1, row 1, so it fills x 2 to
    // 3 and y 2 to 3 with 0x505050.
    for (int j = 0; j < 6; j++)
        for (int dy = 0; dy < 2; dy++)
            for (int dx = 0; dx < 2; dx++)
                sheet[(j / 3 * 2 + dy) * sheet_w + j % 3 * 2 + dx] = 0xFF000000u | (j + 1) * 0x101010u;
    ASSERT_EQ(i_write_png("sheet.png", sheet_w, sheet_h, sheet.data()), 0);

    int tiles[6];
    ASSERT_EQ(i_load_divided_image("sheet.png", 6, 3, 2, 2, 2, tiles), 0);
    for (int j = 0; j < 6; j++) {
        int w = 0, h = 0;
        ASSERT_EQ(i_image_size(tiles[j], &w, &h), 0);
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 2);
        i_clear_screen();
        i_draw_image(5, 5, tiles[j], IMAGE_TRANSPARENT);
        EXPECT_EQ(i_screen_pixel(5, 5), (j + 1) * 0x101010) << "tile " << j;
        EXPECT_EQ(i_screen_pixel(6, 6), (j + 1) * 0x101010) << "tile " << j;
        // Just past the 2 x 2 tile: the handle must not draw more of the sheet than its own tile.
        EXPECT_EQ(i_screen_pixel(7, 7), 0) << "tile " << j;
    }
    for (int j = 0; j < 6; j++)
        for (int k = 0; k < j; k++)
            EXPECT_NE(tiles[j], tiles[k]);
}

TEST_F(DrawTest, TurnedTileNeverShowsItsNeighboursOnTheSheet)
{
    // 1 x 1 tiles: at scale 1 a pixel centre lands exactly on the tile's far edge, which belongs
    // to the next tile on the sheet and must not be drawn.
    enter_scratch_dir(false);
    const unsigned sheet[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    ASSERT_EQ(i_write_png("dots.png", 2, 2, sheet), 0);
    int tiles[4];
    ASSERT_EQ(i_load_divided_image("dots.png", 4, 2, 2, 1, 1, tiles), 0);
    struct Case {
        double angle;
        int x, y;
    } cases[] = {{0.0, 99, 99}, {1e-9, 99, 99}, {-1e-9, 99, 99}, {PI / 2, 100, 99}};
    // Centred on (100, 100), the tile spans 99.5 to 100.5, so pixel centres fall on both edges.
    // The near edge belongs to the tile and the far one does not, which gives pixel 99. A quarter
    // turn swaps which side is near in x, hence 100. Angles of 1e-9 push those centres a hair
    // across an edge and must not change the result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        i_clear_screen();
        i_draw_image_rotated(100, 100, 1.0, c.angle, tiles[0], IMAGE_OPAQUE);
        // All but one pixel is black, so none of the other three dots can have slipped in.
        EXPECT_EQ(extent_of(0).count, SCREEN_WIDTH * SCREEN_HEIGHT - 1);
        EXPECT_EQ(i_screen_pixel(c.x, c.y), 0xFF0000);
    }
}

TEST_F(DrawTest, FailedLoadsGiveMinusOneEverywhere)
{
    enter_scratch_dir(false);
    std::vector<unsigned> sheet(6 * 4, 0xFFFFFFFFu);
    ASSERT_EQ(i_write_png("small.png", 6, 4, sheet.data()), 0);
    std::FILE* junk = std::fopen("junk.png", "wb");
    ASSERT_NE(junk, nullptr);
    std::fputs("not a picture", junk);
    std::fclose(junk);

    struct Case {
        const char* what;
        const char* path;
        int count, columns, rows, w, h;
    } cases[] = {
        {"missing file", "missing.png", 4, 2, 2, 2, 2},
        {"not a PNG", "junk.png", 4, 2, 2, 2, 2},
        {"sheet too narrow", "small.png", 4, 4, 1, 2, 2},
        {"sheet too short", "small.png", 6, 3, 3, 2, 2},
        {"more tiles than the grid", "small.png", 7, 3, 2, 2, 2},
        {"tile of no size", "small.png", 4, 2, 2, 0, 2},
    };
    // The sheet is 6 x 4. Four columns of width 2 need 8 pixels across, three rows of height 2
    // need 6 down, and a 3 x 2 grid has no seventh tile.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled with 7 so that an entry left untouched is noticed. The largest count is 7, which
        // fits the eight places.
        int handles[8] = {7, 7, 7, 7, 7, 7, 7, 7};
        EXPECT_EQ(i_load_divided_image(c.path, c.count, c.columns, c.rows, c.w, c.h, handles), -1);
        for (int j = 0; j < c.count; j++)
            EXPECT_EQ(handles[j], -1) << j;
    }
    EXPECT_EQ(i_load_image("missing.png"), -1);
    EXPECT_EQ(i_load_image("junk.png"), -1);
    EXPECT_EQ(i_make_image(0, 4, sheet.data()), -1);
    EXPECT_EQ(i_make_image(4, 4, nullptr), -1);
    int w = 99;
    // A bad handle leaves the caller's variable as it was, and a null pointer is allowed for a
    // size that is not wanted.
    EXPECT_EQ(i_image_size(-1, &w, nullptr), -1);
    EXPECT_EQ(w, 99);
}

TEST_F(DrawTest, BadHandlesDrawNothing)
{
    fill_screen(0x333333);
    i_make_image(2, 2, CORNER_PIXELS);
    // Just one image exists, so handle 1 is the first unused place in the table. The others are
    // negative or far past its end, which tests both bounds.
    for (int handle : {-1, -7, 1, 5000, 1 << 30}) {
        i_draw_image(0, 0, handle, IMAGE_OPAQUE);
        i_draw_image_rotated(50, 50, 2.0, 0.5, handle, IMAGE_OPAQUE);
        i_draw_image_quad(0, 0, 100, 0, 100, 100, 0, 100, handle, IMAGE_OPAQUE);
    }
    EXPECT_EQ(extent_of(0x333333).count, SCREEN_WIDTH * SCREEN_HEIGHT);
}

TEST_F(DrawTest, LoadedPngKeepsColoursAndAlpha)
{
    enter_scratch_dir(false);
    ASSERT_EQ(i_write_png("corners.png", 2, 2, CORNER_PIXELS), 0);
    const unsigned faded[1] = {0x00FFFFFFu};
    ASSERT_EQ(i_write_png("faded.png", 1, 1, faded), 0);
    int image = i_load_image("corners.png");
    int clear = i_load_image("faded.png");
    ASSERT_GE(image, 0);
    ASSERT_GE(clear, 0);
    i_draw_image(0, 0, image, IMAGE_TRANSPARENT);
    // Drawn on top of the first image's corner. Had the file lost its zero alpha, the top-left
    // pixel would now be white instead of red.
    i_draw_image(0, 0, clear, IMAGE_TRANSPARENT);
    EXPECT_EQ(i_screen_pixel(0, 0), TOP_LEFT);
    EXPECT_EQ(i_screen_pixel(1, 0), TOP_RIGHT);
    EXPECT_EQ(i_screen_pixel(0, 1), BOTTOM_LEFT);
    EXPECT_EQ(i_screen_pixel(1, 1), BOTTOM_RIGHT);
}

TEST_F(DrawTest, FullTableRefusesNewImagesAndKeepsOldOnes)
{
    int first = solid_image(1, 1, 0xFFABCDEFu);
    ASSERT_GE(first, 0);
    const unsigned pixel = 0xFF000000u;
    int made = 1;
    // Fills the table without knowing its size. The bound of 1000000 ends the loop if images are
    // never refused, and the assertion after it reports that.
    while (i_make_image(1, 1, &pixel) >= 0 && made < 1000000)
        made++;
    ASSERT_LT(made, 1000000);
    EXPECT_EQ(i_make_image(1, 1, &pixel), -1);
    i_draw_image(3, 3, first, IMAGE_OPAQUE);
    EXPECT_EQ(i_screen_pixel(3, 3), 0xABCDEF);

    // After a shutdown the table is empty again.
    i_video_shutdown();
    // Handles from before the shutdown are no longer known, and new images can be made without
    // another i_video_init.
    EXPECT_EQ(i_image_size(first, nullptr, nullptr), -1);
    EXPECT_GE(i_make_image(1, 1, &pixel), 0);
}

TEST_F(DrawTest, DividedLoadNeedingMoreRoomThanLeftGivesMinusOne)
{
    enter_scratch_dir(false);
    std::vector<unsigned> sheet(4 * 4, 0xFFFFFFFFu);
    ASSERT_EQ(i_write_png("sheet.png", 4, 4, sheet.data()), 0);
    const unsigned pixel = 0xFF000000u;
    // Counts how many images an empty table takes, so that it can be refilled to leave exactly two
    // places.
    int room = 0;
    while (i_make_image(1, 1, &pixel) >= 0 && room < 1000000)
        room++;
    i_video_shutdown();
    for (int i = 0; i < room - 2; i++)
        ASSERT_GE(i_make_image(1, 1, &pixel), 0);

    int tiles[4];
    // Four tiles are asked for with two places free. The load is all or nothing: even the two
    // tiles that would have fitted get -1.
    EXPECT_EQ(i_load_divided_image("sheet.png", 4, 2, 2, 2, 2, tiles), -1);
    for (int h : tiles)
        EXPECT_EQ(h, -1);
    EXPECT_GE(i_make_image(1, 1, &pixel), 0);  // the two places left are still there
    // Takes the second of the two places, so together with the line above it proves that the
    // failed load gave both back.
    EXPECT_GE(i_load_image("sheet.png"), 0);
}

// ---- Text blocks and switching drawing off -------------------------------------------------

TEST_F(DrawTest, TextBlockHonoursAlphaPitchAndClipping)
{
    // A 3 x 2 block inside rows of 5: the two extra pixels a row must not be drawn.
    std::vector<unsigned> block(5 * 2, 0xFFFF0000u);
    block[1] = 0x00FFFFFFu;
    // These are the fourth and fifth pixels of each row, beyond the block's width of 3. Green
    // appears nowhere else, so a single green pixel on the screen means that the pitch was
    // misread.
    block[3] = block[4] = block[8] = block[9] = 0xFF00FF00u;
    fill_screen(0x000010);
    // Placed so that the third column falls off the right side. The draw at (-1, -1) loses its
    // first row and column instead.
    i_blit_argb(638, 478, 3, 2, block.data(), 5);
    i_blit_argb(100, 100, 3, 2, block.data(), 5);
    i_blit_argb(-1, -1, 3, 2, block.data(), 5);
    EXPECT_EQ(i_screen_pixel(100, 100), 0xFF0000);
    EXPECT_EQ(i_screen_pixel(101, 100), 0x000010);
    EXPECT_EQ(i_screen_pixel(103, 100), 0x000010);
    EXPECT_EQ(i_screen_pixel(102, 101), 0xFF0000);
    EXPECT_EQ(i_screen_pixel(639, 479), 0xFF0000);
    EXPECT_EQ(i_screen_pixel(0, 0), 0xFF0000);  // the block's (1, 1) pixel
    EXPECT_EQ(extent_of(0x00FF00).count, 0);
    i_blit_argb(300, 300, 3, 2, block.data(), 2);  // pitch narrower than a row: refused
    i_blit_argb(300, 300, 3, 2, nullptr, 5);
    EXPECT_EQ(i_screen_pixel(300, 300), 0x000010);
}

TEST_F(DrawTest, DrawingOffSkipsEveryDrawButClearing)
{
    int image = solid_image(8, 8, 0xFFFFFFFFu);
    const unsigned block[1] = {0xFFFFFFFFu};
    fill_screen(0x222222);
    // Comes after the background is filled, since a box drawn while drawing is off would be
    // skipped.
    i_set_drawing(0);
    EXPECT_EQ(i_drawing(), 0);
    i_draw_box(0, 0, 10, 10, 0xFFFFFF, BOX_FILLED);
    i_draw_box(0, 0, 10, 10, 0xFFFFFF, BOX_OUTLINE);
    i_draw_image(20, 20, image, IMAGE_OPAQUE);
    i_draw_image_rotated(40, 40, 1.0, 0.0, image, IMAGE_OPAQUE);
    i_draw_image_rotated(60, 60, 2.0, 0.3, image, IMAGE_OPAQUE);
    i_draw_image_quad(80, 80, 90, 80, 90, 90, 80, 90, image, IMAGE_OPAQUE);
    i_blit_argb(100, 100, 1, 1, block, 1);
    EXPECT_EQ(extent_of(0x222222).count, SCREEN_WIDTH * SCREEN_HEIGHT);
    // Clearing reports success and still takes effect, so the screen turns from the background to
    // black.
    EXPECT_EQ(i_clear_screen(), 0);
    EXPECT_EQ(extent_of(0).count, SCREEN_WIDTH * SCREEN_HEIGHT);
    i_set_drawing(1);
    i_draw_image(20, 20, image, IMAGE_OPAQUE);
    EXPECT_EQ(i_screen_pixel(20, 20), 0xFFFFFF);
}

// A frame drawn with the same calls as the one before is the same frame: it is neither painted
// nor sent again (its version stays), and any difference in a call paints it again.
void draw_reference_frame(int image, int x, int strength, double angle, int extra)
{
    // Clearing starts a new frame; the calls after it are what gets compared with the frame
    // before. Each parameter alters a single call, so a test can change one thing at a time.
    i_clear_screen();
    i_set_blend(BLEND_NONE, 0);
    i_draw_box(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0x102030, BOX_FILLED);
    i_draw_image(x, 40, image, IMAGE_TRANSPARENT);
    i_set_blend(BLEND_ALPHA, strength);
    i_draw_image_rotated(200, 200, 1.5, angle, image, IMAGE_TRANSPARENT);
    i_set_blend(BLEND_NONE, 0);
    if (extra)
        i_draw_box(300, 300, 310, 310, 0xFFFFFF, BOX_OUTLINE);
}

TEST_F(DrawTest, AFrameDrawnAgainAsItWasIsNotPaintedAgain)
{
    int image = marked_image(16, 16, 0xFFC08040u, 0xFF00FF00u);
    struct Case {
        const char* change;
        int x, strength;
        double angle;
        int extra;
    };
    const Case cases[] = {
        {"nothing", 40, 128, 0.5, 0},
        {"a position", 41, 128, 0.5, 0},
        {"the blend strength", 40, 127, 0.5, 0},
        {"an angle in its last bit", 40, 128, std::nextafter(0.5, 1.0), 0},
        {"one call more", 40, 128, 0.5, 1},
    };
    // The smallest change is the angle: nextafter moves 0.5 by its last bit, about 1e-16.
    // Comparing calls with rounded angles would miss it and wrongly keep the old frame.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        draw_reference_frame(image, 40, 128, 0.5, 0);
        std::vector<unsigned> before(i_screen_pixels(), i_screen_pixels() + SCREEN_WIDTH * SCREEN_HEIGHT);
        unsigned version = screen_version();
        draw_reference_frame(image, c.x, c.strength, c.angle, c.extra);
        bool same = c.x == 40 && c.strength == 128 && c.angle == 0.5 && !c.extra;
        // The version is asked for before the pixels are read again, so it has to reflect the
        // newly drawn calls without waiting for a pixel read.
        EXPECT_EQ(screen_version() == version, same);
        std::vector<unsigned> after(i_screen_pixels(), i_screen_pixels() + SCREEN_WIDTH * SCREEN_HEIGHT);
        if (same) {
            EXPECT_EQ(after, before);
        }
        // Painted afresh or kept, the frame is what drawing it on a new screen gives.
        i_video_shutdown();
        i_video_init();
        // The shutdown emptied the image table, so the picture is made again. The next round of
        // the loop draws with this new handle.
        image = marked_image(16, 16, 0xFFC08040u, 0xFF00FF00u);
        draw_reference_frame(image, c.x, c.strength, c.angle, c.extra);
        std::vector<unsigned> fresh(i_screen_pixels(), i_screen_pixels() + SCREEN_WIDTH * SCREEN_HEIGHT);
        EXPECT_EQ(after, fresh);
    }
}

TEST_F(DrawTest, ABlockFromOutsideIsPaintedAsItWasWhenDrawn)
{
    // The caller may change or free its pixels as soon as the call returns.
    std::vector<unsigned> block(4, 0xFFFF0000u);
    i_clear_screen();
    fill_screen(0x000010);
    i_blit_argb(10, 10, 2, 2, block.data(), 2);
    // Changed before any pixel is read. If the draw merely remembered the pointer and painted
    // later, the block would show up green.
    std::fill(block.begin(), block.end(), 0xFF00FF00u);
    i_draw_box(20, 20, 22, 22, 0x0000FF, BOX_FILLED);
    EXPECT_EQ(i_screen_pixel(10, 10), 0xFF0000);
    EXPECT_EQ(i_screen_pixel(20, 20), 0x0000FF);
    EXPECT_EQ(i_screen_pixel(0, 0), 0x000010);
    // The next frame lists its calls again and starts from black.
    i_clear_screen();
    i_draw_box(0, 0, 1, 1, 0xFFFFFF, BOX_FILLED);
    EXPECT_EQ(i_screen_pixel(10, 10), 0);
    EXPECT_EQ(i_screen_pixel(0, 0), 0xFFFFFF);
}

TEST_F(DrawTest, AFrameOfMoreCallsThanTheListHoldsIsPaintedWhole)
{
    i_clear_screen();
    // Lays out 1 x 1 boxes row by row: number 640 goes to (0, 1) and the last to (519, 7). None
    // overlap, so each lost call would lower the count by one.
    for (int i = 0; i < 5000; i++)
        i_draw_box(i % SCREEN_WIDTH, i / SCREEN_WIDTH, i % SCREEN_WIDTH + 1, i / SCREEN_WIDTH + 1, 0x00FF00, BOX_FILLED);
    EXPECT_EQ(extent_of(0x00FF00).count, 5000);
    unsigned version = screen_version();
    i_clear_screen();
    EXPECT_EQ(extent_of(0x00FF00).count, 0);
    // An empty frame after a full one is a different picture, so the version has to move on.
    EXPECT_NE(screen_version(), version);
}

TEST_F(DrawTest, PackedPicturesPaintAsLoadedOnesWhicheverIsDecoded)
{
    enter_scratch_dir(false);
    const unsigned colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0x800000FFu};
    int loaded[3], packed[3];
    // The third colour is half transparent, so its draws also depend on alpha surviving the
    // packing. The white first pixel shows where the corner lands once the picture is turned.
    for (int k = 0; k < 3; k++) {
        std::vector<unsigned> pixels(40 * 30, colours[k]);
        pixels[0] = 0xFFFFFFFFu;
        std::string name = "page" + std::to_string(k) + ".png";
        ASSERT_EQ(i_write_png(name.c_str(), 40, 30, pixels.data()), 0);
        loaded[k] = i_load_image(name.c_str());
        packed[k] = i_load_image_packed(name.c_str());
        ASSERT_GE(packed[k], 0);
        int w = 0, h = 0;
        EXPECT_EQ(i_image_size(packed[k], &w, &h), 0);
        // Checks both sizes at once: 40 * 1000 + 30.
        EXPECT_EQ(w * 1000 + h, 40030);
    }
    // Three pictures taking turns, more than are kept decoded: each paints as its loaded twin.
    const int order[] = {0, 1, 2, 0, 2, 1, 1, 0};
    // Comes back to pictures after others were used and also asks for the same one twice running,
    // so both a fresh decode and a repeated use are compared.
    for (int k : order) {
        SCOPED_TRACE(k);
        fill_screen(0x101010);
        i_draw_image(5, 5, loaded[k], IMAGE_TRANSPARENT);
        i_draw_image_rotated(100, 100, 2.0, 0.25, loaded[k], IMAGE_TRANSPARENT);
        std::vector<unsigned> want(i_screen_pixels(), i_screen_pixels() + SCREEN_WIDTH * SCREEN_HEIGHT);
        // Starts a separate frame, so the packed picture is painted on a new background and not
        // over its twin, where the half transparent one would be mixed in twice.
        i_clear_screen();
        fill_screen(0x101010);
        i_draw_image(5, 5, packed[k], IMAGE_TRANSPARENT);
        i_draw_image_rotated(100, 100, 2.0, 0.25, packed[k], IMAGE_TRANSPARENT);
        std::vector<unsigned> got(i_screen_pixels(), i_screen_pixels() + SCREEN_WIDTH * SCREEN_HEIGHT);
        EXPECT_EQ(got, want);
        i_clear_screen();
    }
    // A file that is not a picture, or none, loads as nothing.
    std::FILE* junk = std::fopen("junk.png", "wb");
    ASSERT_NE(junk, nullptr);
    std::fputs("not a picture", junk);
    std::fclose(junk);
    EXPECT_EQ(i_load_image_packed("junk.png"), -1);
    EXPECT_EQ(i_load_image_packed("missing.png"), -1);
    EXPECT_EQ(i_load_image_packed(nullptr), -1);
}

}  // namespace
