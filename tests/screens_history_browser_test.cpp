// The history browser: reached from the replay selection, the list and its order, scrolling,
// broken files, and playing a kept game.
#include "screens_support.h"

#include "puzzle/game.h"
#include "save/file_io.h"
#include "save/history.h"
#include "save/replay_file.h"
#include "screens/history_browser.h"
#include "screens/playback_screen.h"
#include "screens/replay_select.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const long long FIRST_GAME_TIME = 1797455073LL;  // 2026-12-16 21:04:33 UTC

std::string golden(const char* name) { return std::string(VIREEL_SOURCE_DIR) + "/tests/golden/" + name + ".replay"; }

class HistoryBrowser : public ScreenTest {
protected:
    void SetUp() override
    {
        fs::remove_all("history");
        fs::create_directory("history");
        history_order = HISTORY_NEWEST_FIRST;
        std::memset(input_log, 0, sizeof input_log);
        input_log[7] = 0x04;
        game_seed = 1234;
    }
    // Kept game number `i` (later numbers are newer): one of the golden games under a history name.
    static std::string keep_game(int i, const char* which)
    {
        char name[HISTORY_NAME_MAX];
        history_file_name(FIRST_GAME_TIME + 3600LL * i, 100 + i, name, sizeof name);
        fs::copy_file(golden(which), fs::path("history") / name);
        return name;
    }
    static void frame(std::initializer_list<int> keys)
    {
        set_keys(keys);
        i_clear_screen();
        history_browser_screen();
    }
};

TEST_F(HistoryBrowser, OpensFromTheReplaySelectionWithoutDisturbingWhatMemoryHolds)
{
    keep_game(0, "boost_game");
    scene = SCENE_REPLAY_SELECT;
    set_keys({KEY_RIGHT});
    replay_select_screen();
    ASSERT_EQ(scene, SCENE_HISTORY);
    ASSERT_EQ(history_game_count, 1);
    EXPECT_EQ(history_games[0].readable, 1);
    EXPECT_GT(history_games[0].figures.score, 0);
    // Re-enacting the games to list them leaves the log and seed a missing slot would play.
    EXPECT_EQ(input_log[7], 0x04);
    EXPECT_EQ(game_seed, 1234);
    frame({KEY_X});
    EXPECT_EQ(scene, SCENE_REPLAY_SELECT);
}

// 20 games, the newest first; the selection stops at both ends and the list scrolls with it.
TEST_F(HistoryBrowser, SelectionStopsAtTheEndsAndTheListScrolls)
{
    for (int i = 0; i < 20; i++)
        keep_game(i, "wander_game");
    open_history_browser();
    ASSERT_EQ(history_game_count, 20);
    EXPECT_EQ(history_name_score(history_games[0].name), 119) << "newest first";
    frame({KEY_UP});
    EXPECT_EQ(history_choice, 0);
    for (int i = 0; i < 16; i++)
        frame({KEY_DOWN});
    EXPECT_EQ(history_choice, 16);
    EXPECT_EQ(history_top, 16 - HISTORY_VISIBLE_ROWS + 1);
    for (int i = 0; i < 10; i++)
        frame({KEY_DOWN});
    EXPECT_EQ(history_choice, 19);
    for (int i = 0; i < 19; i++)
        frame({KEY_UP});
    EXPECT_EQ(history_choice, 0);
    EXPECT_EQ(history_top, 0);
}

TEST_F(HistoryBrowser, TabSortsBestFirstAndKeepsTheSelectedGame)
{
    std::string quiet = keep_game(0, "wander_game");
    keep_game(1, "boost_game");
    keep_game(2, "wander_game");
    open_history_browser();
    frame({KEY_DOWN});
    frame({KEY_DOWN});
    ASSERT_EQ(std::string(history_games[history_choice].name), quiet);
    frame({KEY_TAB});
    EXPECT_EQ(history_order, HISTORY_BEST_FIRST);
    for (int i = 1; i < history_game_count; i++)
        EXPECT_GE(history_games[i - 1].figures.score, history_games[i].figures.score);
    EXPECT_EQ(std::string(history_games[history_choice].name), quiet);
    frame({KEY_TAB});
    EXPECT_EQ(history_order, HISTORY_NEWEST_FIRST);
    EXPECT_EQ(history_choice, 2);
}

TEST_F(HistoryBrowser, ZPlaysAKeptGameAndNothingOnABrokenOne)
{
    keep_game(0, "boost_game");
    std::ofstream("history/2030-01-01_00-00-00_000001.dat") << "not a replay";
    open_history_browser();
    ASSERT_EQ(history_game_count, 2);
    ASSERT_EQ(history_games[0].readable, 0) << "the broken file is the newest";
    frame({KEY_Z});
    EXPECT_EQ(scene, SCENE_HISTORY);
    frame({KEY_DOWN});
    frame({KEY_Z});
    ASSERT_EQ(scene, SCENE_REPLAY);
    unsigned char bytes[REPLAY_FILE_BYTES];
    ASSERT_EQ(read_whole_file(golden("boost_game").c_str(), bytes, REPLAY_FILE_BYTES), REPLAY_FILE_BYTES);
    EXPECT_EQ(game_seed, get_le32(bytes + REPLAY_SEED_OFFSET));
    EXPECT_EQ(countdown, COUNTDOWN_FRAMES);
    EXPECT_GT(transport_length, START_TIME_LIMIT);
}

TEST_F(HistoryBrowser, NoHistoryFolderListsNothingAndZDoesNothing)
{
    fs::remove_all("history");
    open_history_browser();
    EXPECT_EQ(history_game_count, 0);
    frame({KEY_DOWN});
    frame({KEY_Z});
    EXPECT_EQ(scene, SCENE_HISTORY);
    EXPECT_FALSE(fs::exists("history")) << "looking makes no folder";
}

}  // namespace

// Thousands of games copied into the folder, all described by its index: every one is listed,
// best first reaches the oldest, and the list is whole from the first frame.
TEST_F(HistoryBrowser, FiveThousandGamesAreAllListed)
{
    const int games = 5000;
    std::string first = keep_game(0, "boost_game");
    fs::path original = fs::path("history") / first;
    struct stat file;
    ASSERT_EQ(stat(original.c_str(), &file), 0);
    long long modified = file.st_mtim.tv_sec * 1000000000LL + file.st_mtim.tv_nsec;
    std::string index = "vireel-history-index 1\n";
    std::string oldest;
    for (int i = 0; i < games; i++) {
        char name[HISTORY_NAME_MAX];
        history_file_name(FIRST_GAME_TIME + 3600LL * (i + 1), games - i, name, sizeof name);
        fs::create_hard_link(original, fs::path("history") / name);  // one file's bytes, 5,000 names
        index += std::string(name) + " " + std::to_string(file.st_size) + " " + std::to_string(modified) + " 1 " +
                 std::to_string(1000000 + games - i) + " 3 1 20 300 3600\n";
        if (i == 0)
            oldest = name;
    }
    fs::remove(original);
    { std::ofstream("history/index.txt") << index; }

    open_history_browser();
    EXPECT_EQ(history_game_count, games);
    frame({KEY_TAB});
    ASSERT_EQ(history_order, HISTORY_BEST_FIRST);
    EXPECT_EQ(history_games[0].name, oldest) << "the best game is the oldest";
    EXPECT_EQ(history_games[0].figures.score, 1000000 + games);
    for (int i = 0; i < history_game_count; i++)
        ASSERT_EQ(history_games[i].pending, 0) << history_games[i].name;
}
