// The SQLite database: one file in WAL mode, a connection per request thread.
#include "database.h"

#include <sqlite3.h>

#include <cstdio>

namespace {

// Waits this long for another writer (another thread or process) before answering 503.
enum { SQLITE_BUSY_WAIT_MS = 5000 };

class SqliteConnection : public Connection {
public:
    explicit SqliteConnection(const std::string& path)
    {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw StorageUnavailable("cannot open " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, SQLITE_BUSY_WAIT_MS);
        // WAL: readers never wait for the writer. NORMAL: a commit survives the server being
        // killed (only a power cut can lose the last ones), without a sync per game.
        execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;");
    }
    ~SqliteConnection() override
    {
        for (sqlite3_stmt* statement : prepared_)
            sqlite3_finalize(statement);
        sqlite3_close(db_);
    }

    Rows run(Statement statement, const std::vector<Param>& params) override
    {
        sqlite3_stmt* prepared = prepare(statement);
        for (size_t i = 0; i < params.size(); i++)
            bind(prepared, static_cast<int>(i + 1), params[i]);
        Rows rows;
        int status;
        while ((status = sqlite3_step(prepared)) == SQLITE_ROW)
            rows.push_back(read_row(prepared));
        sqlite3_reset(prepared);
        sqlite3_clear_bindings(prepared);
        if (status != SQLITE_DONE)
            fail("a statement failed");
        return rows;
    }
    void begin() override { execute("BEGIN IMMEDIATE"); }
    void commit() override { execute("COMMIT"); }
    void rollback() override
    {
        if (!sqlite3_get_autocommit(db_))
            execute("ROLLBACK");
    }
    bool broken() const override { return false; }

    void execute(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail("a statement failed");
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* prepared_[STATEMENT_COUNT] = {};

    [[noreturn]] void fail(const char* what)
    {
        throw StorageUnavailable(std::string("sqlite: ") + what + ": " + sqlite3_errmsg(db_));
    }

    sqlite3_stmt* prepare(Statement statement)
    {
        if (!prepared_[statement] &&
            sqlite3_prepare_v3(db_, statement_sql(statement), -1, SQLITE_PREPARE_PERSISTENT, &prepared_[statement],
                               nullptr) != SQLITE_OK)
            fail("cannot prepare a statement");
        return prepared_[statement];
    }

    // Parameter $n of the SQL, wherever it first appears.
    void bind(sqlite3_stmt* prepared, int number, const Param& param)
    {
        char name[16];
        std::snprintf(name, sizeof name, "$%d", number);
        int index = sqlite3_bind_parameter_index(prepared, name);
        if (index == 0)
            return;
        if (param.kind == Param::NULL_VALUE)
            sqlite3_bind_null(prepared, index);
        else if (param.kind == Param::INTEGER)
            sqlite3_bind_int64(prepared, index, param.number);
        else if (param.kind == Param::TEXT)
            sqlite3_bind_text(prepared, index, param.bytes.data(), static_cast<int>(param.bytes.size()), SQLITE_STATIC);
        else
            sqlite3_bind_blob(prepared, index, param.bytes.data(), static_cast<int>(param.bytes.size()), SQLITE_STATIC);
    }

    static Row read_row(sqlite3_stmt* prepared)
    {
        Row row;
        for (int column = 0; column < sqlite3_column_count(prepared); column++) {
            int type = sqlite3_column_type(prepared, column);
            if (type == SQLITE_NULL) {
                row.emplace_back(std::nullopt);
                continue;
            }
            const void* data = type == SQLITE_BLOB ? sqlite3_column_blob(prepared, column)
                                                   : static_cast<const void*>(sqlite3_column_text(prepared, column));
            int size = sqlite3_column_bytes(prepared, column);
            row.emplace_back(std::string(static_cast<const char*>(data), static_cast<size_t>(size)));
        }
        return row;
    }
};

class SqliteDatabase : public Database {
public:
    explicit SqliteDatabase(std::string path) : path_(std::move(path)) {}
    std::unique_ptr<Connection> connect() override { return std::make_unique<SqliteConnection>(path_); }

    void migrate() override
    {
        SqliteConnection connection(path_);
        connection.begin();
        try {
            connection.execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            migrate_schema(connection, [&](int n) { connection.execute(migrations[n].sqlite); });
            connection.commit();
        } catch (...) {
            connection.rollback();
            throw;
        }
    }

private:
    std::string path_;
};

}  // namespace

std::unique_ptr<Database> open_sqlite(const std::string& path) { return std::make_unique<SqliteDatabase>(path); }
