// The replay theatre: any use of the transport shows exactly the states of the plain playback, the
// overlay, pausing, and opening a replay named on the command line.
#include "puzzle_golden.h"
#include "screens_support.h"

#include "puzzle/trace.h"
#include "screens/playback_overlay.h"
#include "puzzle/playback.h"
#include "screens/play_field.h"
#include "screens/playback_screen.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Frames the reference runs past the end of the game, so fast forward never outruns it.
const int PAST_THE_END = 2000;

std::string state_line(int frame)
{
    char line[TRACE_LINE_MAX];
    format_trace_line(line, sizeof line, frame);
    return line;
}

class Playback : public ScreenTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(read_golden_replay(std::string(VIREEL_SOURCE_DIR) + "/tests/golden/boost_game.replay", replay_));
        overlay_hidden = 0;
        if (!plain_.empty())
            return;
        // The plain playback, nobody touching a key: the state and the keys shown after each frame.
        load_replay();
        plain_.push_back(state_line(0));
        plain_keys_.push_back(0);
        for (int frame = 1; frame <= transport_length + PAST_THE_END; frame++) {
            playback_step(0, 0, nullptr);
            plain_keys_.push_back(playback_keys);
            plain_.push_back(state_line(frame));
        }
    }
    void load_replay(void)
    {
        decode_replay(replay_.bytes, replay_.size);
        std::memset(key_hold, 0, sizeof key_hold);
        open_playback();
    }
    static void pass(const std::vector<int>& down) { playback_pass(down); }
    void expect_plain_state(const std::string& where)
    {
        ASSERT_GE(transport_frame, 1) << where;
        ASSERT_LT(transport_frame, static_cast<int>(plain_.size())) << where;
        ASSERT_EQ(state_line(transport_frame), plain_[transport_frame]) << where;
        ASSERT_EQ(transport_keys_lit, plain_keys_[transport_frame]) << where << " frame " << transport_frame;
    }

    GoldenReplay replay_;
    static std::vector<std::string> plain_;
    static std::vector<int> plain_keys_;
};
std::vector<std::string> Playback::plain_;
std::vector<int> Playback::plain_keys_;

const int SHIFT = KEY_LEFT_SHIFT;

// A step of a script: `passes` passes with `keys` held, then one with nothing held (so the next
// step presses anew); `frame` is where the playback must stand afterwards (-1: not checked).
struct Step {
    std::vector<int> keys;
    int passes;
    int frame;
};

TEST_F(Playback, TransportSequencesShowOnlyStatesOfThePlainPlayback)
{
    struct Script {
        const char* name;
        std::vector<Step> steps;
    };
    const Script scripts[] = {
        {"play, then back five seconds", {{{}, 499, -1}, {{KEY_LEFT}, 1, 200}, {{}, 50, 251}}},
        {"back five seconds near the start goes to the first frame", {{{}, 99, -1}, {{KEY_LEFT}, 1, 1}}},
        {"4x then 16x then back to the start",
         {{{KEY_RIGHT}, 100, 400}, {{SHIFT, KEY_RIGHT}, 100, 2001}, {{SHIFT, KEY_LEFT}, 1, 1}}},
        {"pause, step forward and back",
         {{{}, 299, 299}, {{KEY_SPACE}, 1, 300}, {{}, 30, 300}, {{KEY_PERIOD}, 1, 301}, {{KEY_PERIOD}, 1, 302},
          {{KEY_COMMA}, 1, 301}, {{KEY_COMMA}, 1, 300}, {{KEY_SPACE}, 1, 301}}},
        {"step back at frame 1 stays there",
         {{{KEY_SPACE}, 1, 0}, {{KEY_COMMA}, 1, 0}, {{KEY_PERIOD}, 1, 1}, {{KEY_COMMA}, 1, 1}, {{KEY_COMMA}, 1, 1}}},
        {"fast forward past the end, then back", {{{SHIFT, KEY_RIGHT}, 300, -1}, {{KEY_LEFT}, 1, -1}}},
        {"back while paused stays paused", {{{}, 999, -1}, {{KEY_SPACE}, 1, -1}, {{KEY_LEFT}, 1, 700}, {{}, 10, 700}}},
    };
    i_set_drawing(0);  // states only; the pictures are the overlay test's
    for (const Script& script : scripts) {
        load_replay();
        int checked = 0;
        for (const Step& step : script.steps) {
            for (int i = 0; i < step.passes; i++) {
                unsigned char keys[KEY_COUNT] = {};
                for (int code : step.keys)
                    keys[code] = 1;
                update_key_hold(keys);
                i_clear_screen();
                playback_screen();
                ASSERT_EQ(scene, SCENE_REPLAY) << script.name;
                if (transport_frame > 0)
                    expect_plain_state(std::string(script.name) + " step " + std::to_string(checked));
            }
            if (step.frame >= 0) {
                EXPECT_EQ(transport_frame, step.frame) << script.name << " step " << checked;
            }
            pass({});
            if (transport_frame > 0)
                expect_plain_state(std::string(script.name) + " after step " + std::to_string(checked));
            checked++;
        }
    }
    i_set_drawing(1);
}

