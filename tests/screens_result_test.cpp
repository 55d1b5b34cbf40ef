// The result screen: the best-score notice, the save menu, saving a slot, the way back.
#include "screens_support.h"

#include "platform/i_text.h"
#include "puzzle/game.h"
#include "save/replay_file.h"
#include "save/score_file.h"
#include "screens/daily_entry.h"
#include "screens/result.h"
#include "screens/assets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const int YELLOW = 0xFFFF00, WHITE = 0xFFFFFF;

// A plain dark backdrop, so the white and yellow of the texts can be counted.
class Result : public ScreenTest {
protected:
    void SetUp() override
    {
        kept_back = title_back_image;
        title_back_image = solid_image(SCREEN_WIDTH, SCREEN_HEIGHT, 0xFF000040u);
        for (int slot = 1; slot <= 3; slot++)
            fs::remove_all(slot_file(slot));
        check_replay_slots();
        result_asking = 0;
        set_keys({});
        scene = SCENE_RESULT;
        result_choice = 1;
        play_frame = 3720;
        score = 500;
        hi_score = 300;
        for (int& slot_score : replay_scores)
            slot_score = 7;
    }
    void TearDown() override { title_back_image = kept_back; }
    static std::string slot_file(int slot) { return "replay" + std::to_string(slot) + ".dat"; }
    static void frame(void)
    {
        i_clear_screen();
        result_screen();
    }
    int kept_back;
};

// "HI SCORE!!" is the only white between the heading and "リプレイセーブ".
int hi_score_notice(void) { return count_color(0, 30, 200, 49, WHITE); }

TEST_F(Result, HiScoreNoticeOnlyWhenTheBestIsBeaten)
{
    struct Case {
        int score, best;
        bool shown;
    } cases[] = {{501, 500, true}, {500, 500, false}, {499, 500, false}, {1, 0, true}};
    for (const Case& c : cases) {
        score = c.score;
        hi_score = c.best;
        frame();
        EXPECT_EQ(hi_score_notice() > 0, c.shown) << c.score << " against " << c.best;
    }
}

// Drawn after the keys, so the highlight follows Up and Down in the same frame.
TEST_F(Result, SelectionWrapsAndTheHighlightFollowsAtOnce)
{
    set_keys({KEY_UP});
    frame();
    EXPECT_EQ(result_choice, 4);
    EXPECT_GT(count_color(20, 200, 300, 240, YELLOW), 0);
    EXPECT_EQ(count_color(20, 80, 300, 120, YELLOW), 0);
    set_keys({KEY_DOWN});
    frame();
    EXPECT_EQ(result_choice, 1);
    set_keys({KEY_UP, KEY_DOWN});
    frame();
    EXPECT_EQ(result_choice, 1);
}

// What Z does for each choice and game length.
TEST_F(Result, ZSavesTheChosenSlotAndRaisesTheBest)
{
    struct Case {
        const char* what;
        int choice, play_frame, score, best;
        int saved_slot;  // 0: no file written
        int best_after;
    } cases[] = {
        {"slot 2, best beaten", 2, 3720, 500, 300, 2, 500},
        {"slot 1, best not beaten", 1, 3720, 200, 300, 1, 300},
        {"slot 3, equal score", 3, 3720, 300, 300, 3, 300},
        {"do not save", 4, 3720, 500, 300, 0, 500},
        {"too long for a replay", 2, 36000, 500, 300, 0, 500},
        {"just short enough", 2, 35999, 500, 300, 2, 500},
    };
    for (const Case& c : cases) {
        SetUp();
        result_choice = c.choice;
        play_frame = c.play_frame;
        score = c.score;
        hi_score = c.best;
        set_keys({KEY_Z});
        frame();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(scene, SCENE_TITLE);
        EXPECT_EQ(hi_score, c.best_after);
        for (int slot = 1; slot <= 3; slot++) {
            bool saved = slot == c.saved_slot;
            EXPECT_EQ(replay_scores[slot - 1], saved ? c.score : 7) << "slot " << slot;
            EXPECT_EQ(fs::exists(slot_file(slot)), saved) << "slot " << slot;
            if (saved) {
                EXPECT_EQ(fs::file_size(slot_file(slot)), static_cast<uintmax_t>(REPLAY_FILE_BYTES));
            }
        }
    }
}

