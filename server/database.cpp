// The statements and the schema, written once for both databases.
#include "database.h"

// The columns of a game as the routes read them (GameRow in store.h, in this order).
#define GAME_COLUMNS                                                                                   \
    "g.id, p.name, g.player_id, g.seed, g.score, g.chain, g.boosts, g.clears, g.frames, g.daily, "  \
    "g.submitted, g.review, g.hidden, p.banned "

#define SIGNAL_COLUMNS \
    "presses, peak_presses, settles, first_frame_presses, reaction_median, burst_intervals, burst_spread, flagged"


static const char* const statement_rows[STATEMENT_COUNT] = {
    // PLAYER_INSERT: no row back when the name (or its key) is taken.
    "INSERT INTO players (name, name_key, token_hash, created) VALUES ($1, $2, $3, $4) "
    "ON CONFLICT DO NOTHING RETURNING id",
    // PLAYER_BY_TOKEN
    "SELECT id, name FROM players WHERE token_hash = $1",
    // GAME_BY_HASH
    "SELECT " GAME_COLUMNS "FROM games g JOIN players p ON p.id = g.player_id WHERE g.replay_hash = $1",
    // GAME_BY_ID
    "SELECT " GAME_COLUMNS "FROM games g JOIN players p ON p.id = g.player_id WHERE g.id = $1",
    // GAME_INSERT: no row back when another request stored the same file first.
    "INSERT INTO games (player_id, replay_hash, seed, score, chain, boosts, clears, frames, daily, submitted) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) ON CONFLICT DO NOTHING RETURNING id",
    // BEST_UPSERT: a player's entry on a board moves only to a higher score (a tie keeps the earlier).
    "INSERT INTO bests (board, player_id, game_id, score, submitted) VALUES ($1, $2, $3, $4, $5) "
    "ON CONFLICT (board, player_id) DO UPDATE SET game_id = excluded.game_id, score = excluded.score, "
    "submitted = excluded.submitted WHERE excluded.score > bests.score",
    // RANK_OF: the other players ahead of a game on a board: those with a higher best (summed
    // from the counts of each score), those tied before it, less the player's own best when ahead.
    "SELECT (SELECT COALESCE(SUM(players), 0) FROM score_counts WHERE board = $1 AND score > $3) + "
    "(SELECT COUNT(*) FROM bests WHERE board = $1 AND score = $3 AND (submitted < $4 OR (submitted = $4 AND "
    "game_id < $5))) - (SELECT COUNT(*) FROM bests WHERE board = $1 AND player_id = $2 AND game_id <> $5 AND "
    "(score > $3 OR (score = $3 AND (submitted < $4 OR (submitted = $4 AND game_id < $5)))))",
    // RANKING_PAGE: a page near the top of a board.
    "SELECT p.name, b.score, b.game_id, g.chain, g.boosts, b.submitted, g.review FROM bests b "
    "JOIN games g ON g.id = b.game_id JOIN players p ON p.id = b.player_id WHERE b.board = $1 "
    "ORDER BY b.score DESC, b.submitted, b.game_id LIMIT $2 OFFSET $3",
    // RANKING_TOTAL
    "SELECT COALESCE(MAX(players), 0) FROM board_sizes WHERE board = $1",
    // HEALTH_CHECK
    "SELECT 1",
    // SCHEMA_VERSION
    "SELECT COALESCE(MAX(version), 0) FROM schema_version",
    // SCHEMA_VERSION_SET
    "INSERT INTO schema_version (version) VALUES ($1)",
    // GAME_IDENTITY_SET: the rules a new game was re-enacted with and its opening's fingerprint.
    "UPDATE games SET rules_version = $2, opening = $3 WHERE id = $1",
    // REPLAY_PACKED_INSERT: a canonical file, compressed.
    "INSERT INTO replays (hash, bytes, packing) VALUES ($1, $2, 'zlib') ON CONFLICT DO NOTHING",
    // REPLAY_PACKED_OF_GAME
    "SELECT r.bytes, r.packing FROM games g JOIN replays r ON r.hash = g.replay_hash WHERE g.id = $1",
    // OPENING_COPIED: the first game of another player with this opening.
    "SELECT id FROM games WHERE opening = $1 AND player_id <> $2 ORDER BY id LIMIT 1",
    // PLAYER_LOCK: a player's games are stored one at a time (PostgreSQL holds the row until commit).
    "UPDATE players SET created = created WHERE id = $1",
    // BEST_OF
    "SELECT score FROM bests WHERE board = $1 AND player_id = $2",
    // SCORE_COUNT_ADD: $3 more (or fewer) bests with this score on the board.
    "INSERT INTO score_counts (board, score, players) VALUES ($1, $2, $3) ON CONFLICT (board, score) "
    "DO UPDATE SET players = score_counts.players + excluded.players",
    // ATTEMPT_INSERT: no row back when the player already took the day's attempt.
    "INSERT INTO attempts (player_id, date, issued) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING RETURNING issued",
    // ATTEMPT_OF
    "SELECT issued, game_id FROM attempts WHERE player_id = $1 AND date = $2",
    // ATTEMPT_USE: no row back when the attempt (issued at $3) already has its game.
    "UPDATE attempts SET game_id = $4 WHERE player_id = $1 AND date = $2 AND issued = $3 AND game_id IS NULL "
    "RETURNING game_id",
    // NAME_CLAIM_ADD: the names claimed from an address on a day, after adding $3.
    "INSERT INTO name_claims (address, date, claims) VALUES ($1, $2, $3) ON CONFLICT (address, date) "
    "DO UPDATE SET claims = name_claims.claims + excluded.claims RETURNING claims",
    // GAME_DAILY_CLEAR: a game whose attempt another game took counts for no daily.
    "UPDATE games SET daily = NULL WHERE id = $1",
    // SCORE_AT_OFFSET: the score holding place $2 (counted from 0) among the bests of scores $3 to
    // $4 - 1, and those of them above it.
    "SELECT score, above FROM (SELECT score, SUM(players) OVER (ORDER BY score DESC) - players AS above "
    "FROM score_counts WHERE board = $1 AND score >= $3 AND score < $4) ranked WHERE above <= $2 "
    "ORDER BY score LIMIT 1",
    // RANKING_PAGE_BELOW: a page further down, among the bests of score $2 or less: the places
    // are counted off the board's index alone (every column the inner query reads is in
    // bests_order), and only the page's own rows are joined to their games and players.
    "SELECT p.name, b.score, b.game_id, g.chain, g.boosts, b.submitted, g.review FROM (SELECT score, submitted, game_id "
    "FROM bests WHERE board = $1 AND score <= $2 ORDER BY score DESC, submitted, game_id LIMIT $3 OFFSET $4) b "
    "JOIN games g ON g.id = b.game_id JOIN players p ON p.id = g.player_id ORDER BY b.score DESC, b.submitted, "
    "b.game_id",
    // BOARD_SIZE_ADD: $2 more (or fewer) players on a board.
    "INSERT INTO board_sizes (board, players) VALUES ($1, $2) ON CONFLICT (board) "
    "DO UPDATE SET players = board_sizes.players + excluded.players",
    // NAME_CLAIMS_FORGET: an address's counts of earlier days.
    "DELETE FROM name_claims WHERE address = $1 AND date <> $2",
    // SCORE_BAND_ADD: $3 more (or fewer) bests with a score in band $2 (the score / SCORE_BAND).
    "INSERT INTO score_bands (board, band, players) VALUES ($1, $2, $3) ON CONFLICT (board, band) "
    "DO UPDATE SET players = score_bands.players + excluded.players",
    // BAND_AT_OFFSET: the band holding the board's place $2 (counted from 0), and the bests above it.
    "SELECT band, above FROM (SELECT band, SUM(players) OVER (ORDER BY band DESC) - players AS above "
    "FROM score_bands WHERE board = $1) ranked WHERE above <= $2 ORDER BY band LIMIT 1",
    // PLAYER_BANNED
    "SELECT banned FROM players WHERE id = $1",
    // PLAYER_BY_NAME_KEY
    "SELECT id, name, banned FROM players WHERE name_key = $1",
    // PLAYER_SET_BANNED
    "UPDATE players SET banned = $2 WHERE id = $1",
    // GAME_SET_HIDDEN
    "UPDATE games SET hidden = $2 WHERE id = $1",
    // GAME_SET_REVIEW
    "UPDATE games SET review = $2 WHERE id = $1",
    // BOARDS_OF_PLAYER: every board a player's games can stand on.
    "SELECT 'all' UNION SELECT DISTINCT daily FROM games WHERE player_id = $1 AND daily IS NOT NULL",
    // BEST_VISIBLE_GAME: a player's best game on a board among those still shown, ties by earlier submission.
    "SELECT g.id, g.score, g.submitted FROM games g JOIN players p ON p.id = g.player_id "
    "WHERE g.player_id = $1 AND g.hidden = 0 AND p.banned = 0 AND (CAST($2 AS TEXT) = 'all' OR g.daily = $2) "
    "ORDER BY g.score DESC, g.submitted, g.id LIMIT 1",
    // BEST_SET: a player's entry on a board, whatever it was.
    "INSERT INTO bests (board, player_id, game_id, score, submitted) VALUES ($1, $2, $3, $4, $5) "
    "ON CONFLICT (board, player_id) DO UPDATE SET game_id = excluded.game_id, score = excluded.score, "
    "submitted = excluded.submitted",
    // BEST_DELETE
    "DELETE FROM bests WHERE board = $1 AND player_id = $2",
    // SIGNALS_INSERT
    "INSERT INTO signals (game_id, " SIGNAL_COLUMNS ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) "
    "ON CONFLICT DO NOTHING",
    // SIGNALS_OF_GAME
    "SELECT " SIGNAL_COLUMNS " FROM signals WHERE game_id = $1",
    // FLAGGED_GAMES: every game under review, oldest first.
    "SELECT g.id, p.name, g.score, g.submitted, g.hidden, p.banned, COALESCE(s.flagged, '') FROM games g "
    "JOIN players p ON p.id = g.player_id LEFT JOIN signals s ON s.game_id = g.id WHERE g.review = 1 ORDER BY g.id",
    // MODERATION_NOTE
    "INSERT INTO moderation_log (at, operator, action, target, detail) VALUES ($1, $2, $3, $4, $5)",
    // MODERATION_LOG: the latest actions first.
    "SELECT at, operator, action, target, detail FROM moderation_log ORDER BY id DESC LIMIT $1",
    // MODERATION_COUNTS
    "SELECT (SELECT COUNT(*) FROM players), (SELECT COUNT(*) FROM players WHERE banned = 1), "
    "(SELECT COUNT(*) FROM games), (SELECT COUNT(*) FROM games WHERE hidden = 1), "
    "(SELECT COUNT(*) FROM games WHERE review = 1), (SELECT COUNT(*) FROM signals), "
    "(SELECT MAX(peak_presses) FROM signals WHERE flagged = ''), (SELECT COUNT(*) FROM moderation_log)",
    // GAMES_UNMEASURED: games stored before their signals were measured, oldest first.
    "SELECT g.id FROM games g LEFT JOIN signals s ON s.game_id = g.id WHERE s.game_id IS NULL ORDER BY g.id LIMIT $1",
};

