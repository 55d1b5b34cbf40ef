// The server's queries and its one transaction, over whichever database main opened.
#include "store.h"

#include "identity.h"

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
    Rows rows = run(REPLAY_PACKED_OF_GAME, {integer_param(id)});
    if (rows.empty() || !rows[0][0])
        return std::nullopt;
    if (rows[0][1].value_or("raw") == "raw")
        return rows[0][0];
    std::optional<std::string> bytes = unpack_replay(*rows[0][0]);
    if (!bytes)
        throw std::runtime_error("the stored file of game " + std::to_string(id) + " does not unpack");
    return bytes;
}

std::optional<long long> game_with_opening(const std::string& opening, long long player_id)
{
    Rows rows = run(OPENING_COPIED, {text_param(opening), integer_param(player_id)});
    if (rows.empty())
        return std::nullopt;
    return number(rows[0][0]);
}

// `change` more (or fewer) bests of `score` on `board`, in its counts by score and by band.
static void count_score(Connection& used, const std::string& board, long long score, int change)
{
    used.run(SCORE_COUNT_ADD, {text_param(board), integer_param(score), integer_param(change)});
    used.run(SCORE_BAND_ADD, {text_param(board), integer_param(score / SCORE_BAND), integer_param(change)});
}

void count_best_change(Connection& used, const std::string& board, std::optional<long long> before,
                       std::optional<long long> after)
{
    if (before)
        count_score(used, board, *before, -1);
    if (after)
        count_score(used, board, *after, 1);
    if (before.has_value() != after.has_value())
        used.run(BOARD_SIZE_ADD, {text_param(board), integer_param(after ? 1 : -1)});
}

std::optional<long long> best_score(Connection& used, const std::string& board, long long player_id)
{
    Rows rows = used.run(BEST_OF, {text_param(board), integer_param(player_id)});
    if (rows.empty())
        return std::nullopt;
    return number(rows[0][0]);
}

// The player's best on `board` moves to `game` when it scores higher (or when there is none),
// and the board's counts follow.
static void move_best(Connection& used, const std::string& board, const GameRow& game)
{
    std::optional<long long> before = best_score(used, board, game.player_id);
    if (before && *before >= game.score)
        return;
    used.run(BEST_UPSERT, {text_param(board), integer_param(game.player_id), integer_param(game.id),
                      integer_param(game.score), integer_param(game.submitted)});
    count_best_change(used, board, before, game.score);
}

