// The server's queries and its one transaction, over whichever database main opened.
#include "store.h"

static std::unique_ptr<Database> the_database;
// Each request thread keeps its own connection and opens a new one after losing it.
static thread_local std::unique_ptr<Connection> thread_connection;

void use_database(std::unique_ptr<Database> database) { the_database = std::move(database); }

static Connection& connection()
{
    if (!thread_connection || thread_connection->broken()) {
        thread_connection.reset();
        thread_connection = the_database->connect();
    }
    return *thread_connection;
}

// Runs one statement; a failure drops a connection that broke, so the next call opens another.
static Rows run(Statement statement, const std::vector<Param>& params)
{
    Connection& used = connection();
    try {
        return used.run(statement, params);
    } catch (const StorageUnavailable&) {
        if (used.broken())
            thread_connection.reset();
        throw;
    }
}

static long long number(const std::optional<std::string>& field) { return field ? std::stoll(*field) : 0; }
static int small(const std::optional<std::string>& field) { return static_cast<int>(number(field)); }
static bool flag(const std::optional<std::string>& field) { return number(field) != 0; }

bool add_player(const PlayerName& name, const std::string& token_hash, long long now)
{
    Rows rows = run(PLAYER_INSERT, {text_param(name.text), text_param(name.key), text_param(token_hash),
                                    integer_param(now)});
    return !rows.empty();
}

std::optional<Player> player_with_token(const std::string& token_hash)
{
    Rows rows = run(PLAYER_BY_TOKEN, {text_param(token_hash)});
    if (rows.empty())
        return std::nullopt;
    return Player{number(rows[0][0]), rows[0][1].value_or("")};
}

static std::optional<GameRow> first_game(const Rows& rows)
{
    if (rows.empty())
        return std::nullopt;
    const Row& r = rows[0];
    return GameRow{number(r[0]), r[1].value_or(""), number(r[2]), number(r[3]), number(r[4]), small(r[5]),
                   small(r[6]), small(r[7]), small(r[8]), r[9].value_or(""), number(r[10]), flag(r[11]),
                   flag(r[12]), flag(r[13])};
}

std::optional<GameRow> game_with_hash(const std::string& replay_hash)
{
    return first_game(run(GAME_BY_HASH, {text_param(replay_hash)}));
}

std::optional<GameRow> game_with_id(long long id) { return first_game(run(GAME_BY_ID, {integer_param(id)})); }

std::optional<std::string> replay_of_game(long long id)
{
    Rows rows = run(REPLAY_OF_GAME, {integer_param(id)});
    if (rows.empty())
        return std::nullopt;
    return rows[0][0];
}

static void move_best(Connection& used, const std::string& board, const GameRow& game)
{
    used.run(BEST_UPSERT, {text_param(board), integer_param(game.player_id), integer_param(game.id),
                      integer_param(game.score), integer_param(game.submitted)});
}

// The signals of a stored game, and the review they call for: true when they flag it.
static bool store_signals(Connection& used, long long game_id, const FairPlaySignals& s)
{
    used.run(SIGNALS_INSERT, {integer_param(game_id), integer_param(s.presses), integer_param(s.peak_presses),
                              integer_param(s.settles), integer_param(s.first_frame_presses),
                              integer_param(s.reaction_median), integer_param(s.burst_intervals),
                              integer_param(s.burst_spread), text_param(s.flagged)});
    if (!s.flagged.empty())
        used.run(GAME_SET_REVIEW, {integer_param(game_id), integer_param(1)});
    return !s.flagged.empty();
}

