// The daily challenge and the ranking's sender through the frame loop, against a vireel-server started on 127.0.0.1.
#include "platform/i_net.h"
#include "puzzle/game.h"
#include "platform/i_video.h"
#include "save/history.h"
#include "save/online_files.h"
#include "screens/daily_entry.h"
#include "screens/history_browser.h"
#include "screens/language.h"
#include "screens/online_sends.h"
#include "screens/online_texts.h"
#include "screens/playback_screen.h"
#include "screens/title.h"
#include "save/file_io.h"
#include "save/replay_file.h"
#include "screens/ghost_panel.h"
#include "screens/race.h"
#include "screens/takeover.h"
#include "shell/ghost_fetch.h"
#include "shell/online.h"
#include "shell/settings.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A vireel-server on 127.0.0.1 with its SQLite database and secret in `folder` (and the files of
// `web` at /play/ when given), or a hostile one (tests/fake_server.py) answering `routes`;
// stopped with SIGTERM.
class ServerProcess {
public:
    explicit ServerProcess(const std::string& folder, const std::string& web = "")
    {
#ifdef VIREEL_SERVER_PROGRAM
        std::string db = "sqlite:" + folder + "/db.sqlite", secret = folder + "/secret";
        std::vector<std::string> args = {VIREEL_SERVER_PROGRAM, "--listen", "127.0.0.1:0", "--db", db,
                                         "--secret-file", secret, "--min-play-time", "0"};
        if (!web.empty()) {
            args.push_back("--web");
            args.push_back(web);
        }
        start(args, 2);
#else
        (void)folder;
        (void)web;
#endif
    }
    static std::unique_ptr<ServerProcess> hostile(const std::string& routes)
    {
        std::unique_ptr<ServerProcess> server(new ServerProcess());
        server->start({"python3", std::string(VIREEL_SOURCE_DIR) + "/tests/fake_server.py", routes}, 1);
        return server;
    }
    ~ServerProcess() { stop(); }
    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (log_)
            std::fclose(log_);
        log_ = nullptr;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

private:
    ServerProcess() = default;
    // Runs `argv` and reads its descriptor `said_on` (1 or 2) until it says where it listens.
    void start(const std::vector<std::string>& argv, int said_on)
    {
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        int ends[2];
        if (pipe(ends) != 0)
            return;
        int reading = ends[0], writing = ends[1];
        pid_ = fork();
        if (pid_ == 0) {
            dup2(writing, said_on);
            close(reading);
            close(writing);
            execvp(args[0], args.data());
            _exit(127);
        }
        close(writing);
        log_ = fdopen(reading, "r");
        char line[512];
        static const char listening[] = "listening on http://127.0.0.1:";
        while (std::fgets(line, sizeof line, log_)) {
            if (const char* at = std::strstr(line, listening)) {
                port_ = std::atoi(at + sizeof listening - 1);
                break;
            }
        }
    }
    pid_t pid_ = -1;
    FILE* log_ = nullptr;
    int port_ = 0;
};

// Passes of the loop until `done`, sleeping a little between them so the network can answer;
// gives up after `seconds` of real time.
template <typename Done>
bool pass_until(Done done, int seconds = 20)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline || game_pass() != 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A request of the test's own, waited for: the answer's body, "" when none came.
std::string fetch(const std::string& url)
{
    int handle = i_net_start("GET", url.c_str(), nullptr, 0, nullptr, 0);
    int status = 0, outcome = NET_PENDING;
    for (int k = 0; k < 5000 && (outcome = i_net_poll(handle, &status)) == NET_PENDING; k++)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    unsigned char body[NET_ANSWER_MAX];
    int count = outcome == NET_ANSWERED ? i_net_answer(handle, body, sizeof body) : 0;
    i_net_finish(handle);
    return std::string(reinterpret_cast<char*>(body), static_cast<size_t>(count));
}

// The whole number after "key": in a JSON answer, or -1.
long long json_number(const std::string& text, const char* key)
{
    size_t at = text.find(std::string("\"") + key + "\":");
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + std::strlen(key) + 3);
}

// A note as the game words it in the language in use: `format` one of online_texts.h (a note
// without figures is shown as it stands).
std::string note(const char* text) { return tr(text); }
template <typename... Values>
std::string note(const char* format, Values... values)
{
    char text[ONLINE_NOTE_MAX];
    std::snprintf(text, sizeof text, tr(format), values...);
    return text;
}

int outbox_count(void)
{
    if (!fs::exists("outbox"))
        return 0;
    return static_cast<int>(std::distance(fs::directory_iterator("outbox"), fs::directory_iterator()));
}

class Online : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef VIREEL_SERVER_PROGRAM
        GTEST_SKIP() << "vireel-server is not built";