// The daily attempt a game is played on gets it, unless another game has it already.
static bool use_attempt(Connection& used, const GameRow& game, long long issued)
{
    return !used.run(ATTEMPT_USE, {integer_param(game.player_id), text_param(game.daily), integer_param(issued),
                                   integer_param(game.id)})
                .empty();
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
static bool store_game(Connection& used, GameRow* game, const NewGame& added, bool* attempt_taken,
                       const FairPlaySignals* signals)
{
    used.run(PLAYER_LOCK, {integer_param(game->player_id)});
    used.run(REPLAY_PACKED_INSERT, {text_param(added.identity), blob_param(pack_replay(added.canonical))});
    Param daily = game->daily.empty() ? null_param() : text_param(game->daily);
    Rows rows = used.run(GAME_INSERT, {integer_param(game->player_id), text_param(added.identity), integer_param(game->seed),
                                  integer_param(game->score), integer_param(game->chain), integer_param(game->boosts),
                                  integer_param(game->clears), integer_param(game->frames), daily,
                                  integer_param(game->submitted)});
    if (rows.empty())
        return false;
    game->id = number(rows[0][0]);
    used.run(GAME_IDENTITY_SET, {integer_param(game->id), integer_param(added.rules_version),
                                 added.opening.empty() ? null_param() : text_param(added.opening)});
    if (signals)
        game->review = store_signals(used, game->id, *signals);
    // Banned while this game was being re-enacted: it is kept, on no board, yet it still takes
    // the day's attempt, so the day stays one game however the ban ends.
    game->banned = flag(used.run(PLAYER_BANNED, {integer_param(game->player_id)}).at(0).at(0));
    if (!game->banned)
        move_best(used, "all", *game);
    if (game->daily.empty())
        return true;
    if (use_attempt(used, *game, added.attempt_issued)) {
        if (!game->banned)
            move_best(used, game->daily, *game);
        return true;
    }
    *attempt_taken = true;
    game->daily.clear();
    used.run(GAME_DAILY_CLEAR, {integer_param(game->id)});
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

bool add_game(GameRow* game, const NewGame& added, bool* attempt_taken, const FairPlaySignals* signals)
{
    bool stored = false;
    in_transaction([&](Connection& used) { stored = store_game(used, game, added, attempt_taken, signals); });
    if (!stored) {
        std::optional<GameRow> first = game_with_hash(added.identity);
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

// Near the top a page joins every place it passes; further down it counts places off the index
// alone; deep in a board, where even that would walk much of the index, it starts from the
// score holding its first place, found in the board's counts by band, then by score.
enum { JOINED_PAGE_OFFSET = 100, DEEP_PAGE_OFFSET = 1000 };
const long long ANY_SCORE = 1LL << 62;

static Rows page_rows(const std::string& board, long long limit, long long offset)
{
    if (offset < JOINED_PAGE_OFFSET)
        return run(RANKING_PAGE, {text_param(board), integer_param(limit), integer_param(offset)});
    if (offset < DEEP_PAGE_OFFSET)
        return run(RANKING_PAGE_BELOW, {text_param(board), integer_param(ANY_SCORE), integer_param(limit),
                                        integer_param(offset)});
    Rows band = run(BAND_AT_OFFSET, {text_param(board), integer_param(offset)});
    if (band.empty())
        return {};
    long long low = number(band[0][0]) * SCORE_BAND, above = number(band[0][1]);
    Rows at = run(SCORE_AT_OFFSET, {text_param(board), integer_param(offset - above), integer_param(low),
                                    integer_param(low + SCORE_BAND)});
    // Without a count in the band, its top score has just the bests of higher bands above it.
    long long score = at.empty() ? low + SCORE_BAND - 1 : number(at[0][0]);
    above += at.empty() ? 0 : number(at[0][1]);
    return run(RANKING_PAGE_BELOW, {text_param(board), integer_param(score), integer_param(limit),
                                    integer_param(offset - above)});
}

Ranking ranking_page(const std::string& board, long long limit, long long offset)
{
    Ranking ranking;
    Rows rows = page_rows(board, limit, offset);
    for (size_t i = 0; i < rows.size(); i++) {
        const Row& r = rows[i];
        ranking.entries.push_back(RankingEntry{offset + static_cast<long long>(i) + 1, r[0].value_or(""), number(r[1]),
                                               number(r[2]), small(r[3]), small(r[4]), number(r[5]), flag(r[6])});
    }
    ranking.total = number(run(RANKING_TOTAL, {text_param(board)}).at(0).at(0));
    return ranking;
}

bool take_attempt(long long player_id, const std::string& date, long long now)
{
    return !run(ATTEMPT_INSERT, {integer_param(player_id), text_param(date), integer_param(now)}).empty();
}

std::optional<Attempt> attempt_of(long long player_id, const std::string& date)
{
    Rows rows = run(ATTEMPT_OF, {integer_param(player_id), text_param(date)});
    if (rows.empty())
        return std::nullopt;
    return Attempt{number(rows[0][0]), number(rows[0][1])};
}

long long count_name_claim(const std::string& address, const std::string& date, int change)
{
    run(NAME_CLAIMS_FORGET, {text_param(address), text_param(date)});  // one row an address, not one a day
    return number(run(NAME_CLAIM_ADD, {text_param(address), text_param(date), integer_param(change)}).at(0).at(0));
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