// A long random use of every transport key: each state shown is still the plain playback's.
TEST_F(Playback, RandomTransportUseStaysOnThePlainPlayback)
{
    load_replay();
    i_set_drawing(0);
    const int choices[] = {KEY_SPACE, KEY_RIGHT, KEY_LEFT, KEY_PERIOD, KEY_COMMA, SHIFT, KEY_TAB};
    unsigned state = 99;
    for (int i = 0; i < 3000 && transport_frame < transport_length; i++) {
        std::vector<int> down;
        for (int code : choices) {
            state = state * 1103515245u + 12345u;
            if ((state >> 16) % 7 == 0)
                down.push_back(code);
        }
        pass(down);
        ASSERT_EQ(scene, SCENE_REPLAY);
        if (transport_frame > 0)
            expect_plain_state("pass " + std::to_string(i));
    }
    i_set_drawing(1);
}

TEST_F(Playback, SeeksToTheFirstMiddleAndLastFrames)
{
    load_replay();
    for (int frame : {1, transport_length / 2, transport_length, 2, transport_length - 1}) {
        seek_playback(frame);
        EXPECT_EQ(transport_frame, frame);
        expect_plain_state("seek to " + std::to_string(frame));
    }
    seek_playback(-5);
    EXPECT_EQ(transport_frame, 1);
    EXPECT_EQ(transport_length, static_cast<int>(plain_.size()) - 1 - PAST_THE_END);
}

// The theatre's keys show for four seconds from the opening, again on H, and never with the
// overlay hidden; the game's frame under them is the plain playback's.
TEST_F(Playback, TheTheatresKeysShowForAWhileAndOnH)
{
    auto keys_shown = [](void) { return count_color(270, 260, 620, 420, 0xFFFFFF) > 0; };
    load_replay();
    pass({});
    EXPECT_TRUE(keys_shown()) << "on opening";
    for (int i = 0; i < 4 * 60; i++)
        pass({});
    EXPECT_FALSE(keys_shown()) << "after four seconds";
    pass({KEY_H});
    EXPECT_TRUE(keys_shown()) << "H shows them again";
    pass({});
    pass({KEY_H});
    EXPECT_FALSE(keys_shown()) << "and H hides them";
    pass({KEY_H});
    pass({KEY_TAB});
    EXPECT_FALSE(keys_shown()) << "Tab hides the whole overlay";
    expect_plain_state("under the keys");
}

// Hidden, the overlay leaves the frame exactly as the plain playback draws it; shown, it changes
// only its own corner. Paused, the same frame stays on screen.
TEST_F(Playback, OverlayHiddenIsThePlainFramePausedHoldsIt)
{
    load_replay();
    for (int i = 0; i < 700; i++) {
        i_clear_screen();
        playback_step(0, 0, draw_game_layer);
    }
    std::vector<unsigned> plain = snapshot();

    load_replay();
    overlay_hidden = 1;
    for (int i = 0; i < 700; i++)
        pass({});
    EXPECT_EQ(count_differences(plain, snapshot(), 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT), 0);

    pass({KEY_TAB});
    EXPECT_EQ(overlay_hidden, 0);
    std::vector<unsigned> shown = snapshot();
    EXPECT_GT(count_differences(plain, shown, OVERLAY_LEFT, 420, 565, 470), 0);

    pass({KEY_SPACE});
    std::vector<unsigned> paused = snapshot();
    EXPECT_EQ(count_differences(shown, paused, 0, 0, 420, 420), 0) << "the frame shown when Space was pressed";
    EXPECT_GT(count_differences(shown, paused, OVERLAY_LEFT, 436, 432, 460), 0) << "PAUSE in the overlay";
    for (int i = 0; i < 30; i++)
        pass({});
    EXPECT_EQ(count_differences(paused, snapshot(), 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT), 0) << "it stands still";
}

TEST_F(Playback, CommandLineReplayPlaysThenReturnsToTheTitleAndBadFilesAreRefused)
{
    fs::path dir = fs::current_path() / "replays";  // inside the suite's scratch folder
    fs::create_directories(dir);
    std::ofstream((dir / "empty.dat").string());
    mkfifo((dir / "pipe.dat").c_str(), 0600);
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case refused[] = {
        {(dir / "missing.dat").string(), "No such file"},
        {(dir / "empty.dat").string(), "empty"},
        {dir.string(), "not a regular file"},
        {(dir / "pipe.dat").string(), "not a regular file"},
        {"/dev/null", "not a regular file"},
    };
    for (const Case& c : refused) {
        scene = SCENE_TITLE;
        testing::internal::CaptureStderr();
        EXPECT_EQ(open_replay_at_start(c.path.c_str()), -1) << c.path;
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_NE(said.find(c.path), std::string::npos) << said;
        EXPECT_EQ(scene, SCENE_TITLE);
    }

    std::string golden = std::string(VIREEL_SOURCE_DIR) + "/tests/golden/boost_game.replay";
    ASSERT_EQ(open_replay_at_start(golden.c_str()), 0);
    EXPECT_EQ(scene, SCENE_REPLAY);
    EXPECT_EQ(game_seed, get_le32(replay_.bytes + REPLAY_SEED_OFFSET));
    i_set_drawing(0);
    for (int i = 0; i < 20000 && scene == SCENE_REPLAY; i++)
        pass({i % 2 ? KEY_Z : KEY_RIGHT});
    i_set_drawing(1);
    EXPECT_EQ(scene, SCENE_TITLE) << "not the replay selection";
    EXPECT_EQ(score, stored_score(replay_));
}

}  // namespace
