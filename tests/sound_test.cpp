// What the game sounds like: the sounds of the golden replays frame by frame, a playback sounding
// like its live game, the chain's climbing pitch, the clock's last ten seconds, the screens' and
// scenes' sounds, the music, mute, and the sound files made again byte for byte.
#include "puzzle_bot.h"
#include "puzzle_golden.h"
#include "puzzle_support.h"
#include "test_support.h"

#include "platform/i_audio.h"
#include "puzzle/clock.h"
#include "puzzle/events.h"
#include "screens/sounds.h"
#include "screens/help.h"
#include "screens/result.h"
#include "screens/title.h"
#include "save/score_file.h"
#include "shell/sound_cues.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// A sound's name is its file's name without folder and extension: "turn_cw".
static std::string sound_name(int id)
{
    if (id < 0 || id >= SOUND_TABLE_SIZE)
        return "?";
    return fs::path(sound_table[id].file).stem().string();
}

// Collects the sounds the headless audio logged since the last call, tagged with `frame`.
struct SoundRecorder {
    std::vector<std::string> lines;
    int seen = 0;
    void take(int frame)
    {
        for (; seen < null_sound_count(); seen++)
            lines.push_back(std::to_string(frame) + " " + sound_name(null_sound(seen).id));
    }
    int count(const std::string& name) const
    {
        int n = 0;
        for (const std::string& line : lines)
            n += line.substr(line.find(' ') + 1) == name;
        return n;
    }
};

static void start_recording(void)
{
    i_audio_start();
    audio_set_muted(0);
    audio_set_volumes(DEFAULT_EFFECTS_LEVEL, DEFAULT_MUSIC_LEVEL);
    null_reset_sound_log();
}

static std::string golden_path(const std::string& name) { return std::string(VIREEL_SOURCE_DIR) + "/tests/golden/" + name; }

// The sounds of a golden replay's re-enactment (the rules alone, each frame's events sounded as
// the game's frame sounds them), one "frame name" line each.
static std::vector<std::string> golden_replay_sounds(const GoldenReplay& replay)
{
    start_recording();
    SoundRecorder recorder;
    reenact_golden_replay(replay, [&](int frame) {
        play_rule_event_sounds();
        recorder.take(frame);
    });
    return recorder.lines;
}

// Writes the lists afresh: VIREEL_WRITE_GOLDEN_SOUNDS=1 build/sound_test --gtest_filter=Golden*
TEST(GoldenSounds, EveryReplaySoundsAsItsListFrameByFrame)
{
    bool rewrite = std::getenv("VIREEL_WRITE_GOLDEN_SOUNDS") != nullptr;
    for (const char* name : GOLDEN_NAMES) {
        static GoldenReplay replay;
        ASSERT_TRUE(read_golden_replay(golden_path(std::string(name) + ".replay"), replay)) << name;
        std::vector<std::string> got = golden_replay_sounds(replay);
        std::string list_path = golden_path(std::string(name) + ".sounds");
        if (rewrite) {
            std::ofstream out(list_path);
            for (const std::string& line : got)
                out << line << "\n";
        }
        std::vector<std::string> expected;
        std::ifstream in(list_path);
        for (std::string line; std::getline(in, line);)
            expected.push_back(line);
        ASSERT_GT(expected.size(), 50u) << name;
        for (size_t i = 0; i < expected.size() && i < got.size(); i++)
            ASSERT_EQ(got[i], expected[i]) << name << ": first difference in sound " << i + 1;
        EXPECT_EQ(got.size(), expected.size()) << name;
    }
}

