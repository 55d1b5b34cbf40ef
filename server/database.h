// The SQL the server runs, one row a statement, and the connections of the two databases that
// run it (SQLite, PostgreSQL). Every value travels as a parameter of a prepared statement.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Scores a band of a board's counts holds (score_bands; the schema's migration writes it too).
enum { SCORE_BAND = 100 };

// The statements, in the order of their rows in statement_sql (database.cpp).
enum Statement {
    PLAYER_INSERT,
    PLAYER_BY_TOKEN,
    GAME_BY_HASH,
    GAME_BY_ID,
    GAME_INSERT,
    BEST_UPSERT,
    RANK_OF,
    RANKING_PAGE,
    RANKING_TOTAL,
    HEALTH_CHECK,
    SCHEMA_VERSION,
    SCHEMA_VERSION_SET,
    GAME_IDENTITY_SET,
    REPLAY_PACKED_INSERT,
    REPLAY_PACKED_OF_GAME,
    OPENING_COPIED,
    PLAYER_LOCK,
    BEST_OF,
    SCORE_COUNT_ADD,
    ATTEMPT_INSERT,
    ATTEMPT_OF,
    ATTEMPT_USE,
    NAME_CLAIM_ADD,
    GAME_DAILY_CLEAR,
    SCORE_AT_OFFSET,
    RANKING_PAGE_BELOW,
    BOARD_SIZE_ADD,
    NAME_CLAIMS_FORGET,
    SCORE_BAND_ADD,
    BAND_AT_OFFSET,
    PLAYER_BANNED,
    PLAYER_BY_NAME_KEY,
    PLAYER_SET_BANNED,
    GAME_SET_HIDDEN,
    GAME_SET_REVIEW,
    BOARDS_OF_PLAYER,
    BEST_VISIBLE_GAME,
    BEST_SET,
    BEST_DELETE,
    SIGNALS_INSERT,
    SIGNALS_OF_GAME,
    FLAGGED_GAMES,
    MODERATION_NOTE,
    MODERATION_LOG,
    MODERATION_COUNTS,
    GAMES_UNMEASURED,
    STATEMENT_COUNT
};
// The SQL of a statement, its parameters written $1, $2, … (both databases read that form).
const char* statement_sql(Statement statement);

// One value bound to a statement.
struct Param {
    enum Kind { INTEGER, TEXT, BLOB, NULL_VALUE } kind;
    long long number;
    std::string bytes;
};
inline Param integer_param(long long number) { return Param{Param::INTEGER, number, {}}; }
inline Param text_param(std::string text) { return Param{Param::TEXT, 0, std::move(text)}; }
inline Param blob_param(std::string bytes) { return Param{Param::BLOB, 0, std::move(bytes)}; }
inline Param null_param() { return Param{Param::NULL_VALUE, 0, {}}; }

// A result row: each column as text (numbers in decimal) or raw bytes (blobs), nullopt for NULL.
using Row = std::vector<std::optional<std::string>>;
using Rows = std::vector<Row>;

// The database cannot answer now (down, locked too long, out of space): the request gets 503.
struct StorageUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One connection, used by one thread at a time. Every call throws StorageUnavailable on failure.
class Connection {
public:
    virtual ~Connection() = default;
    // Runs `statement` (prepared on its first use on this connection) with `params`.
    virtual Rows run(Statement statement, const std::vector<Param>& params) = 0;
    // A transaction that takes the write lock at once (SQLite) or a plain one (PostgreSQL).
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // True once the connection is lost: the next request opens a new one.
    virtual bool broken() const = 0;
};

// A database named by a URL.
class Database {
public:
    virtual ~Database() = default;
    // A new connection, for a request thread that has no working one.
    virtual std::unique_ptr<Connection> connect() = 0;
    // Called once at start-up: brings the schema to the newest version, one migration at a
    // time, under a lock so servers starting together migrate once.
    virtual void migrate() = 0;
};

// Called at start-up with --db: "sqlite:PATH" or "postgresql://…" (also "postgres://…").
// Throws std::runtime_error for any other form.
std::unique_ptr<Database> open_database(const std::string& url);
std::unique_ptr<Database> open_sqlite(const std::string& path);
std::unique_ptr<Database> open_postgres(const std::string& url);

// The schema's migrations, oldest first, each in the dialect of both databases.
struct Migration {
    const char* sqlite;
    const char* postgres;
};
extern const Migration migrations[];
// Inside migrate()'s locked transaction, on a connection that has
// the schema_version table: runs `apply(n)` for each migration n not applied yet, then notes
// the new version.
void migrate_schema(Connection& connection, const std::function<void(int)>& apply);
