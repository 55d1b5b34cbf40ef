// vireel-server's API case by case, against a server each test starts on 127.0.0.1: SQLite in a
// scratch folder, or the PostgreSQL database VIREEL_TEST_DB names (tests/server/api_postgres.sh).
#include "puzzle_bot.h"

#include "crypto.h"
#include "daily.h"
#include "database.h"
#include "free_entries.h"
#include "identity.h"
#include "names.h"
#include "reenact.h"
#include "tickets.h"
#include "platform/i_video.h"
#include "puzzle/controls.h"
#include "puzzle/playback.h"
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
#include <functional>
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

// A replay kept with the tests (tests/golden) as the bytes of its file.
std::string golden_replay(const char* name)
{
    std::ifstream in(std::string(VIREEL_SOURCE_DIR) + "/tests/golden/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The practice a player makes of `replay` by taking it over in the theatre once its playback
// reaches log step `step` and playing on with a bot of their own, as the file the game keeps of it.
std::string taken_over_replay(const std::string& replay, int step, unsigned bot_seed)
{
    i_set_drawing(0);
    decode_replay(reinterpret_cast<const unsigned char*>(replay.data()), static_cast<int>(replay.size()));
    start_playback(input_log, game_seed);
    for (int frame = 0; play_frame < step && frame < PLAYBACK_FRAME_CAP; frame++)
        playback_step(0, 0, nullptr);
    take_over_playback();
    for (int& k : key_hold)
        k = 0;
    scene = SCENE_PLAY;
    PuzzleBot bot = make_bot(bot_seed, 200000);
    for (int frame = 0; scene == SCENE_PLAY && frame < PLAYBACK_FRAME_CAP; frame++) {
        unsigned char keys[KEY_COUNT];
        bot_keys(bot, keys);
        update_key_hold(keys);
        live_game_frame();
    }
    std::string bytes(REPLAY_FILE_BYTES, '\0');
    encode_replay(reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

// The same game with a different file: a log byte far past the game's end changed.
std::string same_game_other_file(std::string replay, unsigned char mark)
{
    replay[REPLAY_SEED_OFFSET - 1] = static_cast<char>(mark);
    return replay;
}

// `replay` with its log changed by `change` and its score set to what the result re-enacts to
// (the file of a game another player could have made of it); "" when the result never ends.
std::string remade(std::string replay, const std::function<void(std::string&)>& change)
{
    change(replay);
    Reenactment played = reenact_replay(replay);
    if (played.frames < 0)
        return "";
    std::memcpy(replay.data() + REPLAY_SCORE_OFFSET, &played.score, 4);
    return replay;
}

// Another game with the same score: Z and X together (a turn and its undoing) on an empty step
// after the countdown and before the `presses`-th press, so even its opening differs.
std::string same_score_other_game(const std::string& replay, int presses)
{
    std::vector<int> free = free_entries(replay, presses, 1);
    if (free.empty())
        return "";
    std::string other = replay;
    other[static_cast<size_t>(free[0])] = static_cast<char>(LOG_Z | LOG_X);
    return other;
}

// The steps of a game's log up to its last press.
int last_press(const std::string& replay)
{
    std::string canonical = reenact_replay(replay).canonical;
    int last = 0;
    for (int i = 0; i < INPUT_LOG_FRAMES; i++)
        if (canonical[static_cast<size_t>(i)] != 0)
            last = i;
    return last;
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

    // Starts the server with no rate or name limits unless `extra` sets them.
    ServerProcess& start(std::vector<std::string> extra = {})
    {
        std::vector<std::string> options = {"--rate-address", "0", "--rate-player", "0", "--names-per-address", "0"};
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
    httplib::Result submit_with_ticket(const std::string& token, const std::string& replay, const std::string& ticket)
    {
        httplib::Headers headers = {{"Authorization", "Bearer " + token}};
        return client().Post(("/api/games?ticket=" + ticket).c_str(), headers, replay, "application/octet-stream");
    }
    json attempt(const std::string& token)
    {
        auto res = client().Post("/api/daily/attempts", {{"Authorization", "Bearer " + token}}, "", "text/plain");
        EXPECT_TRUE(res);
        EXPECT_EQ(res->status, 201) << res->body;
        return json::parse(res->body);
    }
    // Runs one statement on the test's database, as an operator would.
    void run_sql(const std::string& sql)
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
    // The number a query on the test's database answers (its first row's first field).
    long long sql_number(const std::string& sql)
    {
        long long value = -1;
        if (postgres_url().empty()) {
            sqlite3* db = nullptr;
            sqlite3_stmt* query = nullptr;
            EXPECT_EQ(sqlite3_open((folder_ + "/db.sqlite").c_str(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            if (sqlite3_step(query) == SQLITE_ROW)
                value = sqlite3_column_int64(query, 0);
            sqlite3_finalize(query);
            sqlite3_close(db);
            return value;
        }
        PGconn* pg = PQconnectdb(postgres_url().c_str());
        PGresult* result = PQexec(pg, sql.c_str());
        EXPECT_EQ(PQresultStatus(result), PGRES_TUPLES_OK) << PQerrorMessage(pg);
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0)
            value = std::atoll(PQgetvalue(result, 0, 0));
        PQclear(result);
        PQfinish(pg);
        return value;
    }
    // Today's attempt for the player, as if asked for ten minutes ago (a whole game's time): the
    // stored attempt moved back, and its ticket signed again with the test's secret.
    std::string played_ticket(const std::string& token)
    {
        Ticket ticket;
        EXPECT_TRUE(read_ticket(TEST_SECRET, attempt(token)["ticket"], &ticket));
        ticket.issued -= 600LL * 1000000;
        run_sql("UPDATE attempts SET issued = " + std::to_string(ticket.issued) +
                " WHERE player_id = " + std::to_string(ticket.player_id));
        return sign_ticket(TEST_SECRET, ticket);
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
        {"\xd0\xb0" "dmin", false, nullptr},                  // a Cyrillic a among Latin letters
        {"b\xce\xbf" "b", false, nullptr},                   // a Greek omicron
        {"\xe3\x85\xa4", false, nullptr},                  // U+3164, the Hangul filler
        {"a\xe3\x85\xa4" "b", false, nullptr},
        {"\xef\xbe\xa0x", false, nullptr},                 // U+FFA0, its half-width form
        {"1\xd9\xa1", false, nullptr},                      // 1 and an Arabic-Indic one
        {"e\xcc\x81\xcc\x81", false, nullptr},             // one mark twice
        {"\xe5\xb1\xb1\xe7\x94\xb0\xe3\x81\x9f\xe3\x82\x8d\xe3\x81\x86", true, nullptr},  // 山田たろう
        {"\xea\xb9\x80\xe6\xb0\x91\xec\x88\x98", true, nullptr},  // Hangul with Han
        {"Ren\xc3\xa9" "e 2", true, nullptr},
        {"\xce\x9d\xce\xaf\xce\xba\xce\xb7", true, nullptr},  // Νίκη: Greek alone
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

TEST_F(ServerApi, DailyShowsNoSeedUntilAnAttemptGivesIt)
{
    start();
    json daily = get_json("/api/daily");
    Daily expected = daily_for(TEST_SECRET, today_start());
    EXPECT_EQ(daily["date"], expected.date);
    EXPECT_EQ(daily["closes"], expected.closes);
    EXPECT_FALSE(daily.contains("seed"));
    EXPECT_EQ(client().Get("/")->body.find(std::to_string(expected.seed)), std::string::npos);
    EXPECT_EQ(client().Post("/api/daily/attempts", "", "text/plain")->status, 401);
    std::string token = new_player("Early");
    json first = attempt(token), second = attempt(token);
    EXPECT_EQ(first["seed"], expected.seed);
    EXPECT_EQ(first["date"], expected.date);
    EXPECT_EQ(first["closes"], expected.closes);
    EXPECT_EQ(first["counts"], true);
    EXPECT_EQ(second["counts"], false);
    EXPECT_NE(first["ticket"], second["ticket"]);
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
    int today_seed = seed_of(today_start());
    std::string daily_game = bot_replay(today_seed);
    std::string old_game = bot_replay(seed_of(today_start() - 2 * SECONDS_PER_DAY));
    std::string forged = daily_game;
    int claimed = stored_score(daily_game) + 100;
    std::memcpy(forged.data() + REPLAY_SCORE_OFFSET, &claimed, 4);
    std::string random_bytes(REPLAY_FILE_BYTES, '\0');
    for (size_t i = 0; i < random_bytes.size(); i++)
        random_bytes[i] = static_cast<char>((i * 2654435761u) >> 13);

    auto first = submit_with_ticket(token, daily_game, played_ticket(token));
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 201) << first->body;
    json entry = json::parse(first->body);
    EXPECT_EQ(entry["score"], stored_score(daily_game));
    EXPECT_EQ(entry["daily"], utc_date(today_start()));
    EXPECT_EQ(entry["board"], "daily");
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

    // Another day's seed: ranked all-time only. The scheme's name in lower case is the same scheme.
    auto old = client().Post("/api/games", {{"Authorization", "bearer " + token}}, old_game, "application/octet-stream");
    ASSERT_EQ(old->status, 201) << old->body;
    EXPECT_TRUE(json::parse(old->body)["daily"].is_null());

    json game = get_json("/api/games/" + std::to_string(entry["id"].get<long long>()));
    EXPECT_EQ(game["seed"], today_seed);
    EXPECT_EQ(game["name"], "Player");
    EXPECT_GT(game["clears"], 0);
    auto file = client().Get(("/api/games/" + std::to_string(entry["id"].get<long long>()) + "/replay").c_str());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    Reenactment served = reenact_replay(file->body);  // the canonical file: the same game
    EXPECT_EQ(served.refused, "");
    EXPECT_EQ(served.score, stored_score(daily_game));
    EXPECT_TRUE(served.canonical == file->body);
    EXPECT_TRUE(reenact_replay(daily_game).canonical == file->body);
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
    int seed = seed_of(today_start() - 3 * SECONDS_PER_DAY);
    std::string good = bot_replay(seed, 11, 30000), poor = bot_replay(seed, 12, 1000);
    std::string poorer = bot_replay(seed, 13, 600), tie = same_score_other_game(good, OPENING_PRESSES / 2);
    ASSERT_GT(stored_score(good), stored_score(poor));
    ASSERT_GT(stored_score(poor), stored_score(poorer));
    ASSERT_EQ(stored_score(tie), stored_score(good));
    // Ann: a poor game, then a good one; Bob ties Ann's good score later; Cy plays poorly; then
    // Ann's poorest game, behind her own best and Bob's: third of the others' places.
    ASSERT_EQ(submit(ann, poor)->status, 201);
    ASSERT_EQ(submit(ann, good)->status, 201);
    auto tied = submit(bob, tie);
    ASSERT_EQ(tied->status, 201) << tied->body;
    EXPECT_EQ(json::parse(tied->body)["rank"], 2);
    ASSERT_EQ(submit(cy, poorer)->status, 201);
    auto worse = submit(ann, bot_replay(seed, 14, 200));
    ASSERT_EQ(worse->status, 201) << worse->body;
    ASSERT_LT(json::parse(worse->body)["score"], stored_score(poorer));
    EXPECT_EQ(json::parse(worse->body)["rank"], 3);

    json page = get_json("/api/rankings?board=all");
    EXPECT_EQ(page["total"], 3);
    ASSERT_EQ(page["entries"].size(), 3u);
    const char* order[] = {"Ann", "Bob", "Cy"};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(page["entries"][i]["name"], order[i]);
        EXPECT_EQ(page["entries"][i]["rank"], i + 1);
    }
    EXPECT_EQ(page["entries"][0]["score"], stored_score(good));
    EXPECT_EQ(page["entries"][2]["score"], stored_score(poorer));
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

// One log byte set to `value`.
std::string with_byte(std::string replay, int at, unsigned char value)
{
    replay[static_cast<size_t>(at)] = static_cast<char>(value);
    return replay;
}

// A database of the first schema, holding a game stored whole as it was sent (a log byte past
// its end set; the first rows, numbered 1): migrated, it keeps serving that file, its board and
// rank, and knows the file again.
TEST_F(ServerApi, AnOlderDatabaseIsMigratedWithItsGames)
{
    bool sqlite = postgres_url().empty();
    int seed = seed_of(today_start() - 9 * SECONDS_PER_DAY);
    std::string file = same_game_other_file(bot_replay(seed), 7);
    std::string blob = sqlite ? "x'" + hex(file) + "'" : "'\\x" + hex(file) + "'::bytea";
    std::string hash = sha256_hex(file), score = std::to_string(stored_score(file));
    for (const std::string& sql :
         {std::string("CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (1)"),
          std::string(sqlite ? migrations[0].sqlite : migrations[0].postgres),
          std::string("INSERT INTO players (name, name_key, token_hash, created) VALUES ('Old', 'old', 't', 0)"),
          "INSERT INTO replays (hash, bytes) VALUES ('" + hash + "', " + blob + ")",
          "INSERT INTO games (player_id, replay_hash, seed, score, chain, boosts, clears, frames, daily, submitted) "
          "VALUES (1, '" + hash + "', 1, " + score + ", 1, 0, 1, 4000, NULL, 5)",
          "INSERT INTO bests (board, player_id, game_id, score, submitted) VALUES ('all', 1, 1, " + score + ", 5)"})
        run_sql(sql);
    start();
    EXPECT_TRUE(client().Get("/api/games/1/replay")->body == file);
    json board = get_json("/api/rankings?board=all");
    EXPECT_EQ(board["total"], 1);
    EXPECT_EQ(board["entries"][0]["id"], 1);
    std::string token = new_player("New");
    auto again = submit(token, file);
    ASSERT_EQ(again->status, 200) << again->body;
    EXPECT_EQ(json::parse(again->body)["id"], 1);
    std::string other = bot_replay(seed, 77, 30000);
    auto second = submit(token, other);
    ASSERT_EQ(second->status, 201) << second->body;
    EXPECT_EQ(json::parse(second->body)["rank"], stored_score(other) > stored_score(file) ? 1 : 2);
    EXPECT_EQ(get_json("/api/rankings?board=all")["total"], 2);
}

// The replays kept with the tests, made long before canonical files: each ranks with the score
// it always had, and its canonical file plays the very same game.
TEST_F(ServerApi, OldReplayFilesRankAsBefore)
{
    start();
    std::string token = new_player("Golden");
    for (const char* name : {"boost_game.replay", "wander_game.replay"}) {
        std::string file = golden_replay(name);
        ASSERT_EQ(file.size(), size_t{REPLAY_FILE_BYTES}) << name;
        Reenactment whole = reenact_replay(file), canonical = reenact_replay(whole.canonical);
        EXPECT_EQ(canonical.refused, "") << name;
        EXPECT_EQ(std::make_tuple(canonical.score, canonical.frames, canonical.largest_chain, canonical.boosts, canonical.clears),
                  std::make_tuple(whole.score, whole.frames, whole.largest_chain, whole.boosts, whole.clears)) << name;
        auto res = submit(token, file);
        ASSERT_EQ(res->status, 201) << name << ": " << res->body;
        EXPECT_EQ(json::parse(res->body)["score"], stored_score(file)) << name;
    }
}

TEST_F(ServerApi, CopiesAreOneGameAndSplicesAreRefused)
{
    start();
    std::string ann = new_player("Ann"), bob = new_player("Bob");
    int seed = seed_of(today_start() - 5 * SECONDS_PER_DAY);
    std::string original = bot_replay(seed, 11, 30000), other = bot_replay(seed, 40, 30000);
    auto first = submit(ann, original);
    ASSERT_EQ(first->status, 201) << first->body;
    long long id = json::parse(first->body)["id"];
    std::string canonical = reenact_replay(original).canonical;
    // A press whose top bit the playback never reads (its step lasts one frame).
    std::string high_bit;
    for (int i = COUNTDOWN_FRAMES; i < INPUT_LOG_FRAMES && high_bit.empty(); i++) {
        std::string flipped = with_byte(original, i, static_cast<unsigned char>(original[static_cast<size_t>(i)] | 0x80));
        if (canonical[static_cast<size_t>(i)] != 0 && reenact_replay(flipped).canonical == canonical)
            high_bit = flipped;
    }
    ASSERT_FALSE(high_bit.empty());
    int end = last_press(original);
    auto splice = [&](int percent) {
        int cut = COUNTDOWN_FRAMES + (end - COUNTDOWN_FRAMES) * percent / 100;
        return remade(original, [&](std::string& log) {
            std::copy(other.begin() + cut, other.begin() + INPUT_LOG_FRAMES, log.begin() + cut);
        });
    };
    struct Case {
        const char* what;
        std::string token;
        std::string body;
        int status;
        bool is_original;  // 200: answered with the first game; 409: the game it copies
    } cases[] = {
        {"entry 0 changed", bob, with_byte(original, 0, 0xFF), 200, true},
        {"a countdown entry changed", bob, with_byte(original, COUNTDOWN_FRAMES / 2, LOG_Z), 200, true},
        {"an entry after the end changed", bob, with_byte(original, REPLAY_SEED_OFFSET - 1, 0x3F), 200, true},
        {"a high bit the playback drops", bob, high_bit, 200, true},
        {"the same file under another name", bob, original, 200, true},
        {"spliced at 25%", bob, splice(25), 409, true},
        {"spliced at 50%", bob, splice(50), 409, true},
        {"spliced at 90%", bob, splice(90), 409, true},
        {"another game on the seed", bob, other, 201, false},
        {"a player's own game spliced", ann, splice(50), 201, false},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.body.empty()) << c.what;
        auto res = submit(c.token, c.body);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
        json answer = json::parse(res->body);
        if (c.status == 200) {
            EXPECT_EQ(answer["id"], id) << c.what;
        }
        if (c.status == 409) {
            EXPECT_EQ(answer["copies"], id) << c.what;
        }
    }
    EXPECT_EQ(get_json("/api/rankings?board=all")["total"], 2);
}

// A game taken over from a ranked replay shares the original's whole log up to the take-over,
// so it is refused as a copy of it, wherever the take-over was and however well it went on.
TEST_F(ServerApi, TakenOverGamesOfARankedReplayAreRefused)
{
    start();
    std::string ann = new_player("Ann"), bob = new_player("Bob");
    std::string original = golden_replay("boost_game.replay");
    auto first = submit(ann, original);
    ASSERT_EQ(first->status, 201) << first->body;
    long long id = json::parse(first->body)["id"];
    int end = last_press(original);
    std::string canonical = reenact_replay(original).canonical;
    for (int percent : {25, 50, 90}) {
        int step = COUNTDOWN_FRAMES + (end - COUNTDOWN_FRAMES) * percent / 100;
        ASSERT_GT(std::count_if(canonical.begin(), canonical.begin() + step, [](char entry) { return entry != 0; }),
                  OPENING_PRESSES + 20) << percent << "%: the take-over is not well past the opening";
        std::string practice = taken_over_replay(original, step, 70u + static_cast<unsigned>(percent));
        Reenactment played = reenact_replay(practice);
        ASSERT_EQ(played.refused, "") << percent << "%";
        ASSERT_EQ(played.score, stored_score(practice)) << percent << "%";
        EXPECT_TRUE(std::equal(original.begin(), original.begin() + step, practice.begin())) << percent << "%";
        EXPECT_FALSE(played.canonical == canonical) << percent << "%: the bot played on as the original";
        auto res = submit(bob, practice);
        ASSERT_TRUE(res) << percent << "%";
        EXPECT_EQ(res->status, 409) << percent << "%: " << res->body;
        EXPECT_EQ(json::parse(res->body)["copies"], id) << percent << "%";
    }
    EXPECT_EQ(get_json("/api/rankings?board=all")["total"], 1);
}

TEST_F(ServerApi, OnlyTheFirstAttemptPlayedInItsTimeRanksOnTheDay)
{
    start();
    int seed = seed_of(today_start());
    std::vector<std::string> players;
    for (int k = 0; k < 7; k++)
        players.push_back(new_player("Daily " + std::to_string(k)));
    std::string first = played_ticket(players[0]);
    std::string practice = attempt(players[0])["ticket"];
    std::string others = played_ticket(players[3]);
    Ticket yesterday;
    ASSERT_TRUE(read_ticket(TEST_SECRET, played_ticket(players[4]), &yesterday));
    yesterday.date = utc_date(today_start() - SECONDS_PER_DAY);
    std::string forged = played_ticket(players[5]);
    forged.back() = forged.back() == '0' ? '1' : '0';
    Ticket foreign;
    ASSERT_TRUE(read_ticket(TEST_SECRET, played_ticket(players[6]), &foreign));
    struct Case {
        const char* what;
        std::string token;
        std::string ticket;  // "" for none
        const char* practice_holds;  // nullptr: ranks on the day's board
    } cases[] = {
        {"the first attempt, played in its time", players[0], first, nullptr},
        {"the same attempt's second game", players[0], first, "already has its game"},
        {"a second attempt", players[0], practice, "second attempt"},
        {"no ticket", players[1], "", "without a ticket"},
        {"sooner after its ticket than the game takes", players[2], attempt(players[2])["ticket"], "sooner"},
        {"another player's ticket", players[2], others, "another player"},
        {"another day's ticket", players[4], sign_ticket(TEST_SECRET, yesterday), "another day"},
        {"a forged ticket", players[5], forged, "not one this server gave"},
        {"a ticket signed under another secret", players[6], sign_ticket("another secret", foreign), "not one"},
        {"text that is no ticket", players[6], "garbage", "not one"},
    };
    unsigned bot = 50;
    for (const Case& c : cases) {
        std::string game = bot_replay(seed, bot++, 4000);
        auto res = c.ticket.empty() ? submit(c.token, game) : submit_with_ticket(c.token, game, c.ticket);
        ASSERT_TRUE(res) << c.what;
        ASSERT_EQ(res->status, 201) << c.what << ": " << res->body;
        json answer = json::parse(res->body);
        if (!c.practice_holds) {
            EXPECT_EQ(answer["board"], "daily") << c.what << ": " << res->body;
            EXPECT_EQ(answer["daily"], utc_date(today_start())) << c.what;
            EXPECT_FALSE(answer.contains("practice")) << c.what;
            continue;
        }
        EXPECT_EQ(answer["board"], "all") << c.what;
        EXPECT_TRUE(answer["daily"].is_null()) << c.what;
        EXPECT_NE(answer.value("practice", "").find(c.practice_holds), std::string::npos) << c.what << ": " << res->body;
    }
    EXPECT_EQ(get_json("/api/rankings?board=daily")["total"], 1);
}

TEST_F(ServerApi, ARestartKeepsTheDaysAttempts)
{
    start();
    std::string token = new_player("Steady");
    std::string given = attempt(token)["ticket"];
    server_->stop();
    start();
    EXPECT_EQ(attempt(token)["counts"], false);  // still the day's second
    Ticket ticket;
    ASSERT_TRUE(read_ticket(TEST_SECRET, given, &ticket));
    ticket.issued -= 600LL * 1000000;
    run_sql("UPDATE attempts SET issued = " + std::to_string(ticket.issued));
    auto res = submit_with_ticket(token, bot_replay(seed_of(today_start())), sign_ticket(TEST_SECRET, ticket));
    ASSERT_EQ(res->status, 201) << res->body;
    EXPECT_EQ(json::parse(res->body)["board"], "daily") << res->body;
}

TEST_F(ServerApi, NamesClaimedFromOneAddressAreLimitedADay)
{
    start({"--names-per-address", "2", "--trusted-proxy", "127.0.0.1"});
    auto claim = [&](const char* name, const char* address) {
        return client().Post("/api/players", {{"X-Forwarded-For", address}}, json{{"name", name}}.dump(),
                             "application/json")->status;
    };
    EXPECT_EQ(claim("One", "203.0.113.1"), 201);
    EXPECT_EQ(claim("One", "203.0.113.1"), 409);  // a taken name costs nothing
    EXPECT_EQ(claim("Two", "203.0.113.1"), 201);
    EXPECT_EQ(claim("Three", "203.0.113.1"), 429);
    EXPECT_EQ(claim("Three", "203.0.113.2"), 201);  // another address
}

// Deep in a board a page starts from the score holding its first place: it must hold the very
// rows the plain offset reaches, ties included (scores 0, 10 .. 4000 in 41 bands, about four
// players a score).
TEST_F(ServerApi, DeepPagesOfABoardFollowOnFromTheFirstOnes)
{
    start();
    std::string series = postgres_url().empty()
                             ? "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) SELECT i FROM n)"
                             : "generate_series(1::bigint, 1500) AS i";
    for (const std::string& sql :
         {"INSERT INTO players (id, name, name_key, token_hash, created) SELECT i, 'p' || i, 'p' || i, 't' || i, 0 FROM " + series,
          "INSERT INTO replays (hash, bytes) SELECT 'h' || i, 'x' FROM " + series,
          "INSERT INTO games (id, player_id, replay_hash, seed, score, chain, boosts, clears, frames, submitted) "
          "SELECT i, i, 'h' || i, 1, (i * 7919) % 401 * 10, 1, 0, 1, 4000, i % 7 FROM " + series,
          std::string("INSERT INTO bests (board, player_id, game_id, score, submitted) SELECT 'all', id, id, score, submitted FROM games"),
          std::string("INSERT INTO score_counts (board, score, players) SELECT board, score, COUNT(*) FROM bests GROUP BY board, score"),
          std::string("INSERT INTO score_bands (board, band, players) SELECT board, score / 100, COUNT(*) FROM bests "
                      "GROUP BY board, score / 100"),
          std::string("INSERT INTO board_sizes (board, players) SELECT board, COUNT(*) FROM bests GROUP BY board")})
        run_sql(sql);
    json all = get_json("/api/rankings?board=all&limit=100&offset=950");
    ASSERT_EQ(all["entries"].size(), 100u);
    for (int offset : {1000, 1001, 1024, 1030}) {
        json deep = get_json("/api/rankings?board=all&limit=20&offset=" + std::to_string(offset));
        ASSERT_EQ(deep["entries"].size(), 20u) << offset;
        for (size_t k = 0; k < 20; k++)
            EXPECT_EQ(deep["entries"][k], all["entries"][static_cast<size_t>(offset - 950) + k]) << offset << " + " << k;
    }
    EXPECT_EQ(get_json("/api/rankings?board=all&limit=10&offset=1495")["entries"].size(), 5u);
    EXPECT_EQ(get_json("/api/rankings?board=all&limit=10&offset=1500")["entries"].size(), 0u);
    EXPECT_EQ(get_json("/api/rankings?board=all&limit=1&offset=2000")["total"], 1500);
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
    auto entry = json::parse(submit(token, bot_replay(seed_of(today_start())))->body);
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
    const std::vector<std::string> caps[] = {{"--max-connections", "2", "--threads", "2"},
                                             {"--max-connections-per-address", "2"}};
    for (const std::vector<std::string>& cap : caps) {
        start(cap);
        int idle[2] = {connect_to(server_->port()), connect_to(server_->port())};
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        int third = connect_to(server_->port());
        EXPECT_TRUE(closed_within(third, 2)) << cap[0];
        close(third);
        for (int sock : idle)
            close(sock);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(client().Get("/healthz")->status, 200);
        EXPECT_NE(client().Get("/metrics")->body.find(cap[0] == "--max-connections"
                                                          ? "vireel_connections_dropped_total{reason=\"connection_cap\"} 1"
                                                          : "vireel_connections_dropped_total{reason=\"address_cap\"} 1"),
                  std::string::npos);
        EXPECT_EQ(server_->stop(), 0);
        server_.reset();
    }
}

TEST_F(ServerApi, RateLimitsAnswer429WithRetryAfter)
{
    start({"--rate-address", "3", "--rate-player", "1"});
    std::string token = new_player("Quick");  // request 1 of this address's 3
    get_json("/api/daily");  // 2
    ASSERT_EQ(submit(token, bot_replay(seed_of(today_start())))->status, 201);  // 3, and the player's 1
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
    int seed = seed_of(today_start());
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
        // written either way, numbers as the game reads them; every mistake outweighs an answer
        {{"--db=mysql://x", "--listen=127.0.0.1:0"}, 1},
        {{"--threads=08", "--queue", "0010", "--access-log", "--version"}, 0},
        {{"--threads=0"}, 2},
        {{"--threads", "+8"}, 2},
        {{"--listen=nowhere"}, 2},
        {{"--access-log=yes"}, 2},
        {{"--db="}, 2},
        {{"--help", "--bogus"}, 2},
        {{"serve"}, 2},
        {{"backup", "--db=sqlite:" + folder_ + "/none.sqlite"}, 2},  // no FILE
        {{"backup", "--db", "sqlite:x", "--bogus", "y", "out"}, 2},
        {{"migrate", "--from=sqlite:x", "--to"}, 2},
    };
    for (const Case& c : cases) {
        std::string command = std::string(VIREEL_SERVER_PROGRAM) + " --secret-file '" + folder_ + "/secret'";
        for (const std::string& a : c.args)
            command += " '" + a + "'";
        int status = std::system((command + " >/dev/null 2>&1").c_str());
        EXPECT_EQ(WEXITSTATUS(status), c.status) << command;
    }
}


// One answer read off a raw connection: its status (0 when the server closed first), head and
// body. `buffer` keeps what came after it (the next answers of pipelined requests).
struct RawAnswer {
    int status = 0;
    std::string head, body;
};

bool receive_more(int sock, std::string* buffer)
{
    pollfd p{sock, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0)
        return false;
    char data[65536];
    ssize_t got = recv(sock, data, sizeof data, 0);
    if (got <= 0)
        return false;
    buffer->append(data, static_cast<size_t>(got));
    return true;
}

RawAnswer read_answer(int sock, std::string* buffer)
{
    RawAnswer answer;
    size_t end;
    while ((end = buffer->find("\r\n\r\n")) == std::string::npos)
        if (!receive_more(sock, buffer))
            return answer;
    answer.head = buffer->substr(0, end + 2);
    size_t length = 0;
    size_t at = answer.head.find("\r\nContent-Length: ");
    if (at != std::string::npos && answer.head.compare(9, 3, "304") != 0)
        length = std::stoul(answer.head.substr(at + 18));
    while (buffer->size() < end + 4 + length)
        if (!receive_more(sock, buffer))
            return answer;
    answer.status = std::atoi(answer.head.c_str() + 9);
    answer.body = buffer->substr(end + 4, length);
    buffer->erase(0, end + 4 + length);
    return answer;
}

TEST_F(ServerApi, HeadsOutsideTheLimitsAreRefusedAndSayWhy)
{
    if (!postgres_url().empty())
        GTEST_SKIP() << "the HTTP layer is the same whatever the database";
    start({"--max-header-bytes", "2048", "--max-headers", "20", "--max-target-bytes", "256"});
    std::string many_headers, long_header = "X-Long: " + std::string(3000, 'a') + "\r\n";
    for (int i = 0; i < 30; i++)
        many_headers += "X-Many-" + std::to_string(i) + ": 1\r\n";
    const std::string post = "POST /api/players HTTP/1.1\r\nHost: x\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
        bool kept;  // the connection stays open for the next request
    } cases[] = {
        {"a plain GET", "GET /api/daily HTTP/1.1\r\nHost: x\r\n\r\n", 200, true},
        {"no such page", "GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n", 404, true},
        {"another method", "DELETE /api/daily HTTP/1.1\r\nHost: x\r\n\r\n", 405, true},
        {"a chunked body with an extension", post + "Transfer-Encoding: chunked\r\n\r\n"
                                                    "c;ext=1\r\n{\"name\":\"Chu\r\n4\r\nnky\"\r\n1\r\n}\r\n0\r\n\r\n",
         201, true},
        {"HTTP/1.0 without Host", "GET /api/daily HTTP/1.0\r\n\r\n", 200, false},
        {"Connection: close", "GET /api/daily HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 200, false},
        {"too many headers", "GET /api/daily HTTP/1.1\r\nHost: x\r\n" + many_headers + "\r\n", 431, false},
        {"a header too long", "GET /api/daily HTTP/1.1\r\nHost: x\r\n" + long_header + "\r\n", 431, false},
        {"a request target too long", "GET /" + std::string(300, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414, false},
        {"a query too long", "GET /api/rankings?x=" + std::string(300, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414,
         false},
        {"a body over the limit", "POST /api/games HTTP/1.1\r\nHost: x\r\nContent-Length: 40000\r\n\r\n", 413, false},
        {"a chunked body over the limit", "POST /api/games HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                                          "9c40\r\n" + std::string(40000, 'a') + "\r\n0\r\n\r\n", 413, false},
        {"two Content-Lengths", post + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400, false},
        {"Content-Length with letters", post + "Content-Length: 2abc\r\n\r\n{}", 400, false},
        {"Content-Length -1", post + "Content-Length: -1\r\n\r\n", 400, false},
        {"a POST without a length", post + "\r\n", 411, false},
        {"Content-Length and chunked", post + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n", 400, false},
        {"a transfer coding other than chunked", post + "Transfer-Encoding: gzip\r\n\r\n", 400, false},
        {"a compressed body", post + "Content-Encoding: gzip\r\nContent-Length: 2\r\n\r\n{}", 415, false},
        {"a malformed chunk", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n", 400, false},
        {"HTTP/1.1 without Host", "GET /api/daily HTTP/1.1\r\n\r\n", 400, false},
        {"two Hosts", "GET /api/daily HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n", 400, false},
        {"a space before the colon", "GET /api/daily HTTP/1.1\r\nHost : x\r\n\r\n", 400, false},
        {"a line without a colon", "GET /api/daily HTTP/1.1\r\nHost: x\r\nno colon here\r\n\r\n", 400, false},
    };
    for (const Case& c : cases) {
        int sock = connect_to(server_->port());
        ASSERT_GE(sock, 0);
        std::string buffer;
        send_all(sock, c.request);
        RawAnswer answer = read_answer(sock, &buffer);
        EXPECT_EQ(answer.status, c.status) << c.what << "\n" << answer.head << answer.body;
        if (answer.status >= 400) {
            EXPECT_EQ(answer.body.find("no such page") == std::string::npos, c.status != 404)
                << c.what << ": " << answer.body;
        }
        if (c.kept) {
            send_all(sock, "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
            EXPECT_EQ(read_answer(sock, &buffer).status, 200) << c.what << ": the connection was not kept";
        } else {
            EXPECT_TRUE(closed_within(sock, 2)) << c.what << ": the connection was kept";
        }
        close(sock);
    }
    EXPECT_EQ(client().Get("/healthz")->status, 200);
}

TEST_F(ServerApi, PipelinedRequestsAreAnsweredInOrder)
{
    if (!postgres_url().empty())
        GTEST_SKIP() << "the HTTP layer is the same whatever the database";
    start({"--keep-alive-requests", "30"});
    const char* paths[] = {"/api/daily", "/nowhere", "/healthz", "/api/games/999", "/api/rankings?limit=0"};
    const int statuses[] = {200, 404, 200, 404, 400};
    std::string requests;
    for (int i = 0; i < 30; i++)
        requests += std::string("GET ") + paths[i % 5] + " HTTP/1.1\r\nHost: x\r\n\r\n";
    requests += "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";  // past the 30 a connection may carry
    int sock = connect_to(server_->port());
    ASSERT_GE(sock, 0);
    ASSERT_TRUE(send_all(sock, requests));
    std::string buffer;
    for (int i = 0; i < 30; i++) {
        RawAnswer answer = read_answer(sock, &buffer);
        ASSERT_EQ(answer.status, statuses[i % 5]) << "answer " << i << " to " << paths[i % 5] << "\n" << answer.head;
        EXPECT_EQ(answer.head.find("Connection: close") != std::string::npos, i == 29) << "answer " << i;
    }
    EXPECT_EQ(read_answer(sock, &buffer).status, 0);  // the 31st: the connection was closed
    close(sock);
}

TEST_F(ServerApi, ASecondServerOnAPortInUseExitsWithoutSharingIt)
{
    if (!postgres_url().empty())
        GTEST_SKIP() << "the HTTP layer is the same whatever the database";
    start();
    std::string port = std::to_string(server_->port());
    std::string command = std::string(VIREEL_SERVER_PROGRAM) + " --listen 127.0.0.1:" + port + " --db 'sqlite:" +
                          folder_ + "/other.sqlite' --secret-file '" + folder_ + "/secret' 2>&1";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string said;
    char line[512];
    while (std::fgets(line, sizeof line, out))
        said += line;
    int status = pclose(out);
    EXPECT_EQ(WEXITSTATUS(status), 1) << said;
    EXPECT_NE(said.find("address in use"), std::string::npos) << said;
    EXPECT_EQ(client().Get("/healthz")->status, 200);
}

// The browser build as a CDN's origin serves it, outside the rate limit.
TEST_F(ServerApi, BrowserBuildIsCachedCompressedAndNotRateLimited)
{
    if (!postgres_url().empty())
        GTEST_SKIP() << "the browser build is the same whatever the database";
    std::string web = folder_ + "/web";
    mkdir(web.c_str(), 0700);
    std::ofstream(web + "/index.html") << "<!DOCTYPE html><script src=\"vireel.js\"></script>\n";
    std::string script;
    for (int i = 0; i < 200; i++)
        script += "function f" + std::to_string(i) + "() { return " + std::to_string(i) + "; }\n";
    std::ofstream(web + "/vireel.js") << script;
    std::ofstream(web + "/vireel.0123abcd4567ef89.wasm") << std::string(4096, '\0');
    start({"--web", web, "--rate-address", "2"});
    for (int i = 0; i < 12; i++)  // a page load fetches several files; many players share addresses
        ASSERT_EQ(client().Get("/play/")->status, 200) << "load " << i;

    auto plain = client().Get("/play/vireel.js");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->body, script);
    EXPECT_EQ(plain->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(plain->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(plain->get_header_value("Cache-Control"), "no-cache");
    EXPECT_EQ(plain->get_header_value("Vary"), "Accept-Encoding");
    std::string etag = plain->get_header_value("ETag");
    EXPECT_EQ(etag.front(), '"');
    for (const auto& [accept, coding, magic] : {std::make_tuple("gzip, deflate", "gzip", std::string("\x1f\x8b")),
                                                std::make_tuple("br;q=1, gzip;q=0.5", "br", std::string())}) {
        int sock = connect_to(server_->port());  // raw: the test's client would unpack the body
        std::string buffer;
        send_all(sock, std::string("GET /play/vireel.js HTTP/1.1\r\nHost: x\r\nAccept-Encoding: ") + accept + "\r\n\r\n");
        RawAnswer packed = read_answer(sock, &buffer);
        close(sock);
        EXPECT_NE(packed.head.find(std::string("\r\nContent-Encoding: ") + coding + "\r\n"), std::string::npos)
            << packed.head;
        EXPECT_LT(packed.body.size(), script.size() / 2) << coding;
        EXPECT_EQ(packed.body.compare(0, magic.size(), magic), 0) << coding;
        EXPECT_EQ(packed.head.find("ETag: " + etag + "\r\n"), std::string::npos) << coding;
    }
    EXPECT_EQ(client().Get("/play/vireel.js", {{"Accept-Encoding", "gzip;q=0"}})->body, script);

    EXPECT_EQ(client().Get("/play/vireel.js", {{"If-None-Match", etag}})->status, 304);
    EXPECT_EQ(client().Get("/play/vireel.js", {{"If-None-Match", "\"other\""}})->status, 200);
    std::string modified = plain->get_header_value("Last-Modified");
    EXPECT_EQ(client().Get("/play/vireel.js", {{"If-Modified-Since", modified}})->status, 304);
    EXPECT_EQ(client().Get("/play/vireel.js", {{"If-Modified-Since", "Thu, 01 Jan 1970 00:00:00 GMT"}})->status, 200);

    auto page = client().Get("/play/");
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-cache");
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    auto wasm = client().Get("/play/vireel.0123abcd4567ef89.wasm");
    EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
    EXPECT_EQ(wasm->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    auto bare = client().Get("/play");
    EXPECT_EQ(bare->status, 301);
    EXPECT_EQ(bare->get_header_value("Location"), "/play/");
    for (const char* missing : {"/play/nothing.js", "/play/vireel.js%00.html", "/play/../secret", "/play/.hidden"})
        EXPECT_EQ(client().Get(missing)->status, 404) << missing;

    EXPECT_EQ(client().Get("/api/daily")->status, 200);  // the API's limit is untouched by the page loads
    EXPECT_EQ(client().Get("/api/daily")->status, 200);
    EXPECT_EQ(client().Get("/api/daily")->status, 429);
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
    int seed = seed_of(today_start());
    auto bot_entry = json::parse(submit_with_ticket(bot, bot_replay(seed), played_ticket(bot))->body);
    auto hand_entry = json::parse(submit_with_ticket(hand, hand_paced_replay(seed, 5), played_ticket(hand))->body);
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
    int seed = seed_of(today_start());
    std::string bot_id = std::to_string(json::parse(submit(bot, bot_replay(seed))->body)["id"].get<long long>());
    std::string hand_id = std::to_string(json::parse(submit(hand, hand_paced_replay(seed, 5))->body)["id"].get<long long>());
    run_sql("DELETE FROM signals; UPDATE games SET review = 0");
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

// Rows of the boards' counts (by score, by band, players per board) that differ from a count
// of the bests themselves made afresh: 0 when they agree.
const char* const COUNTS_ASTRAY =
    "SELECT (SELECT COUNT(*) FROM (SELECT board, score, COUNT(*) FROM bests GROUP BY board, score EXCEPT "
    "SELECT board, score, players FROM score_counts WHERE players <> 0) a) + "
    "(SELECT COUNT(*) FROM (SELECT board, score, players FROM score_counts WHERE players <> 0 EXCEPT "
    "SELECT board, score, COUNT(*) FROM bests GROUP BY board, score) b) + "
    "(SELECT COUNT(*) FROM (SELECT board, score / 100, COUNT(*) FROM bests GROUP BY board, score / 100 EXCEPT "
    "SELECT board, band, players FROM score_bands WHERE players <> 0) c) + "
    "(SELECT COUNT(*) FROM (SELECT board, band, players FROM score_bands WHERE players <> 0 EXCEPT "
    "SELECT board, score / 100, COUNT(*) FROM bests GROUP BY board, score / 100) d) + "
    "(SELECT COUNT(*) FROM (SELECT board, COUNT(*) FROM bests GROUP BY board EXCEPT "
    "SELECT board, players FROM board_sizes WHERE players <> 0) e) + "
    "(SELECT COUNT(*) FROM (SELECT board, players FROM board_sizes WHERE players <> 0 EXCEPT "
    "SELECT board, COUNT(*) FROM bests GROUP BY board) f)";

TEST_F(ServerApi, AdminHideAndBanTakeGamesOffEveryBoardAndPutThemBack)
{
    start();
    std::string ann = new_player("Ann"), bob = new_player("Bob");
    int seed = seed_of(today_start());
    std::vector<std::string> games = {bot_replay(seed, 11, 30000), bot_replay(seed, 13, 8000), bot_replay(seed, 12, 1000)};
    std::sort(games.begin(), games.end(),
              [](const std::string& a, const std::string& b) { return stored_score(a) > stored_score(b); });
    int best = stored_score(games[0]), middle = stored_score(games[1]), poor = stored_score(games[2]);
    ASSERT_TRUE(best > middle && middle > poor);
    auto first = json::parse(submit_with_ticket(ann, games[0], played_ticket(ann))->body);
    ASSERT_EQ(submit_with_ticket(bob, games[1], played_ticket(bob))->status, 201);
    ASSERT_EQ(submit(ann, games[2])->status, 201);  // no attempt: practice, on the all-time board alone
    std::string ann_best = std::to_string(first["id"].get<long long>());
    auto ann_s = [](int score) { return "Ann " + std::to_string(score); };
    auto bob_s = [](int score) { return "Bob " + std::to_string(score); };

    struct Step {
        std::vector<std::string> command;
        std::vector<std::string> all, daily;  // the all-time board and today's after it
    } steps[] = {
        {{}, {ann_s(best), bob_s(middle)}, {ann_s(best), bob_s(middle)}},
        {{"hide", ann_best}, {bob_s(middle), ann_s(poor)}, {bob_s(middle)}},  // Ann's next best takes its place
        {{"unhide", ann_best}, {ann_s(best), bob_s(middle)}, {ann_s(best), bob_s(middle)}},
        {{"ban", "ANN"}, {bob_s(middle)}, {bob_s(middle)}},  // a name as typed, matched as names are
        {{"unban", "Ann"}, {ann_s(best), bob_s(middle)}, {ann_s(best), bob_s(middle)}},
        {{"ban", "Bob"}, {ann_s(best)}, {ann_s(best)}},
    };
    for (const Step& step : steps) {
        std::string what = step.command.empty() ? "at first" : step.command[0];
        if (!step.command.empty()) {
            auto [status, said] = admin(step.command);
            EXPECT_EQ(status, 0) << what << ": " << said;
            EXPECT_NE(said.find(" " + step.command[0] + " "), std::string::npos) << said;
            EXPECT_EQ(said.rfind("20", 0), 0u) << "starts with its time: " << said;
        }
        for (const auto& [board, names] : {std::pair{"all", step.all}, std::pair{"daily", step.daily}}) {
            json page = get_json(std::string("/api/rankings?board=") + board);
            EXPECT_EQ(names_on(page), names) << what << " on " << board;
            EXPECT_EQ(page["total"], names.size()) << what << " on " << board;
        }
        EXPECT_EQ(sql_number(COUNTS_ASTRAY), 0) << what;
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

    // A new game's rank counts only the bests still shown: Bob's banned one is not ahead of it.
    std::string cid = new_player("Cid");
    std::string cid_game = bot_replay(seed, 15, 400);
    auto placed = json::parse(submit(cid, cid_game)->body);
    EXPECT_EQ(placed["rank"], stored_score(cid_game) < best ? 2 : 1) << placed;
    EXPECT_EQ(get_json("/api/rankings?board=all")["total"], 2);
    EXPECT_EQ(sql_number(COUNTS_ASTRAY), 0);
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
        {{"--db="}, 2, "bad value for --db"},
        {{"--bogus", "stats"}, 2, "unknown option: --bogus"},
        {{"stats", "-h"}, 0, "list-flagged"},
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