#endif
        std::string pattern = (fs::temp_directory_path() / "vireel-server-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        server_folder_ = pattern;
        enter_scratch_dir(true);
        null_release_all_keys();
    }
    void TearDown() override
    {
        game_shutdown();
        server_.reset();
        std::error_code ignored;
        if (!server_folder_.empty())
            fs::remove_all(server_folder_, ignored);
    }
    // The golden game alone in the outbox, sent to a hostile server answering `routes` by a game
    // started afresh: what the game said on stderr meanwhile.
    std::string send_waiting_game_to(const std::string& routes)
    {
        fs::remove_all("outbox");
        fs::create_directories("outbox");
        fs::copy_file(std::string(VIREEL_SOURCE_DIR) + "/tests/golden/boost_game.replay", "outbox/000000000001-0.dat");
        server_ = ServerProcess::hostile(routes);
        EXPECT_GT(server_->port(), 0);
        EXPECT_EQ(game_start(), 0);
        testing::internal::CaptureStderr();
        online_start(server_->url().c_str(), "Tester");
        bool answered = pass_until([] { return !online_busy(); });
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(answered);
        return said;
    }
    void start_server(const std::string& web = "")
    {
        server_ = std::make_unique<ServerProcess>(server_folder_, web);
        ASSERT_GT(server_->port(), 0);
    }
    // The game started on `server` and its menu showing.
    void start_game(const std::string& server)
    {
        ASSERT_EQ(game_start(), 0);
        online_start(server.c_str(), "Tester");
        ASSERT_TRUE(pass_until([] { return title_frame > 331; }));
    }
    // The server started again on the same database, and the game with it: the games waiting
    // in the outbox are sent at once.
    void restart_and_empty_the_outbox()
    {
        start_server();
        ASSERT_EQ(game_start(), 0);
        online_start(server_->url().c_str(), "Tester");
        ASSERT_TRUE(pass_until([] { return !online_busy(); }));
        EXPECT_EQ(outbox_count(), 0);
    }
    // "Game Start" from the menu: an ordinary game on the clock's seed.
    void start_ordinary_game()
    {
        title_choice = 1;
        tap_key(KEY_Z);
        ASSERT_EQ(scene, SCENE_PLAY);
        EXPECT_EQ(daily_game_running, 0);
    }
    // Left on the menu, then passes until the daily game is dealt; the title says first whether
    // this attempt is the day's one that counts.
    void start_daily_game(const char* said = TEXT_DAILY_COUNTS)
    {
        tap_key(KEY_LEFT);
        ASSERT_TRUE(pass_until([said] { return title_online_note == note(said); })) << title_online_note;
        EXPECT_EQ(scene, SCENE_TITLE);
        ASSERT_TRUE(pass_until([] { return scene == SCENE_PLAY; })) << title_online_note;
        EXPECT_EQ(daily_game_running, 1);
    }
    // The game idles to its end, then Z leads to the result screen.
    void play_to_result()
    {
        i_set_drawing(0);
        null_release_all_keys();
        for (int k = 0; k < 10000 && !(play_frame > time_limit + 121 && combo == 0); k++)
            ASSERT_EQ(game_pass(), 0);
        i_set_drawing(1);
        for (int k = 0; k < 5 && scene != SCENE_RESULT; k++)
            tap_key(KEY_Z);
        ASSERT_EQ(scene, SCENE_RESULT);
    }

    std::string server_folder_;
    std::unique_ptr<ServerProcess> server_;
};

}  // namespace

TEST_F(Online, DailyGameIsPlayedOnTodaysSeedSentAndRanked)
{
    start_server();
    start_game(server_->url());
    tap_key(KEY_LEFT);  // Left again while the attempt is asked for takes no second one
    start_daily_game();
    EXPECT_EQ(fetch(server_->url() + "/api/daily").find("seed"), std::string::npos);  // it came with the attempt
    play_to_result();
    EXPECT_EQ(result_online_note, note(TEXT_SENDING));
    ASSERT_TRUE(pass_until([] { return !online_busy(); })) << result_online_note;
    EXPECT_EQ(result_online_note, note(TEXT_RANK_TODAY_OF_TOTAL, 1, 1));
    EXPECT_EQ(outbox_count(), 0);
    int first_seed = game_seed, first_score = score;

    // A second daily the same day is practice: the title says so, and it ranks all time only.
    tap_key(KEY_Z);
    ASSERT_TRUE(pass_until([] { return scene == SCENE_TITLE; }));
    ASSERT_NO_FATAL_FAILURE(start_daily_game(TEXT_DAILY_PRACTICE));
    EXPECT_EQ(game_seed, first_seed);
    // Past the countdown, then turns a second apart: another game than the first (a turn made
    // while pieces clear is no turn, so one alone might not be).
    for (int turn = 0; turn < 3; turn++) {
        for (int k = 0; k < (turn == 0 ? 300 : 60); k++)
            ASSERT_EQ(game_pass(), 0);
        tap_key(KEY_Z);
    }
    ASSERT_NO_FATAL_FAILURE(play_to_result());
    ASSERT_TRUE(pass_until([] { return !online_busy(); })) << result_online_note;
    EXPECT_EQ(result_online_note, note(TEXT_RANK_ALL_TIME_OF_TOTAL, 1, 1));
    EXPECT_EQ(json_number(fetch(server_->url() + "/api/rankings?board=daily"), "total"), 1);

    struct stat token;
    ASSERT_EQ(stat("online_token", &token), 0);
    EXPECT_EQ(token.st_mode & 0777, 0600u);
    std::string board = fetch(server_->url() + "/api/rankings?board=daily");
    EXPECT_EQ(json_number(board, "total"), 1) << board;
    EXPECT_NE(board.find("\"Tester\""), std::string::npos) << board;
    EXPECT_EQ(json_number(board, "score"), first_score) << board;
}

