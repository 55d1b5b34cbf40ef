// The history of games: names, writing, pruning to the best and the latest, the listing with its
// index, broken files, and the figures read off a re-enactment.
#include "puzzle_golden.h"
#include "test_support.h"

#include "save/file_io.h"
#include "save/history.h"
#include "save/replay_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// 2026-12-16 21:04:33 UTC.
const long long DECEMBER_EVENING = 1797455073LL;

std::string golden_path(const char* name) { return std::string(VIREEL_SOURCE_DIR) + "/tests/golden/" + name + ".replay"; }

void write_bytes(const fs::path& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> names_in(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A scratch folder per test, local time pinned to UTC so names are predictable.
class History : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        enter_scratch_dir(false);
        fs::create_directory("history");
        measured = 0;
    }

    // A stand-in for the re-enactment: counts its calls and reads the score from the file.
    static int fake_measure(const char* path, GameFigures* figures)
    {
        measured++;
        std::vector<unsigned char> bytes = read_bytes(path);
        std::memset(figures, 0, sizeof *figures);
        figures->score = get_le32(bytes.data() + INPUT_LOG_FRAMES + 4);
        figures->largest_chain = 3;
        return figures->score == 666 ? -1 : 0;  // 666: a replay that never ends
    }
    static void write_game(const char* name, int game_score)
    {
        std::vector<unsigned char> bytes(REPLAY_FILE_BYTES, 0);
        put_le32(bytes.data() + INPUT_LOG_FRAMES + 4, game_score);
        write_bytes(fs::path("history") / name, bytes);
    }
    static const HistoryGame* listed(const char* name)
    {
        for (int i = 0; i < history_game_count; i++)
            if (std::strcmp(history_games[i].name, name) == 0)
                return &history_games[i];
        return nullptr;
    }

    static int measured;
};
int History::measured;

