// The help pages: Shift-JIS lengths of UTF-8 text, the typed-out reveal, completion, Z, the way out.
#include "screens_support.h"

#include "screens/help.h"
#include "screens/title.h"
#include "screens/assets.h"

#include <cstring>
#include <string>

namespace {

TEST(SjisLength, CountsAsciiAndHalfWidthKanaOneAndEverythingElseTwo)
{
    struct Case {
        const char* text;
        int bytes;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"本", 2},
        {"ください!!", 10},
        {"ＱＺ", 4},
        {"･･･", 3},        // half-width middle dots
        {"ｱﾟ", 2},         // half-width katakana
        {"▼", 2},
        {"\xF0\x9F\x98\x80", 2},  // a character outside the basic plane
        {"a\xE3\x81", 3},  // each byte of a sequence cut short is one character
    };
    for (const Case& c : cases)
        EXPECT_EQ(sjis_length(c.text), c.bytes) << c.text;
}

TEST(HelpText, LinesMeasureAsStoredInShiftJis)
{
    const int bytes[HELP_LINE_COUNT] = {66, 66, 50, 66, 60, 52, 66, 62, 64, 66, 66, 62, 66, 50, 48};
    measure_help_lines();  // lays the pages out in the game's own language
    for (int k = 0; k < HELP_LINE_COUNT; k++)
        EXPECT_EQ(sjis_length(help_text[k]), bytes[k]) << "line " << k;
}

class Help : public ScreenTest {
protected:
    void SetUp() override
    {
        set_keys({});
        scene = SCENE_HELP;
        help_page = 0;
        help_tick = 0;
    }
    // Runs help frames until help_tick reaches `tick`, with no key down.
    static void run_to_tick(int tick)
    {
        set_keys({});
        while (help_tick < tick - 1)
            help_screen();
        i_clear_screen();
        help_screen();
    }
};

// The first `characters` characters of help line k.
std::string line_start(int k, int characters)
{
    const char* text = help_text[k];
    int bytes = 0;
    for (int c = 0; c < characters; c++)
        bytes += (static_cast<unsigned char>(text[bytes]) < 0x80) ? 1 : 3;
    return std::string(text, static_cast<size_t>(bytes));
}

TEST_F(Help, RevealTypesOneCharacterEveryThirdFrameLineAfterLine)
{
    struct Case {
        int tick;
        int characters[3];  // shown of each line of page 1 (33, 33 and 25 characters long)
    } cases[] = {{1, {0, 0, 0}}, {2, {0, 0, 0}}, {3, {1, 0, 0}}, {6, {2, 0, 0}},
                 {99, {33, 0, 0}}, {101, {33, 0, 0}}, {102, {33, 1, 0}}, {198, {33, 33, 0}},
                 {201, {33, 33, 1}}, {273, {33, 33, 25}}};
    for (const Case& c : cases) {
        run_to_tick(c.tick);
        EXPECT_EQ(help_reveal, c.tick / 3);
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(std::string(help_line[j]), line_start(j, c.characters[j])) << "tick " << c.tick << " line " << j;
    }
}

TEST_F(Help, LastLineEndsWithBothExclamationMarksAtOnce)
{
    help_page = 4;
    run_to_tick(243);  // 162 bytes: all but the last two of the page's 164
    EXPECT_EQ(std::string(help_line[2]), line_start(14, 23));
    run_to_tick(246);
    EXPECT_STREQ(help_line[2], help_text[14]);
}

// A page left to itself completes on its own frame; a press in that very frame turns it.
TEST_F(Help, EachPageCompletesOnItsFrameAndAPressThenTurnsIt)
{
    const int complete[HELP_PAGE_COUNT] = {276, 270, 291, 294, 249};
    for (int p = 0; p < HELP_PAGE_COUNT; p++) {
        help_page = p;
        help_tick = 0;
        set_keys({});
        while (help_tick < complete[p] - 1)
            help_screen();
        EXPECT_EQ(2 * help_reveal, 2 * ((complete[p] - 1) / 3)) << "page " << p + 1 << " still typing";
        set_keys({KEY_Z});
        help_screen();
        EXPECT_EQ(help_page, p + 1) << "page " << p + 1;
        EXPECT_EQ(help_tick, 0);
        EXPECT_STREQ(help_line[0], "") << "the next page starts empty";
    }
}

