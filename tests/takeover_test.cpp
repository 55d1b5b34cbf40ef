// Taking over a replay in the theatre: the live game goes on from exactly the frame shown, and the
// practice it becomes is kept with the original's log, re-enacts to its own score and is never a best.
#include "puzzle_golden.h"
#include "screens_support.h"

#include "puzzle/clock.h"
#include "puzzle/controls.h"
#include "platform/null/i_null.h"
#include "platform/touch_buttons.h"
#include "puzzle/trace.h"
#include "save/score_file.h"
#include "screens/key_hints.h"
#include "screens/playback_overlay.h"
#include "screens/playback_screen.h"
#include "screens/result.h"
#include "screens/takeover.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string state_line(int frame)
{
    char line[TRACE_LINE_MAX];
    format_trace_line(line, sizeof line, frame);
    return line;
}

// The keys of the moves and turns, by their bit of a log entry.
const int log_key_codes[][2] = {
    {LOG_UP, KEY_UP}, {LOG_RIGHT, KEY_RIGHT}, {LOG_DOWN, KEY_DOWN},
    {LOG_LEFT, KEY_LEFT}, {LOG_Z, KEY_Z}, {LOG_X, KEY_X},
};

// What the plain playback of the golden game did at each frame (index 0: the set-up).
struct PlainFrame {
    std::string state;
    int keys;        // LOG_* bits the log performed
    int play_frame;
    int clear_wait;
    int boost_active;
    int countdown;
    int time_up;
};

std::vector<PlainFrame> plain_frames;  // made once, by the first test

class TakeOver : public ScreenTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(read_golden_replay(std::string(VIREEL_SOURCE_DIR) + "/tests/golden/boost_game.replay", replay_));
        overlay_hidden = 1;  // the overlay is the theatre's own: the pictures compared are the game's
        if (!plain_frames.empty())
            return;
        open_golden();
        plain_frames.push_back(current(0));
        for (int frame = 1; frame <= transport_length; frame++) {
            playback_step(0, 0, nullptr);
            plain_frames.push_back(current(frame));
        }
    }
    static PlainFrame current(int frame)
    {
        return PlainFrame{state_line(frame), playback_keys, play_frame, clear_wait, boost_active, countdown,
                          time_is_up()};
    }
    void open_golden(void)
    {
        decode_replay(replay_.bytes, replay_.size);
        std::memcpy(original_log_, input_log, sizeof original_log_);
        set_keys({});
        open_playback();
    }
    // The first frame after the countdown's for which `wanted` holds; fails the test when none does.
    static int first_frame(const std::function<bool(const PlainFrame&)>& wanted)
    {
        for (size_t frame = 1; frame < plain_frames.size(); frame++)
            if (wanted(plain_frames[frame]))
                return static_cast<int>(frame);
        ADD_FAILURE() << "no frame of the golden game is of the kind wanted";
        return 1;
    }
    // One pass of the theatre with exactly `down` pressed.
    static void theatre_pass(std::initializer_list<int> down)
    {
        set_keys(down);
        i_clear_screen();
        playback_screen();
    }
    // One live frame pressing the keys the replay performed on `frame`, and Z once time is up
    // (when the keys are dead and Z ends the game).
    static void live_pass(int frame)
    {
        for (int& k : key_hold)
            k = 0;
        int keys = frame < static_cast<int>(plain_frames.size()) ? plain_frames[frame].keys : 0;
        for (const auto& key : log_key_codes)
            if (keys & key[0])
                key_hold[key[1]] = 1;
        if (time_is_up())
            key_hold[KEY_Z] = 1;
        i_clear_screen();
        live_game_frame();
    }

    GoldenReplay replay_;
    static unsigned char original_log_[INPUT_LOG_FRAMES];
};
unsigned char TakeOver::original_log_[INPUT_LOG_FRAMES];

// A frame on which the controls ran (decoding the step's entry) while the pieces still fall, so
// the next frame is of the same step: a press there waits for the step after.
bool is_mid_step(const PlainFrame& f)
{
    const PlainFrame& before = *(&f - 1);
    const PlainFrame& after = *(&f + 1);
    return &f > plain_frames.data() && &after < plain_frames.data() + plain_frames.size() && before.countdown == 0 &&
           before.clear_wait == 0 && f.clear_wait == 0 && after.play_frame == f.play_frame;
}

struct Moment {
    const char* what;
    std::function<bool(const PlainFrame&)> wanted;
};