// The line under the items that says the replay could not be saved.
int save_failed_notice(void) { return count_color(20, 240, SCREEN_WIDTH, 270, WHITE); }

// A slot's score changes only with its file. A failed save keeps the screen, says so, and lets
// the player choose again; a save that works leaves nothing of the notice behind.
TEST_F(Result, AReplayThatCannotBeSavedLeavesTheSlotScoreAndSaysSo)
{
    result_save_failed = 0;
    fs::create_directory(slot_file(3));  // a folder in the file's place: the write fails
    result_choice = 3;
    frame();
    std::vector<unsigned> before = snapshot();
    EXPECT_EQ(save_failed_notice(), 0);
    set_keys({KEY_Z});
    frame();
    EXPECT_TRUE(fs::is_directory(slot_file(3)));
    EXPECT_EQ(scene, SCENE_RESULT);
    EXPECT_EQ(replay_scores[2], 7);
    EXPECT_EQ(hi_score, 300) << "raised when the screen is left";
    set_keys({});
    frame();
    EXPECT_GT(save_failed_notice(), 0);
    EXPECT_EQ(count_differences(before, snapshot(), 0, 0, SCREEN_WIDTH, 240), 0) << "only the notice is new";

    set_keys({KEY_DOWN});
    frame();
    set_keys({KEY_Z});
    frame();
    EXPECT_EQ(result_choice, 4);
    EXPECT_EQ(scene, SCENE_TITLE);
    EXPECT_EQ(hi_score, 500);
    EXPECT_EQ(replay_scores[2], 7);
    EXPECT_EQ(result_save_failed, 0) << "the next result starts without the notice";
}

TEST_F(Result, TooLongGameShowsTheMessageInsteadOfTheItems)
{
    play_frame = 35999;
    frame();
    EXPECT_GT(count_color(20, 80, SCREEN_WIDTH, 240, YELLOW), 0) << "items drawn";
    std::vector<unsigned> items = snapshot();
    play_frame = 36000;
    frame();
    EXPECT_EQ(count_color(20, 80, SCREEN_WIDTH, 240, YELLOW), 0) << "no items";
    EXPECT_GT(count_color(20, 80, SCREEN_WIDTH, 105, WHITE), 0) << "the message";
    EXPECT_GT(count_differences(items, snapshot(), 20, 80, SCREEN_WIDTH, 105), 0);
    set_keys({KEY_DOWN});
    frame();
    EXPECT_EQ(result_choice, 2) << "the unseen selection still moves";
}

// Each slot shows the score of the game it holds beside it, or "----" when it holds none.
TEST_F(Result, EachSlotShowsItsStoredScore)
{
    replay_scores[1] = 12086;
    frame();
    std::vector<unsigned> empty = snapshot();
    ASSERT_EQ(write_replay_file(2), 0);
    frame();
    EXPECT_GT(count_differences(empty, snapshot(), 170, 120, SCREEN_WIDTH, 160), 0) << "slot 2's score";
    EXPECT_EQ(count_differences(empty, snapshot(), 170, 80, SCREEN_WIDTH, 120), 0) << "slot 1 still ----";
}

// The white of the replace question, under the menu.
int question_white(void) { return count_color(20, 280, SCREEN_WIDTH, 330, WHITE); }

