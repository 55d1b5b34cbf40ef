// An hour of play through every screen with random keys: no crash, a sane game, and no memory growth.
#include "test_support.h"

#include "platform/i_text.h"
#include "puzzle/game.h"
#include "replay/replay_run.h"
#include "screens/title.h"
#include "screens/assets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>

namespace {

enum { HOUR_OF_FRAMES = 216000, WARM_UP_FRAMES = 30000, DRAW_EVERY = 10, SCREEN_COUNT = 9 };
// Allocator noise; the text cache is filled to its bound before the first measure (see
// fill_text_cache), so real growth, even 20 bytes a frame, shows well past this.
const long RSS_SLACK_KB = 1024;

// Draws more large distinct strings than the text cache keeps, so its memory is at its bound
// (256 strings or 2 million pixels) from the first measure on, whatever strings the game drew.
void fill_text_cache(void)
{
    i_set_drawing(1);
    for (int i = 0; i < 400; i++)
        i_draw_font_textf(0, 0, 0xFFFFFF, font_banner, 0, "%d filler %d", i, i);
}

// Resident memory of this process in kB, from /proc/self/status.
long resident_kb(void)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1)
            break;
    std::fclose(status);
    return kb;
}

// A player who hammers the keyboard: keys stay down for a few frames at a time, Z often (so every
// menu moves on), Escape seldom (so games get played between pauses), and never Z on "Exit".
struct Monkey {
    unsigned state = 20240611u;
    int hold_left = 0;
    unsigned char keys[KEY_COUNT] = {};

    unsigned next(void)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    void choose_keys(void)
    {
        if (hold_left-- <= 0)
            change_keys();
        // The title moves its choice before it reads Z, so Z goes with no move there, and not on "Exit".
        if (scene == SCENE_TITLE && keys[KEY_Z]) {
            keys[KEY_UP] = keys[KEY_DOWN] = 0;
            if (title_choice == 4)
                keys[KEY_Z] = 0;
        }
        // Right opens the settings from the title: only from "Exit", so the other items are taken too.
        if (scene == SCENE_TITLE && title_choice != 4)
            keys[KEY_RIGHT] = 0;
        null_set_keys(keys);
    }
    void change_keys(void)
    {
        hold_left = static_cast<int>(next() % 4);
        std::memset(keys, 0, sizeof keys);
        static const int codes[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_Z, KEY_X};
        unsigned pick = next();
        for (int k = 0; k < 6; k++)
            if ((pick >> (4 * k)) % 5 == 0)
                keys[codes[k]] = 1;
        // Seldom on the title, so its choice wanders over every item before one is taken.
        if (next() % (scene == SCENE_TITLE ? 12 : 3) == 0)
            keys[KEY_Z] = 1;
        if (next() % (scene == SCENE_PAUSE ? 20 : 400) == 0)
            keys[KEY_ESCAPE] = 1;
        // Left winds a playback back five seconds: pressed as often as elsewhere, a replay would
        // never reach its end; once in a long while, it still seeks.
        if (scene == SCENE_REPLAY && next() % 1000 != 0)
            keys[KEY_LEFT] = 0;
    }
};

bool in_game(int s) { return s == SCENE_PLAY || s == SCENE_REPLAY; }

#if defined(__SANITIZE_ADDRESS__)
const bool memory_is_measurable = false;  // the sanitizer's quarantine holds freed memory
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool memory_is_measurable = false;
#else
const bool memory_is_measurable = true;
#endif
#else
const bool memory_is_measurable = true;
#endif

TEST(LongRun, AnHourOfRandomKeysThroughEveryScreen)
{
    enter_scratch_dir(true);
    null_set_clock(5000);
    null_release_all_keys();
    ASSERT_EQ(game_start(), 0);
    Monkey monkey;
    std::set<int> scenes_seen;
    int previous_scene = scene, previous_play_frame = 0, games = 0;
    long warm_kb = 0;
    int warm_frame = 0;
    int warm_rasterised = 0;
    for (int frame = 1; frame <= HOUR_OF_FRAMES; frame++) {
        monkey.choose_keys();
        // Every frame runs the rules; one in ten is drawn too, which keeps the hour to seconds.
        i_set_drawing(frame % DRAW_EVERY == 0);
        ASSERT_EQ(game_pass(), 0) << "the loop ended at frame " << frame;
        scenes_seen.insert(scene);
        ASSERT_TRUE(scene >= SCENE_TITLE && scene <= SCENE_KEY_LIST) << scene << " at frame " << frame;
        bool new_game = in_game(scene) && !in_game(previous_scene) && previous_scene != SCENE_PAUSE;
        if (new_game) {
            games++;
            ASSERT_EQ(play_frame, 0) << "frame " << frame;
        } else if (scene == SCENE_PLAY) {  // a playback may be wound back (Left)
            ASSERT_GE(play_frame, previous_play_frame) << "frame " << frame;
        }
        // Before the first game the board and cursor hold their zero start values.
        const char* broken = games > 0 ? broken_game_invariant() : nullptr;
        ASSERT_EQ(broken, nullptr) << broken << " at frame " << frame;
        previous_scene = scene;
        previous_play_frame = play_frame;
        // Memory is measured from the first moment every screen has been drawn at least once.
        if (warm_frame == 0 && frame >= WARM_UP_FRAMES && scenes_seen.size() >= SCREEN_COUNT) {
            warm_frame = frame;
            fill_text_cache();
            warm_kb = resident_kb();
            warm_rasterised = i_text_rasterised();
        }
    }
    long end_kb = resident_kb();
    std::printf("long run: %d games; resident %ld kB at frame %d, %ld kB at the end; %d strings "
                "rasterised by frame %d, %d at the end\n",
                games, warm_kb, warm_frame, end_kb, warm_rasterised, warm_frame, i_text_rasterised());
    const int every_screen[] = {SCENE_TITLE, SCENE_PLAY,  SCENE_RESULT, SCENE_REPLAY,
                                SCENE_REPLAY_SELECT, SCENE_HELP, SCENE_PAUSE, SCENE_HISTORY, SCENE_SETTINGS};
    for (int s : every_screen)
        EXPECT_EQ(scenes_seen.count(s), 1u) << "never reached scene " << s;
    EXPECT_GE(games, 10);
    ASSERT_GT(warm_frame, 0) << "some screen was never reached";
    EXPECT_LE(warm_frame, HOUR_OF_FRAMES / 2) << "too little of the hour left to watch the memory";
    if (memory_is_measurable) {
        ASSERT_GT(warm_kb, 0);
        EXPECT_LE(end_kb, warm_kb + RSS_SLACK_KB);
    }
    game_shutdown();
}

}  // namespace
