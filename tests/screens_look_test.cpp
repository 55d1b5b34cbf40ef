// The look's helpers: where a line of text breaks in each language, and the keys hints name.
#include "screens_support.h"

#include "platform/i_text.h"
#include "screens/assets.h"
#include "screens/hints.h"
#include "screens/language.h"
#include "screens/look.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class Look : public ScreenTest {};

// Every line of `text` as look_line_break cuts it at `width` pixels.
std::vector<std::string> lines_of(const char* text, int width)
{
    std::vector<std::string> lines;
    for (const char* rest = text; *rest;) {
        int next = 0;
        int length = look_line_break(font_text, rest, width, &next);
        lines.emplace_back(rest, static_cast<size_t>(length));
        if (next == 0)
            break;
        rest += next;
    }
    return lines;
}

// A line may not begin or end where a reader would not expect it to.
TEST_F(Look, LinesBreakWhereTheLanguageAllows)
{
    struct Case {
        const char* text;
        const char* whole;  // must stay on one line
    } cases[] = {
        {"ゲージがたまるとピースが５色になります", "ピース"},
        {"ハイスコアはセーブされます。リプレイも３つまでセーブできます", "セーブ"},
        {"終えたゲームはどれも「履歴」に残ります", "歴」"},
        {"終えたゲームはどれも「履歴」に残ります", "「履"},
        {"ゲームの途中で、Escapeを押すと休憩します", "Escape"},
        {"連鎖すると、より多くの得点が入ります。", "す。"},
        {"ちょっとまってね、すぐにはじまります", "ょっ"},
        {"the history keeps every finished game anyway", "finished"},
    };
    for (const Case& c : cases) {
        for (int width = 40; width <= 400; width += 7) {
            std::vector<std::string> lines = lines_of(c.text, width);
            std::string joined;
            bool kept_whole = false;
            for (const std::string& line : lines) {
                kept_whole = kept_whole || line.find(c.whole) != std::string::npos;
                joined += line;
                EXPECT_NE(line.rfind("ー", 0), 0u) << c.text << " at " << width;
                EXPECT_NE(line.rfind("、", 0), 0u) << c.text << " at " << width;
                EXPECT_NE(line.rfind("。", 0), 0u) << c.text << " at " << width;
            }
            EXPECT_TRUE(kept_whole) << "'" << c.whole << "' broken in " << c.text << " at " << width;
            std::string without_spaces;
            for (char ch : std::string(c.text))
                if (ch != ' ')
                    without_spaces += ch;
            std::string joined_without;
            for (char ch : joined)
                if (ch != ' ')
                    joined_without += ch;
            EXPECT_EQ(joined_without, without_spaces) << "nothing lost at " << width;
        }
    }
}

// A line fits its width unless one word alone is wider.
TEST_F(Look, LinesFitTheirWidth)
{
    const char* text = "サーバーが未設定です。設定画面の「ランキングのサーバー」で設定できます";
    for (int width = 120; width <= 400; width += 20)
        for (const std::string& line : lines_of(text, width))
            EXPECT_LE(i_text_width(font_text, line.c_str()), width) << line;
}

// Hints name the keys the player has: the arrows as arrows, a key moved elsewhere by its name.
TEST_F(Look, HintsNameThePlayersKeys)
{
    int saved[HINT_KEY_COUNT];
    std::memcpy(saved, hint_key_codes, sizeof saved);
    struct Case {
        int key, code;
        const char* text;
        const char* shown;
    } cases[] = {
        {HINT_KEY_UP, KEY_UP, "{up}/{down}: choose", "↑/↓: choose"},
        {HINT_KEY_UP, KEY_W, "{up}/{down}: choose", "W/↓: choose"},
        {HINT_KEY_Z, 0x24 /* J */, "{z}: set  {x}: back", "J: set  X: back"},
        {HINT_KEY_PAUSE, KEY_ESCAPE, "{pause}: pause {unknown}", "Esc: pause {unknown}"},
    };
    for (const Case& c : cases) {
        std::memcpy(hint_key_codes, saved, sizeof saved);
        hint_key_codes[c.key] = c.code;
        char out[HINT_TEXT_MAX];
        hint_text(c.text, out, sizeof out);
        EXPECT_STREQ(out, c.shown);
    }
    char small[8];
    hint_text("{up}{down}{left}{right}", small, sizeof small);
    EXPECT_LT(std::strlen(small), sizeof small) << "cut to its room";
    std::memcpy(hint_key_codes, saved, sizeof saved);
}

}  // namespace
