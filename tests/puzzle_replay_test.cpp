// A live game and its playback from the same seed and log go the same way on every frame; a
// log of any bytes plays without leaving the rules' ranges.
#include "puzzle_bot.h"
#include "puzzle_support.h"

#include <gtest/gtest.h>

#include "puzzle/clock.h"

#include <array>
#include <cstring>
#include <random>

using KeyFrame = std::array<unsigned char, KEY_COUNT>;

struct PlayedGame {
    std::vector<std::string> lines;  // the state after each frame
    std::vector<KeyFrame> keys;      // the keys of each frame
    int last_scene;
};

// A live game played by the bot from the countdown until Z leaves it (or `limit` frames).
static PlayedGame play_live_game(int seed, unsigned bot_seed, int limit)
{
    PlayedGame game;
    i_set_drawing(0);
    release_all_key_counters();
    null_set_clock(seed);
    new_live_game(i_clock_ms());
    scene = SCENE_PLAY;
    PuzzleBot bot = make_bot(bot_seed, 1 << 30);
    for (int frame = 1; frame <= limit && scene == SCENE_PLAY; frame++) {
        KeyFrame keys;
        bot_keys(bot, keys.data());
        update_key_hold(keys.data());
        live_game_frame();
        game.keys.push_back(keys);
        game.lines.push_back(trace_line(frame));
    }
    game.last_scene = scene;
    return game;
}

TEST(LiveAndPlayback, TheSameSeedAndLogGiveTheSameGameOnEveryFrame)
{
    const struct {
        int seed;
        unsigned bot_seed;
    } games[] = {{4242, 1}, {99, 2}, {2000000000, 3}};
    for (const auto& g : games) {
        PlayedGame live = play_live_game(g.seed, g.bot_seed, 30000);
        ASSERT_EQ(live.last_scene, SCENE_RESULT);
        int live_score = score;
        EXPECT_GT(live_score, 400) << "the script should clear a good many groups";
        std::vector<unsigned char> log(input_log, input_log + INPUT_LOG_FRAMES);

        std::memset(input_log, 0xFF, sizeof input_log);  // whatever was in memory before the load
        std::copy(log.begin(), log.end(), input_log);
        game_seed = g.seed;
        release_all_key_counters();
        open_playback();
        for (size_t f = 0; f < live.lines.size(); f++) {
            replay_scene_pass(live.keys[f].data());
            ASSERT_EQ(trace_line(static_cast<int>(f + 1)), live.lines[f]) << "seed " << g.seed;
            ASSERT_EQ(scene == SCENE_REPLAY, f + 1 < live.lines.size()) << "ends on the same frame";
        }
        EXPECT_EQ(scene, SCENE_REPLAY_SELECT);
        EXPECT_EQ(score, live_score);
    }
}

// A restless player: on about one frame in four some key goes down, whatever the game is doing:
// while pieces fall, on the frame after a clear's animation, in the middle of a chain.
struct RestlessPlayer {
    unsigned state;
    unsigned next(void)
    {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    }
    void press_keys(unsigned char keys[KEY_COUNT])
    {
        static const int game_keys[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_Z, KEY_X};
        unsigned char held[KEY_COUNT];
        std::memcpy(held, keys, sizeof held);
        std::memset(keys, 0, KEY_COUNT);
        if (next() % 4 == 0) {
            int key = game_keys[next() % 6];
            keys[key] = held[key] ? 0 : 1;  // a key goes up between two presses
        }
    }
};

TEST(LiveAndPlayback, PressesAtAnyMomentPlayBackOnTheSameFrames)
{
    i_set_drawing(0);
    for (int game = 0; game < 200; game++) {
        SCOPED_TRACE(game);
        RestlessPlayer player{static_cast<unsigned>(game) + 1};
        release_all_key_counters();
        null_set_clock(1000 + 7919 * game);
        new_live_game(i_clock_ms());
        scene = SCENE_PLAY;
        std::vector<std::string> live;
        unsigned char keys[KEY_COUNT] = {};
        for (int frame = 1; scene == SCENE_PLAY && frame < 30000; frame++) {
            player.press_keys(keys);
            if (play_frame > time_limit + TIME_UP_WAIT + 1)
                keys[KEY_Z] = key_hold[KEY_Z] ? 0 : 1;  // fresh presses until "TIME UP" lets go
            update_key_hold(keys);
            live_game_frame();
            live.push_back(trace_line(frame));
        }
        ASSERT_EQ(scene, SCENE_RESULT);

        release_all_key_counters();
        open_playback();
        for (size_t f = 0; f < live.size(); f++) {
            std::memset(keys, 0, sizeof keys);
            keys[KEY_Z] = f + 1 == live.size();
            replay_scene_pass(keys);
            ASSERT_EQ(trace_line(static_cast<int>(f + 1)), live[f]);
        }
        EXPECT_EQ(scene, SCENE_REPLAY_SELECT);
    }
}

static void expect_in_range(const char* what, int value, int low, int high, int frame)
{
    ASSERT_GE(value, low) << what << " on frame " << frame;
    ASSERT_LE(value, high) << what << " on frame " << frame;
}

TEST(LiveAndPlayback, ALogOfAnyBytesPlaysPastItsEndWithinTheRules)
{
    std::mt19937 bytes(2);
    for (unsigned char& entry : input_log)
        entry = static_cast<unsigned char>(bytes());
    input_log[0] = 0xFF;
    input_log[INPUT_LOG_FRAMES - 1] = 0xFF;
    std::vector<unsigned char> log_copy(input_log, input_log + INPUT_LOG_FRAMES);
    game_seed = 31;
    i_set_drawing(0);
    release_all_key_counters();
    start_playback(input_log, game_seed);
    scene = SCENE_REPLAY;
    time_limit = 1 << 30;  // never time up: play on past the log
    int last_play_frame = 0;
    bool past_the_log_decoded = false;
    for (int frame = 1; play_frame <= INPUT_LOG_FRAMES + 100; frame++) {
        ASSERT_LT(frame, 200000);
        bool controls_may_run = countdown == 0 && clear_wait == 0;
        play_playback_frame(0, 0, false);
        for (int c = 0; c < BOARD_COLUMNS; c++) {
            for (int r = 0; r < BOARD_ROWS; r++) {
                expect_in_range("colour", board[c][r].color, COLOR_EMPTY, TOP_COLOR, frame);
                expect_in_range("breaking", breaking[c][r], COLOR_EMPTY, TOP_COLOR, frame);
            }
        }
        expect_in_range("cursor column", cursor_col, 1, 5, frame);
        expect_in_range("cursor row", cursor_row, 1, 11, frame);
        ASSERT_GE(play_frame, last_play_frame) << "frame " << frame;
        if (play_frame >= INPUT_LOG_FRAMES && controls_may_run && clear_wait == 0) {
            // A frame whose controls ran past the end of the log: nothing decoded.
            ASSERT_EQ(transport_keys_lit, 0) << "frame " << frame;
            past_the_log_decoded = true;
        }
        last_play_frame = play_frame;
    }
    EXPECT_TRUE(past_the_log_decoded);
    EXPECT_EQ(scene, SCENE_REPLAY);
    // Playing reads the log and never writes it: memory holds the replay as it was loaded.
    EXPECT_EQ(std::vector<unsigned char>(input_log, input_log + INPUT_LOG_FRAMES), log_copy);
}