// A live game by the bot and its playback make the same sounds on the same frames, and a whole
// game sounds every kind of play event.
TEST(GameSounds, APlaybackSoundsLikeItsLiveGame)
{
    start_recording();
    i_set_drawing(0);
    release_all_key_counters();
    new_live_game(4242);
    scene = SCENE_PLAY;
    PuzzleBot bot = make_bot(7, 1 << 30);
    SoundRecorder live;
    std::vector<std::array<unsigned char, KEY_COUNT>> keys;
    int frame = 0;
    while (scene == SCENE_PLAY && frame < 30000) {
        std::array<unsigned char, KEY_COUNT> k;
        bot_keys(bot, k.data());
        keys.push_back(k);
        update_key_hold(k.data());
        live_game_frame();
        live.take(++frame);
    }
    ASSERT_EQ(scene, SCENE_RESULT);
    for (const char* name : {"countdown", "start", "cursor_move", "turn_cw", "turn_ccw", "landing", "clear1", "clear2",
                             "clock_tick", "time_up"})
        EXPECT_GT(live.count(name), 0) << name;
    EXPECT_EQ(live.count("countdown"), 3);
    EXPECT_EQ(live.count("time_up"), 1);
    EXPECT_GE(live.count("clock_tick"), TICKING_SECONDS) << "more when clears bring the clock back over a second";

    game_seed = 4242;
    release_all_key_counters();
    open_playback();
    null_reset_sound_log();
    SoundRecorder playback;
    for (size_t f = 0; f < keys.size(); f++) {
        replay_scene_pass(keys[f].data());
        playback.take(static_cast<int>(f + 1));
    }
    EXPECT_EQ(playback.lines, live.lines);
}

// Two groups, one falling into the other's place: chain 1 then chain 2, each a step higher.
TEST(GameSounds, AChainClimbsInPitchUpToItsCap)
{
    start_recording();
    start_live_game(77);
    set_board({
        "------",
        "------",
        "------",
        "------",
        "------",
        "6-----",
        "6-----",
        "6-----",
        "5-----",
        "5-----",
        "5-----",
        "56----",
    });
    SoundRecorder recorder;
    for (int frame = 1; frame <= 1000 && (frame < 5 || combo != 0 || clear_wait > 0 || board_has_empty_cell()); frame++) {
        live_game_frame();
        recorder.take(frame);
    }
    std::vector<std::string> clears;
    for (const std::string& line : recorder.lines)
        if (line.find(" clear") != std::string::npos)
            clears.push_back(line.substr(line.find(' ') + 1));
    ASSERT_GE(clears.size(), 2u);
    EXPECT_EQ(clears[0], "clear1");
    EXPECT_EQ(clears[1], "clear2");
    EXPECT_EQ(recorder.count("landing"), static_cast<int>(clears.size()));

    const struct {
        int chain;
        const char* sound;
    } pitches[] = {{0, "clear1"}, {1, "clear1"}, {3, "clear3"}, {CLEAR_PITCHES, "clear8"}, {CLEAR_PITCHES + 5, "clear8"}};
    for (const auto& p : pitches) {
        null_reset_sound_log();
        play_clear_sound(p.chain);
        ASSERT_EQ(null_sound_count(), 1);
        EXPECT_EQ(sound_name(null_sound(0).id), p.sound) << "chain " << p.chain;
    }
}

// Ticks fall on the last ten whole seconds only while the clock runs down: none before, none
// while BOOST holds it, and "TIME UP" once.
TEST(GameSounds, TheClockTicksItsLastTenSecondsThenTimeIsUp)
{
    const struct {
        const char* what;
        int left;   // time left when the frames start
        bool boost; // BOOST holding the clock for the whole run
        int ticks;
        int time_up;
    } cases[] = {
        {"from 12 s", 12 * 60, false, 10, 1},
        {"from 5.5 s", 330, false, 5, 1},
        {"from exactly 10 s", 600, false, 9, 1},
        {"during BOOST", 300, true, 0, 0},
    };
    for (const auto& c : cases) {
        start_recording();
        start_live_game(5);
        set_board(filler_board());
        time_limit = play_frame + c.left;
        if (c.boost) {
            boost_active = 1;
            boost_gauge = 1 << 20;
        }
        SoundRecorder recorder;
        for (int frame = 1; frame <= c.left + 200; frame++) {
            live_game_frame();
            recorder.take(frame);
        }
        EXPECT_EQ(recorder.count("clock_tick"), c.ticks) << c.what;
        EXPECT_EQ(recorder.count("time_up"), c.time_up) << c.what;
        if (c.ticks > 1) {
            int a = std::stoi(recorder.lines[0]), b = std::stoi(recorder.lines[1]);
            EXPECT_EQ(b - a, FRAMES_PER_SECOND) << c.what << ": a second apart";
        }
    }
}