TEST_F(Online, GameThatCouldNotBeSentWaitsInTheOutboxForTheNextStart)
{
    start_server();
    start_game(server_->url());
    start_daily_game();
    server_->stop();
    play_to_result();
    ASSERT_TRUE(pass_until([] { return !online_busy(); }));
    EXPECT_EQ(result_online_note, note(TEXT_KEPT_FOR_LATER, tr(TEXT_NO_ANSWER)));
    EXPECT_EQ(outbox_count(), 1);

    // Without a server the title says so and stays.
    tap_key(KEY_Z);  // the result screen's choice leads back to the title
    ASSERT_TRUE(pass_until([] { return scene == SCENE_TITLE; }));
    tap_key(KEY_LEFT);
    ASSERT_TRUE(pass_until([] { return title_online_note == note(TEXT_DAILY_NO_ANSWER); })) << title_online_note;
    EXPECT_EQ(scene, SCENE_TITLE);
    game_shutdown();

    // The next start, with the server back on the same database: the waiting game is sent, without
    // the ticket of the run that played it, so on the all-time board only.
    ASSERT_NO_FATAL_FAILURE(restart_and_empty_the_outbox());
    EXPECT_EQ(json_number(fetch(server_->url() + "/api/rankings?board=all"), "total"), 1);
    EXPECT_EQ(json_number(fetch(server_->url() + "/api/rankings?board=daily"), "total"), 0);
}

TEST_F(Online, NoServerMeansNoNetworkAtAll)
{
    char waiting[OUTBOX_NAME_MAX];
    ASSERT_EQ(outbox_put(reinterpret_cast<const unsigned char*>("x"), 1, waiting, sizeof waiting), 0);
    int asked_before = i_net_requests_started();
    start_game("");
    tap_key(KEY_LEFT);
    EXPECT_EQ(title_online_note, note(TEXT_NO_SERVER));
    run_passes(30);
    EXPECT_EQ(scene, SCENE_TITLE);
    start_ordinary_game();
    play_to_result();
    run_passes(30);
    EXPECT_STREQ(result_online_note, "");

    // The send key does nothing and no hint shows: the frame is the same before and after it, and
    // differs only once a server is said to be set (poked here: the sender would start sending).
    std::vector<unsigned> before(i_screen_pixels(), i_screen_pixels() + SCREEN_WIDTH * SCREEN_HEIGHT);
    tap_key(SEND_KEY);
    std::vector<unsigned> after(i_screen_pixels(), i_screen_pixels() + SCREEN_WIDTH * SCREEN_HEIGHT);
    EXPECT_EQ(scene, SCENE_RESULT);
    EXPECT_TRUE(before == after);
    EXPECT_EQ(result_game_queued, 0);
    online_server_set = 1;
    run_passes(1);
    std::vector<unsigned> hinted(i_screen_pixels(), i_screen_pixels() + SCREEN_WIDTH * SCREEN_HEIGHT);
    online_server_set = 0;
    EXPECT_FALSE(before == hinted) << "the hint shows with a server";
    EXPECT_EQ(i_net_requests_started(), asked_before);
    EXPECT_EQ(outbox_count(), 1) << "a game waiting from another run stays";
}

