// Racing a ghost: its panel shows, frame for frame, what the theatre shows of its game at half
// size; the live game beside it is the one it would be without a ghost; the result names the winner.
#include "puzzle_golden.h"
#include "screens_support.h"

#include "puzzle/clock.h"
#include "screens/ghost_panel.h"
#include "screens/language.h"
#include "screens/play_field.h"
#include "screens/race.h"
#include "screens/takeover.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// FNV-1a over the pixels of a box, read through `pixel(x, y)`.
template <typename Pixel>
uint64_t box_hash(int x0, int y0, int w, int h, Pixel pixel)
{
    uint64_t hash = 1469598103934665603ull;
    for (int y = y0; y < y0 + h; y++) {
        for (int x = x0; x < x0 + w; x++) {
            hash ^= static_cast<uint64_t>(pixel(x, y) & 0xFFFFFF);
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

// The theatre's field and gauge at half size: each pixel the mean of the four it stands for.
uint64_t half_size_field_hash(void)
{
    return box_hash(0, 0, GHOST_WIDTH, GHOST_HEIGHT, [](int x, int y) {
        const unsigned* at = i_screen_pixels() + 2 * y * SCREEN_WIDTH + GHOST_SOURCE_LEFT + 2 * x;
        unsigned quad[4] = {at[0], at[1], at[SCREEN_WIDTH], at[SCREEN_WIDTH + 1]};
        unsigned mean = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            unsigned sum = 0;
            for (unsigned p : quad)
                sum += (p >> shift) & 0xFF;
            mean |= (sum / 4) << shift;
        }
        return mean;
    });
}

// The panel's picture: as the game keeps it (no frame need be painted for it), or on the screen.
uint64_t picture_hash(void)
{
    const unsigned* picture = ghost_picture_pixels();
    return box_hash(0, 0, GHOST_WIDTH, GHOST_HEIGHT, [picture](int x, int y) { return picture[y * GHOST_WIDTH + x]; });
}

uint64_t panel_hash(void)
{
    const unsigned* screen = i_screen_pixels();
    return box_hash(GHOST_X, GHOST_Y, GHOST_WIDTH, GHOST_HEIGHT,
                    [screen](int x, int y) { return screen[y * SCREEN_WIDTH + x]; });
}

// The whole frame but the panel's box, as a weighted sum: every pixel by an odd weight of its
// own, so a change of any one pixel changes it (and it is quick enough for every frame).
uint64_t outside_panel_hash(void)
{
    const unsigned* screen = i_screen_pixels();
    uint64_t sum = 0;
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        bool panel_row = y >= GHOST_PANEL_TOP && y < GHOST_PANEL_BOTTOM;
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            uint64_t weight = 2u * static_cast<uint64_t>(y * SCREEN_WIDTH + x) + 1u;
            bool hidden = panel_row && x >= GHOST_PANEL_LEFT && x < GHOST_PANEL_RIGHT;
            sum += hidden ? 0 : (screen[y * SCREEN_WIDTH + x] & 0xFFFFFFu) * weight;
        }
    }
    return sum;
}

// The player's keys in the race: turns and moves now and then; once time is up, Z from frame
// `end_from` on to end it.
void press_for_frame(int frame, int end_from)
{
    static const int keys[] = {KEY_Z, KEY_RIGHT, KEY_X, KEY_DOWN, KEY_Z, KEY_LEFT, KEY_UP};
    if (time_is_up())
        set_keys(frame >= end_from ? std::initializer_list<int>{KEY_Z} : std::initializer_list<int>{});
    else if (frame % 4 == 0)
        set_keys({keys[(frame / 4) % 7]});
    else
        set_keys({});
}

// Frames whose painted picture the untouched-field check looks at: every fourth (a frame is
// painted only when its pixels are read, and painting is what such a test spends its time on).
const int LOOKED_AT_EVERY = 4;

struct LiveRun {
    std::vector<uint64_t> picture;  // the ghost's picture made for each frame
    std::vector<uint64_t> outside;  // the frames looked at, outside the panel
    std::vector<uint64_t> panel;    // the frames looked at, the panel on the screen
    std::vector<unsigned char> log;
    int score;
};

// Plays the live game that is dealt to its end with the same presses, frame by frame; with
// `look`, the frames looked at are painted and kept.
LiveRun play_live_game(int end_from, bool look)
{
    LiveRun run;
    for (int frame = 1; scene == SCENE_PLAY && frame < PLAYBACK_FRAME_CAP; frame++) {
        press_for_frame(frame, end_from);
        i_clear_screen();
        live_game_frame();
        if (race_running)
            run.picture.push_back(picture_hash());
        if (look && frame % LOOKED_AT_EVERY == 0) {
            run.outside.push_back(outside_panel_hash());
            run.panel.push_back(panel_hash());
        }
    }
    run.log.assign(input_log, input_log + INPUT_LOG_FRAMES);
    run.score = score;
    return run;
}

class Race : public ScreenTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(read_golden_replay(std::string(VIREEL_SOURCE_DIR) + "/tests/golden/boost_game.replay", replay_));
    }
    GoldenReplay replay_;
};