// Any confirm key on a page still typing shows it whole in that frame; only a later press turns it.
TEST_F(Help, APressWhileTypingShowsThePageWholeAndTheNextTurnsIt)
{
    for (int key : {int(KEY_Z), int(KEY_ENTER), int(KEY_KEYPAD_ENTER), int(KEY_SPACE)}) {
        SCOPED_TRACE(key);
        help_page = 1;
        help_tick = 0;
        run_to_tick(10);
        set_keys({key});
        help_screen();
        EXPECT_EQ(help_page, 1);
        EXPECT_STREQ(help_line[2], help_text[5]) << "the last line shown in full";
        set_keys({key}, 2);
        help_screen();
        EXPECT_EQ(help_page, 1) << "held, not pressed again";
        set_keys({key});
        help_screen();
        EXPECT_EQ(help_page, 2);
    }
}

TEST_F(Help, HeldZDoesNotTurnTheCompletedPage)
{
    set_keys({KEY_Z}, 2);
    for (int i = 0; i < 400; i++) {
        key_hold[KEY_Z]++;
        help_screen();
    }
    EXPECT_EQ(help_page, 0);
    EXPECT_EQ(help_tick, 400);
    set_keys({KEY_Z});
    help_screen();
    EXPECT_EQ(help_page, 1);
}

TEST_F(Help, ArrowsDoNothing)
{
    run_to_tick(300);
    set_keys({KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT});
    help_screen();
    EXPECT_EQ(help_page, 0);
    EXPECT_EQ(scene, SCENE_HELP);
}

// X or Escape leave from any page, typing or complete, for the title.
TEST_F(Help, XOrEscapeLeaveForTheTitleFromAnyPage)
{
    struct Case {
        int key, page, tick;
    } cases[] = {{KEY_X, 0, 5}, {KEY_ESCAPE, 2, 5}, {KEY_ESCAPE, 4, 260}, {KEY_X, 3, 300}};
    for (const Case& c : cases) {
        scene = SCENE_HELP;
        help_page = c.page;
        help_tick = c.tick;
        set_keys({c.key});
        help_screen();
        EXPECT_EQ(scene, SCENE_TITLE) << "page " << c.page + 1 << " tick " << c.tick;
        EXPECT_EQ(help_page, c.page);
    }
}

// The marker's box, right of where any help line ends.
int marker_differences(const std::vector<unsigned>& a, const std::vector<unsigned>& b)
{
    return count_differences(a, b, 600, 410, SCREEN_WIDTH, 445);
}

TEST_F(Help, MarkerShowsOnceCompleteAndBlinksWithTheTick)
{
    run_to_tick(275);
    std::vector<unsigned> typing = snapshot();
    run_to_tick(276);
    std::vector<unsigned> lit = snapshot();
    run_to_tick(300);  // 300 mod 120 = 60: off
    std::vector<unsigned> dark = snapshot();
    run_to_tick(359);
    std::vector<unsigned> still_dark = snapshot();
    run_to_tick(360);  // on again
    EXPECT_GT(marker_differences(typing, lit), 0);
    EXPECT_EQ(marker_differences(typing, dark), 0);
    EXPECT_EQ(marker_differences(dark, still_dark), 0);
    EXPECT_EQ(marker_differences(lit, snapshot()), 0);
}

// Left goes back a page, shown whole, from any page but the first; the controls page too.
TEST_F(Help, LeftGoesBackAPageShownWhole)
{
    struct Case {
        int page, tick, page_after;
    } cases[] = {{0, 300, 0}, {1, 5, 0}, {3, 300, 2}, {5, 0, 4}};
    for (const Case& c : cases) {
        scene = SCENE_HELP;
        help_page = c.page;
        help_tick = c.tick;
        set_keys({KEY_LEFT});
        help_screen();
        EXPECT_EQ(help_page, c.page_after) << "from page " << c.page + 1;
        EXPECT_EQ(scene, SCENE_HELP);
        set_keys({});
        help_screen();
        EXPECT_STREQ(help_line[2], help_text[3 * c.page_after + 2]) << "page " << c.page_after + 1 << " whole";
    }
}

// Through the frame loop: Z on the last of the five turns to the controls, Z there leads to the
// title menu with "Help" lit.
TEST_F(Help, AfterTheControlsPageTheTitleShowsWithHelpLit)
{
    title_frame = 1000;
    title_choice = 3;
    help_page = 4;
    help_tick = 260;
    hold_keys({KEY_Z});
    run_passes(1);
    EXPECT_EQ(help_page, 5);
    EXPECT_EQ(scene, SCENE_HELP) << "the controls page follows the five";
    null_release_all_keys();
    run_passes(1);
    hold_keys({KEY_Z});
    run_passes(1);
    EXPECT_EQ(scene, SCENE_TITLE);
    null_release_all_keys();
    run_passes(1);
    EXPECT_EQ(scene, SCENE_TITLE);
    EXPECT_GT(count_color(400, 340, SCREEN_WIDTH, 390, 0xFFFF00), 0);
}

}  // namespace
