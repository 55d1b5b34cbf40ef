// Text in the back buffer: the default font and the game's edged fonts, Japanese glyphs, bad
// handles, formatting limits and the cache of rendered strings.
#include "test_support.h"

#include "platform/i_text.h"
#include "platform/utf8.h"
#include "screens/font_table.h"
#include "screens/help.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// These values are both passed to the drawing calls and compared directly with what i_screen_pixel
// returns.
const int WHITE = 0xFFFFFF;
const int YELLOW = 0xFFFF00;
const int BLACK = 0x000000;
const int BLUE = 0x0000FF;

// Every Japanese text the game draws outside the help pages (their lines are help_text).
const char* const JAPANESE_TEXTS[] = {
    "休憩中",
    "セーブしない",
    "リプレイセーブ",
    "プレイ時間が長いためセーブできませんorz",
    "見たいリプレイを選択してください。",
    "▼",
    "HI SCORE･･･%dpts",
};

// The game's four fonts: size, thickness.
struct GameFontCase {
    int size;
    int thickness;
};
// Tests pick fonts by position: 0 is size 35, 1 is size 20, 2 is the largest at 70, 3 the smallest
// at 17. One test also writes out the 20, so reordering the rows changes what is checked.
const GameFontCase GAME_FONTS[] = {{35, 4}, {20, 2}, {70, 5}, {17, 2}};

// Every test gets a fresh screen and a fresh text module, so render counts start at 0 and no
// string is cached from an earlier test.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        i_video_init();
        i_text_init();
        i_set_blend(BLEND_NONE, 0);
    }
    void TearDown() override
    {
        // A test may stop early on a failed assertion with drawing still off; this turns it back
        // on for the next one.
        i_set_drawing(1);
        i_text_shutdown();
        i_video_shutdown();
    }
};

void fill_screen(int color) { i_draw_box(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, color, BOX_FILLED); }

int count_color(int color)
{
    int count = 0;
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++)
            count += i_screen_pixel(x, y) == color;
    return count;
}

// The box around every pixel that is not `background`; empty (left > right) when there is none.
struct Bounds {
    // The starting values are inside out, so the first pixel found sets all four sides. The sides
    // are inclusive: `right` and `bottom` are themselves drawn pixels.
    int left = SCREEN_WIDTH, top = SCREEN_HEIGHT, right = -1, bottom = -1;
};
Bounds drawn_bounds(int background)
{
    Bounds b;
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++)
            if (i_screen_pixel(x, y) != background) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// Comparing the whole set with the expected colours proves more than counting: a single blended,
// in-between shade adds an extra member and fails the test.
std::set<int> colors_on_screen()
{
    std::set<int> colors;
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++)
            colors.insert(i_screen_pixel(x, y));
    return colors;
}

// The top-left 100 x 100 pixels: room for one glyph of any game font.
std::vector<int> glyph_picture()
{
    std::vector<int> picture;
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 100; x++)
            picture.push_back(i_screen_pixel(x, y));
    return picture;
}

// The UTF-8 characters of a string, one string each.
std::vector<std::string> characters_of(const std::string& text)
{
    std::vector<std::string> characters;
    for (size_t at = 0; at < text.size();) {
        size_t length = 1;
        // UTF-8 continuation bytes have the form 10xxxxxx, which the 0xC0 mask picks out. 休 is E4
        // BC 91: the length grows from 1 to 3 and stops at the next lead byte or the end of the
        // string.
        while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
            length++;
        characters.push_back(text.substr(at, length));
        at += length;
    }
    return characters;
}

int make_game_font(const GameFontCase& font) { return i_make_font("HGS行書体", font.size, font.thickness, FONT_TYPE_EDGE); }

TEST_F(TextTest, DefaultFontDrawsSolidTextInASixteenPixelCellWithoutOutline)
{
    i_draw_text(30, 100, WHITE, "HI SCORE 12345pts Ver 1.0");
    EXPECT_GT(count_color(WHITE), 50);
    EXPECT_EQ(colors_on_screen(), (std::set<int>{BLACK, WHITE}));  // not anti-aliased, no edge
    Bounds b = drawn_bounds(BLACK);
    EXPECT_GE(b.left, 30);
    EXPECT_GE(b.top, 100);
    // The cell covers rows 100 to 115, so the inclusive bottom must stay below 116.
    EXPECT_LT(b.bottom, 100 + 16);
}