const char* statement_sql(Statement statement) { return statement_rows[statement]; }

// A game is its canonical file (stored compressed: packing 'zlib'; older files whole, 'raw'),
// found again by its opening; the rules it was scored with; each board's count of bests by
// score (and by band of SCORE_BAND scores, so a place deep in a board is found in two short
// sums), so a rank is a sum over scores, and its number of players; each player's daily
// attempts; names claimed per address.
// The same SQL in both dialects.
#define IDENTITY_AND_ATTEMPTS_MIGRATION \
    "ALTER TABLE games ADD COLUMN rules_version INTEGER NOT NULL DEFAULT 1;" \
    "ALTER TABLE games ADD COLUMN opening TEXT;" \
    "CREATE INDEX games_opening ON games (opening);" \
    "ALTER TABLE replays ADD COLUMN packing TEXT NOT NULL DEFAULT 'raw';" \
    "CREATE TABLE score_counts (board TEXT NOT NULL, score BIGINT NOT NULL, players BIGINT NOT NULL," \
    " PRIMARY KEY (board, score));" \
    "INSERT INTO score_counts (board, score, players) SELECT board, score, COUNT(*) FROM bests GROUP BY board, score;" \
    "CREATE TABLE score_bands (board TEXT NOT NULL, band BIGINT NOT NULL, players BIGINT NOT NULL," \
    " PRIMARY KEY (board, band));" \
    "INSERT INTO score_bands (board, band, players) SELECT board, score / 100, COUNT(*) FROM bests" \
    " GROUP BY board, score / 100;" \
    "CREATE TABLE board_sizes (board TEXT PRIMARY KEY, players BIGINT NOT NULL);" \
    "INSERT INTO board_sizes (board, players) SELECT board, COUNT(*) FROM bests GROUP BY board;" \
    "CREATE TABLE attempts (player_id BIGINT NOT NULL REFERENCES players (id), date TEXT NOT NULL," \
    " issued BIGINT NOT NULL, game_id BIGINT REFERENCES games (id), PRIMARY KEY (player_id, date));" \
    "CREATE TABLE name_claims (address TEXT NOT NULL, date TEXT NOT NULL, claims INTEGER NOT NULL," \
    " PRIMARY KEY (address, date));"

