// Faults from outside: the window closed in any scene, a folder gone, a save that cannot be renamed,
// a named pipe in a file's place, a game killed after a save.
#include "child_process.h"
#include "test_support.h"

#include "platform/i_text.h"
#include "puzzle/game.h"
#include "save/instance_lock.h"
#include "save/replay_file.h"
#include "save/score_file.h"
#include "screens/help.h"
#include "screens/language.h"
#include "screens/replay_select.h"
#include "screens/result.h"
#include "screens/title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

int le32_at(const std::vector<unsigned char>& bytes, size_t at)
{
    return static_cast<int>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                            static_cast<unsigned>(bytes[at + 3]) << 24);
}

// Runs passes with every key up until `done` holds or `limit` passes have run.
template <typename Done>
void idle_until(Done done, int limit)
{
    null_release_all_keys();
    for (int i = 0; i < limit && !done(); i++)
        ASSERT_EQ(game_pass(), 0);
}

// Taps `code` until `done` holds (a key acts only on frames where its screen reads it).
template <typename Done>
void tap_until(int code, Done done, int limit)
{
    for (int i = 0; i < limit && !done(); i++)
        tap_key(code);
}

void reach_menu(void) { idle_until([] { return title_frame > 331; }, 400); }

void reach_game(void)
{
    reach_menu();
    title_choice = 1;
    tap_key(KEY_Z);
    idle_until([] { return countdown == 0 && play_frame > 100; }, 400);
}

void reach_pause(void)
{
    reach_game();
    tap_until(KEY_ESCAPE, [] { return scene == SCENE_PAUSE; }, 50);
}

void reach_result(void)
{
    reach_game();
    i_set_drawing(0);  // the rest of the game needs no pictures
    idle_until([] { return play_frame > time_limit + 121 && combo == 0; }, 10000);
    i_set_drawing(1);
    tap_until(KEY_Z, [] { return scene == SCENE_RESULT; }, 5);
}

void reach_replay_select(void)
{
    reach_menu();
    title_choice = 2;
    tap_key(KEY_Z);
}

// Slot 1 chosen; an empty slot plays nothing, so this one holds what memory holds.
void choose_slot_1(void)
{
    replay_choice = 1;
    tap_key(KEY_Z);
    run_passes(300);
}

void reach_replay(void)
{
    reach_replay_select();
    write_replay_file(1);
    choose_slot_1();
}

void reach_help(void)
{
    reach_menu();
    title_choice = 3;
    tap_key(KEY_Z);
    run_passes(100);
}

class Faults : public ::testing::Test {
protected:
    std::string folder;
    void SetUp() override
    {
        folder = enter_scratch_dir(true);
        null_set_clock(2000);
        null_release_all_keys();
        ASSERT_EQ(game_start(), 0);
    }
};