// A slot holding a better game is replaced only after a yes; a no leaves it and the menu as they
// were. A worse game, or an empty slot, is replaced at once.
TEST_F(Result, ReplacingABetterGameAsksFirst)
{
    struct Case {
        const char* what;
        int stored;  // the slot's stored score; -1: no file there
        int answer;  // 0: no question expected
        bool replaced;
    } cases[] = {
        {"better game, Z", 12086, KEY_Z, true},
        {"better game, Enter", 12086, KEY_ENTER, true},
        {"better game, X", 12086, KEY_X, false},
        {"better game, Escape", 12086, KEY_ESCAPE, false},
        {"worse game", 100, 0, true},
        {"equal game", 500, 0, true},
        {"empty slot, whatever the score file says", -1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        score = 500;
        if (c.stored >= 0) {
            int kept = score;
            score = c.stored;
            ASSERT_EQ(write_replay_file(1), 0);
            score = kept;
        }
        replay_scores[0] = c.stored >= 0 ? c.stored : 99999;
        set_keys({KEY_Z});
        frame();
        if (c.answer) {
            EXPECT_EQ(scene, SCENE_RESULT);
            EXPECT_EQ(result_asking, 1);
            set_keys({});
            frame();
            EXPECT_GT(question_white(), 0);
            set_keys({KEY_UP});
            frame();
            EXPECT_EQ(result_choice, 1) << "the question holds the menu still";
            set_keys({c.answer});
            frame();
        }
        EXPECT_EQ(result_asking, 0);
        EXPECT_EQ(scene, c.replaced ? SCENE_TITLE : SCENE_RESULT);
        EXPECT_EQ(replay_scores[0], c.replaced ? 500 : c.stored);
        if (!c.replaced) {
            set_keys({});
            frame();
            EXPECT_EQ(question_white(), 0) << "the question is gone";
        }
    }
}

// The result opens on the first empty slot; a new best on the slot it would lose least by
// replacing (an empty one first), and a game neither best nor with room on "do not save".
TEST_F(Result, TheSelectionOpensWhereTheGameIsBestKept)
{
    struct Case {
        const char* what;
        int score, hi_score;
        std::vector<int> filled;  // the slots holding a replay
        int slot_scores[3];
        int choice;
    } cases[] = {
        {"all empty", 500, 900, {}, {0, 0, 0}, 1},
        {"slot 1 taken", 500, 900, {1}, {800, 0, 0}, 2},
        {"all taken", 500, 900, {1, 2, 3}, {800, 100, 700}, 4},
        {"a new best, all taken", 1500, 900, {1, 2, 3}, {800, 100, 700}, 2},
        {"a new best, slot 3 empty", 1500, 900, {1, 2}, {800, 100, 0}, 3},
    };
    for (const Case& c : cases) {
        for (int slot = 1; slot <= 3; slot++) {
            fs::remove_all(slot_file(slot));
            replay_scores[slot - 1] = c.slot_scores[slot - 1];
            // A slot's file holds its score itself, which the slots take when they are checked.
            if (std::find(c.filled.begin(), c.filled.end(), slot) != c.filled.end()) {
                std::string bytes(REPLAY_FILE_BYTES, '\0');
                for (int k = 0; k < 4; k++)
                    bytes[REPLAY_SCORE_OFFSET + k] = static_cast<char>(c.slot_scores[slot - 1] >> (8 * k));
                std::ofstream(slot_file(slot), std::ios::binary) << bytes;
            }
        }
        check_replay_slots();
        score = c.score;
        hi_score = c.hi_score;
        result_choice = 1;
        open_result();
        EXPECT_EQ(result_choice, c.choice) << c.what;
    }
}

std::vector<std::string> texts;
void note_text(int, int, int, const char* text) { texts.push_back(text); }
bool drawn(const std::string& text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); }

// Beside the menu: the largest chain, the clears and BOOSTs, the time played, the best before this
// game and by how much it was beaten or missed.
TEST_F(Result, TheResultTellsTheStoryOfTheGame)
{
    result_figures = GameFigures{};
    result_figures.largest_chain = 7;
    result_figures.clears = 31;
    result_figures.boosts = 2;
    result_figures.play_frames = 92 * 60 + 30;
    struct Case {
        int score, hi_score;
        const char* margin;
    } cases[] = {{1500, 900, "ベストを 600pts 更新！"}, {500, 900, "ベストまであと 400pts"}};
    for (const Case& c : cases) {
        score = c.score;
        hi_score = c.hi_score;
        texts.clear();
        i_watch_text(note_text);
        frame();
        i_watch_text(nullptr);
        for (const char* line : {"最大連鎖 7", "消した回数 31　BOOST 2回", "プレイ時間 1:32", "これまでのベスト 900pts", c.margin})
            EXPECT_TRUE(drawn(line)) << line;
    }
}