// The moderation columns and the signals, alike in both databases.
#define MODERATION_SCHEMA                                                                                    \
    "ALTER TABLE games ADD COLUMN review INTEGER NOT NULL DEFAULT 0;"                                        \
    "ALTER TABLE games ADD COLUMN hidden INTEGER NOT NULL DEFAULT 0;"                                        \
    "ALTER TABLE players ADD COLUMN banned INTEGER NOT NULL DEFAULT 0;"                                      \
    "CREATE INDEX games_of_player ON games (player_id, score DESC, submitted, id);"                          \
    "CREATE INDEX games_under_review ON games (id) WHERE review = 1;"                                        \
    "CREATE TABLE signals (game_id BIGINT PRIMARY KEY REFERENCES games (id), presses INTEGER NOT NULL,"      \
    " peak_presses INTEGER NOT NULL, settles INTEGER NOT NULL, first_frame_presses INTEGER NOT NULL,"        \
    " reaction_median INTEGER NOT NULL, burst_intervals INTEGER NOT NULL, burst_spread INTEGER NOT NULL,"    \
    " flagged TEXT NOT NULL);"

// Times are microseconds since 1970 (UTC); a board is "all" or a daily's date; replays are
// kept whole under the SHA-256 of their bytes, and a file makes one game however often it comes.
const Migration migrations[] = {
    {
        "CREATE TABLE players (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, name_key TEXT NOT NULL UNIQUE,"
        " token_hash TEXT NOT NULL UNIQUE, created BIGINT NOT NULL);"
        "CREATE TABLE replays (hash TEXT PRIMARY KEY, bytes BLOB NOT NULL);"
        "CREATE TABLE games (id INTEGER PRIMARY KEY, player_id BIGINT NOT NULL REFERENCES players (id),"
        " replay_hash TEXT NOT NULL UNIQUE REFERENCES replays (hash), seed BIGINT NOT NULL, score BIGINT NOT NULL,"
        " chain INTEGER NOT NULL, boosts INTEGER NOT NULL, clears INTEGER NOT NULL, frames INTEGER NOT NULL,"
        " daily TEXT, submitted BIGINT NOT NULL);"
        "CREATE TABLE bests (board TEXT NOT NULL, player_id BIGINT NOT NULL REFERENCES players (id),"
        " game_id BIGINT NOT NULL REFERENCES games (id), score BIGINT NOT NULL, submitted BIGINT NOT NULL,"
        " PRIMARY KEY (board, player_id));"
        "CREATE INDEX bests_order ON bests (board, score DESC, submitted, game_id);",

        "CREATE TABLE players (id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
        " name_key TEXT NOT NULL UNIQUE, token_hash TEXT NOT NULL UNIQUE, created BIGINT NOT NULL);"
        "CREATE TABLE replays (hash TEXT PRIMARY KEY, bytes BYTEA NOT NULL);"
        "CREATE TABLE games (id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
        " player_id BIGINT NOT NULL REFERENCES players (id),"
        " replay_hash TEXT NOT NULL UNIQUE REFERENCES replays (hash), seed BIGINT NOT NULL, score BIGINT NOT NULL,"
        " chain INTEGER NOT NULL, boosts INTEGER NOT NULL, clears INTEGER NOT NULL, frames INTEGER NOT NULL,"
        " daily TEXT, submitted BIGINT NOT NULL);"
        "CREATE TABLE bests (board TEXT NOT NULL, player_id BIGINT NOT NULL REFERENCES players (id),"
        " game_id BIGINT NOT NULL REFERENCES games (id), score BIGINT NOT NULL, submitted BIGINT NOT NULL,"
        " PRIMARY KEY (board, player_id));"
        "CREATE INDEX bests_order ON bests (board, score DESC, submitted, game_id);",
    },
    {IDENTITY_AND_ATTEMPTS_MIGRATION, IDENTITY_AND_ATTEMPTS_MIGRATION},
    // Moderation: a game flagged for review stays on its boards; a hidden game or a banned
    // player's games stand on none. Each game's fair-play signals, and every operator's action.
    {
        MODERATION_SCHEMA
        "CREATE TABLE moderation_log (id INTEGER PRIMARY KEY, at BIGINT NOT NULL, operator TEXT NOT NULL,"
        " action TEXT NOT NULL, target TEXT NOT NULL, detail TEXT NOT NULL);",

        MODERATION_SCHEMA
        "CREATE TABLE moderation_log (id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, at BIGINT NOT NULL,"
        " operator TEXT NOT NULL, action TEXT NOT NULL, target TEXT NOT NULL, detail TEXT NOT NULL);",
    },
};
static const int migration_count = sizeof migrations / sizeof migrations[0];

void migrate_schema(Connection& connection, const std::function<void(int)>& apply)
{
    int version = std::stoi(connection.run(SCHEMA_VERSION, {}).at(0).at(0).value_or("0"));
    for (int n = version; n < migration_count; n++)
        apply(n);
    if (version < migration_count)
        connection.run(SCHEMA_VERSION_SET, {integer_param(migration_count)});
}

std::unique_ptr<Database> open_database(const std::string& url)
{
    if (url.rfind("sqlite:", 0) == 0 && url.size() > 7)
        return open_sqlite(url.substr(7));
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
        return open_postgres(url);
    throw std::runtime_error("--db takes sqlite:PATH or postgresql://…");
}
