// Each route of the server: what it reads from the request, what it asks the store, what it
// answers. Values from a request reach the database only as parameters and the pages only
// escaped.
#include "api.h"

#include "crypto.h"
#include "daily.h"
#include "game_page.h"
#include "guard.h"
#include "log.h"
#include "identity.h"
#include "metrics.h"
#include "pages.h"
#include "reenact.h"
#include "save/replay_file.h"
#include "static_files.h"
#include "store.h"
#include "tickets.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <strings.h>
#include <thread>

using nlohmann::json;

namespace {

enum { RANKING_DEFAULT_LIMIT = 50, RANKING_MAX_LIMIT = 100, PAGE_RANKING_ROWS = 50, RETRY_STORAGE_SECONDS = 5,
       DATABASE_CHECK_SECONDS = 1 };
const long long MAX_OFFSET = 1000000000LL;

// What the routes share, set once by make_server.
struct Service {
    ServerOptions options;
    std::string secret;
    std::unique_ptr<RateLimiter> per_address;
    std::unique_ptr<RateLimiter> per_player;
    HttpServer* server = nullptr;
    std::atomic<bool> database_ready{true};
    std::atomic<long long> storage_failed_at{0};  // when a request last met StorageUnavailable
    std::mutex checker_lock;
    std::condition_variable checker_wake;
    bool checker_stopping = false;
    std::thread checker;
};
Service service;

long long now_micros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void send_json(HttpResponse& res, int status, const json& body)
{
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void send_error(HttpResponse& res, int status, const std::string& why)
{
    send_json(res, status, json{{"error", why}});
}

void send_too_many(HttpResponse& res, int wait_seconds)
{
    res.set_header("Retry-After", std::to_string(wait_seconds));
    send_error(res, 429, "too many requests; try again in " + std::to_string(wait_seconds) + " s");
}

// The fixed name of the route a path belongs to, for the metrics and the access log: never
// the path itself, which the client chose.
const char* route_label(const std::string& path)
{
    static const char* const exact[] = {"/", "/api/daily", "/api/daily/attempts", "/api/players", "/api/games",
                                        "/api/rankings", "/healthz", "/readyz", "/metrics"};
    for (const char* route : exact)
        if (path == route)
            return route;
    if (path.rfind("/api/games/", 0) == 0)
        return path.size() > 7 && path.compare(path.size() - 7, 7, "/replay") == 0 ? "/api/games/:id/replay"
                                                                                   : "/api/games/:id";
    if (path.rfind("/daily/", 0) == 0)
        return "/daily/:date";
    if (path.rfind("/games/", 0) == 0)
        return "/games/:id";
    if (path.rfind("/play/", 0) == 0 || path == "/play")
        return "/play/";
    return "other";
}

// The method for the access log, from a fixed list.
const char* method_label(const std::string& method)
{
    static const char* const known[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS"};
    for (const char* name : known)
        if (method == name)
            return name;
    return "OTHER";
}

// The client's address: the socket's peer, or the last hop of X-Forwarded-For when the peer is
// the proxy the operator named.
std::string client_address(const HttpRequest& req)
{
    if (service.options.trusted_proxy.empty() || req.remote_addr != service.options.trusted_proxy ||
        !req.has_header("X-Forwarded-For"))
        return req.remote_addr;
    std::string hops = req.get_header_value("X-Forwarded-For");
    size_t comma = hops.rfind(',');
    std::string last = comma == std::string::npos ? hops : hops.substr(comma + 1);
    size_t start = last.find_first_not_of(" \t"), end = last.find_last_not_of(" \t");
    return start == std::string::npos ? req.remote_addr : last.substr(start, end - start + 1);
}

// The player a request's "Authorization: Bearer TOKEN" names, if any.
std::optional<Player> authorised_player(const HttpRequest& req)
{
    static const std::string scheme = "Bearer ";  // a scheme's name has no case: "bearer" too
    std::string header = req.get_header_value("Authorization");
    if (header.size() <= scheme.size() || strncasecmp(header.c_str(), scheme.c_str(), scheme.size()) != 0)
        return std::nullopt;
    return player_with_token(sha256_hex(header.substr(scheme.size())));
}

time_t today_start()
{
    time_t now = std::time(nullptr);
    return now - now % SECONDS_PER_DAY;
}

// A daily's date from a request: a real date no later than today (later seeds are not out).
bool published_date(const std::string& text, time_t* day_start)
{
    return parse_date(text, day_start) && *day_start <= today_start();
}

// A whole number from a query parameter within [low, high], or `fallback` when absent.
bool query_number(const HttpRequest& req, const char* name, long long low, long long high, long long fallback,
                  long long* value)
{
    if (!req.has_param(name)) {
        *value = fallback;
        return true;
    }
    std::string text = req.get_param_value(name);
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = std::stoll(text);
    return *value >= low && *value <= high;
}

json game_json(const GameRow& game)
{
    std::string id = std::to_string(game.id);
    return json{{"id", game.id},
                {"name", game.name},
                {"seed", game.seed},
                {"score", game.score},
                {"chain", game.chain},
                {"boosts", game.boosts},
                {"clears", game.clears},
                {"frames", game.frames},
                {"daily", game.daily.empty() ? json(nullptr) : json(game.daily)},
                {"submitted", timestamp_of_micros(game.submitted)},
                {"review", game.review},
                {"hidden", game.hidden},
                {"banned", game.banned},
                {"replay", "/api/games/" + id + "/replay"}};
}

// The answer to a submission: the game and its place on its daily's board, or on "all", with
// why a game on the day's seed is not on the day's board.
json submission_json(const GameRow& game, const std::string& practice = "")
{
    std::string board = game.daily.empty() ? "all" : game.daily;
    json answer{{"id", game.id},
                {"score", game.score},
                {"daily", game.daily.empty() ? json(nullptr) : json(game.daily)},
                {"rank", rank_on_board(board, game)},
                {"board", game.daily.empty() ? "all" : "daily"},
                {"review", game.review}};
    if (!practice.empty())
        answer["practice"] = practice;
    return answer;
}

// The seed stays out of it until the day has closed: it comes with a daily attempt.
void get_daily(const HttpRequest&, HttpResponse& res)
{
    Daily daily = daily_for(service.secret, today_start());
    res.set_header("Cache-Control", "no-cache");
    send_json(res, 200, json{{"date", daily.date}, {"closes", daily.closes}});
}

void refuse_unauthorised(HttpResponse& res)
{
    res.set_header("WWW-Authenticate", "Bearer");
    send_error(res, 401, "a player's token is needed: Authorization: Bearer TOKEN");
}

// A player's attempt at today's challenge: the seed and the signed ticket its game comes back
// with. Only the first of the day counts; every later one is practice, and says so.
void post_attempt(const HttpRequest& req, HttpResponse& res)
{
    std::optional<Player> player = authorised_player(req);
    if (!player)
        return refuse_unauthorised(res);
    if (int wait = service.per_player->take(std::to_string(player->id)))
        return send_too_many(res, wait);
    Daily daily = daily_for(service.secret, today_start());
    long long now = now_micros();
    bool counts = take_attempt(player->id, daily.date, now);
    std::string ticket = sign_ticket(service.secret, Ticket{player->id, daily.date, now, counts});
    res.set_header("Cache-Control", "no-store");
    send_json(res, 201, json{{"date", daily.date}, {"seed", daily.seed}, {"ticket", ticket},
                             {"closes", daily.closes}, {"counts", counts}});
}

// Seconds until the next 00:00 UTC, when an address may claim names again.
int seconds_to_next_day() { return static_cast<int>(today_start() + SECONDS_PER_DAY - std::time(nullptr)); }

void post_player(const HttpRequest& req, HttpResponse& res)
{
    json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
        return send_error(res, 400, "the body must be a JSON object with a \"name\" string");
    PlayerName name;
    std::string why = check_player_name(body["name"].get<std::string>(), &name);
    if (!why.empty())
        return send_error(res, 422, why);
    std::string address = client_address(req), today = utc_date(today_start());
    int limit = service.options.names_per_address;
    if (limit > 0 && count_name_claim(address, today, 1) > limit) {
        count_name_claim(address, today, -1);
        res.set_header("Retry-After", std::to_string(seconds_to_next_day()));
        return send_error(res, 429, "this address has claimed " + std::to_string(limit) +
                                        " names today; try again tomorrow (UTC)");
    }
    std::string token = new_token();
    if (!add_player(name, sha256_hex(token), now_micros())) {
        if (limit > 0)
            count_name_claim(address, today, -1);  // a taken name costs nothing
        return send_error(res, 409, "that name is taken");
    }
    res.set_header("Cache-Control", "no-store");
    send_json(res, 201, json{{"name", name.text}, {"token", token}});
}

void refuse_game(HttpResponse& res, const char* reason, const std::string& why)
{
    count_rejected_game(reason);
    send_error(res, 422, why);
}

// What a game on a day's seed shows of its daily attempt: its ticket (if sent) and the
// player's stored attempt of that day.
DailyClaim daily_claim(const HttpRequest& req, const GameRow& game)
{
    DailyClaim claim{game.player_id, game.daily, game.submitted, game.frames, service.options.min_play_time,
                     req.has_param("ticket"), {}, false, 0, 0};
    if (claim.has_ticket)
        claim.ticket_signed = read_ticket(service.secret, req.get_param_value("ticket"), &claim.ticket);
    if (std::optional<Attempt> attempt = attempt_of(game.player_id, game.daily)) {
        claim.attempt_issued = attempt->issued;
        claim.attempt_game = attempt->game_id;
    }
    return claim;
}

// A game copying another player's opening is refused with that game's id: it is not the
// sender's own play, and an honest game never shares that much (identity.h).
bool refuse_copy(HttpResponse& res, const std::string& opening, long long player_id)
{
    std::optional<long long> copied = opening.empty() ? std::nullopt : game_with_opening(opening, player_id);
    if (!copied)
        return false;
    count_rejected_game("copied");
    send_json(res, 409, json{{"error", "the game copies the opening of game " + std::to_string(*copied)},
                             {"copies", *copied}});
    return true;
}

// Why a game on a day's seed ranks on the all-time board only, "" when it counts for the day
// (none other does); the attempt it is played on goes into `added`.
std::string daily_practice(const HttpRequest& req, const GameRow& game, NewGame* added)
{
    if (game.daily.empty())
        return "";
    DailyClaim claim = daily_claim(req, game);
    added->attempt_issued = claim.ticket.issued;
    return why_practice(claim);
}

// The body of POST /api/games, whatever its Content-Type says, as the HTTP layer read it within
// its limit (a replay file's size).
void post_game(const HttpRequest& req, HttpResponse& res, const std::string& body)
{
    std::optional<Player> player = authorised_player(req);
    if (!player)
        return refuse_unauthorised(res);
    if (int wait = service.per_player->take(std::to_string(player->id)))
        return send_too_many(res, wait);
    if (player_banned(player->id))
        return send_error(res, 403, "this name is banned from the ranking");
    if (body.size() != REPLAY_FILE_BYTES)
        return refuse_game(res, "size", "not a replay file: " + std::to_string(body.size()) +
                                            " bytes where a replay holds " + std::to_string(REPLAY_FILE_BYTES));
    if (std::optional<GameRow> first = game_with_hash(sha256_hex(body)))  // a file the server gave out, or sent before
        return send_json(res, 200, submission_json(*first));
    Reenactment played = reenact_replay(body);
    count_reenactment(played.seconds);
    if (!played.refused.empty())
        return refuse_game(res, played.frames < 0 ? "never_ends" : "score_mismatch", played.refused);
    NewGame added{game_identity(played.canonical), played.canonical, opening_fingerprint(played.canonical),
                  RULES_VERSION, 0};
    if (std::optional<GameRow> first = game_with_hash(added.identity))
        return send_json(res, 200, submission_json(*first));
    if (refuse_copy(res, added.opening, player->id))
        return;
    long long now = now_micros();
    GameRow game{0, player->name, player->id, played.seed, played.score, played.largest_chain, played.boosts,
                 played.clears, played.frames,
                 daily_date_of(service.secret, played.seed, static_cast<time_t>(now / 1000000)), now,
                 false, false, false};
    std::string practice = daily_practice(req, game, &added);
    if (!practice.empty())
        game.daily.clear();
    bool attempt_taken = false;
    bool stored = add_game(&game, added, &attempt_taken, &played.signals);
    if (attempt_taken)
        practice = "the day's attempt already has its game";
    if (stored)
        res.set_header("Location", "/api/games/" + std::to_string(game.id));
    send_json(res, stored ? 201 : 200, submission_json(game, practice));
}

void get_rankings(const HttpRequest& req, HttpResponse& res)
{
    std::string board = req.has_param("board") ? req.get_param_value("board") : "all";
    if (board == "daily") {
        time_t day;
        if (!req.has_param("date"))
            board = utc_date(today_start());
        else if (published_date(req.get_param_value("date"), &day))
            board = utc_date(day);
        else
            return send_error(res, 400, "date must be YYYY-MM-DD, today or earlier");
    } else if (board != "all") {
        return send_error(res, 400, "board must be daily or all");
    }
    long long limit, offset;
    if (!query_number(req, "limit", 1, RANKING_MAX_LIMIT, RANKING_DEFAULT_LIMIT, &limit) ||
        !query_number(req, "offset", 0, MAX_OFFSET, 0, &offset))
        return send_error(res, 400, "limit must be 1 to 100 and offset 0 or more");
    Ranking ranking = ranking_page(board, limit, offset);
    json entries = json::array();
    for (const RankingEntry& e : ranking.entries)
        entries.push_back(json{{"rank", e.rank},
                               {"name", e.name},
                               {"score", e.score},
                               {"id", e.game_id},
                               {"chain", e.chain},
                               {"boosts", e.boosts},
                               {"submitted", timestamp_of_micros(e.submitted)},
                               {"review", e.review}});
    send_json(res, 200, json{{"entries", entries}, {"total", ranking.total}});
}

std::optional<long long> game_id_of(const HttpRequest& req)
{
    std::string text = req.matches[1];
    if (text.size() > 18)
        return std::nullopt;
    return std::stoll(text);
}

void get_game(const HttpRequest& req, HttpResponse& res)
{
    std::optional<long long> id = game_id_of(req);
    std::optional<GameRow> game = id ? game_with_id(*id) : std::nullopt;
    if (!game)
        return send_error(res, 404, "no such game");
    send_json(res, 200, game_json(*game));
}

void get_replay(const HttpRequest& req, HttpResponse& res)
{
    std::optional<long long> id = game_id_of(req);
    std::optional<std::string> bytes = id ? replay_of_game(*id) : std::nullopt;
    if (!bytes)
        return send_error(res, 404, "no such game");
    res.set_header("Content-Disposition", "attachment; filename=\"vireel-game-" + std::to_string(*id) + ".dat\"");
    res.set_header("Cache-Control", "public, max-age=31536000, immutable");  // a game's file never changes
    res.set_content(*bytes, "application/octet-stream");
}

// The pages run no script and load nothing from elsewhere, whatever a name holds.
void send_html(HttpResponse& res, const std::string& html)
{
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'");
    res.set_content(html, "text/html; charset=utf-8");
}

void send_page(HttpResponse& res, time_t day_start)
{
    Daily daily = daily_for(service.secret, day_start);
    std::string html = ranking_page_html(daily, day_start == today_start(),
                                         ranking_page(daily.date, PAGE_RANKING_ROWS, 0),
                                         ranking_page("all", PAGE_RANKING_ROWS, 0));
    send_html(res, html);
}

void get_home(const HttpRequest&, HttpResponse& res) { send_page(res, today_start()); }

void get_daily_page(const HttpRequest& req, HttpResponse& res)
{
    time_t day;
    if (!published_date(req.matches[1], &day)) {
        res.status = 404;
        res.set_content("No challenge for that date.\n", "text/plain; charset=utf-8");
        return;
    }
    send_page(res, day);
}

void get_game_page(const HttpRequest& req, HttpResponse& res)
{
    std::optional<long long> id = game_id_of(req);
    std::optional<GameRow> game = id ? game_with_id(*id) : std::nullopt;
    if (!game) {
        res.status = 404;
        res.set_content("No such game.\n", "text/plain; charset=utf-8");
        return;
    }
    send_html(res, game_page_html(*game, signals_of_game(game->id)));
}

// Alive: the process answers. Never waits on the database or behind other requests.
void get_health(const HttpRequest&, HttpResponse& res) { res.set_content("ok\n", "text/plain"); }

// Ready for players: the database answered its last check and refused no request (a full disk
// refuses writes alone) for a few seconds, and the queue has room. Read from what was last
// seen, so it never waits either.
void get_ready(const HttpRequest&, HttpResponse& res)
{
    bool answers = service.database_ready.load();
    bool refused = now_micros() - service.storage_failed_at.load() < RETRY_STORAGE_SECONDS * 1000000LL;
    bool queue_full = service.server->queue_full();
    res.status = answers && !refused && !queue_full ? 200 : 503;
    res.set_content(!answers    ? "not ready: the database does not answer\n"
                    : refused   ? "not ready: the database refused a request in the last few seconds\n"
                    : queue_full ? "not ready: the request queue is full\n"
                                 : "ready\n",
                    "text/plain");
}

// Once a second until stopped: asks the database whether it answers.
void check_database()
{
    std::unique_lock<std::mutex> hold(service.checker_lock);
    while (!service.checker_stopping) {
        hold.unlock();
        bool up = database_answers();
        if (up != service.database_ready.load())
            log_event(up ? "the database answers again" : "the database does not answer: not ready");
        service.database_ready = up;
        hold.lock();
        service.checker_wake.wait_for(hold, std::chrono::seconds(DATABASE_CHECK_SECONDS));
    }
}

void get_metrics(const HttpRequest&, HttpResponse& res)
{
    res.set_content(metrics_text(), "text/plain; version=0.0.4");
}

// Every handler's failures: the database down answers 503 with a time to retry; anything else
// 500. The reason goes to the log, never to the client.
HttpHandler guarded(HttpHandler handler)
{
    return [handler](const HttpRequest& req, HttpResponse& res) {
        try {
            handler(req, res);
        } catch (const StorageUnavailable& e) {
            service.storage_failed_at = now_micros();
            log_limited("%s: storage unavailable: %s", route_label(req.path), e.what());
            res.set_header("Retry-After", std::to_string(RETRY_STORAGE_SECONDS));
            send_error(res, 503, "the ranking is unavailable for a moment; try again");
        } catch (const std::exception& e) {
            log_event("%s: %s", route_label(req.path), e.what());
            send_error(res, 500, "internal error");
        }
    };
}

// Before any route: the per-address limit. The operator's routes and the browser build are not
// limited (a page load fetches many files, and many players may share one address).
bool before_route(const HttpRequest& req, HttpResponse& res)
{
    static const char* const unlimited[] = {"/healthz", "/readyz", "/metrics"};
    for (const char* path : unlimited)
        if (req.path == path)
            return false;
    if (req.path == "/play" || req.path.rfind("/play/", 0) == 0)
        return false;
    if (int wait = service.per_address->take(client_address(req))) {
        log_limited("%s: 429 %s: over the limit of requests from one address", client_address(req).c_str(),
                    route_label(req.path));
        send_too_many(res, wait);
        return true;
    }
    return false;
}

void not_found(const HttpRequest&, HttpResponse& res) { send_error(res, 404, "no such page"); }

void log_request(const HttpRequest& req, int status, double seconds)
{
    const char* route = route_label(req.path);
    count_request(route, status, seconds);
    if (service.options.access_log)
        log_event("%s %s %s %d %.1f ms", client_address(req).c_str(), method_label(req.method), route, status,
                  seconds * 1000);
}

// The browser build: /play itself sends the browser on to /play/, where the page's relative
// addresses resolve.
void redirect_play(const HttpRequest&, HttpResponse& res)
{
    res.status = 301;
    res.set_header("Location", "/play/");
    res.set_content("Moved to /play/\n", "text/plain; charset=utf-8");
}

void get_play_file(const HttpRequest& req, HttpResponse& res) { send_static_file(req, res, req.matches[1]); }

// Where a route that only reads the database runs. SQLite's readers never wait for its writer
// (WAL), so a read is answered at once on the network thread, sparing it the hand-over to a
// worker and back; a PostgreSQL server can stall, so there every read goes to a worker.
RouteRuns reads()
{
    return service.options.db_url.rfind("sqlite:", 0) == 0 ? RouteRuns::AT_ONCE : RouteRuns::WORKER;
}

std::vector<HttpRoute> route_table()
{
    std::vector<HttpRoute> routes = {
        {"GET", "/api/daily", RouteRuns::AT_ONCE, guarded(get_daily)},
        {"POST", "/api/daily/attempts", RouteRuns::WORKER, guarded(post_attempt)},
        {"POST", "/api/players", RouteRuns::WORKER, guarded(post_player)},
        {"POST", "/api/games", RouteRuns::WORKER, guarded([](const HttpRequest& req, HttpResponse& res) {
             post_game(req, res, req.body);
         })},
        {"GET", "/api/rankings", reads(), guarded(get_rankings)},
        {"GET", R"(/api/games/(\d+))", reads(), guarded(get_game)},
        {"GET", R"(/api/games/(\d+)/replay)", reads(), guarded(get_replay)},
        {"GET", "/", reads(), guarded(get_home)},
        {"GET", R"(/daily/(\d{4}-\d{2}-\d{2}))", reads(), guarded(get_daily_page)},
        {"GET", R"(/games/(\d+))", reads(), guarded(get_game_page)},
        {"GET", "/healthz", RouteRuns::AT_ONCE, get_health},
        {"GET", "/readyz", RouteRuns::AT_ONCE, get_ready},
        {"GET", "/metrics", RouteRuns::AT_ONCE, get_metrics},
    };
    if (!service.options.web_dir.empty()) {
        routes.push_back({"GET", "/play", RouteRuns::AT_ONCE, redirect_play});
        routes.push_back({"GET", "/play/(.*)", RouteRuns::AT_ONCE, get_play_file});
    }
    return routes;
}

}  // namespace

std::unique_ptr<HttpServer> make_server(const ServerOptions& options, const std::string& secret)
{
    service.options = options;
    service.secret = secret;
    service.per_address = std::make_unique<RateLimiter>(options.rate_address);
    service.per_player = std::make_unique<RateLimiter>(options.rate_player);
    if (!options.web_dir.empty())
        load_static_files(options.web_dir);
    HttpLimits limits = http_limits(options);
    limits.max_body_bytes = REPLAY_FILE_BYTES;
    auto server = std::make_unique<HttpServer>(limits, route_table(), before_route, not_found, log_request);
    service.server = server.get();
    service.checker = std::thread(check_database);
    return server;
}

void stop_database_checks()
{
    {
        std::lock_guard<std::mutex> hold(service.checker_lock);
        service.checker_stopping = true;
    }
    service.checker_wake.notify_all();
    if (service.checker.joinable())
        service.checker.join();
}