// A game kept says where on the title, for a few seconds.
TEST_F(Result, KeepingAGameSaysWhichSlotOnTheTitle)
{
    result_choice = 2;
    set_keys({KEY_Z});
    frame();
    ASSERT_EQ(scene, SCENE_TITLE);
    texts.clear();
    i_watch_text(note_text);
    draw_kept_note();
    EXPECT_TRUE(drawn("リプレイ2 に保存しました"));
    for (int k = 0; k < 3 * 60; k++)
        draw_kept_note();
    texts.clear();
    draw_kept_note();
    i_watch_text(nullptr);
    EXPECT_TRUE(texts.empty()) << "gone after three seconds";
}

}  // namespace

// A slot's score comes from its replay when the score file is missing, unreadable or disagrees
// with it, so a worse game still has to ask before it replaces a better one.
TEST_F(Result, ASlotsScoreIsItsReplaysWhenTheScoreFileCannotBeTrusted)
{
    std::string golden = std::string(VIREEL_SOURCE_DIR) + "/tests/golden/boost_game.replay";
    ASSERT_GT(read_replay_path(golden.c_str(), nullptr), 0);
    const int real = score;
    struct Case {
        const char* what;
        int score_file;  // the slot's score in save_data.dat; -1: no file, -2: a folder in its place
        int stored;      // the score the replay file says it holds
    } cases[] = {
        {"no score file", -1, real},
        {"a folder for a score file", -2, real},
        {"a score file saying 0", 0, real},
        {"a replay whose stored score was zeroed", 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        fs::remove_all(SCORE_FILE_NAME);
        ASSERT_GT(read_replay_path(golden.c_str(), nullptr), 0);
        score = c.stored;
        ASSERT_EQ(write_replay_path(slot_file(1).c_str()), 0);
        for (int& slot_score : replay_scores)
            slot_score = c.score_file < 0 ? 0 : c.score_file;
        if (c.score_file == -2) {
            fs::create_directory(SCORE_FILE_NAME);
        } else if (c.score_file >= 0) {
            ASSERT_EQ(write_save_data(), 0);
        }
        for (int& slot_score : replay_scores)
            slot_score = 0;  // as a fresh start has them before the file is read
        read_save_data();
        check_replay_slots();
        EXPECT_EQ(replay_scores[0], real);

        score = 500;
        set_keys({KEY_Z});
        frame();
        EXPECT_EQ(result_asking, 1) << "the better replay is not replaced unasked";
        EXPECT_EQ(scene, SCENE_RESULT);
        fs::remove_all(SCORE_FILE_NAME);
    }
}

// The texts drawn in the last frame, as the text watcher sees them.
struct DrawnText {
    int x, font;
    std::string text;
};
std::vector<DrawnText> drawn_texts;
void note_drawn_text(int x, int, int font, const char* text) { drawn_texts.push_back({x, font, text}); }

// A server's reason of any length ends short of the frame's right edge, cut with "…" between
// characters, and a note that fits is drawn as it is.
TEST_F(Result, ANoteTooLongForTheFrameIsCutToIt)
{
    std::string fits = "未送信: サーバーが名前を受け付けませんでした (short)";
    std::string reason = "未送信: サーバーが名前を受け付けませんでした (" + std::string(20, 'W') + "ü名前" + std::string(40, 'W') + ")";
    for (const std::string& note : {fits, reason}) {
        std::snprintf(result_online_note, sizeof result_online_note, "%s", note.c_str());
        drawn_texts.clear();
        i_watch_text(note_drawn_text);
        frame();
        i_watch_text(nullptr);
        const DrawnText* shown = nullptr;
        for (const DrawnText& drawn : drawn_texts)
            if (drawn.text.rfind("未送信", 0) == 0)
                shown = &drawn;
        ASSERT_NE(shown, nullptr);
        EXPECT_LE(shown->x + i_text_width(shown->font, shown->text.c_str()), SCREEN_WIDTH);
        if (note == fits) {
            EXPECT_EQ(shown->text, fits);
        } else {
            EXPECT_EQ(shown->text.substr(shown->text.size() - 3), "…") << shown->text;
        }
        EXPECT_TRUE(i_text_missing_glyphs(shown->font, shown->text.c_str()) == 0) << "cut inside a character";
    }
    result_online_note[0] = '\0';
}