// Each moment is taken over playing and paused: the picture the take-over shows is the theatre's,
// every later frame (the replay's keys pressed) is the replay's own, picture and state, and the
// game ends on the original's score with the original's log.
TEST_F(TakeOver, GoesOnFromTheFrameShown)
{
    const Moment moments[] = {
        {"in the countdown", [](const PlainFrame& f) { return f.countdown == 90; }},
        {"on the first frame of play", [](const PlainFrame& f) { return f.countdown == 0; }},
        {"in a clear", [](const PlainFrame& f) { return f.clear_wait == 30; }},
        {"in BOOST", [](const PlainFrame& f) { return f.boost_active && f.clear_wait == 0; }},
        {"after TIME UP", [](const PlainFrame& f) { return f.time_up; }},
        // A step whose pieces still fall, its entry decoded: the live controls must not perform
        // it again, and a press waits for the next step.
        {"a step still falling", is_mid_step},
    };
    for (const Moment& moment : moments) {
        for (int paused = 0; paused <= 1; paused++) {
            SCOPED_TRACE(std::string(moment.what) + (paused ? ", paused" : ", playing"));
            int frame = first_frame(moment.wanted);
            open_golden();
            seek_playback(frame + 1);
            std::vector<unsigned> next = snapshot();  // the replay's own next frame
            seek_playback(frame - 1);
            theatre_pass({});  // plays and shows `frame`
            ASSERT_EQ(transport_frame, frame);
            std::vector<unsigned> shown = snapshot();
            if (paused) {
                theatre_pass({KEY_SPACE});
                theatre_pass({KEY_PERIOD});
                theatre_pass({KEY_COMMA});  // stepped there and back
                ASSERT_EQ(transport_frame, frame);
            }
            theatre_pass({TAKE_OVER_KEY});
            ASSERT_EQ(scene, SCENE_PLAY);
            EXPECT_EQ(live_kind, HISTORY_PRACTICE);
            EXPECT_EQ(practice_taken_at, frame);
            EXPECT_EQ(count_differences(snapshot(), shown, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT), 0);
            live_pass(frame + 1);
            EXPECT_EQ(state_line(frame + 1), plain_frames[frame + 1].state);
            EXPECT_EQ(count_differences(snapshot(), next, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT), 0);
            int played = frame + 1;
            while (scene == SCENE_PLAY && played < static_cast<int>(plain_frames.size()) - 1) {
                live_pass(++played);
                ASSERT_EQ(state_line(played), plain_frames[played].state);
            }
            EXPECT_EQ(score, stored_score(replay_));
            EXPECT_EQ(std::memcmp(input_log, original_log_, sizeof original_log_), 0);
        }
    }
}

// The kept practice: named with its frame, the original's log up to the take-over and what the
// player pressed after it, so it re-enacts frame for frame what was played (a press on the
// falling frames of the step taken over included); it is never sent and never the best score,
// and goes to a slot only when the player says so.
TEST_F(TakeOver, KeptAsAPracticeNeverABest)
{
    int frame = first_frame([](const PlainFrame& f) {
        return is_mid_step(f);
    });
    open_golden();
    seek_playback(frame);
    theatre_pass({TAKE_OVER_KEY});
    int taken_step = play_frame;
    std::vector<std::string> played;  // the state after each live frame, from frame + 1 on
    const int pattern[] = {KEY_Z, KEY_RIGHT, KEY_DOWN, KEY_X, KEY_LEFT, KEY_Z, KEY_UP};  // a turn first: it shows when it acted
    for (int k = 0; scene == SCENE_PLAY; k++) {
        if (time_is_up())
            set_keys({KEY_Z});
        else if (k % 3 == 0)  // from the first live frame on, still in the step taken over
            set_keys({pattern[(k / 3) % 7]});
        else
            set_keys({});
        live_game_frame();
        played.push_back(state_line(frame + 1 + k));
    }
    ASSERT_EQ(scene, SCENE_RESULT);
    int practice_score = score;

    fs::path folder = fs::path(enter_scratch_dir(false)) / "history";
    ASSERT_EQ(save_marked_game_to_history_at(folder.c_str(), 1700000000, GAME_FINISHED, live_kind, practice_taken_at), 0);
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(folder))
        kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    std::string name = kept[0].filename().string();
    EXPECT_NE(name.find("_practice" + std::to_string(frame) + ".dat"), std::string::npos) << name;
    int taken_at = 0;
    EXPECT_EQ(history_name_kind(name.c_str(), &taken_at), HISTORY_PRACTICE);
    EXPECT_EQ(taken_at, frame);
    EXPECT_EQ(history_name_score(name.c_str()), practice_score);

    const unsigned char* log;
    int seed;
    ASSERT_EQ(read_replay_log(kept[0].c_str(), &log, &seed), REPLAY_FILE_BYTES);
    EXPECT_EQ(std::memcmp(log, original_log_, static_cast<size_t>(taken_step)), 0);
    start_playback(log, seed);
    for (int f = 1; f <= frame; f++)
        playback_step(0, 0, nullptr);
    for (size_t k = 0; k < played.size(); k++) {
        playback_step(0, 1, nullptr);
        ASSERT_EQ(state_line(frame + 1 + static_cast<int>(k)), played[k]);
    }
    EXPECT_EQ(score, practice_score);

    // The result screen: no best score, and a slot only after the question.
    score = practice_score;
    Saved best(hi_score);
    hi_score = 0;
    scene = SCENE_RESULT;
    result_choice = 1;
    set_keys({KEY_Z});
    result_screen();
    EXPECT_EQ(result_asking, 1);
    EXPECT_EQ(scene, SCENE_RESULT);
    set_keys({KEY_X});
    result_screen();
    EXPECT_EQ(result_asking, 0);
    result_choice = 4;  // keep it in no slot
    set_keys({KEY_Z});
    result_screen();
    EXPECT_EQ(scene, SCENE_TITLE);
    EXPECT_EQ(hi_score, 0);
    live_kind_pass();
    EXPECT_EQ(live_kind, HISTORY_PLAIN);
}

