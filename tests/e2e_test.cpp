// A whole session headless through the real frame loop: title, a scripted game, the result screen,
// a save in slot 2, and the playback of slot 2 matching the live game frame by frame.
#include "test_support.h"

#include "puzzle/game.h"
#include "save/score_file.h"
#include "screens/replay_select.h"
#include "screens/result.h"
#include "screens/title.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// What must agree between a live frame and the same frame of its playback.
struct FrameState {
    int colors[BOARD_CELLS];
    int score, combo, time_limit, play_frame, boost_gauge, boost_active, clear_wait;
    int cursor_col, cursor_row, scene;

    bool operator==(const FrameState& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

FrameState capture(void)
{
    FrameState s;
    for (int c = 0; c < BOARD_COLUMNS; c++)
        for (int r = 0; r < BOARD_ROWS; r++)
            s.colors[c * BOARD_ROWS + r] = board[c][r].color;
    s.score = score;
    s.combo = combo;
    s.time_limit = time_limit;
    s.play_frame = play_frame;
    s.boost_gauge = boost_gauge;
    s.boost_active = boost_active;
    s.clear_wait = clear_wait;
    s.cursor_col = cursor_col;
    s.cursor_row = cursor_row;
    s.scene = scene;
    return s;
}

// Runs passes with every key up until `done` holds; fails the test after `limit` passes.
template <typename Done>
void idle_until(Done done, int limit)
{
    null_release_all_keys();
    for (int i = 0; i < limit && !done(); i++)
        ASSERT_EQ(game_pass(), 0);
    ASSERT_TRUE(done());
}

// The scripted player: a fixed pseudo-random choice of keys on about one frame in five, at any
// moment of the game (while pieces fall, right after a clear), Z most often.
struct Player {
    unsigned state = 12345;
    unsigned next(void)
    {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    }
    void choose_keys(int)
    {
        null_release_all_keys();
        if (next() % 5 != 0)
            return;
        static const int keys[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_Z, KEY_X};
        unsigned pick = next();
        for (int k = 0; k < 6; k++)
            if (pick & (1u << k) && (next() % 3 == 0))
                null_set_key(keys[k], 1);
        if (next() % 2 == 0)
            null_set_key(KEY_Z, 1);  // rotations often, so pieces clear and chains happen
    }
};

}  // namespace

TEST(Session, LiveGameSavedInSlotTwoPlaysBackExactly)
{
    enter_scratch_dir(true);
    null_set_clock(424242);
    null_release_all_keys();
    ASSERT_EQ(game_start(), 0);
    // The session checks the game's state; what each screen draws is checked by its own tests.
    i_set_drawing(0);

    idle_until([] { return title_frame > 331; }, 400);  // the intro and the black frames
    hold_keys({KEY_Z});                                    // "Game Start"
    ASSERT_EQ(game_pass(), 0);
    ASSERT_EQ(scene, SCENE_PLAY);
    int seed = game_seed;

    // The live game, until the player's Z leaves "TIME UP".
    std::vector<FrameState> live;
    Player player;
    int frames = 0;
    while (scene == SCENE_PLAY) {
        player.choose_keys(frames);
        ASSERT_EQ(game_pass(), 0);
        live.push_back(capture());
        ASSERT_LT(++frames, 100000);
    }
    ASSERT_EQ(scene, SCENE_RESULT);
    int final_score = score;
    EXPECT_GT(final_score, 0) << "the scripted game should clear something";

    // Reaching the result screen keeps the game in the history, before anything is chosen.
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator("history"))
        kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    std::ifstream kept_file(kept[0], std::ios::binary);
    std::vector<unsigned char> kept_bytes((std::istreambuf_iterator<char>(kept_file)), {});
    ASSERT_EQ(kept_bytes.size(), 36008u);
    EXPECT_EQ(std::memcmp(kept_bytes.data(), input_log, INPUT_LOG_FRAMES), 0);
    int kept_score = 0;
    std::memcpy(&kept_score, kept_bytes.data() + 36004, 4);
    EXPECT_EQ(kept_score, final_score);

    // Result screen: down to "replay2", confirm.
    idle_until([] { return key_hold[KEY_Z] == 0; }, 5);
    result_choice = 1;
    tap_key(KEY_DOWN);
    tap_key(KEY_Z);
    ASSERT_EQ(scene, SCENE_TITLE);
    EXPECT_EQ(replay_scores[1], final_score);
    std::ifstream replay_file("replay2.dat", std::ios::binary | std::ios::ate);
    EXPECT_EQ(replay_file.tellg(), 36008);

    // Title: "Replay"; selection: "replay2".
    tap_key(KEY_DOWN);
    tap_key(KEY_Z);
    ASSERT_EQ(scene, SCENE_REPLAY_SELECT);
    replay_choice = 1;
    game_seed = 0;  // the file, not memory, must supply the seed
    tap_key(KEY_DOWN);
    hold_keys({KEY_Z});
    ASSERT_EQ(game_pass(), 0);
    ASSERT_EQ(scene, SCENE_REPLAY);
    EXPECT_EQ(game_seed, seed);
    EXPECT_EQ(score, 0);

    // The playback, frame by frame against the live game; the viewer presses Z on the frame the
    // player did, to leave "TIME UP" at the same moment.
    for (size_t i = 0; i < live.size(); i++) {
        null_release_all_keys();
        if (i + 1 == live.size())
            null_set_key(KEY_Z, 1);
        ASSERT_EQ(game_pass(), 0);
        FrameState replayed = capture();
        replayed.scene = live[i].scene;  // the scenes differ by design: play against replay
        ASSERT_TRUE(replayed == live[i]) << "playback departs from the live game at frame " << i + 1
                                         << " (play_frame " << live[i].play_frame << ")";
    }
    EXPECT_EQ(scene, SCENE_REPLAY_SELECT);
    EXPECT_EQ(score, final_score);

    // "back", "Exit": the slot score and the best score reach the score file.
    tap_key(KEY_UP);
    tap_key(KEY_UP);
    ASSERT_EQ(replay_choice, 4);
    tap_key(KEY_Z);
    ASSERT_EQ(scene, SCENE_TITLE);
    title_choice = 4;
    tap_key(KEY_Z);
    EXPECT_EQ(game_pass(), 1);
    i_set_drawing(1);
    game_shutdown();
    std::ifstream save("save_data.dat", std::ios::binary);
    unsigned char bytes[16] = {};
    save.read(reinterpret_cast<char*>(bytes), 16);
    int slot2 = bytes[8] | bytes[9] << 8 | bytes[10] << 16 | bytes[11] << 24;
    int best = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24;
    EXPECT_EQ(slot2, final_score);
    EXPECT_EQ(best, final_score);
}
