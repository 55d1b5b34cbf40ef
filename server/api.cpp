// Each route of the server: what it reads from the request, what it asks the store, what it
// answers. Values from a request reach the database only as parameters and the pages only
// escaped.
#include "api.h"

#include "crypto.h"
#include "daily.h"
#include "game_page.h"
#include "metrics.h"
#include "pages.h"
#include "reenact.h"
#include "save/replay_file.h"
#include "store.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

using nlohmann::json;

namespace {

enum { RANKING_DEFAULT_LIMIT = 50, RANKING_MAX_LIMIT = 100, PAGE_RANKING_ROWS = 50, RETRY_STORAGE_SECONDS = 5 };
const long long MAX_OFFSET = 1000000000LL;

// What the routes share, set once by install_routes.
struct Service {
    ServerOptions options;
    std::string secret;
    std::unique_ptr<RateLimiter> per_address;
    std::unique_ptr<RateLimiter> per_player;
};
Service service;

long long now_micros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void send_json(httplib::Response& res, int status, const json& body)
{
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void send_error(httplib::Response& res, int status, const std::string& why)
{
    send_json(res, status, json{{"error", why}});
}

void send_too_many(httplib::Response& res, int wait_seconds)
{
    res.set_header("Retry-After", std::to_string(wait_seconds));
    send_error(res, 429, "too many requests; try again in " + std::to_string(wait_seconds) + " s");
}

// The fixed name of the route a path belongs to, for the metrics and the access log: never
// the path itself, which the client chose.
const char* route_label(const std::string& path)
{
    static const char* const exact[] = {"/", "/api/daily", "/api/players", "/api/games", "/api/rankings",
                                        "/healthz", "/metrics"};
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
std::string client_address(const httplib::Request& req)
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
std::optional<Player> authorised_player(const httplib::Request& req)
{
    static const std::string scheme = "Bearer ";
    std::string header = req.get_header_value("Authorization");
    if (header.size() <= scheme.size() || header.compare(0, scheme.size(), scheme) != 0)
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
bool query_number(const httplib::Request& req, const char* name, long long low, long long high, long long fallback,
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

// The answer to a submission: the game and its place on its daily's board, or on "all".
json submission_json(const GameRow& game)
{
    std::string board = game.daily.empty() ? "all" : game.daily;
    return json{{"id", game.id},
                {"score", game.score},
                {"daily", game.daily.empty() ? json(nullptr) : json(game.daily)},
                {"rank", rank_on_board(board, game)},
                {"review", game.review}};
}

void get_daily(const httplib::Request&, httplib::Response& res)
{
    Daily daily = daily_for(service.secret, today_start());
    res.set_header("Cache-Control", "no-cache");
    send_json(res, 200, json{{"date", daily.date}, {"seed", daily.seed}, {"closes", daily.closes}});
}

void post_player(const httplib::Request& req, httplib::Response& res)
{
    json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
        return send_error(res, 400, "the body must be a JSON object with a \"name\" string");
    PlayerName name;
    std::string why = check_player_name(body["name"].get<std::string>(), &name);
    if (!why.empty())
        return send_error(res, 422, why);
    std::string token = new_token();
    if (!add_player(name, sha256_hex(token), now_micros()))
        return send_error(res, 409, "that name is taken");
    res.set_header("Cache-Control", "no-store");
    send_json(res, 201, json{{"name", name.text}, {"token", token}});
}

void refuse_game(httplib::Response& res, const char* reason, const std::string& why)
{
    count_rejected_game(reason);
    send_error(res, 422, why);
}

// The body of POST /api/games is read here whatever its Content-Type says (cpp-httplib would
// cap a form-encoded one far below a replay's size), still within the payload limit.
void post_game(const httplib::Request& req, httplib::Response& res, const std::string& body)
{
    std::optional<Player> player = authorised_player(req);
    if (!player) {
        res.set_header("WWW-Authenticate", "Bearer");
        return send_error(res, 401, "a player's token is needed: Authorization: Bearer TOKEN");
    }
    if (int wait = service.per_player->take(std::to_string(player->id)))
        return send_too_many(res, wait);
    if (player_banned(player->id))
        return send_error(res, 403, "this name is banned from the ranking");
    if (body.size() != REPLAY_FILE_BYTES)
        return refuse_game(res, "size", "not a replay file: " + std::to_string(body.size()) +
                                            " bytes where a replay holds " + std::to_string(REPLAY_FILE_BYTES));
    std::string hash = sha256_hex(body);
    if (std::optional<GameRow> first = game_with_hash(hash))
        return send_json(res, 200, submission_json(*first));
    Reenactment played = reenact_replay(body);
    count_reenactment(played.seconds);
    if (!played.refused.empty())
        return refuse_game(res, played.frames < 0 ? "never_ends" : "score_mismatch", played.refused);
    long long now = now_micros();
    GameRow game{0, player->name, player->id, played.seed, played.score, played.largest_chain, played.boosts,
                 played.clears, played.frames,
                 daily_date_of(service.secret, played.seed, static_cast<time_t>(now / 1000000)), now,
                 false, false, false};
    bool stored = add_game(&game, hash, body, &played.signals);
    if (stored)
        res.set_header("Location", "/api/games/" + std::to_string(game.id));
    send_json(res, stored ? 201 : 200, submission_json(game));
}

void get_rankings(const httplib::Request& req, httplib::Response& res)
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

std::optional<long long> game_id_of(const httplib::Request& req)
{
    std::string text = req.matches[1];
    if (text.size() > 18)
        return std::nullopt;
    return std::stoll(text);
}

void get_game(const httplib::Request& req, httplib::Response& res)
{
    std::optional<long long> id = game_id_of(req);
    std::optional<GameRow> game = id ? game_with_id(*id) : std::nullopt;
    if (!game)
        return send_error(res, 404, "no such game");
    send_json(res, 200, game_json(*game));
}

void get_replay(const httplib::Request& req, httplib::Response& res)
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
void send_html(httplib::Response& res, const std::string& html)
{
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'");
    res.set_content(html, "text/html; charset=utf-8");
}

void send_page(httplib::Response& res, time_t day_start)
{
    Daily daily = daily_for(service.secret, day_start);
    std::string html = ranking_page_html(daily, day_start == today_start(),
                                         ranking_page(daily.date, PAGE_RANKING_ROWS, 0),
                                         ranking_page("all", PAGE_RANKING_ROWS, 0));
    send_html(res, html);
}

void get_home(const httplib::Request&, httplib::Response& res) { send_page(res, today_start()); }

void get_daily_page(const httplib::Request& req, httplib::Response& res)
{
    time_t day;
    if (!published_date(req.matches[1], &day)) {
        res.status = 404;
        res.set_content("No challenge for that date.\n", "text/plain; charset=utf-8");
        return;
    }
    send_page(res, day);
}

void get_game_page(const httplib::Request& req, httplib::Response& res)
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

void get_health(const httplib::Request&, httplib::Response& res)
{
    bool up = database_answers();
    res.status = up ? 200 : 503;
    res.set_content(up ? "ok\n" : "database unavailable\n", "text/plain");
}

void get_metrics(const httplib::Request&, httplib::Response& res)
{
    res.set_content(metrics_text(), "text/plain; version=0.0.4");
}

// Every handler's failures: the database down answers 503 with a time to retry; anything else
// 500. The reason goes to the log, never to the client.
httplib::Server::Handler guarded(httplib::Server::Handler handler)
{
    return [handler](const httplib::Request& req, httplib::Response& res) {
        try {
            handler(req, res);
        } catch (const StorageUnavailable& e) {
            std::fprintf(stderr, "vireel-server: %s: storage unavailable: %s\n", route_label(req.path), e.what());
            res.set_header("Retry-After", std::to_string(RETRY_STORAGE_SECONDS));
            send_error(res, 503, "the ranking is unavailable for a moment; try again");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vireel-server: %s: %s\n", route_label(req.path), e.what());
            send_error(res, 500, "internal error");
        }
    };
}

// Before any route: the per-address limit (health and metrics are for the operator).
httplib::Server::HandlerResponse before_route(const httplib::Request& req, httplib::Response& res)
{
    if (req.path == "/healthz" || req.path == "/metrics")
        return httplib::Server::HandlerResponse::Unhandled;
    if (int wait = service.per_address->take(client_address(req))) {
        send_too_many(res, wait);
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

}  // namespace

void install_routes(GuardedServer& server, const ServerOptions& options, const std::string& secret)
{
    service.options = options;
    service.secret = secret;
    service.per_address = std::make_unique<RateLimiter>(options.rate_address);
    service.per_player = std::make_unique<RateLimiter>(options.rate_player);

    server.set_payload_max_length(REPLAY_FILE_BYTES);
    server.set_read_timeout(options.request_timeout);
    server.set_write_timeout(options.request_timeout);
    server.set_keep_alive_max_count(1000);
    server.set_tcp_nodelay(true);  // answers go out at once, not after a delayed ACK
    server.set_pre_routing_handler(before_route);
    server.Get("/api/daily", guarded(get_daily));
    server.Post("/api/players", guarded(post_player));
    server.Post("/api/games", [](const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& read_body) {
        std::string body;
        bool whole = read_body([&body](const char* data, size_t size) {
            body.append(data, size);
            return body.size() <= REPLAY_FILE_BYTES;
        });
        if (!whole)  // longer than a replay (or cut off before its end)
            return send_error(res, 413, "the body is larger than a replay file");
        guarded([&body](const httplib::Request& r, httplib::Response& s) { post_game(r, s, body); })(req, res);
    });
    server.Get("/api/rankings", guarded(get_rankings));
    server.Get(R"(/api/games/(\d+))", guarded(get_game));
    server.Get(R"(/api/games/(\d+)/replay)", guarded(get_replay));
    server.Get("/", guarded(get_home));
    server.Get(R"(/daily/(\d{4}-\d{2}-\d{2}))", guarded(get_daily_page));
    server.Get(R"(/games/(\d+))", guarded(get_game_page));
    server.Get("/healthz", guarded(get_health));
    server.Get("/metrics", guarded(get_metrics));
    if (!options.web_dir.empty() && !server.set_mount_point("/play", options.web_dir))
        throw std::runtime_error("--web " + options.web_dir + " is not a folder");
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            send_error(res, res.status, res.status == 413 ? "the body is larger than a replay file" : "no such page");
    });
    server.set_logger([&server, access_log = options.access_log](const httplib::Request& req,
                                                                 const httplib::Response& res) {
        const char* route = route_label(req.path);
        count_request(route, res.status);
        server.request_done();
        if (access_log)
            std::fprintf(stderr, "%s %s %s %d\n", client_address(req).c_str(), method_label(req.method), route,
                         res.status);
    });
}