// On a touch screen the take-over is its own button: it presses the theatre's key itself (a
// touch take-over is the same press as a key's), and the theatre's hint names it by its letter.
TEST(TakeOverButton, PressesTheTheatresKeyAndIsWhatItsHintNames)
{
    int button = touch_button_named("take_over");
    ASSERT_GE(button, 0);
    EXPECT_EQ(touch_buttons[button].game_key, TAKE_OVER_KEY);
    EXPECT_EQ(touch_buttons[button].pad_button, -1);
    ASSERT_NE(touch_buttons[button].label, nullptr);
    const char* line = "T：ここから自分で遊ぶ　H：このキーの説明";
    null_set_touch_in_use(1);
    std::string shown = key_hint(line);
    null_set_touch_in_use(0);
    size_t label_length = std::strlen(touch_buttons[button].label);
    EXPECT_EQ(shown.substr(0, label_length), touch_buttons[button].label);
    EXPECT_EQ(shown.substr(label_length), "：ここから自分で遊ぶ　H：このキーの説明");
    EXPECT_STREQ(key_hint(line), line) << "keys are named as keys while no touch screen is in use";
}

// The history's names: each mark read back, and names that only look like one refused.
TEST(PracticeNames, MarksReadBack)
{
    const struct {
        const char* name;
        int score;
        int kind;
        int taken_at;
    } cases[] = {
        {"2026-12-20_10-00-00_012345.dat", 12345, HISTORY_PLAIN, 0},
        {"2026-12-20_10-00-00_012345_quit.dat", 12345, HISTORY_PLAIN, 0},
        {"2026-12-20_10-00-00_012345_race.dat", 12345, HISTORY_RACE, 0},
        {"2026-12-20_10-00-00_012345_race-2.dat", 12345, HISTORY_RACE, 0},
        {"2026-12-20_10-00-00_012345_practice4321.dat", 12345, HISTORY_PRACTICE, 4321},
        {"2026-12-20_10-00-00_012345_practice999999-9.dat", 12345, HISTORY_PRACTICE, 999999},
        {"2026-12-20_10-00-00_012345_practice.dat", -1, HISTORY_PLAIN, 0},
        {"2026-12-20_10-00-00_012345_practice0.dat", -1, HISTORY_PLAIN, 0},
        {"2026-12-20_10-00-00_012345_practice1234567.dat", -1, HISTORY_PLAIN, 0},
        {"2026-12-20_10-00-00_012345_racer.dat", -1, HISTORY_PLAIN, 0},
    };
    for (const auto& c : cases) {
        int taken_at = -1;
        EXPECT_EQ(history_name_score(c.name), c.score) << c.name;
        EXPECT_EQ(history_name_kind(c.name, &taken_at), c.kind) << c.name;
        EXPECT_EQ(taken_at, c.taken_at) << c.name;
    }
}

}  // namespace

namespace {

// Watching a practice from the history, its progress bar marks the frame it was taken over at;
// another replay shows no mark, and the mark leaves the rest of the frame as it was.
TEST_F(TakeOver, APracticesTheatreMarksTheTakeOver)
{
    open_golden();
    overlay_hidden = 0;
    note_theatre_file("/some/folder/2026-12-20_10-00-00_000100_practice600.dat");
    EXPECT_EQ(theatre_mark, 600);
    EXPECT_STREQ(theatre_origin, "2026-12-20");
    seek_playback(10);
    theatre_pass({KEY_SPACE});
    std::vector<unsigned> marked = snapshot();
    note_theatre_file("replay1.dat");
    EXPECT_EQ(theatre_mark, 0);
    EXPECT_STREQ(theatre_origin, "");
    theatre_pass({});
    std::vector<unsigned> plain = snapshot();
    int x = OVERLAY_LEFT + (OVERLAY_RIGHT - OVERLAY_LEFT) * 600 / transport_length;
    EXPECT_GT(count_differences(marked, plain, x - 1, PROGRESS_TOP - 3, x + 2, PROGRESS_TOP + PROGRESS_HEIGHT + 3), 0);
    EXPECT_EQ(count_differences(marked, plain, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT),
              count_differences(marked, plain, x - 1, PROGRESS_TOP - 3, x + 2, PROGRESS_TOP + PROGRESS_HEIGHT + 3));
    overlay_hidden = 1;
}

}  // namespace
