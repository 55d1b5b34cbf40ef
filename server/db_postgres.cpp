// The PostgreSQL database through libpq: a connection per request thread, statements prepared
// on each connection at their first use, and a new connection after the server comes back.
#include "database.h"
#include "log.h"

#include <libpq-fe.h>

#include <cstring>

namespace {

// Key of the advisory lock servers starting together take to migrate one at a time.
const long long MIGRATION_LOCK = 0x76697265656cLL;
// OID of bytea, whose text form comes back hex-escaped.
enum { BYTEA_OID = 17 };

class PostgresConnection : public Connection {
public:
    explicit PostgresConnection(const std::string& url)
    {
        // connect_timeout first, so a URL that names its own wins.
        const char* keys[] = {"connect_timeout", "dbname", nullptr};
        const char* values[] = {"3", url.c_str(), nullptr};
        pg_ = PQconnectdbParams(keys, values, 1);
        if (PQstatus(pg_) != CONNECTION_OK) {
            std::string why = PQerrorMessage(pg_);
            PQfinish(pg_);
            throw StorageUnavailable("postgresql: cannot connect: " + why);
        }
        PQsetNoticeProcessor(pg_, log_notice, nullptr);
    }
    ~PostgresConnection() override { PQfinish(pg_); }

    Rows run(Statement statement, const std::vector<Param>& params) override
    {
        prepare(statement);
        std::vector<std::string> numbers(params.size());
        std::vector<const char*> values(params.size());
        std::vector<int> lengths(params.size()), formats(params.size());
        for (size_t i = 0; i < params.size(); i++) {
            const Param& param = params[i];
            if (param.kind == Param::NULL_VALUE) {
                values[i] = nullptr;
            } else if (param.kind == Param::INTEGER) {
                numbers[i] = std::to_string(param.number);
                values[i] = numbers[i].c_str();
            } else {
                values[i] = param.bytes.data();
                lengths[i] = static_cast<int>(param.bytes.size());
                formats[i] = param.kind == Param::BLOB;  // blobs go as raw bytes, the rest as text
            }
        }
        PGresult* result = PQexecPrepared(pg_, statement_name(statement).c_str(), static_cast<int>(params.size()),
                                          values.data(), lengths.data(), formats.data(), 0);
        check(result);
        Rows rows = read_rows(result);
        PQclear(result);
        return rows;
    }
    void begin() override { execute("BEGIN"); }
    void commit() override { execute("COMMIT"); }
    void rollback() override
    {
        if (PQtransactionStatus(pg_) != PQTRANS_IDLE)
            execute("ROLLBACK");
    }
    bool broken() const override { return PQstatus(pg_) != CONNECTION_OK; }

    void execute(const char* sql) { check(PQexec(pg_, sql), true); }

private:
    PGconn* pg_ = nullptr;

    // The server's notices and warnings, one line each on the server's own log.
    static void log_notice(void*, const char* message) { log_limited("postgresql: %s", message); }
    bool prepared_[STATEMENT_COUNT] = {};

    static std::string statement_name(Statement statement) { return "vireel_" + std::to_string(statement); }

    void prepare(Statement statement)
    {
        if (prepared_[statement])
            return;
        check(PQprepare(pg_, statement_name(statement).c_str(), statement_sql(statement), 0, nullptr), true);
        prepared_[statement] = true;
    }

    // Throws unless `result` succeeded; clears it when `clear` (results with no rows wanted).
    void check(PGresult* result, bool clear = false)
    {
        ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            if (clear)
                PQclear(result);
            return;
        }
        std::string why = result ? PQresultErrorMessage(result) : PQerrorMessage(pg_);
        PQclear(result);
        throw StorageUnavailable("postgresql: " + why);
    }

    static Rows read_rows(PGresult* result)
    {
        Rows rows(static_cast<size_t>(PQntuples(result)));
        int columns = PQnfields(result);
        for (int r = 0; r < PQntuples(result); r++) {
            for (int c = 0; c < columns; c++) {
                if (PQgetisnull(result, r, c)) {
                    rows[r].emplace_back(std::nullopt);
                    continue;
                }
                const char* text = PQgetvalue(result, r, c);
                if (PQftype(result, c) != BYTEA_OID) {
                    rows[r].emplace_back(std::string(text, static_cast<size_t>(PQgetlength(result, r, c))));
                    continue;
                }
                size_t size = 0;
                unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
                rows[r].emplace_back(std::string(reinterpret_cast<char*>(bytes), size));
                PQfreemem(bytes);
            }
        }
        return rows;
    }
};

class PostgresDatabase : public Database {
public:
    explicit PostgresDatabase(std::string url) : url_(std::move(url)) {}
    std::unique_ptr<Connection> connect() override { return std::make_unique<PostgresConnection>(url_); }

    void migrate() override
    {
        PostgresConnection connection(url_);
        connection.begin();
        try {
            std::string lock = "SELECT pg_advisory_xact_lock(" + std::to_string(MIGRATION_LOCK) + ")";
            connection.execute(lock.c_str());
            connection.execute("SET LOCAL client_min_messages = warning;"
                               "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            migrate_schema(connection, [&](int n) { connection.execute(migrations[n].postgres); });
            connection.commit();
        } catch (...) {
            connection.rollback();
            throw;
        }
    }

private:
    std::string url_;
};

}  // namespace

std::unique_ptr<Database> open_postgres(const std::string& url) { return std::make_unique<PostgresDatabase>(url); }
