// The play field: frame, pieces, cursor, gauge, banner, status lines, countdown, six-digit points.
#include "screens_support.h"

#include "puzzle/game.h"
#include "screens/play_field.h"
#include "screens/assets.h"

#include <climits>

namespace {

const int GREEN = 0x00FF00, MAGENTA = 0xFF00FF;

// An empty board, the cursor at its start and everything else at a quiet value.
void quiet_field(void)
{
    for (auto& column : board)
        for (Cell& cell : column)
            cell = Cell{COLOR_EMPTY, -1, 0};
    cursor_col = START_CURSOR_COL;
    cursor_row = START_CURSOR_ROW;
    boost_active = 0;
    boost_gauge = 0;
    combo = 0;
    score = 0;
    time_limit = START_TIME_LIMIT;
    play_frame = 0;
}

void draw_field(void)
{
    i_clear_screen();
    draw_play_field();
}

class PlayField : public ScreenTest {
protected:
    void SetUp() override { quiet_field(); }
};

TEST_F(PlayField, FrameIsARedOutlineAlongColumns10And249AndRows0And479)
{
    draw_field();
    for (int y : {0, 1, 120, 240, 478, 479}) {
        EXPECT_EQ(i_screen_pixel(10, y), 0xFF0000) << "left edge, row " << y;
        EXPECT_EQ(i_screen_pixel(249, y), 0xFF0000) << "right edge, row " << y;
    }
    for (int x : {10, 11, 130, 248, 249}) {
        EXPECT_EQ(i_screen_pixel(x, 0), 0xFF0000) << "top edge, column " << x;
        EXPECT_EQ(i_screen_pixel(x, 479), 0xFF0000) << "bottom edge, column " << x;
    }
}

// Each case puts one piece on the board with a solid tile at its index in the sheet; the
// cursor, drawn over the pieces, is left out.
TEST_F(PlayField, PieceTileIsColourPlusNineTimesLinksCentredOnItsCell)
{
    Saved keep_cursor(cursor_image);
    cursor_image = -1;
    struct Case {
        int column, row, color, links;
    } cases[] = {{0, 0, 0, 0}, {5, 11, 8, 15}, {2, 6, 3, LINK_UP | LINK_DOWN}, {4, 1, 7, LINK_LEFT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " row " << c.row);
        quiet_field();
        int tile = c.color + 9 * c.links;
        Saved keep(piece_tiles[tile]);
        piece_tiles[tile] = solid_image(40, 40, 0xFF000000u | GREEN);
        board[c.column][c.row] = Cell{c.color, 0, c.links};
        draw_field();
        int x = 30 + 40 * c.column, y = 20 + 40 * c.row;
        EXPECT_EQ(i_screen_pixel(x, y), GREEN);
        EXPECT_EQ(i_screen_pixel(x - 17, y - 17), GREEN);
        EXPECT_EQ(i_screen_pixel(x + 17, y + 17), GREEN);
        EXPECT_EQ(count_color(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, GREEN), 40 * 40) << "exactly one cell";
    }
}

TEST_F(PlayField, RealPieceTileChangesOnlyItsOwnCell)
{
    draw_field();
    std::vector<unsigned> empty = snapshot();
    board[2][5] = Cell{3, 0, 0};
    draw_field();
    std::vector<unsigned> with_piece = snapshot();
    EXPECT_GT(count_differences(empty, with_piece, 90, 200, 130, 240), 0);
    EXPECT_EQ(count_differences(empty, with_piece, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT),
              count_differences(empty, with_piece, 90, 200, 130, 240));
}

TEST_F(PlayField, CursorIsCentredOnTheCornerItNames)
{
    Saved keep(cursor_image);
    cursor_image = solid_image(40, 40, 0xFF000000u | MAGENTA);
    struct Corner {
        int col, row;
    } corners[] = {{1, 1}, {3, 6}, {5, 11}};
    for (const Corner& corner : corners) {
        cursor_col = corner.col;
        cursor_row = corner.row;
        draw_field();
        int x = 10 + 40 * corner.col, y = 40 * corner.row;
        SCOPED_TRACE(testing::Message() << "cursor " << corner.col << "," << corner.row);
        EXPECT_EQ(i_screen_pixel(x, y), MAGENTA);
        EXPECT_EQ(i_screen_pixel(x - 18, y - 18), MAGENTA);
        EXPECT_EQ(i_screen_pixel(x + 18, y + 18), MAGENTA);
        EXPECT_NE(i_screen_pixel(x - 22, y), MAGENTA);
        EXPECT_NE(i_screen_pixel(x + 22, y), MAGENTA);
        EXPECT_NE(i_screen_pixel(x, y - 22), MAGENTA);
    }
}

// Rows of the gauge column x 250..259 that are entirely of one colour.
int gauge_rows_of(int color)
{
    int rows = 0;
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        rows += count_color(250, y, 260, y + 1, color) == 10;
    return rows;
}

// The normal gauge picture is a fully transparent green: drawn opaque, it shows green.
TEST_F(PlayField, NormalGaugeIsStretchedOpaqueFromTheBottomEdge)
{
    Saved keep(boost_normal_image);
    boost_normal_image = solid_image(10, 30, 0x00000000u | GREEN);
    struct Case {
        int gauge, height;
    } cases[] = {{0, 0}, {3, 0}, {-40, 0}, {15, 4}, {1799, 479}, {1800, 480}, {3000, 480}};
    for (const Case& c : cases) {
        boost_gauge = c.gauge;
        draw_field();
        SCOPED_TRACE(testing::Message() << "gauge " << c.gauge);
        EXPECT_EQ(gauge_rows_of(GREEN), c.height);
        if (c.height > 0) {
            EXPECT_EQ(i_screen_pixel(250, 479), GREEN);
            EXPECT_EQ(i_screen_pixel(259, 480 - c.height), GREEN);
        }
        EXPECT_NE(i_screen_pixel(249, 470), GREEN) << "left of the gauge";
        EXPECT_NE(i_screen_pixel(260, 470), GREEN) << "right of the gauge";
    }
}

// Strip tile t is a transparent solid of colour 0x0100 * (t + 1), so each strip tells its tile.
class BoostGauge : public PlayField {
protected:
    void SetUp() override
    {
        PlayField::SetUp();
        for (int t = 0; t < BOOST_BAR_TILE_COUNT; t++) {
            kept[t] = boost_bar_tiles[t];
            boost_bar_tiles[t] = solid_image(10, 5, strip_color(t));
        }
        boost_active = 1;
    }
    void TearDown() override
    {
        for (int t = 0; t < BOOST_BAR_TILE_COUNT; t++)
            boost_bar_tiles[t] = kept[t];
    }
    static unsigned strip_color(int tile) { return 0x0100u * static_cast<unsigned>(tile + 1); }
    int kept[BOOST_BAR_TILE_COUNT];
};

TEST_F(BoostGauge, StripsRunFromTheTopOfTheGaugeWithTilesShiftedByTheGauge)
{
    boost_gauge = 1799;  // height 479
    draw_field();
    EXPECT_NE(i_screen_pixel(255, 0), static_cast<int>(strip_color(39))) << "the row above the gauge";
    for (int k = 0; k < 96; k++) {
        int y = 1 + 5 * k;
        int tile = (1799 + k) % 40;
        ASSERT_EQ(i_screen_pixel(255, y), static_cast<int>(strip_color(tile))) << "strip " << k;
        if (y + 4 < SCREEN_HEIGHT) {
            ASSERT_EQ(i_screen_pixel(259, y + 4), static_cast<int>(strip_color(tile))) << "strip " << k;
        }
    }
    EXPECT_EQ(i_screen_pixel(255, 1), static_cast<int>(strip_color(39)));
    EXPECT_EQ(i_screen_pixel(255, 6), static_cast<int>(strip_color(0)));
}

TEST_F(BoostGauge, ShortGaugeShowsOnlyTheTopOfTheColumn)
{
    boost_gauge = 30;  // height 8: strip 0 whole, then three rows of strip 1
    draw_field();
    EXPECT_EQ(gauge_rows_of(static_cast<int>(strip_color(30))), 5);
    EXPECT_EQ(gauge_rows_of(static_cast<int>(strip_color(31))), 3);
}

TEST_F(BoostGauge, GaugeOfThreeOrLessShowsNothing)
{
    draw_field();
    std::vector<unsigned> none = snapshot();
    for (int gauge : {3, 0, -1, -41, INT_MIN}) {
        boost_gauge = gauge;
        draw_field();
        EXPECT_EQ(count_differences(none, snapshot(), 250, 0, 260, SCREEN_HEIGHT), 0) << "gauge " << gauge;
    }
}

// The status lines are black on a white background, so their pixels can be found.
class StatusLines : public PlayField {
protected:
    void SetUp() override
    {
        PlayField::SetUp();
        kept_back = back_image;
        back_image = solid_image(SCREEN_WIDTH, SCREEN_HEIGHT, 0xFFFFFFFFu);
    }
    void TearDown() override { back_image = kept_back; }
    // Black pixels in the band of the status line whose top is at y.
    static int line_pixels(int y) { return count_color(380, y, SCREEN_WIDTH, y + 20, 0x000000); }
    int kept_back;
};

TEST_F(StatusLines, TimeAndPointsAlwaysComboOnlyWhileAChainRuns)
{
    draw_field();
    EXPECT_GT(line_pixels(70), 0) << "rest time";
    EXPECT_GT(line_pixels(100), 0) << "POINT";
    EXPECT_EQ(line_pixels(130), 0) << "no combo line at combo 0";
    combo = 2;
    draw_field();
    EXPECT_GT(line_pixels(130), 0) << "combo line";
}

// Two states that must show the same text draw the same pixels; a pair that must differ does not.
TEST_F(StatusLines, TextFollowsSecondsLeftAndTheLowestSixDigits)
{
    struct State {
        int time_limit, play_frame, score;
    };
    struct Case {
        const char* what;
        State a, b;
        bool same;
    } cases[] = {
        {"no time left once the limit is reached", {3600, 3600, 0}, {3600, 5000, 0}, true},
        {"60 seconds at frame 0, 59 at frame 1", {3600, 0, 0}, {3600, 1, 0}, false},
        {"frames 1 and 60 both show 59", {3600, 1, 0}, {3600, 60, 0}, true},
        {"a million shows 000000", {3600, 0, 0}, {3600, 0, 1000000}, true},
        {"digits above the sixth are dropped", {3600, 0, 123456}, {3600, 0, 7123456}, true},
        {"the units digit shows", {3600, 0, 5}, {3600, 0, 6}, false},
    };
    for (const Case& c : cases) {
        time_limit = c.a.time_limit;
        play_frame = c.a.play_frame;
        score = c.a.score;
        draw_field();
        std::vector<unsigned> first = snapshot();
        time_limit = c.b.time_limit;
        play_frame = c.b.play_frame;
        score = c.b.score;
        draw_field();
        int differences = count_differences(first, snapshot(), 380, 60, SCREEN_WIDTH, 130);
        if (c.same)
            EXPECT_EQ(differences, 0) << c.what;
        else
            EXPECT_GT(differences, 0) << c.what;
    }
}

int banner_pixels(void) { return count_color(0, 180, 250, 300, 0xFF8800); }

TEST_F(PlayField, BoostBannerOnlyInBoostWithTheGaugeFrom1799To1741)
{
    struct Case {
        int active, gauge;
        bool shown;
    } cases[] = {{1, 1799, true}, {1, 1741, true}, {1, 1770, true}, {1, 1740, false},
                 {1, 1800, false}, {0, 1799, false}, {0, 1741, false}};
    for (const Case& c : cases) {
        boost_active = c.active;
        boost_gauge = c.gauge;
        i_clear_screen();
        draw_boost_banner();
        EXPECT_EQ(banner_pixels() > 0, c.shown) << "active " << c.active << " gauge " << c.gauge;
    }
}

TEST_F(PlayField, FieldDrawsTheBannerToo)
{
    boost_active = 1;
    boost_gauge = 1799;
    draw_field();
    EXPECT_GT(banner_pixels(), 0);
}

// Countdown tile t is a solid of colour 0x40 * (t + 1) in red.
TEST_F(PlayField, CountdownShowsEachTileForASecondAndCountsDown)
{
    int kept[COUNTDOWN_TILE_COUNT];
    for (int t = 0; t < COUNTDOWN_TILE_COUNT; t++) {
        kept[t] = countdown_tiles[t];
        countdown_tiles[t] = solid_image(80, 100, 0xFF000000u | static_cast<unsigned>(0x40 * (t + 1)) << 16);
    }
    struct Case {
        int countdown, tile;
    } cases[] = {{180, 2}, {121, 2}, {120, 1}, {61, 1}, {60, 0}, {1, 0}};
    for (const Case& c : cases) {
        countdown = c.countdown;
        i_clear_screen();
        draw_countdown();
        int color = 0x40 * (c.tile + 1) << 16;
        EXPECT_EQ(i_screen_pixel(130, 240), color) << "countdown " << c.countdown;
        EXPECT_EQ(i_screen_pixel(130 - 38, 240 - 48), color) << "countdown " << c.countdown;
        EXPECT_EQ(i_screen_pixel(130 + 38, 240 + 48), color) << "countdown " << c.countdown;
    }
    for (int t = 0; t < COUNTDOWN_TILE_COUNT; t++)
        countdown_tiles[t] = kept[t];
}

TEST(ScoreDigits, SixDigitsFromTheHundredThousandsDownWithoutSigns)
{
    struct Case {
        int points;
        int digits[6];  // k = 5 .. 0
    } cases[] = {
        {0, {0, 0, 0, 0, 0, 0}},
        {123456, {1, 2, 3, 4, 5, 6}},
        {1000000, {0, 0, 0, 0, 0, 0}},
        {INT_MAX, {4, 8, 3, 6, 4, 7}},
        {-123, {0, 0, 0, 1, 2, 3}},
        {INT_MIN, {4, 8, 3, 6, 4, 8}},
    };
    for (const Case& c : cases)
        for (int k = 5; k >= 0; k--)
            EXPECT_EQ(score_digit(c.points, k), c.digits[5 - k]) << c.points << " digit " << k;
}

}  // namespace
