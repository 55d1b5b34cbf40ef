// vireel-server's API case by case, against a server each test starts on 127.0.0.1: SQLite in a
// scratch folder, or the PostgreSQL database VIREEL_TEST_DB names (tests/server/api_postgres.sh).
#include "puzzle_bot.h"

#include "daily.h"
#include "names.h"
#include "reenact.h"
#include "platform/i_video.h"
#include "puzzle/controls.h"
#include "save/replay_file.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using nlohmann::json;

namespace {

// The secret every test server gets, so the tests can work out any day's seed themselves.
const char TEST_SECRET[] = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

std::string postgres_url()
{
    const char* url = std::getenv("VIREEL_TEST_DB");
    return url ? url : "";
}

// The game just played, as the bytes of its replay file.
std::string replay_of_game_played()
{
    std::string bytes(REPLAY_FILE_BYTES, '\0');
    encode_replay(reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

// A bot game from `seed` as the bytes of its replay file. Games are cached: each takes a few ms.
std::string bot_replay(int seed, unsigned bot = 11, int seek_until = 4000)
{
    static std::map<std::tuple<int, unsigned, int>, std::string> made;
    auto key = std::make_tuple(seed, bot, seek_until);
    if (made.count(key) == 0) {
        i_set_drawing(0);
        play_bot_game(seed, bot, seek_until, 200000);
        made[key] = replay_of_game_played();
    }
    return made[key];
}

// A game of the bot held to the timing of a hand, the most human-like games there are here.
std::string hand_paced_replay(int seed, unsigned bot, const HandPace& pace = HUMAN_PACE)
{
    i_set_drawing(0);
    play_paced_bot_game(seed, bot, 30000, pace, 200000);
    return replay_of_game_played();
}

int stored_score(const std::string& replay)
{
    int value = 0;
    std::memcpy(&value, replay.data() + REPLAY_SCORE_OFFSET, 4);
    return value;
}

// The same game with a different file: a log byte far past the game's end changed.
std::string same_game_other_file(std::string replay, unsigned char mark)
{
    replay[REPLAY_SEED_OFFSET - 1] = static_cast<char>(mark);
    return replay;
}

// A vireel-server process: started with the given options, stopped with SIGTERM.
class ServerProcess {
public:
    ServerProcess(const std::string& folder, const std::string& db, std::vector<std::string> extra)
    {
        std::vector<std::string> args = {VIREEL_SERVER_PROGRAM, "--listen", "127.0.0.1:0", "--db", db,
                                         "--secret-file", folder + "/secret"};
        args.insert(args.end(), extra.begin(), extra.end());
        int err[2];
        if (pipe(err) != 0)
            throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(err[1], 2);
            close(err[0]);
            close(err[1]);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(err[1]);
        stderr_ = fdopen(err[0], "r");
        char line[512];
        while (std::fgets(line, sizeof line, stderr_)) {
            log_ += line;
            const char* at = std::strstr(line, "listening on http://127.0.0.1:");
            if (at) {
                port_ = std::atoi(at + std::strlen("listening on http://127.0.0.1:"));
                break;
            }
        }
    }
    ~ServerProcess()
    {
        if (pid_ > 0 && !stopped_)
            stop();
        if (stderr_)
            std::fclose(stderr_);
    }
    // Sends SIGTERM and returns the exit status (-1 when it did not exit on its own, -2 when it
    // had not exited within STOP_SECONDS and was killed).
    int stop()
    {
        stopped_ = true;
        kill(pid_, SIGTERM);
        int status = 0;
        if (!exited_within(STOP_SECONDS, &status)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            return -2;
        }
        char line[512];
        while (stderr_ && std::fgets(line, sizeof line, stderr_))
            log_ += line;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int port() const { return port_; }
    const std::string& log() const { return log_; }

private:
    enum { STOP_SECONDS = 20 };
    bool exited_within(int seconds, int* status)
    {
        for (int k = 0; k < seconds * 100; k++) {
            if (waitpid(pid_, status, WNOHANG) == pid_)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    pid_t pid_ = -1;
    FILE* stderr_ = nullptr;
    int port_ = 0;
    bool stopped_ = false;
    std::string log_;
};

class ServerApi : public ::testing::Test {
protected:
    std::string folder_;
    std::string db_;
    std::unique_ptr<ServerProcess> server_;

    void SetUp() override
    {
        char scratch[] = "/tmp/vireel-server-test-XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        folder_ = scratch;
        std::ofstream(folder_ + "/secret") << TEST_SECRET << "\n";
        db_ = postgres_url().empty() ? "sqlite:" + folder_ + "/db.sqlite" : postgres_url();
        if (!postgres_url().empty())
            empty_postgres();
    }
    void TearDown() override
    {
        if (server_) {
            EXPECT_EQ(server_->stop(), 0) << server_->log();
        }
        server_.reset();
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    void empty_postgres()
    {
        PGconn* pg = PQconnectdb(postgres_url().c_str());
        ASSERT_EQ(PQstatus(pg), CONNECTION_OK) << PQerrorMessage(pg);
        PGresult* result = PQexec(pg, "SET client_min_messages = warning; DROP SCHEMA public CASCADE; CREATE SCHEMA public");
        ASSERT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(pg);
        PQclear(result);
        PQfinish(pg);
    }

    // Starts the server with no rate limits unless `extra` sets them.
    ServerProcess& start(std::vector<std::string> extra = {})
    {
        std::vector<std::string> options = {"--rate-address", "0", "--rate-player", "0"};
        options.insert(options.end(), extra.begin(), extra.end());
        server_ = std::make_unique<ServerProcess>(folder_, db_, options);
        EXPECT_GT(server_->port(), 0) << server_->log();
        return *server_;
    }
    httplib::Client client(int port = 0) const
    {
        httplib::Client c("127.0.0.1", port ? port : server_->port());
        c.set_read_timeout(10);
        return c;
    }

    std::string new_player(const std::string& name, int port = 0)
    {
        auto res = client(port).Post("/api/players", json{{"name", name}}.dump(), "application/json");
        EXPECT_TRUE(res);
        EXPECT_EQ(res->status, 201) << res->body;
        return json::parse(res->body)["token"];
    }
    httplib::Result submit(const std::string& token, const std::string& replay, int port = 0)
    {
        httplib::Headers headers;
        if (!token.empty())
            headers.emplace("Authorization", "Bearer " + token);
        return client(port).Post("/api/games", headers, replay, "application/octet-stream");
    }
    // Runs `sql` on the test's database directly, as an older server would have left it.
    void execute_sql(const std::string& sql)
    {
        if (postgres_url().empty()) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((folder_ + "/db.sqlite").c_str(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            sqlite3_close(db);
            return;
        }
        PGconn* pg = PQconnectdb(postgres_url().c_str());
        PGresult* result = PQexec(pg, sql.c_str());
        EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(pg);
        PQclear(result);
        PQfinish(pg);
    }
    // `vireel-server admin --db DB ARGS...`: its exit status and what it printed (both streams).
    std::pair<int, std::string> admin(const std::vector<std::string>& args)
    {
        std::string command = std::string(VIREEL_SERVER_PROGRAM) + " admin --db '" + db_ + "'";
        for (const std::string& a : args)
            command += " '" + a + "'";
        FILE* out = popen((command + " 2>&1").c_str(), "r");
        std::string text;
        char buffer[512];
        while (out && std::fgets(buffer, sizeof buffer, out))
            text += buffer;
        int status = out ? pclose(out) : -1;
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
    }
    json get_json(const std::string& path, int expect = 200)
    {
        auto res = client().Get(path.c_str());
        EXPECT_TRUE(res);
        EXPECT_EQ(res->status, expect) << path << ": " << res->body;
        return json::parse(res->body);
    }
};

// The seed of the day starting at `day_start`, worked out from the test's secret.
int seed_of(time_t day_start) { return daily_for(TEST_SECRET, day_start).seed; }

time_t today_start()
{
    time_t now = std::time(nullptr);
    return now - now % SECONDS_PER_DAY;
}

TEST(DailyRules, SeedsAndGrace)
{
    time_t day = 1797379200;  // 2026-12-16 00:00 UTC
    Daily daily = daily_for(TEST_SECRET, day);
    EXPECT_EQ(daily.date, "2026-12-16");
    EXPECT_EQ(daily.closes, "2026-12-17T00:00:00Z");
    EXPECT_NE(daily.seed, daily_for(TEST_SECRET, day + SECONDS_PER_DAY).seed);
    EXPECT_NE(daily.seed, daily_for("another secret", day).seed);
    struct Case {
        time_t arrival;
        const char* counts_for;
    } cases[] = {
        {day, "2026-12-16"},
        {day + SECONDS_PER_DAY - 1, "2026-12-16"},
        {day + SECONDS_PER_DAY, "2026-12-16"},                           // the grace hour
        {day + SECONDS_PER_DAY + DAILY_GRACE_SECONDS - 1, "2026-12-16"},
        {day + SECONDS_PER_DAY + DAILY_GRACE_SECONDS, ""},                // too late
        {day - 1, ""},                                                    // before it was published
    };
    for (const Case& c : cases)
        EXPECT_EQ(daily_date_of(TEST_SECRET, daily.seed, c.arrival), c.counts_for) << c.arrival;
    time_t parsed;
    for (const char* bad : {"2026-02-30", "2026-13-01", "2026-1-01", "2026-01-01x", "20260101", ""})
        EXPECT_FALSE(parse_date(bad, &parsed)) << bad;
    ASSERT_TRUE(parse_date("2024-02-29", &parsed));
    EXPECT_EQ(utc_date(parsed), "2024-02-29");
}

TEST(PlayerNames, Table)
{
    struct Case {
        const char* raw;
        bool accepted;
        const char* stored;
    } cases[] = {
        {"Ann", true, "Ann"},
        {"Zoe\xcc\x88", true, "Zo\xc3\xab"},          // decomposed ë comes back composed
        {"\xe5\x90\x8d\xe5\x89\x8d", true, nullptr},  // 名前
        {"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd", true, nullptr},  // Иван
        {"\xe0\xa4\xa8\xe0\xa4\xbf\xe0\xa4\xb6\xe0\xa4\xbe", true, nullptr},  // निशा: vowel signs are marks
        {"a-b_c.d 9", true, nullptr},
        {"sixteen chars ok", true, nullptr},
        {"seventeen chars!!", false, nullptr},
        {"seventeen chars x", false, nullptr},
        {"", false, nullptr},
        {" lead", false, nullptr},
        {"trail ", false, nullptr},
        {"two  spaces", false, nullptr},
        {"tab\there", false, nullptr},
        {"bell\x07", false, nullptr},
        {"zero\xe2\x80\x8bwidth", false, nullptr},   // U+200B
        {"rtl\xe2\x80\xaeoverride", false, nullptr},  // U+202E
        {"<b>bold</b>", false, nullptr},
        {"a&b", false, nullptr},
        {"\xcc\x88mark first", false, nullptr},
        {"bad \xff utf8", false, nullptr},
        {"nbsp\xc2\xa0", false, nullptr},
    };
    for (const Case& c : cases) {
        PlayerName name;
        std::string why = check_player_name(c.raw, &name);
        EXPECT_EQ(why.empty(), c.accepted) << c.raw << ": " << why;
        if (c.stored) {
            EXPECT_EQ(name.text, c.stored);
        }
    }
    PlayerName a, b;
    check_player_name("Bob", &a);
    check_player_name("\xef\xbc\xa2\xef\xbd\x8f\xef\xbd\x82", &b);  // full-width Ｂｏｂ
    EXPECT_EQ(a.key, b.key);
}

TEST_F(ServerApi, DailyIsTheSeedOfTodayUnderTheSecret)
{
    start();
    json daily = get_json("/api/daily");
    Daily expected = daily_for(TEST_SECRET, today_start());
    EXPECT_EQ(daily["date"], expected.date);
    EXPECT_EQ(daily["seed"], expected.seed);
    EXPECT_EQ(daily["closes"], expected.closes);
}

TEST_F(ServerApi, PlayersClaimANameOnce)
{
    start();
    struct Case {
        std::string body;
        int status;
    } cases[] = {
        {json{{"name", "Ann"}}.dump(), 201},
        {json{{"name", "ANN"}}.dump(), 409},                      // one name whatever its case
        {json{{"name", "\xef\xbc\xa1nn"}}.dump(), 409},          // or its width
        {json{{"name", "Zo\xc3\xab"}}.dump(), 201},
        {json{{"name", "Zoe\xcc\x88"}}.dump(), 409},              // the same name decomposed
        {json{{"name", "ctl\x01"}}.dump(), 422},
        {json{{"name", "<script>x</script>"}}.dump(), 422},
        {json{{"name", "seventeen chars x"}}.dump(), 422},
        {json{{"name", 7}}.dump(), 400},
        {"{\"name\": ", 400},
        {"[]", 400},
    };
    for (const Case& c : cases) {
        auto res = client().Post("/api/players", c.body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << c.body << ": " << res->body;
    }
}

// Everything the database holds, as bytes: the SQLite files, or the players table.
std::string stored_bytes(const std::string& folder)
{
    std::string bytes;
    if (postgres_url().empty()) {
        for (const char* name : {"/db.sqlite", "/db.sqlite-wal"}) {
            std::ifstream file(folder + name, std::ios::binary);
            bytes.append((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        }
        return bytes;
    }
    PGconn* pg = PQconnectdb(postgres_url().c_str());
    PGresult* result = PQexec(pg, "SELECT name || ' ' || token_hash FROM players");
    for (int r = 0; r < PQntuples(result); r++)
        bytes += std::string(PQgetvalue(result, r, 0)) + "\n";
    PQclear(result);
    PQfinish(pg);
    return bytes;
}

TEST_F(ServerApi, TokenIsStoredOnlyAsItsHash)
{
    start();
    std::string token = new_player("Keeper");
    EXPECT_EQ(token.size(), 43u);
    server_->stop();
    std::string bytes = stored_bytes(folder_);
    EXPECT_NE(bytes.find("Keeper"), std::string::npos);
    EXPECT_EQ(bytes.find(token), std::string::npos);
    server_.reset();
}

TEST_F(ServerApi, SubmissionsAreReenactedAndRefusedWhenForged)
{
    start();
    std::string token = new_player("Player");
    int today_seed = get_json("/api/daily")["seed"];
    std::string daily_game = bot_replay(today_seed);
    std::string old_game = bot_replay(seed_of(today_start() - 2 * SECONDS_PER_DAY));
    std::string forged = daily_game;
    int claimed = stored_score(daily_game) + 100;
    std::memcpy(forged.data() + REPLAY_SCORE_OFFSET, &claimed, 4);
    std::string random_bytes(REPLAY_FILE_BYTES, '\0');
    for (size_t i = 0; i < random_bytes.size(); i++)
        random_bytes[i] = static_cast<char>((i * 2654435761u) >> 13);

    auto first = submit(token, daily_game);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 201) << first->body;
    json entry = json::parse(first->body);
    EXPECT_EQ(entry["score"], stored_score(daily_game));
    EXPECT_EQ(entry["daily"], utc_date(today_start()));
    EXPECT_EQ(entry["rank"], 1);

    struct Case {
        const char* what;
        std::string token;
        std::string body;
        int status;
        const char* error_holds;
    } cases[] = {
        {"the same file again", token, daily_game, 200, nullptr},
        {"a forged score", token, forged, 422, "claims a score"},
        {"a truncated file", token, daily_game.substr(0, REPLAY_FILE_BYTES - 1), 422, "36007 bytes"},
        {"an empty body", token, "", 422, "0 bytes"},
        {"bytes that are no game", token, random_bytes, 422, ""},
        {"a body over the limit", token, daily_game + "x", 413, ""},
        {"no token", "", old_game, 401, ""},
        {"a bad token", "not-a-token", old_game, 401, ""},
        {"a token with a byte changed", token.substr(0, 42) + (token[42] == 'A' ? "B" : "A"), old_game, 401, ""},
    };
    for (const Case& c : cases) {
        auto res = submit(c.token, c.body);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
        if (c.status == 200) {
            EXPECT_EQ(json::parse(res->body)["id"], entry["id"]) << c.what;
        }
        if (c.error_holds) {
            EXPECT_NE(json::parse(res->body)["error"].get<std::string>().find(c.error_holds), std::string::npos)
                << c.what << ": " << res->body;
        }
    }

    auto old = submit(token, old_game);  // another day's seed: ranked all-time only
    ASSERT_EQ(old->status, 201) << old->body;
    EXPECT_TRUE(json::parse(old->body)["daily"].is_null());

    json game = get_json("/api/games/" + std::to_string(entry["id"].get<long long>()));
    EXPECT_EQ(game["seed"], today_seed);
    EXPECT_EQ(game["name"], "Player");
    EXPECT_GT(game["clears"], 0);
    auto file = client().Get(("/api/games/" + std::to_string(entry["id"].get<long long>()) + "/replay").c_str());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    EXPECT_EQ(file->body, daily_game);
    EXPECT_NE(file->get_header_value("Content-Disposition").find("attachment; filename="), std::string::npos);
    get_json("/api/games/999999", 404);
    EXPECT_EQ(client().Get("/api/games/999999/replay")->status, 404);

    std::string metrics = client().Get("/metrics")->body;
    for (const char* line : {"vireel_http_requests_total{route=\"/api/games\",status=\"422\"} 4",
                             "vireel_games_rejected_total{reason=\"score_mismatch\"}",
                             "vireel_reenactment_seconds_count"})
        EXPECT_NE(metrics.find(line), std::string::npos) << line << "\n" << metrics;
}

TEST_F(ServerApi, RankingsHoldEachPlayersBestTiesByEarlierSubmission)
{
    start();
    std::string ann = new_player("Ann"), bob = new_player("Bob"), cy = new_player("Cy");
    int seed = get_json("/api/daily")["seed"];
    std::string good = bot_replay(seed, 11, 30000), poor = bot_replay(seed, 12, 1000);
    ASSERT_GT(stored_score(good), stored_score(poor));
    // Ann: a poor game, then a good one; Bob ties Ann's good score later; Cy plays poorly.
    ASSERT_EQ(submit(ann, poor)->status, 201);
    ASSERT_EQ(submit(ann, good)->status, 201);
    auto tie = submit(bob, same_game_other_file(good, 1));
    ASSERT_EQ(tie->status, 201) << tie->body;
    EXPECT_EQ(json::parse(tie->body)["rank"], 2);
    ASSERT_EQ(submit(cy, same_game_other_file(poor, 2))->status, 201);
    ASSERT_EQ(submit(ann, same_game_other_file(poor, 3))->status, 201);  // no change to Ann's best

    for (const std::string& board : {std::string("all"), std::string("daily"), "daily&date=" + utc_date(today_start())}) {
        json page = get_json("/api/rankings?board=" + board);
        EXPECT_EQ(page["total"], 3) << board;
        ASSERT_EQ(page["entries"].size(), 3u) << board;
        const char* order[] = {"Ann", "Bob", "Cy"};
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(page["entries"][i]["name"], order[i]) << board;
            EXPECT_EQ(page["entries"][i]["rank"], i + 1) << board;
        }
        EXPECT_EQ(page["entries"][0]["score"], stored_score(good));
        EXPECT_EQ(page["entries"][2]["score"], stored_score(poor));
    }
    json second = get_json("/api/rankings?board=all&limit=1&offset=1");
    ASSERT_EQ(second["entries"].size(), 1u);
    EXPECT_EQ(second["entries"][0]["name"], "Bob");
    EXPECT_EQ(second["entries"][0]["rank"], 2);
    EXPECT_EQ(second["total"], 3);
    EXPECT_EQ(get_json("/api/rankings?board=daily&date=" + utc_date(today_start() - SECONDS_PER_DAY))["total"], 0);

    for (const char* bad : {"board=weekly", "board=daily&date=2026-02-30", "board=daily&date=2999-01-01",
                            "board=daily&date=%3Cscript%3E", "limit=0", "limit=101", "offset=-1", "limit=1e3"})
        get_json(std::string("/api/rankings?") + bad, 400);
}

TEST_F(ServerApi, PagesListTheRankingsWithWatchAndDownloadLinks)
{
    mkdir((folder_ + "/web").c_str(), 0700);
    std::ofstream(folder_ + "/web/index.html") << "<title>the browser build</title>\n";
    start({"--web", folder_ + "/web"});
    auto play = client().Get("/play/");
    ASSERT_TRUE(play);
    EXPECT_NE(play->body.find("the browser build"), std::string::npos);
    std::string token = new_player("Zo\xc3\xab");
    auto entry = json::parse(submit(token, bot_replay(get_json("/api/daily")["seed"]))->body);
    std::string id = std::to_string(entry["id"].get<long long>());
    for (const std::string& path : {std::string("/"), "/daily/" + utc_date(today_start())}) {
        auto res = client().Get(path.c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << path;
        // A bot's game: on the board, marked and linked to its page.
        EXPECT_NE(res->body.find("<td>Zo\xc3\xab <a class=review href=\"/games/" + id + "\">under review</a></td>"),
                  std::string::npos)
            << path;
        EXPECT_NE(res->body.find("href=\"/games/" + id + "\">game</a>"), std::string::npos);
        EXPECT_NE(res->body.find("href=\"/play/#replay=/api/games/" + id + "/replay\""), std::string::npos);
        EXPECT_NE(res->body.find("href=\"/api/games/" + id + "/replay\" download"), std::string::npos);
        EXPECT_NE(res->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    }
    EXPECT_EQ(client().Get("/daily/2999-01-01")->status, 404);
    EXPECT_EQ(client().Get("/daily/2026-02-30")->status, 404);
    EXPECT_EQ(client().Get("/healthz")->status, 200);
}

// Opens a raw connection to the server.
int connect_to(int port)
{
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(sock);
        return -1;
    }
    return sock;
}

// True when the server closes `sock` within `seconds` (reads see the end, or a reset).
bool closed_within(int sock, double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{sock, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char byte;
            ssize_t got = recv(sock, &byte, 1, MSG_DONTWAIT);
            if (got <= 0)
                return true;
        }
    }
    return false;
}

TEST_F(ServerApi, ASlowClientIsCutOffAndOthersAreServed)
{
    start({"--request-timeout", "1"});
    int sock = connect_to(server_->port());
    ASSERT_GE(sock, 0);
    const char request[] = "POST /api/games HTTP/1.1\r\nHost: x\r\nContent-Length: 36008\r\n\r\n";
    bool cut = false;
    // One byte every 100 ms: each read is quick, the whole request never comes.
    for (size_t i = 0; i < sizeof request - 1 && !cut; i++) {
        if (send(sock, request + i, 1, MSG_NOSIGNAL) != 1)
            cut = true;
        else
            cut = closed_within(sock, 0.1);
    }
    for (int i = 0; i < 40 && !cut; i++)
        cut = send(sock, "x", 1, MSG_NOSIGNAL) != 1 || closed_within(sock, 0.1);
    close(sock);
    EXPECT_TRUE(cut);
    EXPECT_EQ(client().Get("/healthz")->status, 200);
    EXPECT_NE(client().Get("/metrics")->body.find("vireel_connections_dropped_total{reason=\"request_timeout\"} 1"),
              std::string::npos);
}

// Sends all of `bytes` on a raw socket.
bool send_all(int sock, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = send(sock, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

TEST_F(ServerApi, SigtermLetsARequestInFlightFinish)
{
    ServerProcess& server = start();
    std::string token = new_player("Late");
    std::string replay = bot_replay(seed_of(today_start()));
    int sock = connect_to(server.port());
    ASSERT_GE(sock, 0);
    std::string head = "POST /api/games HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                       "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                       std::to_string(replay.size()) + "\r\n\r\n";
    ASSERT_TRUE(send_all(sock, head + replay.substr(0, 1000)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto status = std::async(std::launch::async, [&] { return server.stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(send_all(sock, replay.substr(1000)));
    std::string answer;
    char buffer[4096];
    ssize_t got;
    while (answer.find("\r\n\r\n") == std::string::npos && (got = recv(sock, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<size_t>(got));
    close(sock);
    EXPECT_EQ(answer.rfind("HTTP/1.1 201", 0), 0u) << answer;
    EXPECT_EQ(status.get(), 0) << server.log();
    server_.reset();
}

// A SIGTERM that comes as soon as the server says it listens (a service manager, a script, or a
// test stopping it at once) still stops it: the listener may not be running yet when it comes.
TEST_F(ServerApi, SigtermAtOnceAfterStartStopsTheServer)
{
    for (int k = 0; k < 60; k++) {
        ServerProcess server(folder_, db_, {});
        ASSERT_GT(server.port(), 0) << server.log();
        ASSERT_EQ(server.stop(), 0) << "start " << k << ": " << server.log();
    }
}

TEST_F(ServerApi, ConnectionsPastTheCapAreClosed)
{
    start({"--max-connections", "2", "--threads", "2"});
    int idle[2] = {connect_to(server_->port()), connect_to(server_->port())};
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int third = connect_to(server_->port());
    EXPECT_TRUE(closed_within(third, 2));
    close(third);
    for (int sock : idle)
        close(sock);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(client().Get("/healthz")->status, 200);
}

TEST_F(ServerApi, RateLimitsAnswer429WithRetryAfter)
{
    start({"--rate-address", "3", "--rate-player", "1"});
    std::string token = new_player("Quick");  // request 1 of this address's 3
    int seed = get_json("/api/daily")["seed"];  // 2
    ASSERT_EQ(submit(token, bot_replay(seed))->status, 201);  // 3, and the player's 1
    auto limited = client().Get("/api/daily");
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->status, 429);
    EXPECT_GE(std::atoi(limited->get_header_value("Retry-After").c_str()), 1);
    EXPECT_EQ(client().Get("/healthz")->status, 200);  // the operator's routes are not limited
}

TEST_F(ServerApi, PlayerLimitCountsGamesAndTrustedProxyNamesTheClient)
{
    start({"--rate-address", "2", "--rate-player", "1", "--trusted-proxy", "127.0.0.1"});
    auto from = [&](const char* address) {
        httplib::Headers headers = {{"X-Forwarded-For", std::string("198.51.100.7, ") + address}};
        return client().Get("/api/daily", headers)->status;
    };
    EXPECT_EQ(from("203.0.113.1"), 200);
    EXPECT_EQ(from("203.0.113.1"), 200);
    EXPECT_EQ(from("203.0.113.1"), 429);
    EXPECT_EQ(from("203.0.113.2"), 200);  // another client behind the same proxy
    auto res = client().Post("/api/players", {{"X-Forwarded-For", "203.0.113.3"}}, json{{"name", "Fast"}}.dump(),
                             "application/json");
    ASSERT_EQ(res->status, 201);
    std::string token = json::parse(res->body)["token"];
    int seed = seed_of(today_start());
    auto first = client().Post("/api/games", {{"Authorization", "Bearer " + token}, {"X-Forwarded-For", "203.0.113.4"}},
                               bot_replay(seed), "application/octet-stream");
    EXPECT_EQ(first->status, 201);
    auto second = client().Post("/api/games", {{"Authorization", "Bearer " + token}, {"X-Forwarded-For", "203.0.113.5"}},
                                bot_replay(seed, 12), "application/octet-stream");
    EXPECT_EQ(second->status, 429);  // same player from a new address
    EXPECT_TRUE(second->has_header("Retry-After"));
}

TEST_F(ServerApi, TwoServersOnOneDatabaseStoreAFileOnce)
{
    start();
    ServerProcess other(folder_, db_, {"--rate-address", "0", "--rate-player", "0"});
    ASSERT_GT(other.port(), 0) << other.log();
    std::string token = new_player("Twin");
    int seed = get_json("/api/daily")["seed"];
    std::vector<std::string> files;
    for (int n = 0; n < 6; n++)
        files.push_back(same_game_other_file(bot_replay(seed, 20 + n, 2000), static_cast<unsigned char>(n)));
    // Every file goes to both servers at once: each is stored once, one answer 201, the other 200.
    for (const std::string& file : files) {
        auto a = std::async(std::launch::async, [&] { return submit(token, file, server_->port()); });
        auto b = std::async(std::launch::async, [&] { return submit(token, file, other.port()); });
        auto ra = a.get(), rb = b.get();
        ASSERT_TRUE(ra && rb);
        EXPECT_EQ(ra->status + rb->status, 401) << ra->body << " / " << rb->body;
        EXPECT_EQ(json::parse(ra->body)["id"], json::parse(rb->body)["id"]);
    }
    EXPECT_EQ(other.stop(), 0);
    json all = get_json("/api/rankings?board=all");
    EXPECT_EQ(all["total"], 1);
}

TEST_F(ServerApi, CommandLine)
{
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{"--listen", "nowhere"}, 2},
        {{"--threads", "0"}, 2},
        {{"--bogus"}, 2},
        {{"--db", "mysql://x"}, 1},
        {{"--web", "/nonexistent/folder", "--db", "sqlite:" + folder_ + "/db.sqlite", "--listen", "127.0.0.1:0"}, 1},
    };
    for (const Case& c : cases) {
        std::string command = std::string(VIREEL_SERVER_PROGRAM) + " --secret-file '" + folder_ + "/secret'";
        for (const std::string& a : c.args)
            command += " '" + a + "'";
        int status = std::system((command + " >/dev/null 2>&1").c_str());
        EXPECT_EQ(WEXITSTATUS(status), c.status) << command;
    }
}

TEST(FairPlaySignals, BotGamesAreFlaggedAndHandPacedGamesNever)
{
    const HandPace fastest_hand = {9, 9, 3, 2};  // 12 to 20 presses a second, reactions from 150 ms
    for (int n = 0; n < 6; n++) {
        int seed = 4242 + n * 7919;
        FairPlaySignals bot = reenact_replay(bot_replay(seed, 11u + n, 4000 + 4000 * n)).signals;
        EXPECT_FALSE(bot.flagged.empty()) << seed;
        // Two signals catch the bot each on its own: the others cleared, it is still flagged.
        FairPlaySignals first_frame_only = bot, regularity_only = bot;
        first_frame_only.peak_presses = first_frame_only.burst_intervals = 0;
        regularity_only.peak_presses = regularity_only.settles = 0;
        for (FairPlaySignals* alone : {&first_frame_only, &regularity_only}) {
            judge_fair_play(alone);
            EXPECT_FALSE(alone->flagged.empty()) << seed << ": " << bot.first_frame_presses << "/" << bot.settles
                                                 << " " << bot.burst_spread;
        }
        // A log pressing a key on every step after a hand's first ten seconds: the rate alone flags it.
        std::string every_step = hand_paced_replay(seed, 11u + n);
        for (int entry = COUNTDOWN_FRAMES + 600; entry < INPUT_LOG_FRAMES; entry++)
            every_step[entry] = static_cast<char>(entry % 2 ? LOG_UP : LOG_DOWN);
        FairPlaySignals rate_only = reenact_replay(every_step).signals;
        rate_only.settles = rate_only.burst_intervals = 0;
        judge_fair_play(&rate_only);
        EXPECT_NE(rate_only.flagged.find("presses within 5 seconds"), std::string::npos) << seed << ": " << rate_only.peak_presses;
        for (const HandPace& pace : {HUMAN_PACE, fastest_hand}) {
            FairPlaySignals hand = reenact_replay(hand_paced_replay(seed, 11u + n, pace)).signals;
            EXPECT_TRUE(hand.flagged.empty()) << seed << ": " << hand.flagged;
            EXPECT_GT(hand.presses, 100) << seed;
            EXPECT_GT(hand.reaction_median, 8) << seed;
        }
        // Presses 12 to 20 times a second all game long, without looking: faster than any hand,
        // and by chance often on the frame after the field came to rest. Still not flagged.
        play_mashing_game(seed, 11u + n, 3, 2, 200000);
        FairPlaySignals masher = reenact_replay(replay_of_game_played()).signals;
        EXPECT_TRUE(masher.flagged.empty()) << seed << ": " << masher.flagged;
        EXPECT_GT(masher.peak_rate(), 14) << seed;
    }
}

TEST_F(ServerApi, ABotGameIsFlaggedForReviewStaysOnItsBoardAndKeepsItsFlagAfterARestart)
{
    start();
    std::string bot = new_player("Bot"), hand = new_player("Hand");
    int seed = get_json("/api/daily")["seed"];
    auto bot_entry = json::parse(submit(bot, bot_replay(seed))->body);
    auto hand_entry = json::parse(submit(hand, hand_paced_replay(seed, 5))->body);
    EXPECT_EQ(bot_entry["review"], true) << bot_entry;
    EXPECT_EQ(hand_entry["review"], false) << hand_entry;
    std::string bot_id = std::to_string(bot_entry["id"].get<long long>());
    std::string hand_id = std::to_string(hand_entry["id"].get<long long>());

    auto check_marks = [&](const char* when) {
        for (const char* board : {"all", "daily"}) {
            json page = get_json(std::string("/api/rankings?board=") + board);
            ASSERT_EQ(page["total"], 2) << when << " " << board;
            for (const json& e : page["entries"])
                EXPECT_EQ(e["review"], e["name"] == "Bot") << when << " " << board << ": " << e;
        }
        EXPECT_EQ(get_json("/api/games/" + bot_id)["review"], true) << when;
        EXPECT_EQ(get_json("/api/games/" + hand_id)["review"], false) << when;
    };
    check_marks("as received");

    auto page = client().Get(("/games/" + bot_id).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(page->body.find("<script"), std::string::npos);
    for (const char* holds : {"<h1>Game ", "Under review: ", "presses a second", "<th>score</th><td>",
                              "href=\"/play/#replay=/api/games/"})
        EXPECT_NE(page->body.find(holds), std::string::npos) << holds << "\n" << page->body;
    auto honest = client().Get(("/games/" + hand_id).c_str());
    ASSERT_TRUE(honest);
    EXPECT_EQ(honest->body.find("Under review"), std::string::npos) << honest->body;
    EXPECT_EQ(client().Get("/games/999999")->status, 404);

    server_->stop();
    start();
    check_marks("after a restart");
    auto [status, flagged] = admin({"list-flagged"});
    EXPECT_EQ(status, 0) << flagged;
    EXPECT_NE(flagged.find("game " + bot_id + "  Bot  "), std::string::npos) << flagged;
    EXPECT_EQ(flagged.find("Hand"), std::string::npos) << flagged;

    auto [cleared, said] = admin({"clear", bot_id});  // the operator looked: the game stands
    EXPECT_EQ(cleared, 0) << said;
    EXPECT_EQ(get_json("/api/games/" + bot_id)["review"], false);
    EXPECT_EQ(admin({"clear", bot_id}).first, 1);  // nothing left to clear
}

TEST_F(ServerApi, AdminMeasureFlagsTheGamesStoredBeforeTheSignals)
{
    start();
    std::string bot = new_player("Bot"), hand = new_player("Hand");
    int seed = get_json("/api/daily")["seed"];
    std::string bot_id = std::to_string(json::parse(submit(bot, bot_replay(seed))->body)["id"].get<long long>());
    std::string hand_id = std::to_string(json::parse(submit(hand, hand_paced_replay(seed, 5))->body)["id"].get<long long>());
    execute_sql("DELETE FROM signals; UPDATE games SET review = 0");
    EXPECT_EQ(get_json("/api/games/" + bot_id)["review"], false);
    EXPECT_NE(client().Get(("/games/" + bot_id).c_str())->body.find("Not measured"), std::string::npos);

    auto [status, said] = admin({"measure"});
    EXPECT_EQ(status, 0) << said;
    EXPECT_NE(said.find(" measure 2 games: 1 flagged for review"), std::string::npos) << said;
    EXPECT_EQ(get_json("/api/games/" + bot_id)["review"], true);
    EXPECT_EQ(get_json("/api/games/" + hand_id)["review"], false);
    EXPECT_NE(admin({"measure"}).second.find(" measure 0 games"), std::string::npos);
}

// The names on a board, best first.
std::vector<std::string> names_on(const json& page)
{
    std::vector<std::string> names;
    for (const json& e : page["entries"])
        names.push_back(e["name"].get<std::string>() + " " + std::to_string(e["score"].get<int>()));
    return names;
}

TEST_F(ServerApi, AdminHideAndBanTakeGamesOffEveryBoardAndPutThemBack)
{
    start();
    std::string ann = new_player("Ann"), bob = new_player("Bob");
    int seed = get_json("/api/daily")["seed"];
    std::vector<std::string> games = {bot_replay(seed, 11, 30000), bot_replay(seed, 13, 8000), bot_replay(seed, 12, 1000)};
    std::sort(games.begin(), games.end(),
              [](const std::string& a, const std::string& b) { return stored_score(a) > stored_score(b); });
    int best = stored_score(games[0]), middle = stored_score(games[1]), poor = stored_score(games[2]);
    ASSERT_TRUE(best > middle && middle > poor);
    auto first = json::parse(submit(ann, games[0])->body);
    ASSERT_EQ(submit(bob, games[1])->status, 201);
    ASSERT_EQ(submit(ann, games[2])->status, 201);
    std::string ann_best = std::to_string(first["id"].get<long long>());
    auto ann_s = [](int score) { return "Ann " + std::to_string(score); };
    auto bob_s = [](int score) { return "Bob " + std::to_string(score); };

    struct Step {
        std::vector<std::string> command;
        std::vector<std::string> board;  // both boards, all-time and today's, after it
    } steps[] = {
        {{}, {ann_s(best), bob_s(middle)}},
        {{"hide", ann_best}, {bob_s(middle), ann_s(poor)}},  // Ann's next best takes its place
        {{"unhide", ann_best}, {ann_s(best), bob_s(middle)}},
        {{"ban", "ANN"}, {bob_s(middle)}},  // a name as typed, matched as names are
        {{"unban", "Ann"}, {ann_s(best), bob_s(middle)}},
        {{"ban", "Bob"}, {ann_s(best)}},
    };
    for (const Step& step : steps) {
        std::string what = step.command.empty() ? "at first" : step.command[0];
        if (!step.command.empty()) {
            auto [status, said] = admin(step.command);
            EXPECT_EQ(status, 0) << what << ": " << said;
            EXPECT_NE(said.find(" " + step.command[0] + " "), std::string::npos) << said;
            EXPECT_EQ(said.rfind("20", 0), 0u) << "starts with its time: " << said;
        }
        for (const char* board : {"all", "daily"}) {
            json page = get_json(std::string("/api/rankings?board=") + board);
            EXPECT_EQ(names_on(page), step.board) << what << " on " << board;
            EXPECT_EQ(page["total"], step.board.size()) << what << " on " << board;
        }
    }
    EXPECT_EQ(get_json("/api/games/" + ann_best)["hidden"], false);
    auto refused = submit(bob, bot_replay(seed, 14, 2000));
    EXPECT_EQ(refused->status, 403) << refused->body;
    EXPECT_EQ(admin({"ban", "Bob"}).first, 1);  // already banned: nothing changes, nothing logged

    auto [status, log] = admin({"log"});
    EXPECT_EQ(status, 0);
    std::vector<std::string> actions;
    for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = log.substr(at, end - at);
        std::istringstream words(line);
        std::string time, who, action;
        words >> time >> who >> action;
        EXPECT_EQ(time.size(), 24u) << line;  // YYYY-MM-DDTHH:MM:SS.mmmZ
        actions.push_back(action);
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"ban", "unban", "ban", "unhide", "hide"}));
    auto [counted, stats] = admin({"stats"});
    EXPECT_NE(stats.find("players 2 (banned 1)"), std::string::npos) << stats;
    EXPECT_NE(stats.find("moderation actions 5"), std::string::npos) << stats;
}

TEST_F(ServerApi, AdminCommandLine)
{
    start();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{}, 2, "usage: vireel-server admin"},
        {{"bogus"}, 2, "usage: vireel-server admin"},
        {{"hide"}, 2, "usage: vireel-server admin"},
        {{"hide", "12x"}, 2, "usage: vireel-server admin"},
        {{"hide", "1", "2"}, 2, "usage: vireel-server admin"},
        {{"stats", "now"}, 2, "usage: vireel-server admin"},
        {{"--help"}, 0, "list-flagged"},
        {{"hide", "999"}, 1, "no game 999"},
        {{"unhide", "999"}, 1, "no game 999"},
        {{"ban", "Nobody"}, 1, "no player named Nobody"},
        {{"ban", "<b>"}, 1, "no player named"},
        {{"list-flagged"}, 0, "No game is under review"},
        {{"stats"}, 0, "players 0"},
    };
    for (const Case& c : cases) {
        auto [status, said] = admin(c.args);
        EXPECT_EQ(status, c.status) << (c.args.empty() ? "" : c.args[0]) << ": " << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
    std::string command = std::string(VIREEL_SERVER_PROGRAM) + " admin --db sqlite:" + folder_ + "/none.sqlite stats";
    EXPECT_EQ(WEXITSTATUS(std::system((command + " >/dev/null 2>&1").c_str())), 1);
    struct stat made;
    EXPECT_NE(stat((folder_ + "/none.sqlite").c_str(), &made), 0);  // never made by the admin command
}

}  // namespace
