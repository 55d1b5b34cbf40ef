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

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A vireel-server on 127.0.0.1 with its SQLite database and secret in `folder` (and the files of
// `web` at /play/ when given); stopped with SIGTERM.
class ServerProcess {
public:
    explicit ServerProcess(const std::string& folder, const std::string& web = "")
    {
#ifdef VIREEL_SERVER_PROGRAM
        std::string db = "sqlite:" + folder + "/db.sqlite", secret = folder + "/secret";
        int err[2];
        if (pipe(err) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(err[1], 2);
            close(err[0]);
            close(err[1]);
            if (web.empty())
                execl(VIREEL_SERVER_PROGRAM, VIREEL_SERVER_PROGRAM, "--listen", "127.0.0.1:0", "--db", db.c_str(),
                      "--secret-file", secret.c_str(), static_cast<char*>(nullptr));
            else
                execl(VIREEL_SERVER_PROGRAM, VIREEL_SERVER_PROGRAM, "--listen", "127.0.0.1:0", "--db", db.c_str(),
                      "--secret-file", secret.c_str(), "--web", web.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(err[1]);
        log_ = fdopen(err[0], "r");
        char line[512];
        static const char listening[] = "listening on http://127.0.0.1:";
        while (std::fgets(line, sizeof line, log_)) {
            if (const char* at = std::strstr(line, listening)) {
                port_ = std::atoi(at + sizeof listening - 1);
                break;
            }
        }
#else
        (void)folder;
        (void)web;
#endif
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
    // Left on the menu, then passes until the daily game is dealt.
    void start_daily_game()
    {
        tap_key(KEY_LEFT);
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
    start_daily_game();
    EXPECT_EQ(game_seed, json_number(fetch(server_->url() + "/api/daily"), "seed"));
    play_to_result();
    EXPECT_EQ(result_online_note, note(TEXT_SENDING));
    ASSERT_TRUE(pass_until([] { return !online_busy(); })) << result_online_note;
    EXPECT_EQ(result_online_note, note(TEXT_RANK_TODAY_OF_TOTAL, 1, 1));
    EXPECT_EQ(outbox_count(), 0);

    struct stat token;
    ASSERT_EQ(stat("online_token", &token), 0);
    EXPECT_EQ(token.st_mode & 0777, 0600u);
    std::string board = fetch(server_->url() + "/api/rankings?board=daily");
    EXPECT_EQ(json_number(board, "total"), 1) << board;
    EXPECT_NE(board.find("\"Tester\""), std::string::npos) << board;
    EXPECT_EQ(json_number(board, "score"), score) << board;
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

    // The next start, with the server back on the same database: the waiting game is sent.
    ASSERT_NO_FATAL_FAILURE(restart_and_empty_the_outbox());
    EXPECT_EQ(json_number(fetch(server_->url() + "/api/rankings?board=daily"), "total"), 1);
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
        ASSERT_TRUE(pass_until([] { return scene == SCENE_TITLE && title_frame > 331; }));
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
        EXPECT_EQ(result_game_queued, 0);
        EXPECT_EQ(i_net_requests_started(), asked_before + 2) << "a race is never sent";
    }
}