TEST_F(TextTest, EveryGameFontDrawsTextInsideAOnePixelOutlineWithinItsCell)
{
    for (const GameFontCase& game_font : GAME_FONTS) {
        SCOPED_TRACE(game_font.size);
        int font = make_game_font(game_font);
        ASSERT_GE(font, 0);
        // Blue is neither the glyph nor the edge colour, so background, glyph and outline can be
        // told apart pixel by pixel.
        fill_screen(BLUE);
        const int x = 20, y = 40;
        i_draw_font_text(x, y, YELLOW, font, BLACK, "BOOST! 休憩中");
        EXPECT_GT(count_color(YELLOW), 0);
        EXPECT_GT(count_color(BLACK), 0);
        EXPECT_EQ(colors_on_screen(), (std::set<int>{BLUE, YELLOW, BLACK}));
        Bounds b = drawn_bounds(BLUE);
        // The glyphs start at x and y; only the outline may reach one pixel further left and up.
        EXPECT_GE(b.left, x - 1);
        EXPECT_GE(b.top, y - 1);
        // The last row of the cell is y + size - 1, and the outline may take one more: for size 35
        // drawn at 40, row 75 at most.
        EXPECT_LE(b.bottom, y + game_font.size);
        // The outline closes around every glyph pixel and stays next to the glyphs.
        for (int py = b.top; py <= b.bottom; py++) {
            for (int px = b.left; px <= b.right; px++) {
                int color = i_screen_pixel(px, py);
                bool next_to_glyph = false, next_to_background = false;
                // Looks at the 3 x 3 block around the pixel, so diagonal neighbours count too. The
                // centre does no harm: a yellow pixel isn't blue, and a black one isn't yellow.
                for (int dy = -1; dy <= 1; dy++) {
                    for (int dx = -1; dx <= 1; dx++) {
                        next_to_glyph |= i_screen_pixel(px + dx, py + dy) == YELLOW;
                        next_to_background |= i_screen_pixel(px + dx, py + dy) == BLUE;
                    }
                }
                if (color == YELLOW) {
                    ASSERT_FALSE(next_to_background) << "glyph pixel without outline at " << px << "," << py;
                }
                // An outline pixel must touch a glyph pixel, which limits the outline to one pixel
                // for every font, whatever its thickness value.
                if (color == BLACK) {
                    ASSERT_TRUE(next_to_glyph) << "stray outline pixel at " << px << "," << py;
                }
            }
        }
    }
}

// A face without the glyph would draw its missing-glyph box, the same for every character:
// each character must draw ink of its own, unlike a character no face has.
TEST_F(TextTest, EveryCharacterOfTheGameTextsDrawsARealGlyph)
{
    // Here -1 is this test's own mark for the default font, which the lambda draws with
    // i_draw_text; the others are the smallest and the largest game font.
    int fonts[] = {-1, make_game_font(GAME_FONTS[3]), make_game_font(GAME_FONTS[2])};
    std::set<std::string> characters;
    std::vector<const char*> texts(std::begin(JAPANESE_TEXTS), std::end(JAPANESE_TEXTS));
    for (const char* line : help_text)
        texts.push_back(line);
    // The set keeps each character once, however many texts use it. Spaces are left out because
    // they have no ink and would fail the checks below.
    for (const char* text : texts)
        for (const std::string& c : characters_of(text))
            if (c != " ")
                characters.insert(c);
    for (int font : fonts) {
        SCOPED_TRACE(font);
        // Drawing at 1,1 leaves room for the outline above and to the left, so the whole glyph
        // lies inside the area that glyph_picture copies.
        auto draw = [font](const std::string& text) {
            fill_screen(BLACK);
            if (font < 0)
                i_draw_text(1, 1, WHITE, text.c_str());
            else
                i_draw_font_text(1, 1, WHITE, font, BLACK, text.c_str());
            return glyph_picture();
        };
        std::vector<int> missing = draw("\xEE\x80\x80");  // U+E000, a private-use character
        for (const std::string& c : characters) {
            std::vector<int> picture = draw(c);
            EXPECT_NE(picture, missing) << c;
            // Requires ink in the text colour itself, so a glyph made of nothing but outline would
            // not pass.
            EXPECT_GT(count_color(WHITE), 0) << c;
        }
    }
}

