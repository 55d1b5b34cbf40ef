// The newcomer's help over a live game: off at first and then invisible; on, the gains of a clear
// float up from it, the chain shows beside the field and the last ten seconds flash red.
#include "puzzle_support.h"
#include "screens_support.h"

#include "platform/i_text.h"
#include "screens/newcomer_help.h"
#include "shell/settings.h"

#include <string>
#include <vector>

namespace {

class NewcomerHelp : public ScreenTest {
protected:
    void TearDown() override
    {
        game_settings.newcomer_help = 0;
        i_watch_text(nullptr);
        i_set_drawing(1);
    }
};

std::vector<std::string> texts;
void note_text(int, int, int, const char* text) { texts.push_back(text); }

int texts_like(const char* part)
{
    int found = 0;
    for (const std::string& text : texts)
        found += text.find(part) != std::string::npos;
    return found;
}

// Red pixels on the clock's line of the status panel.
int clock_red(void) { return count_color(380, 66, 560, 90, 0xFF0000); }

TEST_F(NewcomerHelp, OffAtFirstOnItShowsWhatAClearEarnedTheChainAndTheLastSeconds)
{
    Settings first;
    default_settings(&first);
    EXPECT_EQ(first.newcomer_help, 0) << "off unless the player sets it";
    for (int on : {0, 1}) {
        SCOPED_TRACE(on ? "on" : "off");
        game_settings.newcomer_help = on;
        start_live_game(77);
        set_board({
            "------", "------", "------", "------", "------", "6-----",
            "6-----", "6-----", "5-----", "5-----", "5-----", "56----",
        });
        i_set_drawing(1);
        texts.clear();
        i_watch_text(note_text);
        for (int frame = 1; frame <= 1000 && (frame < 5 || combo != 0 || clear_wait > 0 || board_has_empty_cell());
             frame++) {
            i_clear_screen();
            live_game_frame();
        }
        EXPECT_EQ(texts_like("+") > 0, on == 1) << "the points and time a clear earned";
        EXPECT_EQ(texts_like("秒") > 0, on == 1);
        EXPECT_EQ(texts_like("連鎖") > 0, on == 1) << "the chain of two beside the field";
        i_watch_text(nullptr);
        time_limit = play_frame + 5 * 60;
        int red = 0;
        for (int frame = 0; frame < 30; frame++) {
            i_clear_screen();
            live_game_frame();
            red += clock_red();
        }
        EXPECT_EQ(red > 0, on == 1) << "the clock in its last ten seconds";
    }
}

}  // namespace