TEST_F(Faults, ClosingTheWindowInAnySceneEndsTheLoopAndWritesTheScores)
{
    struct Case {
        const char* name;
        void (*reach)(void);
        int scene;
    };
    const Case cases[] = {
        {"title intro", [] { run_passes(50); }, SCENE_TITLE},
        {"game", reach_game, SCENE_PLAY},
        {"pause", reach_pause, SCENE_PAUSE},
        {"result", reach_result, SCENE_RESULT},
        {"replay selection", reach_replay_select, SCENE_REPLAY_SELECT},
        {"replay", reach_replay, SCENE_REPLAY},
        {"help", reach_help, SCENE_HELP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.reach();
        ASSERT_EQ(scene, c.scene);
        hi_score = 7000 + c.scene;
        replay_scores[2] = c.scene;
        null_close_window();
        EXPECT_EQ(game_pass(), 1);
        game_shutdown();
        std::vector<unsigned char> bytes = file_bytes("save_data.dat");
        ASSERT_EQ(bytes.size(), static_cast<size_t>(SCORE_FILE_BYTES));
        EXPECT_EQ(le32_at(bytes, 0), 7000 + c.scene);
        EXPECT_EQ(le32_at(bytes, 12), c.scene);
        fs::remove("save_data.dat");
        SetUp();
    }
    game_shutdown();
}

// The game plays in a folder of its own inside the scratch folder; with its folder gone, its
// files have nowhere to go, and none may turn up beside it.
TEST_F(Faults, AFolderRemovedUnderTheRunningGameEndsItQuietlyAndNothingIsWrittenElsewhere)
{
    game_shutdown();
    fs::remove("save_data.dat");
    fs::remove(ASSET_FOLDER_NAME);
    fs::create_directory("game");
    fs::create_directory_symlink(repository_assets, fs::path("game") / ASSET_FOLDER_NAME);
    fs::current_path("game");
    ASSERT_EQ(game_start(), 0);
    reach_game();
    fs::remove_all(fs::path(folder) / "game");
    null_close_window();
    EXPECT_EQ(game_pass(), 1);
    game_shutdown();
    EXPECT_TRUE(fs::is_empty(folder));
}

// A pipe in a file's place has no writer: a game that opened it for reading would wait forever.
TEST_F(Faults, ANamedPipeAsTheScoreFileOrAReplaySlotIsPassedOverAndTheGameRunsOn)
{
    game_shutdown();  // the game in the child takes the lock itself
    for (const char* name : {"save_data.dat", "replay1.dat"}) {
        SCOPED_TRACE(name);
        fs::remove("save_data.dat");
        ASSERT_EQ(mkfifo(name, 0644), 0);
        int status = run_in_child(
            [] {
                if (game_start() != 0)
                    return 1;
                reach_replay_select();
                choose_slot_1();  // the pipe is no replay: refused, and the menu runs on
                if (scene != SCENE_REPLAY_SELECT)
                    return 2;
                null_close_window();
                if (game_pass() != 1)
                    return 3;
                game_shutdown();
                return 0;
            },
            30);
        EXPECT_EQ(status, 0) << (status == CHILD_TIMED_OUT ? "the game hung" : "");
        EXPECT_TRUE(fs::is_fifo(name));
        fs::remove(name);
    }
}

// The same among the pictures and sounds, which the game opens before its first frame: it would
// never show a window. A folder of links to the real files, but for one pipe.
TEST_F(Faults, ANamedPipeAmongThePicturesOrSoundsIsAMissingFileAndTheGameStarts)
{
    game_shutdown();
    fs::remove(ASSET_FOLDER_NAME);
    fs::path real = repository_assets;
    for (const char* pipe : {"back.png", "title_image1.png", "sound/landing.wav", "sound/music_title.ogg"}) {
        SCOPED_TRACE(pipe);
        fs::remove_all(ASSET_FOLDER_NAME);
        fs::create_directories(fs::path(ASSET_FOLDER_NAME) / "sound");
        for (const char* sub : {"", "sound"})
            for (const fs::directory_entry& entry : fs::directory_iterator(real / sub))
                if (entry.is_regular_file())
                    fs::create_symlink(entry.path(), fs::path(ASSET_FOLDER_NAME) / sub / entry.path().filename());
        fs::path in_place = fs::path(ASSET_FOLDER_NAME) / pipe;
        ASSERT_TRUE(fs::remove(in_place));
        ASSERT_EQ(mkfifo(in_place.c_str(), 0644), 0);
        int status = run_in_child(
            [] {
                if (game_start() != 0)
                    return 1;
                run_passes(5);
                game_shutdown();
                return 0;
            },
            30);
        EXPECT_EQ(status, 0) << (status == CHILD_TIMED_OUT ? "the game hung at start" : "");
    }
}

// A picture the game goes without is said on stderr, as a sound is, however it is missing; without
// the pieces the field says which picture it lacks instead of showing an unplayable black field.
std::vector<std::string> texts_drawn;
void keep_text_drawn(int, int, int, const char* text) { texts_drawn.push_back(text); }

TEST_F(Faults, APictureGoneOrAPipeIsSaidAndAFieldWithoutPiecesSaysSo)
{
    game_shutdown();
    fs::remove(ASSET_FOLDER_NAME);
    fs::path real = repository_assets;
    struct Case {
        const char* picture;
        bool pipe;
    } cases[] = {{"piece.png", false}, {"back.png", true}, {"title_image1.png", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        fs::remove_all(ASSET_FOLDER_NAME);
        fs::create_directories(ASSET_FOLDER_NAME);
        for (const fs::directory_entry& entry : fs::directory_iterator(real))
            fs::create_symlink(entry.path(), fs::path(ASSET_FOLDER_NAME) / entry.path().filename());
        fs::path in_place = fs::path(ASSET_FOLDER_NAME) / c.picture;
        ASSERT_TRUE(fs::remove(in_place));
        if (c.pipe) {
            ASSERT_EQ(mkfifo(in_place.c_str(), 0644), 0);
        }
        testing::internal::CaptureStderr();
        ASSERT_EQ(game_start(), 0);
        finish_loading();
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(std::string("vireel: picture ") + in_place.string() + " left out: "), std::string::npos)
            << said;
        reach_game();
        texts_drawn.clear();
        i_watch_text(keep_text_drawn);
        run_passes(1);
        i_watch_text(nullptr);
        char note[256];
        std::snprintf(note, sizeof note, tr("駒の絵 %s が読めません"), "piece.png");
        bool noted = std::find(texts_drawn.begin(), texts_drawn.end(), note) != texts_drawn.end();
        EXPECT_EQ(noted, std::string(c.picture) == "piece.png") << note;
        game_shutdown();
    }
    SetUp();
}

// A game killed at any moment after its replay was saved still has the slot's score and the best
// on disk: they are written as soon as they change, not only when the game ends.
TEST_F(Faults, TheScoresReachTheDiskAsSoonAsASlotOrTheBestChanges)
{
    struct Case {
        const char* what;
        int choice;  // a slot, or 4 to keep none
        int slot1, best;
    };
    const Case cases[] = {
        {"a replay saved in slot 1 with a new best", 1, 4321, 4321},
        {"no replay kept, a new best", 4, 0, 4321},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hi_score = 100;
        replay_scores[0] = 0;
        reach_result();
        ASSERT_EQ(scene, SCENE_RESULT);
        score = 4321;
        result_choice = c.choice;
        tap_until(KEY_Z, [] { return scene != SCENE_RESULT; }, 5);
        std::vector<unsigned char> bytes = file_bytes("save_data.dat");  // the game is still running
        ASSERT_EQ(bytes.size(), static_cast<size_t>(SCORE_FILE_BYTES));
        EXPECT_EQ(le32_at(bytes, 0), c.best);
        EXPECT_EQ(le32_at(bytes, 4), c.slot1);
        game_shutdown();
        fs::remove("save_data.dat");
        SetUp();
    }
    game_shutdown();
}

TEST_F(Faults, ASaveThatCannotReplaceItsFileLeavesNoTemporaryFileAndTheOtherFilesAlone)
{
    // A folder where the slot file should be: the new replay is written in full and then
    // cannot be renamed over it.
    fs::create_directory("replay2.dat");
    for (int i = 0; i < INPUT_LOG_FRAMES; i++)
        input_log[i] = 0x10;
    write_replay_file(1);
    std::vector<unsigned char> slot1 = file_bytes("replay1.dat");
    input_log[0] = 0x3F;
    write_replay_file(2);
    EXPECT_TRUE(fs::is_directory("replay2.dat"));
    EXPECT_TRUE(fs::is_empty("replay2.dat"));
    EXPECT_TRUE(file_bytes("replay1.dat") == slot1);
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
        files += entry.path().filename() != ASSET_FOLDER_NAME;
    EXPECT_EQ(files, 2) << "a temporary file was left behind";
    game_shutdown();
}

}  // namespace