// U on the result screen of an ordinary game sends it, once, and its place on the all-time board shows.
TEST_F(Online, OrdinaryGameIsSentFromTheResultScreenOnce)
{
    start_server();
    start_game(server_->url());
    start_ordinary_game();
    play_to_result();
    run_passes(5);
    EXPECT_STREQ(result_online_note, "") << "nothing is sent unless asked";
    EXPECT_EQ(outbox_count(), 0);
    int asked_before = i_net_requests_started();

    tap_key(SEND_KEY);
    EXPECT_EQ(result_online_note, note(TEXT_SENDING));
    ASSERT_TRUE(pass_until([] { return !online_busy(); })) << result_online_note;
    EXPECT_EQ(result_online_note, note(TEXT_RANK_ALL_TIME_OF_TOTAL, 1, 1));
    EXPECT_EQ(outbox_count(), 0);
    std::string board = fetch(server_->url() + "/api/rankings?board=all");
    EXPECT_EQ(json_number(board, "total"), 1) << board;
    EXPECT_EQ(json_number(board, "score"), score) << board;
    EXPECT_EQ(json_number(fetch(server_->url() + "/api/rankings?board=daily"), "total"), 0);

    int asked_after = i_net_requests_started();
    EXPECT_GT(asked_after, asked_before);
    tap_key(SEND_KEY);
    run_passes(10);
    EXPECT_EQ(i_net_requests_started(), asked_after) << "a game is sent once";
    EXPECT_EQ(result_online_note, note(TEXT_RANK_ALL_TIME_OF_TOTAL, 1, 1));
}

// A token is kept with the name it was given for: after the player changes the name, the next game
// claims the new one and goes under it; a token file of one line (written before names were kept
// beside tokens) still serves.
TEST_F(Online, ANewNameIsClaimedBeforeTheNextGameIsSent)
{
    start_server();
    start_game(server_->url());
    start_ordinary_game();
    play_to_result();
    tap_key(SEND_KEY);
    ASSERT_TRUE(pass_until([] { return !online_busy(); })) << result_online_note;
    char token[ONLINE_TOKEN_MAX], name[ONLINE_TOKEN_NAME_MAX];
    ASSERT_EQ(read_online_token(token, sizeof token, name, sizeof name), 0);
    EXPECT_STREQ(name, "Tester");

    online_stop();
    online_start(server_->url().c_str(), "Renamed");
    tap_key(KEY_Z);
    ASSERT_TRUE(pass_until([] { return scene == SCENE_TITLE && title_frame > 331; }));
    start_ordinary_game();
    play_to_result();
    tap_key(SEND_KEY);
    ASSERT_TRUE(pass_until([] { return !online_busy(); })) << result_online_note;
    std::string board = fetch(server_->url() + "/api/rankings?board=all");
    EXPECT_EQ(json_number(board, "total"), 2) << board;
    EXPECT_NE(board.find("\"Renamed\""), std::string::npos) << board;
    ASSERT_EQ(read_online_token(token, sizeof token, name, sizeof name), 0);
    EXPECT_STREQ(name, "Renamed");

    std::ofstream("online_token", std::ios::trunc) << token << "\n";
    ASSERT_EQ(read_online_token(token, sizeof token, name, sizeof name), 0);
    EXPECT_STREQ(name, "");
    EXPECT_NE(token[0], '\0');
}

// In the history browser U sends the chosen game by its file; a game given up from the pause, a
// practice and a race are refused on their lines, and nothing goes to the server for them.
TEST_F(Online, HistoryBrowserSendsTheChosenGameAndRefusesAQuitPracticeOrRaceOne)
{
    fs::create_directories("history");
    char finished[HISTORY_NAME_MAX], quit[HISTORY_NAME_MAX], practice[HISTORY_NAME_MAX], race[HISTORY_NAME_MAX];
    ASSERT_EQ(history_file_name(1797455073LL, 0, finished, sizeof finished), 0);
    int stem = static_cast<int>(std::strlen(finished) - 4);
    std::snprintf(quit, sizeof quit, "%.*s_quit.dat", stem, finished);
    std::snprintf(practice, sizeof practice, "%.*s_practice600.dat", stem, finished);
    std::snprintf(race, sizeof race, "%.*s_race.dat", stem, finished);
    ASSERT_EQ(history_name_quit(quit), 1);
    std::string golden = std::string(VIREEL_SOURCE_DIR) + "/tests/golden/boost_game.replay";
    for (const char* name : {finished, quit, practice, race})
        fs::copy_file(golden, fs::path("history") / name);

    start_server();
    start_game(server_->url());
    open_history_browser();
    ASSERT_EQ(history_game_count, 4);
    auto choose = [](const char* name) {
        for (int i = 0; i < history_game_count; i++)
            if (std::strcmp(history_games[i].name, name) == 0)
                history_choice = i;
        ASSERT_STREQ(history_games[history_choice].name, name);
    };

    int asked_before = i_net_requests_started();
    const struct {
        const char* name;
        const char* why;
    } refused[] = {{quit, TEXT_QUIT_NOT_SENT}, {practice, TEXT_PRACTICE_NOT_SENT}, {race, TEXT_PRACTICE_NOT_SENT}};
    for (const auto& game : refused) {
        choose(game.name);
        tap_key(SEND_KEY);
        run_passes(10);
        ASSERT_NE(history_send_note(game.name), nullptr) << game.name;
        EXPECT_EQ(history_send_note(game.name), note(game.why)) << game.name;
    }
    EXPECT_EQ(outbox_count(), 0);
    EXPECT_EQ(i_net_requests_started(), asked_before);

    choose(finished);
    tap_key(SEND_KEY);
    ASSERT_NE(history_send_note(finished), nullptr);
    EXPECT_EQ(history_send_note(finished), note(TEXT_SENDING));
    ASSERT_TRUE(pass_until([] { return !online_busy(); }));
    EXPECT_EQ(scene, SCENE_HISTORY);
    EXPECT_EQ(history_send_note(finished), note(TEXT_RANK_ALL_TIME_OF_TOTAL, 1, 1));
    EXPECT_EQ(outbox_count(), 0);
    EXPECT_TRUE(fs::exists(fs::path("history") / finished)) << "the history keeps its game";
    std::string board = fetch(server_->url() + "/api/rankings?board=all");
    EXPECT_EQ(json_number(board, "total"), 1) << board;

    int asked_after = i_net_requests_started();
    tap_key(SEND_KEY);
    run_passes(10);
    EXPECT_EQ(i_net_requests_started(), asked_after) << "a game is sent once";
}