// The whole program, headless: the intro's end, the menu, the countdown, the pause, M.
class SoundLoop : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        dir = enter_scratch_dir(true);
        null_set_clock(1000);
        null_release_all_keys();
        ASSERT_EQ(game_start(), 0);
        finish_loading();
        audio_set_muted(0);
        null_reset_sound_log();
    }
    void TearDown() override
    {
        game_shutdown();
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(dir);
    }
    // The sounds logged since the last reset, by name, with the pass they started on.
    std::vector<std::string> heard(void)
    {
        std::vector<std::string> names;
        for (int k = 0; k < null_sound_count(); k++)
            names.push_back(sound_name(null_sound(k).id));
        return names;
    }
};

TEST_F(SoundLoop, MenuCountdownAndPauseSoundOnTheirFrames)
{
    title_frame = 320;  // near the end of the intro
    title_choice = 1;
    int start = null_presented_frames();
    run_passes(20);
    ASSERT_EQ(heard(), std::vector<std::string>{"logo_land"});
    EXPECT_EQ(null_sound(0).frame - start, 330 + 1 - 321) << "on the frame the menu first shows";
    EXPECT_EQ(null_music(), MUSIC_TITLE);

    null_reset_sound_log();
    tap_key(KEY_DOWN);
    tap_key(KEY_UP);
    hold_keys({KEY_UP, KEY_DOWN});  // up and down at once leave the choice where it was: no click
    run_passes(1);
    null_release_all_keys();
    run_passes(1);
    tap_key(KEY_Z);
    ASSERT_EQ(scene, SCENE_PLAY);
    run_passes(COUNTDOWN_FRAMES + 5);
    EXPECT_EQ(heard(), (std::vector<std::string>{"menu_move", "menu_move", "menu_confirm", "countdown", "countdown",
                                                 "countdown", "start"}));
    EXPECT_EQ(null_sound(4).frame - null_sound(3).frame, 60);
    EXPECT_EQ(null_sound(6).frame - null_sound(5).frame, 59) << "the start sounds on the countdown's last frame";
    EXPECT_EQ(null_music(), MUSIC_PLAY) << "the game's music starts with play";

    null_reset_sound_log();
    int loud = null_music_volume();
    tap_key(KEY_ESCAPE);
    ASSERT_EQ(scene, SCENE_PAUSE);
    EXPECT_LT(null_music_volume(), loud) << "the music ducks under the pause";
    EXPECT_GT(null_music_volume(), 0);
    tap_key(KEY_ESCAPE);
    ASSERT_EQ(scene, SCENE_PLAY);
    EXPECT_EQ(heard(), (std::vector<std::string>{"pause_in", "pause_out"}));
    EXPECT_EQ(null_music_volume(), loud);
}

TEST_F(SoundLoop, MSilencesEverythingUntilPressedAgain)
{
    title_frame = 400;
    title_choice = 1;
    run_passes(2);
    int loud = null_music_volume();
    ASSERT_GT(loud, 0);
    tap_key(KEY_M);
    EXPECT_EQ(audio_muted(), 1);
    EXPECT_EQ(null_music_volume(), 0);
    tap_key(KEY_DOWN);
    tap_key(KEY_Z);
    EXPECT_EQ(null_sound_count(), 0) << "no sound while muted";
    tap_key(KEY_M);
    EXPECT_EQ(audio_muted(), 0);
    EXPECT_EQ(null_music_volume(), loud);
    tap_key(KEY_DOWN);
    EXPECT_EQ(heard(), std::vector<std::string>{"menu_move"});

    // Volumes from the settings scale both; level 0 silences the effects.
    audio_set_volumes(0, 10);
    run_passes(1);
    EXPECT_EQ(null_music_volume(), AUDIO_FULL_VOLUME);
    null_reset_sound_log();
    tap_key(KEY_DOWN);
    EXPECT_EQ(null_sound_count(), 0);
    audio_set_volumes(DEFAULT_EFFECTS_LEVEL, DEFAULT_MUSIC_LEVEL);
}