// The brush face has no euro sign and no 俱; the gothic draws them, on the same line.
TEST_F(TextTest, CharactersTheFaceLacksComeFromTheGothic)
{
    int font = make_game_font(GAME_FONTS[1]);
    fill_screen(BLACK);
    i_draw_font_text(1, 1, WHITE, font, BLACK, "\xEE\x80\x80");
    std::vector<int> missing = glyph_picture();
    for (const char* c : {"€", "俱"}) {
        fill_screen(BLACK);
        i_draw_font_text(1, 1, WHITE, font, BLACK, c);
        EXPECT_NE(glyph_picture(), missing) << c;
        Bounds b = drawn_bounds(BLACK);
        EXPECT_GE(b.top, 0) << c;
        // Row 1 plus the font size of 20: a glyph borrowed from the other face keeps to the same
        // cell and outline limit as the font's own.
        EXPECT_LE(b.bottom, 1 + 20) << c;
    }
}

TEST_F(TextTest, DifferentKanjiDrawDifferentGlyphs)
{
    int font = make_game_font(GAME_FONTS[0]);
    std::vector<int> pictures[2];
    const char* kanji[2] = {"休", "憩"};
    for (int i = 0; i < 2; i++) {
        fill_screen(BLACK);
        i_draw_font_text(1, 1, WHITE, font, BLACK, kanji[i]);
        pictures[i] = glyph_picture();
    }
    EXPECT_NE(pictures[0], pictures[1]);
}

TEST_F(TextTest, BadFontHandlesAndFontsThatCannotBeMadeDrawNothing)
{
    // One valid font exists, so made + 1 is the first handle not given out, a closer miss than
    // 1000.
    int made = make_game_font(GAME_FONTS[1]);
    ASSERT_GE(made, 0);
    for (int handle : {-1, -7, made + 1, 1000}) {
        SCOPED_TRACE(handle);
        i_clear_screen();
        // Text and edge are both white, so a stray pixel of either one breaks the all-black count
        // below.
        i_draw_font_text(10, 10, WHITE, handle, WHITE, "Game Start");
        i_draw_font_textf(10, 10, WHITE, handle, WHITE, "%d", 123);
        EXPECT_EQ(count_color(BLACK), SCREEN_WIDTH * SCREEN_HEIGHT);
        // i_text_width reads -1 as the default font and would return a real width, while
        // i_draw_font_text draws nothing for it.
        if (handle != -1) {
            EXPECT_EQ(i_text_width(handle, "Game Start"), 0);
        }
    }
    EXPECT_EQ(i_make_font("HGS行書体", 0, 2, FONT_TYPE_EDGE), -1);
    EXPECT_EQ(i_make_font("HGS行書体", -16, 2, FONT_TYPE_EDGE), -1);
    EXPECT_EQ(i_make_font("HGS行書体", 100000, 2, FONT_TYPE_EDGE), -1);
    EXPECT_EQ(i_make_font(nullptr, 20, 2, FONT_TYPE_EDGE), -1);
}

TEST_F(TextTest, AFaceThatIsNotInstalledIsReplacedByOneThatDrawsJapanese)
{
    int font = i_make_font("No Such Face Anywhere", 20, 2, FONT_TYPE_NORMAL);
    // An unknown face name still yields a usable handle, unlike the null name, which gives -1.
    ASSERT_GE(font, 0);
    i_draw_font_text(5, 5, WHITE, font, BLACK, "休憩中");
    EXPECT_GT(count_color(WHITE), 20);
    EXPECT_EQ(count_color(BLACK), SCREEN_WIDTH * SCREEN_HEIGHT - count_color(WHITE));  // no edge
}

TEST_F(TextTest, NothingIsDrawnOrRenderedWhileDrawingIsOff)
{
    i_set_drawing(0);
    i_draw_text(10, 10, WHITE, "120.0FPS");
    i_draw_textf(10, 10, WHITE, "%.1fFPS", 60.0);
    i_set_drawing(1);
    EXPECT_EQ(count_color(WHITE), 0);
    // The count is still 0 as it was after i_text_init, so the text was not even prepared for
    // later use.
    EXPECT_EQ(i_text_rasterised(), 0);
}