// The transaction of add_game, on its connection: true when this call stored the game.
static bool store_game(Connection& used, GameRow* game, const std::string& replay_hash,
                       const std::string& replay_bytes, const FairPlaySignals* signals)
{
    used.run(REPLAY_INSERT, {text_param(replay_hash), blob_param(replay_bytes)});
    Param daily = game->daily.empty() ? null_param() : text_param(game->daily);
    Rows rows = used.run(GAME_INSERT, {integer_param(game->player_id), text_param(replay_hash), integer_param(game->seed),
                                  integer_param(game->score), integer_param(game->chain), integer_param(game->boosts),
                                  integer_param(game->clears), integer_param(game->frames), daily,
                                  integer_param(game->submitted)});
    if (rows.empty())
        return false;
    game->id = number(rows[0][0]);
    if (signals)
        game->review = store_signals(used, game->id, *signals);
    game->banned = flag(used.run(PLAYER_BANNED, {integer_param(game->player_id)}).at(0).at(0));
    if (game->banned)  // banned while this game was being re-enacted
        return true;
    move_best(used, "all", *game);
    if (!game->daily.empty())
        move_best(used, game->daily, *game);
    return true;
}

void in_transaction(const std::function<void(Connection&)>& work)
{
    Connection& used = connection();
    try {
        used.begin();
        work(used);
        used.commit();
    } catch (...) {
        try {
            used.rollback();
        } catch (const StorageUnavailable&) {
            thread_connection.reset();
            throw;
        }
        if (used.broken())
            thread_connection.reset();
        throw;
    }
}

bool add_game(GameRow* game, const std::string& replay_hash, const std::string& replay_bytes,
              const FairPlaySignals* signals)
{
    bool stored = false;
    in_transaction([&](Connection& used) { stored = store_game(used, game, replay_hash, replay_bytes, signals); });
    if (!stored) {
        std::optional<GameRow> first = game_with_hash(replay_hash);
        if (!first)
            throw StorageUnavailable("a game vanished while it was being stored");
        *game = *first;
    }
    return stored;
}

long long rank_on_board(const std::string& board, const GameRow& game)
{
    Rows rows = run(RANK_OF, {text_param(board), integer_param(game.player_id), integer_param(game.score),
                              integer_param(game.submitted), integer_param(game.id)});
    return number(rows.at(0).at(0)) + 1;
}

Ranking ranking_page(const std::string& board, long long limit, long long offset)
{
    Ranking ranking;
    Rows rows = run(RANKING_PAGE, {text_param(board), integer_param(limit), integer_param(offset)});
    for (size_t i = 0; i < rows.size(); i++) {
        const Row& r = rows[i];
        ranking.entries.push_back(RankingEntry{offset + static_cast<long long>(i) + 1, r[0].value_or(""), number(r[1]),
                                               number(r[2]), small(r[3]), small(r[4]), number(r[5]), flag(r[6])});
    }
    ranking.total = number(run(RANKING_TOTAL, {text_param(board)}).at(0).at(0));
    return ranking;
}

void add_signals(long long game_id, const FairPlaySignals& signals)
{
    in_transaction([&](Connection& used) { store_signals(used, game_id, signals); });
}

std::vector<long long> games_unmeasured(int count)
{
    std::vector<long long> ids;
    for (const Row& row : run(GAMES_UNMEASURED, {integer_param(count)}))
        ids.push_back(number(row[0]));
    return ids;
}

bool player_banned(long long player_id)
{
    Rows rows = run(PLAYER_BANNED, {integer_param(player_id)});
    return !rows.empty() && flag(rows[0][0]);
}

std::optional<FairPlaySignals> signals_of_game(long long id)
{
    Rows rows = run(SIGNALS_OF_GAME, {integer_param(id)});
    if (rows.empty())
        return std::nullopt;
    const Row& r = rows[0];
    FairPlaySignals s;
    s.presses = small(r[0]);
    s.peak_presses = small(r[1]);
    s.settles = small(r[2]);
    s.first_frame_presses = small(r[3]);
    s.reaction_median = small(r[4]);
    s.burst_intervals = small(r[5]);
    s.burst_spread = small(r[6]);
    s.flagged = r[7].value_or("");
    return s;
}

bool database_answers()
{
    try {
        return !run(HEALTH_CHECK, {}).empty();
    } catch (const StorageUnavailable&) {
        return false;
    }
}