// The help text blips while it types, softly and not on every character, and Z turns the page.
TEST_F(SoundLoop, HelpTypesWithBlipsAndTurnsItsPage)
{
    title_frame = 400;
    title_choice = 3;
    tap_key(KEY_Z);
    ASSERT_EQ(scene, SCENE_HELP);
    null_reset_sound_log();
    run_passes(500);  // the first page has typed out
    int blips = 0;
    for (const std::string& name : heard())
        blips += name == "help_blip";
    EXPECT_EQ(blips, null_sound_count()) << "nothing else sounds while the text types";
    int characters = 0;  // full-width characters on the page
    for (int j = 0; j < 3; j++)
        characters += sjis_length(help_text[j]) / 2;
    EXPECT_GT(blips, 5);
    EXPECT_LE(blips, characters / 3) << "a blip for every few characters, not each";
    null_reset_sound_log();
    tap_key(KEY_Z);
    EXPECT_EQ(heard(), std::vector<std::string>{"page_turn"});
    EXPECT_EQ(help_page, 1);
}

// Z after "TIME UP" leads to the result, which sounds the points or, over the best, the
// fanfare; keeping the game in a slot sounds the save, declining it a plain confirm.
TEST_F(SoundLoop, TheResultSoundsItsPointsAndTheSave)
{
    const struct {
        int score, hi_score, choice;
        std::vector<std::string> expected;
    } cases[] = {
        {500, 900, 4, {"result", "menu_confirm"}},
        {1500, 900, 1, {"hi_score", "replay_saved"}},
    };
    for (const auto& c : cases) {
        new_live_game(3);
        countdown = 0;
        scene = SCENE_PLAY;
        set_board(filler_board());
        time_limit = play_frame - TIME_UP_WAIT - 5;  // time was up long ago
        score = c.score;
        hi_score = c.hi_score;
        null_reset_sound_log();
        tap_key(KEY_Z);
        ASSERT_EQ(scene, SCENE_RESULT);
        result_choice = c.choice;
        tap_key(KEY_Z);
        ASSERT_EQ(scene, SCENE_TITLE);
        EXPECT_EQ(heard(), c.expected) << "score " << c.score;
    }
}

// Every row of the table names a file that is there; running the generator again gives the
// same bytes.
TEST(SoundFiles, EveryRowHasItsFileAndTheGeneratorRemakesThemExactly)
{
    for (const SoundRow& row : sound_table)
        EXPECT_TRUE(fs::is_regular_file(repository_assets / row.file)) << row.file;
    for (const MusicRow& row : music_table)
        EXPECT_TRUE(fs::is_regular_file(repository_assets / row.file)) << row.file;
#ifndef VIREEL_MAKE_SOUNDS
    GTEST_SKIP() << "the generator is not built (no libvorbisenc)";
#else
    std::string dir = enter_scratch_dir(false);
    std::string command = std::string(VIREEL_MAKE_SOUNDS) + " " + dir;
    ASSERT_EQ(std::system(command.c_str()), 0);
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(repository_assets / "sound")) {
        fs::path made = fs::path(dir) / entry.path().filename();
        ASSERT_TRUE(fs::exists(made)) << made;
        std::ifstream a(entry.path(), std::ios::binary), b(made, std::ios::binary);
        std::stringstream sa, sb;
        sa << a.rdbuf();
        sb << b.rdbuf();
        EXPECT_TRUE(sa.str() == sb.str()) << entry.path().filename() << " differs when made again";
        compared++;
    }
    EXPECT_EQ(compared, static_cast<int>(SOUND_TABLE_SIZE) + MUSIC_TABLE_SIZE) << "no file in the folder beyond the table";
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
#endif
}