TEST_F(TextTest, FormattedTextIsCutAtTheFormattingLimit)
{
    std::string limit(TEXT_FORMAT_MAX, 'A');
    std::string longer(TEXT_FORMAT_MAX + 3000, 'A');
    i_draw_text(0, 0, WHITE, limit.c_str());
    // The cache serves as the comparison: if the formatted text is cut to exactly `limit`, it is
    // found there and the count stays put. One character more or less would be a new string and
    // raise it.
    int rendered = i_text_rasterised();
    i_draw_textf(0, 0, WHITE, "%s", longer.c_str());
    EXPECT_EQ(i_text_rasterised(), rendered) << "the formatted text should be the same 2047 characters";

    // Cut in the middle of a three-byte character: the whole characters before it still draw.
    std::string kanji;
    // Each 休 takes three bytes. A limit of 2047 bytes holds 682 of them and the first byte of the
    // next, so the cut leaves a broken character at the end.
    while (kanji.size() < TEXT_FORMAT_MAX + 10)
        kanji += "休";
    i_clear_screen();
    i_draw_textf(0, 0, WHITE, "%s", kanji.c_str());
    EXPECT_GT(count_color(WHITE), 0);
}

// One rule steps every reader through UTF-8: a whole valid character is one, and every byte that
// starts none (stray, overlong, surrogate, past U+10FFFF, cut short) is one of its own; stepping
// back finds the same characters as stepping forward.
TEST(Utf8, EveryByteThatStartsNoCharacterIsOneCharacter)
{
    struct Case {
        const char* text;
        std::vector<int> lengths;  // of each character in turn
        int first_code;            // the first one's code point, -1 for a bad byte
    } cases[] = {
        {"A", {1}, 'A'},
        {"\xC3\xA9", {2}, 0xE9},
        {"\xE3\x81\x82", {3}, 0x3042},
        {"\xF0\x9F\x98\x80", {4}, 0x1F600},
        {"\xF4\x8F\xBF\xBF", {4}, 0x10FFFF},
        {"\x80", {1}, -1},                        // a continuation byte alone
        {"\xBF\xBF", {1, 1}, -1},
        {"\xC0\xAF", {1, 1}, -1},                // overlong "/"
        {"\xE0\x80\xAF", {1, 1, 1}, -1},        // overlong again
        {"\xED\xA0\x80", {1, 1, 1}, -1},        // a surrogate
        {"\xF4\x90\x80\x80", {1, 1, 1, 1}, -1},  // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", {1, 1, 1, 1, 1}, -1},
        {"\xFF" "A", {1, 1}, -1},
        {"\xE3\x81" "A", {1, 1, 1}, -1},         // cut short by a letter
        {"\xE3\x81", {1, 1}, -1},                // cut short by the end
        {"\xC3" "\xE3\x81\x82", {1, 3}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        int code = 0;
        EXPECT_EQ(decode_utf8(reinterpret_cast<const unsigned char*>(c.text), &code), c.lengths[0]);
        EXPECT_EQ(code, c.first_code);
        std::vector<int> forward;
        for (const char* at = c.text; *at; at += forward.back())
            forward.push_back(utf8_char_length(at));
        EXPECT_EQ(forward, c.lengths);
        std::vector<int> backward;
        for (int end = static_cast<int>(std::strlen(c.text)); end > 0;) {
            int start = utf8_previous_char(c.text, end);
            backward.insert(backward.begin(), end - start);
            end = start;
        }
        EXPECT_EQ(backward, c.lengths);
    }
    EXPECT_EQ(utf8_char_length(""), 0);
    EXPECT_EQ(utf8_previous_char("abc", 0), 0);
}

// Each byte that starts no character shows as "?", and the rest draws.
TEST_F(TextTest, BrokenUtf8ShowsAsQuestionMarksAndTheRestDraws)
{
    EXPECT_EQ(i_text_width(-1, "A\xFF\xC3" "B\xE4\xBC"), i_text_width(-1, "A??B??"));
    EXPECT_EQ(i_text_width(-1, "A\xED\xA0\x80" "B\xC0\xAF"), i_text_width(-1, "A???B??"));  // surrogate, overlong
    i_draw_text(0, 0, WHITE, "A\xFF\xC3" "B");
    EXPECT_GT(count_color(WHITE), 0);
}

TEST_F(TextTest, WidthsFollowTheMonospacedGothic)
{
    // Lines that end in the same character, so the last glyph's overhang is the same.
    int half = i_text_width(-1, "AA") - i_text_width(-1, "A");
    EXPECT_GE(half, 7);
    // Narrow and wide letters take the same room, as four characters of any shape must.
    EXPECT_EQ(i_text_width(-1, "i.lW"), i_text_width(-1, "MWMW"));
    EXPECT_EQ(i_text_width(-1, "AAAA") - i_text_width(-1, "A"), 3 * half);
    // A kanji advances by two half-width cells, so 休 can stand in for two letters.
    EXPECT_EQ(i_text_width(-1, "休A"), i_text_width(-1, "AAA"));
    EXPECT_EQ(i_text_width(-1, "休憩") - i_text_width(-1, "休"), 2 * half);
    EXPECT_EQ(i_text_width(-1, ""), 0);

    i_draw_text(100, 50, WHITE, "HI SCORE");
    Bounds b = drawn_bounds(BLACK);
    // `right` is the last drawn column and the width counts columns from 100, so the comparison is
    // strict.
    EXPECT_LT(b.right, 100 + i_text_width(-1, "HI SCORE"));
}

TEST_F(TextTest, TextHonoursTheBlendMode)
{
    fill_screen(BLACK);
    i_set_blend(BLEND_ALPHA, 128);
    i_draw_text(10, 10, WHITE, "W");
    std::set<int> colors = colors_on_screen();
    colors.erase(BLACK);
    // The glyph has no soft edges, so blending must leave exactly one colour besides black. The
    // check is fatal because the next line reads the first element of the set.
    ASSERT_EQ(colors.size(), 1u);
    int gray = *colors.begin() & 0xFF;
    // White at 128 of 255 over black gives about 128; 2 either way allows for rounding.
    EXPECT_NEAR(gray, 128, 2);
}

TEST_F(TextTest, TheSameStringIsRenderedOnceAndEachDifferenceRendersAgain)
{
    int font = make_game_font(GAME_FONTS[1]);
    struct Draw {
        const char* what;
        int font;
        int color;
        int edge;
        const char* text;
        int renders_after;
    };
    // renders_after is a running total, so the rows depend on their order. A draw is served from
    // the cache only when font, colour, edge colour and text all match an earlier one; the default
    // font ignores the edge colour, so its last row adds nothing.
    const Draw draws[] = {
        {"first drawing", font, WHITE, BLACK, "replay1", 1},
        {"same again", font, WHITE, BLACK, "replay1", 1},
        {"other colour", font, YELLOW, BLACK, "replay1", 2},
        {"other edge colour", font, WHITE, BLUE, "replay1", 3},
        {"other text", font, WHITE, BLACK, "replay2", 4},
        {"default font", -1, WHITE, BLACK, "replay1", 5},
        {"default font again, edge colour unused", -1, WHITE, BLUE, "replay1", 5},
    };
    for (const Draw& d : draws) {
        if (d.font == -1)
            i_draw_text(0, 0, d.color, d.text);
        else
            i_draw_font_text(0, 0, d.color, d.font, d.edge, d.text);
        EXPECT_EQ(i_text_rasterised(), d.renders_after) << d.what;
    }
}

TEST_F(TextTest, TheCacheKeepsRecentStringsAndDropsTheLeastRecentlyDrawn)
{
    char text[32];
    i_draw_text(0, 0, WHITE, "kept");
    i_draw_text(0, 0, WHITE, "dropped");
    // Drawing "kept" again each time keeps it among the most recent, while "dropped" ages behind
    // 1000 numbers. The test needs a cache too small for all 1002 strings.
    for (int i = 0; i < 1000; i++) {
        std::snprintf(text, sizeof text, "%d", i);
        i_draw_text(0, 0, WHITE, text);
        i_draw_text(0, 0, WHITE, "kept");
    }
    // "kept" is checked first and must leave the total alone; "dropped" must then add exactly one.
    int rendered = i_text_rasterised();
    i_draw_text(0, 0, WHITE, "kept");
    EXPECT_EQ(i_text_rasterised(), rendered);
    i_draw_text(0, 0, WHITE, "dropped");
    EXPECT_EQ(i_text_rasterised(), rendered + 1);

    // A drawing from the cache looks like the first one.
    i_clear_screen();
    // "999" was the last number drawn, so it is still cached here. Restarting the text module
    // below empties the cache, and the second picture comes from a fresh rendering.
    i_draw_text(0, 0, WHITE, "999");
    std::vector<int> cached = glyph_picture();
    i_text_shutdown();
    i_text_init();
    i_clear_screen();
    i_draw_text(0, 0, WHITE, "999");
    EXPECT_EQ(glyph_picture(), cached);
}

TEST_F(TextTest, VeryLongAndLargeTextsAreClippedNotOverrun)
{
    int banner = make_game_font(GAME_FONTS[2]);
    std::string long_line;
    for (int i = 0; i < 600; i++)
        long_line += "連";
    // The line starts left of the screen and, at size 70 from row 440, runs past the bottom row
    // 479 as well as the right side. The next call crosses the top and right edges.
    i_draw_font_text(-30, 440, WHITE, banner, BLACK, long_line.c_str());
    i_draw_font_text(600, -40, WHITE, banner, BLACK, "BOOST!");
    EXPECT_GT(count_color(WHITE), 0);
    // The width is that of the whole line, not of the part that fits on the screen.
    EXPECT_GT(i_text_width(banner, long_line.c_str()), SCREEN_WIDTH);
}

// The atlas holds what the game can draw; anything else is passed over like broken UTF-8, so
// the characters around it keep their places.
// A character no face draws (a server's words, a typed name) shows as "?" instead of vanishing.
TEST_F(TextTest, CharactersTheAtlasLacksShowAsQuestionMarks)
{
    const char* lacking = "\xEE\x80\x80";  // U+E000, a private-use character
    EXPECT_EQ(i_text_width(-1, (std::string("A") + lacking + "B").c_str()), i_text_width(-1, "A?B"));
    i_draw_text(0, 0, WHITE, lacking);
    int drawn = count_color(WHITE);
    EXPECT_GT(drawn, 0);
    i_clear_screen();
    i_draw_text(0, 0, WHITE, "?");
    EXPECT_EQ(count_color(WHITE), drawn);
}

// The atlas is built for the rows of the font table and nothing else.
TEST_F(TextTest, EveryFontOfTheTableIsMadeAndOthersAreNot)
{
    for (const GameFontRow& row : game_font_rows) {
        SCOPED_TRACE(row.size);
        // A handle alone could belong to a font without glyphs, so each row must also measure a
        // real text.
        int font = i_make_font(row.face, row.size, row.thickness, row.font_type);
        ASSERT_GE(font, 0);
        EXPECT_GT(i_text_width(font, "Game Start"), 0);
    }
    // Both calls differ from a size 20, thickness 2 font in one value only, so a nearest match
    // would show up as a valid handle.
    EXPECT_EQ(i_make_font(GAME_FONT_FACE, 21, 2, FONT_TYPE_EDGE), -1) << "a size no row has";
    EXPECT_EQ(i_make_font(GAME_FONT_FACE, 20, 3, FONT_TYPE_EDGE), -1) << "a weight no row of that size has";
}

TEST_F(TextTest, StringsDroppedFromTheCacheWhileTheirFrameIsDrawnStillShowInIt)
{
    i_clear_screen();
    i_draw_text(0, 0, WHITE, "999");
    // The reference picture, taken before any other string has gone through the cache.
    std::vector<int> alone = glyph_picture();
    i_clear_screen();
    i_draw_text(0, 0, WHITE, "999");
    char text[32];
    for (int i = 0; i < 1000; i++) {  // below the screen, but each one goes through the cache
        std::snprintf(text, sizeof text, "%d", i);
        // These strings land below the last row, so the top-left picture can change only if
        // dropping "999" from the cache disturbs what was already drawn from it.
        i_draw_text(0, SCREEN_HEIGHT + 10, WHITE, text);
    }
    EXPECT_EQ(glyph_picture(), alone);
}

}  // namespace