// Every frame of the ghost's panel is the theatre's frame of its game at half size, and once
// its game has ended it stays on the last.
TEST_F(Race, TheGhostIsTheTheatresGameAtHalfSize)
{
    std::vector<uint64_t> theatre;
    decode_replay(replay_.bytes, replay_.size);
    start_playback(input_log, game_seed);
    for (int outcome = FRAME_GOES_ON; outcome != FRAME_ENDS;) {
        i_clear_screen();
        outcome = playback_step(0, 1, draw_game_layer);
        theatre.push_back(half_size_field_hash());
    }

    decode_replay(replay_.bytes, replay_.size);
    ASSERT_EQ(race_loaded_replay(), 0);
    EXPECT_EQ(scene, SCENE_PLAY);
    EXPECT_EQ(live_kind, HISTORY_RACE);
    EXPECT_EQ(ghost_length, static_cast<int>(theatre.size()));
    EXPECT_EQ(ghost_final_score, stored_score(replay_));
    LiveRun race = play_live_game(ghost_length + 30, false);  // past the ghost's end, to see it stay there
    ASSERT_EQ(scene, SCENE_RESULT);
    ASSERT_GT(race.picture.size(), theatre.size());
    for (size_t k = 0; k < race.picture.size(); k++)
        ASSERT_EQ(race.picture[k], theatre[std::min(k, theatre.size() - 1)]) << "live frame " << k + 1;
}

// The live game beside a ghost is the game the same presses make without one: its log, its
// points, and its frames (but for the panel, which shows the ghost's picture).
TEST_F(Race, TheLiveGameIsUntouchedByTheGhost)
{
    decode_replay(replay_.bytes, replay_.size);
    int seed = game_seed;
    ASSERT_EQ(race_loaded_replay(), 0);
    LiveRun race = play_live_game(ghost_length + 30, true);
    ASSERT_EQ(scene, SCENE_RESULT);
    for (size_t k = 0; k < race.panel.size(); k++) {
        size_t frame = (k + 1) * LOOKED_AT_EVERY;
        ASSERT_EQ(race.panel[k], race.picture[frame - 1]) << "live frame " << frame;
    }

    live_kind = HISTORY_PLAIN;
    race_running = 0;
    scene = SCENE_PLAY;
    new_live_game(seed);
    LiveRun alone = play_live_game(ghost_length + 30, true);
    EXPECT_EQ(race.score, alone.score);
    EXPECT_TRUE(race.log == alone.log);
    ASSERT_EQ(race.outside.size(), alone.outside.size());
    for (size_t k = 0; k < race.outside.size(); k++)
        ASSERT_EQ(race.outside[k], alone.outside[k]) << "live frame " << (k + 1) * LOOKED_AT_EVERY;
}

// A race from a frame of its replay (the browser's #race=URL&from=N): the replay is taken over
// there, a practice, and the ghost beside it goes on from the same frame (one in a clear, where
// every frame's picture is another).
TEST_F(Race, FromAFrameTheGhostGoesOnFromTheTakeOver)
{
    std::string path = std::string(VIREEL_SOURCE_DIR) + "/tests/golden/boost_game.replay";
    decode_replay(replay_.bytes, replay_.size);
    start_playback(input_log, game_seed);
    std::vector<uint64_t> theatre;
    int from = 0;
    for (int frame = 1; from == 0 || frame <= from + 2; frame++) {
        i_clear_screen();
        playback_step(0, 0, draw_game_layer);
        theatre.push_back(half_size_field_hash());
        if (from == 0 && clear_wait == 30)
            from = frame;
    }

    ASSERT_EQ(race_replay_file_from(path.c_str(), from), 0);
    EXPECT_EQ(scene, SCENE_PLAY);
    EXPECT_EQ(live_kind, HISTORY_PRACTICE);
    EXPECT_EQ(practice_taken_at, from);
    EXPECT_EQ(race_running, 1);
    for (int frame = from + 1; frame <= from + 2; frame++) {
        set_keys({});
        i_clear_screen();
        live_game_frame();
        EXPECT_EQ(picture_hash(), theatre[frame - 1]) << "live frame " << frame;
    }
    race_running = 0;
    live_kind = HISTORY_PLAIN;
}

// Who won and by how much, the ghost's final score against the player's.
TEST_F(Race, TheResultSaysWhoWonAndByHowMuch)
{
    decode_replay(replay_.bytes, replay_.size);
    ASSERT_EQ(race_loaded_replay(), 0);
    const struct {
        int margin;
        const char* format;
        int shown;
    } cases[] = {
        {1200, "レースで勝ち: %d 点差", 1200},
        {-35, "レースで負け: %d 点差", 35},
        {0, "レースは引き分け", 0},
    };
    for (const auto& c : cases) {
        score = ghost_final_score + c.margin;
        char line[128], expected[128];
        ASSERT_TRUE(race_result_line(line, sizeof line));
        std::snprintf(expected, sizeof expected, tr(c.format), c.shown);
        EXPECT_STREQ(line, expected) << c.margin;
    }
    race_running = 0;
    char line[128] = "";
    EXPECT_FALSE(race_result_line(line, sizeof line));
    EXPECT_STREQ(line, "");
}

}  // namespace