TEST_F(History, NamesCarryDateTimeAndSixDigitScore)
{
    char name[HISTORY_NAME_MAX];
    ASSERT_EQ(history_file_name(DECEMBER_EVENING, 12345, name, sizeof name), 0);
    EXPECT_STREQ(name, "2026-12-16_21-04-33_012345.dat");
    ASSERT_EQ(history_file_name(DECEMBER_EVENING, 12345678, name, sizeof name), 0);
    EXPECT_STREQ(name, "2026-12-16_21-04-33_12345678.dat");
    EXPECT_EQ(history_file_name(DECEMBER_EVENING, 1, name, 10), -1);

    struct Case {
        const char* name;
        int score;
        int quit;
    };
    const Case cases[] = {
        {"2026-12-16_21-04-33_012345.dat", 12345, 0},
        {"2026-12-16_21-04-33_012345-2.dat", 12345, 0},
        {"2026-12-16_21-04-33_12345678.dat", 12345678, 0},
        {"2026-12-16_21-04-33_012345_quit.dat", 12345, 1},
        {"2026-12-16_21-04-33_012345_quit-3.dat", 12345, 1},
        {"2026-12-16_21-04-33_01234.dat", -1, 0},     // five digits
        {"2026-12-16_21-04-33_012345.dat~", -1, 0},
        {"2026-12-16 21-04-33_012345.dat", -1, 0},
        {"replay1.dat", -1, 0},
        {"index.txt", -1, 0},
        {"2026-12-16_21-04-33_012345-x.dat", -1, 0},
        {"2026-12-16_21-04-33_012345-2_quit.dat", -1, 0},  // the mark comes before a clash's number
        {"2026-12-16_21-04-33_012345_qui.dat", -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(history_name_score(c.name), c.score) << c.name;
        EXPECT_EQ(history_name_quit(c.name), c.quit) << c.name;
    }
}

TEST_F(History, SavedGameIsAReplayFileAndClashesGetASuffix)
{
    std::memset(input_log, 0, sizeof input_log);
    input_log[3] = 0x10;
    game_seed = 4242;
    score = 777;
    play_frame = 4000;
    fs::remove("history");  // made on the first save
    ASSERT_EQ(save_game_to_history_at("history", DECEMBER_EVENING, GAME_FINISHED), 0);
    ASSERT_EQ(save_game_to_history_at("history", DECEMBER_EVENING, GAME_FINISHED), 0);
    EXPECT_EQ(names_in("history"), (std::set<std::string>{"2026-12-16_21-04-33_000777.dat",
                                                           "2026-12-16_21-04-33_000777-2.dat"}));
    std::vector<unsigned char> bytes = read_bytes("history/2026-12-16_21-04-33_000777.dat");
    ASSERT_EQ(bytes.size(), static_cast<size_t>(REPLAY_FILE_BYTES));
    EXPECT_EQ(bytes[3], 0x10);
    EXPECT_EQ(get_le32(bytes.data() + INPUT_LOG_FRAMES), 4242);
    EXPECT_EQ(get_le32(bytes.data() + INPUT_LOG_FRAMES + 4), 777);
    EXPECT_EQ(fs::status("history").permissions() & fs::perms::all, fs::perms::owner_all)
        << "private, as every other folder of the game";

    // A game quit from the pause is marked in its name, and clashes the same way.
    ASSERT_EQ(save_game_to_history_at("history", DECEMBER_EVENING, GAME_QUIT), 0);
    ASSERT_EQ(save_game_to_history_at("history", DECEMBER_EVENING, GAME_QUIT), 0);
    std::set<std::string> names = names_in("history");
    EXPECT_EQ(names.count("2026-12-16_21-04-33_000777_quit.dat"), 1u);
    EXPECT_EQ(names.count("2026-12-16_21-04-33_000777_quit-2.dat"), 1u);
}

// The game goes on whatever happens to the history: one line on stderr, nothing else.
TEST_F(History, UnwritableFolderOrOverlongGameKeepsNothingAndSaysWhy)
{
    score = 5;
    play_frame = 4000;
    write_bytes("not_a_folder", {1});
    testing::internal::CaptureStderr();
    EXPECT_EQ(save_game_to_history_at("not_a_folder", DECEMBER_EVENING, GAME_FINISHED), -1);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot make not_a_folder: Not a directory"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);

    // A full disk: the file-size limit fails the write as ENOSPC would, and no torn file is left.
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old_limit, small = {1000, 1000};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    small.rlim_max = old_limit.rlim_max;
    setrlimit(RLIMIT_FSIZE, &small);
    testing::internal::CaptureStderr();
    int full = save_game_to_history_at("history", DECEMBER_EVENING, GAME_FINISHED);
    said = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(full, -1);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(fs::is_empty("history"));

    play_frame = INPUT_LOG_FRAMES;  // the log could not hold the whole game
    testing::internal::CaptureStderr();
    EXPECT_EQ(save_game_to_history_at("history", DECEMBER_EVENING, GAME_FINISHED), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(fs::is_empty("history"));
}

// 300 games an hour apart; the 50 oldest scored best. The 50 best and the 200 latest stay, the
// 50 between them go, and a file the game did not name is never touched.
TEST_F(History, PruningKeepsTheBestEvenWhenOldAndTheLatest)
{
    std::set<std::string> best, latest;
    for (int i = 0; i < 300; i++) {
        char name[HISTORY_NAME_MAX];
        int game_score = i < 50 ? 900000 + i : 1000 + i;
        ASSERT_EQ(history_file_name(DECEMBER_EVENING + 3600LL * i, game_score, name, sizeof name), 0);
        write_game(name, game_score);
        (i < 50 ? best : latest).insert(name);
        if (i >= 50 && i < 100)
            latest.erase(name);
    }
    write_game("friend.dat", 1);
    write_bytes("history/index.txt", {'x'});
    EXPECT_EQ(prune_history("history"), 50);
    std::set<std::string> want = best;
    want.insert(latest.begin(), latest.end());
    want.insert("friend.dat");
    want.insert("index.txt");
    EXPECT_EQ(names_in("history"), want);
    EXPECT_EQ(prune_history("history"), 0);
    EXPECT_EQ(prune_history("no_such_folder"), -1);
}

TEST_F(History, ListingMeasuresOnceThenReadsTheIndexUntilAFileChanges)
{
    write_game("2026-12-16_21-04-33_000300.dat", 300);
    write_game("2026-12-17_08-00-00_000100.dat", 100);
    write_game("2026-12-18_08-00-00_000200.dat", 200);
    ASSERT_EQ(list_history("history", fake_measure, 1), 3);
    EXPECT_EQ(measured, 3);
    EXPECT_STREQ(history_games[0].name, "2026-12-18_08-00-00_000200.dat") << "newest first";
    ASSERT_TRUE(fs::exists("history/index.txt"));

    measured = 0;
    ASSERT_EQ(list_history("history", fake_measure, 1), 3);
    EXPECT_EQ(measured, 0) << "every figure comes from the index";
    EXPECT_EQ(listed("2026-12-16_21-04-33_000300.dat")->figures.score, 300);
    EXPECT_EQ(listed("2026-12-16_21-04-33_000300.dat")->figures.largest_chain, 3);

    // The same name with other bytes and another time is measured again; the rest is not.
    write_game("2026-12-17_08-00-00_000100.dat", 150);
    fs::last_write_time("history/2026-12-17_08-00-00_000100.dat",
                        fs::last_write_time("history/2026-12-17_08-00-00_000100.dat") + std::chrono::seconds(5));
    ASSERT_EQ(list_history("history", fake_measure, 1), 3);
    EXPECT_EQ(measured, 1);
    EXPECT_EQ(listed("2026-12-17_08-00-00_000100.dat")->figures.score, 150);

    sort_history(HISTORY_BEST_FIRST);
    EXPECT_EQ(history_games[0].figures.score, 300);
    EXPECT_EQ(history_games[2].figures.score, 150);

    // A garbled index is measured around, never trusted.
    measured = 0;
    write_bytes("history/index.txt", {'v', 'i', 'r', 'e', 'e', 'l', '\n', 0xFF, 0x00, 0x12});
    ASSERT_EQ(list_history("history", fake_measure, 0), 3);
    EXPECT_EQ(measured, 3);
}

TEST_F(History, BrokenFilesAreListedAsUnreadable)
{
    write_game("2026-12-16_21-04-33_000300.dat", 300);
    write_game("2026-12-16_21-05-00_000666.dat", 666);  // never ends
    write_bytes("history/short.dat", {1, 2, 3});
    write_bytes("history/empty.dat", {});
    fs::create_directory("history/folder.dat");
    write_bytes("history/notes.txt", {1});
    ASSERT_EQ(list_history("history", fake_measure, 1), 5);
    EXPECT_EQ(measured, 2) << "only files of a replay's size are re-enacted";
    for (const char* name : {"2026-12-16_21-05-00_000666.dat", "short.dat", "empty.dat", "folder.dat"}) {
        ASSERT_NE(listed(name), nullptr) << name;
        EXPECT_EQ(listed(name)->readable, 0) << name;
        EXPECT_EQ(listed(name)->figures.score, 0) << name;
    }
    EXPECT_EQ(listed("2026-12-16_21-04-33_000300.dat")->readable, 1);
    EXPECT_EQ(list_history("no_such_folder", fake_measure, 1), -1);
    EXPECT_EQ(history_game_count, 0);
}

// The figures of the golden games, against what their traces show frame by frame.
TEST_F(History, FiguresOfARealGameMatchItsTrace)
{
    for (const char* name : GOLDEN_NAMES) {
        GoldenReplay replay;
        ASSERT_TRUE(read_golden_replay(golden_path(name), replay)) << name;
        int want_chain = 0, want_boosts = 0, want_clears = 0, last_combo = 0, last_boost = 0;
        reenact_golden_replay(replay, [&](int) {
            want_chain = std::max(want_chain, combo);
            want_clears += combo > last_combo;
            want_boosts += boost_active == 1 && last_boost == 0;
            last_combo = combo;
            last_boost = boost_active;
        });
        int want_turns = 0;
        for (int i = 0; i < play_frame && i < INPUT_LOG_FRAMES; i++)
            want_turns += ((replay.bytes[i] & 0x10) != 0) + ((replay.bytes[i] & 0x20) != 0);

        // The log and seed a missing slot would play are there afterwards.
        std::memset(input_log, 0, sizeof input_log);
        input_log[9] = 0x04;
        game_seed = 31;
        GameFigures figures;
        ASSERT_EQ(measure_replay_file(golden_path(name).c_str(), &figures), 0) << name;
        EXPECT_EQ(figures.score, stored_score(replay)) << name;
        EXPECT_EQ(figures.largest_chain, want_chain) << name;
        EXPECT_EQ(figures.boosts, want_boosts) << name;
        EXPECT_EQ(figures.clears, want_clears) << name;
        EXPECT_EQ(figures.turns, want_turns) << name;
        EXPECT_GT(figures.play_frames, START_TIME_LIMIT) << name;
        EXPECT_EQ(input_log[9], 0x04);
        EXPECT_EQ(game_seed, 31);
    }
    GameFigures figures;
    EXPECT_EQ(measure_replay_file("no_such_file.dat", &figures), -1);
    EXPECT_EQ(measure_replay_file(".", &figures), -1);
}

}  // namespace

// A listing reads only the names at once; each call then describes one game, wherever the list was
// sorted meanwhile, measuring it when the index does not know it; the index is written once the
// last is in.
TEST_F(History, PendingGamesAreDescribedOneACallInAnyOrder)
{
    for (int i = 0; i < 5; i++) {
        char name[HISTORY_NAME_MAX];
        ASSERT_EQ(history_file_name(DECEMBER_EVENING + 3600LL * i, 100 * i, name, sizeof name), 0);
        write_game(name, 100 * i);
    }
    write_bytes("history/short.dat", {1, 2, 3});
    ASSERT_EQ(start_history_listing("history", fake_measure, 1), 6);
    sort_history(HISTORY_BEST_FIRST);
    auto pending = [] {
        int count = 0;
        for (int i = 0; i < history_game_count; i++)
            count += history_games[i].pending;
        return count;
    };
    EXPECT_EQ(pending(), 5) << "a listing describes one game itself";
    for (int call = 1; call <= 5; call++) {
        EXPECT_EQ(describe_pending_history_game(), call < 5);
        EXPECT_EQ(pending(), 5 - call);
        EXPECT_EQ(fs::exists("history/index.txt"), call == 5) << "written once every game is in";
    }
    EXPECT_EQ(describe_pending_history_game(), 0);
    EXPECT_EQ(measured, 5) << "a file of another size is never re-enacted";
    for (int i = 0; i < history_game_count; i++)
        EXPECT_EQ(history_games[i].readable, std::strcmp(history_games[i].name, "short.dat") != 0);

    ASSERT_EQ(start_history_listing("history", fake_measure, 1), 6);
    while (describe_pending_history_game())
        continue;
    EXPECT_EQ(measured, 5) << "the index describes them all now";
    sort_history(HISTORY_BEST_FIRST);
    EXPECT_EQ(history_games[0].figures.score, 400);
}