// A game of the history that could not be sent waits in the outbox like any other.
TEST_F(Online, HistoryGameThatCouldNotBeSentWaitsInTheOutbox)
{
    fs::create_directories("history");
    char finished[HISTORY_NAME_MAX];
    ASSERT_EQ(history_file_name(1797455073LL, 0, finished, sizeof finished), 0);
    fs::copy_file(std::string(VIREEL_SOURCE_DIR) + "/tests/golden/wander_game.replay", fs::path("history") / finished);
    start_server();
    int port = server_->port();
    server_->stop();
    start_game("http://127.0.0.1:" + std::to_string(port));
    open_history_browser();
    ASSERT_EQ(history_game_count, 1);
    tap_key(SEND_KEY);
    ASSERT_TRUE(pass_until([] { return !online_busy(); }));
    EXPECT_EQ(history_send_note(finished), note(TEXT_KEPT_FOR_LATER, tr(TEXT_NO_ANSWER)));
    EXPECT_EQ(outbox_count(), 1);
    fs::remove(fs::path("history") / finished);  // pruned meanwhile: the outbox keeps its own name
    game_shutdown();

    ASSERT_NO_FATAL_FAILURE(restart_and_empty_the_outbox());
    EXPECT_EQ(json_number(fetch(server_->url() + "/api/rankings?board=all"), "total"), 1);
}

// Outbox entries that are no game, each older than a real one: none is read, sent, removed or
// left to hold up the game behind it.
TEST_F(Online, OutboxEntriesThatAreNoGameArePassedOverAndTheGamesAfterThemAreSent)
{
    std::string golden = std::string(VIREEL_SOURCE_DIR) + "/tests/golden/boost_game.replay";
    fs::create_directories("outbox");
    fs::copy_file(golden, "others_game.dat");
    bool others = geteuid() == 0 && chown("others_game.dat", 65534, 65534) == 0;  // nobody's, where root can say so
    struct Entry {
        const char* what;
        std::function<int(const std::string&)> make;
    };
    const Entry entries[] = {
        {"a named pipe", [](const std::string& path) { return mkfifo(path.c_str(), 0600); }},
        {"a folder", [](const std::string& path) { return mkdir(path.c_str(), 0700); }},
        {"a link to nothing", [](const std::string& path) { return symlink("gone.dat", path.c_str()); }},
        {"a link to a device", [](const std::string& path) { return symlink("/dev/zero", path.c_str()); }},
        {"a link to another user's file", [](const std::string& path) { return symlink("/etc/passwd", path.c_str()); }},
        {"a link to another user's replay",
         [others](const std::string& path) { return others ? symlink("../others_game.dat", path.c_str()) : 0; }},
        {"a file of another size", [](const std::string& path) { return (std::ofstream(path) << "x") ? 0 : -1; }},
    };
    int entry_number = 1;
    for (const Entry& entry : entries) {
        char name[OUTBOX_NAME_MAX];
        std::snprintf(name, sizeof name, "outbox/%012d-0.dat", entry_number++);
        ASSERT_EQ(entry.make(name), 0) << entry.what;
    }
    fs::copy_file(golden, "outbox/000000000100-0.dat");
    int kept = outbox_count();

    start_server();
    ASSERT_EQ(game_start(), 0);
    online_start(server_->url().c_str(), "Tester");
    ASSERT_TRUE(pass_until([] { return !online_busy(); })) << "an entry held the outbox up";
    EXPECT_EQ(json_number(fetch(server_->url() + "/api/rankings?board=all"), "total"), 1);
    EXPECT_EQ(outbox_count(), kept - 1) << "only the game sent is removed";
    EXPECT_TRUE(fs::is_symlink("outbox/000000000004-0.dat"));
}

// A small file system of its own, filled up and emptied at will (mounting needs root: skipped without).
class FullDisk {
public:
    FullDisk()
    {
        fs::create_directory("disk");
        mounted_ = mount("tmpfs", "disk", "tmpfs", 0, "size=512k,mode=0700") == 0;
    }
    ~FullDisk()
    {
        std::error_code ignored;
        fs::current_path(fs::path(folder_), ignored);
        if (mounted_)
            umount2("disk", MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    void fill()
    {
        std::ofstream filler("filler", std::ios::binary | std::ios::app);
        std::string block(4096, 'x');
        for (int k = 0; k < 1024 && filler.write(block.data(), block.size()); k++)
            filler.flush();
    }
    void empty() { fs::remove("filler"); }

private:
    std::string folder_ = fs::current_path().string();
    bool mounted_ = false;
};

// On a full disk a name is claimed only when its token can be kept, so it is not lost to a token
// nobody has; a game the outbox cannot take is sent from memory.
TEST_F(Online, AFullDiskNeitherLosesTheNameNorTheGameJustPlayed)
{
    FullDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "no file system of the test's own can be mounted here";
    fs::current_path("disk");
    fs::create_directory_symlink(repository_assets, ASSET_FOLDER_NAME);
    fs::create_directories("outbox");
    fs::copy_file(std::string(VIREEL_SOURCE_DIR) + "/tests/golden/boost_game.replay", "outbox/000000000001-0.dat");
    disk.fill();

    start_server();
    start_game(server_->url());
    ASSERT_TRUE(pass_until([] { return !online_busy(); }));
    EXPECT_FALSE(fs::exists("online_token")) << "no empty token is left";
    EXPECT_EQ(outbox_count(), 1) << "the game waits for a start that can keep the token";
    game_shutdown();

    disk.empty();
    ASSERT_NO_FATAL_FAILURE(restart_and_empty_the_outbox());
    char token[ONLINE_TOKEN_MAX], name[ONLINE_TOKEN_NAME_MAX];
    ASSERT_EQ(read_online_token(token, sizeof token, name, sizeof name), 0) << "the name is still the player's";
    EXPECT_STREQ(name, "Tester");
    ASSERT_TRUE(pass_until([] { return title_frame > 331; }));

    start_ordinary_game();
    play_to_result();
    disk.fill();
    tap_key(SEND_KEY);
    ASSERT_TRUE(pass_until([] { return !online_busy(); })) << result_online_note;
    EXPECT_EQ(json_number(fetch(server_->url() + "/api/rankings?board=all"), "total"), 1);
    EXPECT_EQ(result_online_note, note(TEXT_RANK_ALL_TIME_OF_TOTAL, 1, 1));
    EXPECT_EQ(outbox_count(), 0);
    game_shutdown();
}

// A hostile server's reason reaches the terminal with its control characters written out: it can
// neither retitle nor clear the terminal, nor forge a line of its own.
TEST_F(Online, AServersWordsReachTheTerminalEscaped)
{
    std::string said = send_waiting_game_to(
        R"({"POST /api/players": [422, {"error": "\u001b]0;pwned\u0007\u001b[2J\rvireel: forged\nline"}]})");
    EXPECT_NE(said.find("\\x1B]0;pwned\\x07\\x1B[2J\\x0Dvireel: forged\\x0Aline"), std::string::npos) << said;
    EXPECT_EQ(said.find_first_of("\x1B\x07\r"), std::string::npos);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// A rank the server sends is shown only when it makes sense: never below 1, never past the board's
// size, never beyond what an int holds.
TEST_F(Online, RanksThatMakeNoSenseAreNotShown)
{
    struct Case {
        const char *rank, *total;
        std::string said;
    } cases[] = {
        {"3", "7", note(TEXT_RANK_ALL_TIME_OF_TOTAL, 3, 7)},
        {"-5", "7", note(TEXT_SENT)},
        {"0", "7", note(TEXT_SENT)},
        {"500", "3", note(TEXT_RANK_ALL_TIME, 500)},
        {"4", "-1", note(TEXT_RANK_ALL_TIME, 4)},
        {"1099511627776", "7", note(TEXT_SENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        fs::remove("online_token");
        std::string said = send_waiting_game_to(std::string(R"({"POST /api/players": [201, {"token": "t0ken"}],)") +
                                                R"("POST /api/games": [201, {"rank": )" + c.rank +
                                                R"(, "daily": null}],)" + R"("GET /api/rankings": [200, {"total": )" +
                                                c.total + "}]}");
        EXPECT_NE(said.find("a game waiting to be sent: " + c.said + "\n"), std::string::npos) << said;
        game_shutdown();
    }
}

// 429 and 503 to the daily's request say the server is busy and when to ask again.
TEST_F(Online, ABusyServerSaysSoForTheDaily)
{
    for (const char* status : {"429", "503"}) {
        SCOPED_TRACE(status);
        std::ofstream("online_token") << "t0ken\nTester\n";
        server_ = ServerProcess::hostile(std::string(R"({"POST /api/daily/attempts": [)") + status + R"(, "busy"]})");
        ASSERT_GT(server_->port(), 0);
        start_game(server_->url());
        tap_key(KEY_LEFT);
        ASSERT_TRUE(pass_until([] { return title_online_note != note(TEXT_DAILY_FETCHING); }));
        EXPECT_EQ(title_online_note, note(TEXT_DAILY_BUSY));
        EXPECT_EQ(scene, SCENE_TITLE);
        game_shutdown();
    }
}

// Today's attempt arriving after the player left the title for the settings starts no game when
// they come back.
TEST_F(Online, ADailySeedThatArrivesAfterThePlayerLeftStartsNothing)
{
    // The answer comes two seconds late: long after the player has left, however slow the passes.
    std::ofstream("online_token") << "t0ken\nTester\n";
    server_ = ServerProcess::hostile(
        R"({"POST /api/daily/attempts": [201, {"seed": 12345, "date": "2027-01-03", "ticket": "t.1", "counts": true}, 2]})");
    ASSERT_GT(server_->port(), 0);
    start_game(server_->url());
    tap_key(KEY_LEFT);
    EXPECT_EQ(title_online_note, note(TEXT_DAILY_FETCHING));
    tap_key(KEY_RIGHT);
    ASSERT_EQ(scene, SCENE_SETTINGS);
    ASSERT_TRUE(pass_until([] { return !online_busy(); }));
    tap_key(KEY_ESCAPE);
    ASSERT_EQ(scene, SCENE_TITLE);
    run_passes(30);
    EXPECT_EQ(scene, SCENE_TITLE);
    EXPECT_EQ(daily_game_running, 0);
    EXPECT_STREQ(title_online_note, "");

    // Asked again and waited for on the title, it starts.
    tap_key(KEY_LEFT);
    ASSERT_TRUE(pass_until([] { return scene == SCENE_PLAY; })) << title_online_note;
    EXPECT_EQ(game_seed, 12345);
}

// Today's attempt is asked for beside a send that hangs, not behind it.
TEST_F(Online, TheDailyIsNotHeldUpByASendUnderWay)
{
    fs::create_directories("outbox");
    fs::copy_file(std::string(VIREEL_SOURCE_DIR) + "/tests/golden/boost_game.replay", "outbox/000000000001-0.dat");
    std::ofstream("online_token") << "t0ken\nTester\n";
    server_ = ServerProcess::hostile(R"({"POST /api/games": [503, "slow", 60],)"
                                     R"( "POST /api/daily/attempts": [201, {"seed": 777, "ticket": "t.1", "counts": true}]})");
    ASSERT_GT(server_->port(), 0);
    int asked_before = i_net_requests_started();
    start_game(server_->url());
    ASSERT_GT(i_net_requests_started(), asked_before) << "the send is under way";
    tap_key(KEY_LEFT);
    ASSERT_TRUE(pass_until([] { return scene == SCENE_PLAY; }, 40)) << title_online_note;
    EXPECT_EQ(game_seed, 777);
    EXPECT_TRUE(online_busy()) << "the daily came while the send still waited for its answer";
    EXPECT_EQ(outbox_count(), 1);
}

TEST(OnlineSettings, ServerAndNameAreReadAndWrittenBack)
{
    Settings read;
    default_settings(&read);
    EXPECT_EQ(parse_settings("[online]\nserver = http://127.0.0.1:8080/\nname = Zoë B\n", &read, "s", nullptr), 0);
    EXPECT_STREQ(read.online_server, "http://127.0.0.1:8080/");
    EXPECT_STREQ(read.online_name, "Zoë B");
    char text[SETTINGS_TEXT_MAX];
    ASSERT_GT(format_settings(read, text, sizeof text), 0);
    Settings again;
    default_settings(&again);
    EXPECT_EQ(parse_settings(text, &again, "s", nullptr), 0);
    EXPECT_EQ(std::memcmp(&read, &again, sizeof read), 0) << text;

    Settings fresh;
    default_settings(&fresh);
    EXPECT_STREQ(fresh.online_server, "") << "no server unless the player sets one";
    std::string too_long = "[online]\nname = " + std::string(ONLINE_SETTING_MAX, 'a') + "\n";
    EXPECT_EQ(parse_settings(too_long.c_str(), &fresh, "s", nullptr), 1);
    EXPECT_STREQ(fresh.online_name, "");
}

// vireel --race URL: the replay is fetched in the background (no ranking server needed: the URL
// is the player's own asking), and the race starts on the title once it is in; an address that
// has no replay starts nothing.
TEST_F(Online, ARaceByURLFetchesItsReplayAndStartsOnTheTitle)
{
    fs::path web = fs::path(server_folder_) / "web";
    fs::create_directories(web);
    fs::path golden = fs::path(VIREEL_SOURCE_DIR) / "tests/golden/boost_game.replay";
    fs::copy_file(golden, web / "ghost.dat");
    start_server(web.string());
    start_game("");
    finish_loading();

    ASSERT_EQ(fetch_ghost((server_->url() + "/play/missing.dat").c_str()), 0);
    ASSERT_TRUE(pass_until([] { return !ghost_fetch_waiting(); }));
    EXPECT_EQ(scene, SCENE_TITLE);
    EXPECT_EQ(race_running, 0);

    ASSERT_EQ(fetch_ghost((server_->url() + "/play/ghost.dat").c_str()), 0);
    ASSERT_TRUE(pass_until([] { return scene == SCENE_PLAY; }));
    EXPECT_EQ(race_running, 1);
    EXPECT_EQ(live_kind, HISTORY_RACE);
    unsigned char bytes[REPLAY_FILE_BYTES];
    ASSERT_EQ(read_whole_file(golden.c_str(), bytes, REPLAY_FILE_BYTES), REPLAY_FILE_BYTES);
    EXPECT_EQ(ghost_final_score, static_cast<int>(get_le32(bytes + REPLAY_SCORE_OFFSET)));
}

// On the title, R races today's #1 and B the player's own best of the day: the board's game is
// fetched, and the race runs on the day's seed, never as the day's ranked game (nothing is sent);
// an empty board says so and starts nothing.
TEST_F(Online, TodaysGamesAreRacedFromTheTitleNeverRanked)
{
    start_server();
    start_game(server_->url());
    ASSERT_TRUE(pass_until([] { return !ghost_fetch_waiting(); }));
    EXPECT_EQ(daily_board_has_games, 0) << "an empty board: the way in offers the day's game alone";
    tap_key(RACE_TOP_KEY);
    ASSERT_TRUE(pass_until([] { return std::string(race_note) == tr("今日のランキングにはまだゲームがありません"); }))
        << race_note;
    EXPECT_EQ(scene, SCENE_TITLE);

    start_daily_game();
    int daily_seed = game_seed;
    play_to_result();
    ASSERT_TRUE(pass_until([] { return !online_busy(); })) << result_online_note;
    int ranked_score = score;
    for (int key : {RACE_TOP_KEY, RACE_MINE_KEY}) {
        SCOPED_TRACE(key == RACE_TOP_KEY ? "today's #1" : "the player's best");
        tap_key(KEY_Z);
        ASSERT_TRUE(pass_until([] { return scene == SCENE_TITLE && title_frame > 331 && !ghost_fetch_waiting(); }));
        EXPECT_EQ(daily_board_has_games, 1) << "back on the title, the board holds the day's game: the races are offered";
        int asked_before = i_net_requests_started();
        tap_key(key);
        ASSERT_TRUE(pass_until([] { return scene == SCENE_PLAY; })) << race_note;
        EXPECT_EQ(i_net_requests_started(), asked_before + 2) << "the board, then the game's replay";
        EXPECT_EQ(race_running, 1);
        EXPECT_EQ(live_kind, HISTORY_RACE);
        EXPECT_EQ(daily_game_running, 0);
        EXPECT_EQ(game_seed, daily_seed);
        EXPECT_EQ(ghost_final_score, ranked_score);
        play_to_result();
        run_passes(10);
        tap_key(SEND_KEY);
        run_passes(10);
        EXPECT_EQ(result_game_queued, 0);
        EXPECT_EQ(i_net_requests_started(), asked_before + 2) << "a race is never sent, not even on SEND_KEY";
    }
}

// A replay taken over in the theatre is played on to its result as a practice: SEND_KEY there
// sends nothing, and nothing waits in the outbox for it.
TEST_F(Online, APracticeIsNeverSentFromTheResultScreen)
{
    start_server();
    start_game(server_->url());
    std::string golden = std::string(VIREEL_SOURCE_DIR) + "/tests/golden/boost_game.replay";
    ASSERT_EQ(open_replay_paused_at(golden.c_str(), 1200, 1), 0);
    ASSERT_TRUE(pass_until([] { return !online_busy(); }));
    int asked_before = i_net_requests_started();
    tap_key(TAKE_OVER_KEY);
    ASSERT_EQ(scene, SCENE_PLAY);
    EXPECT_EQ(live_kind, HISTORY_PRACTICE);
    play_to_result();
    run_passes(5);
    tap_key(SEND_KEY);
    run_passes(10);
    EXPECT_EQ(result_game_queued, 0);
    EXPECT_STREQ(result_online_note, "");
    EXPECT_EQ(outbox_count(), 0);
    EXPECT_EQ(i_net_requests_started(), asked_before) << "a practice is never sent";
    EXPECT_EQ(json_number(fetch(server_->url() + "/api/rankings?board=all"), "total"), 0);
}
