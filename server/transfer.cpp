// Backup and migration. The tables are read from SQLite's own schema, so columns added by later
// migrations travel without this file knowing them; every value goes as a parameter.
#include "transfer.h"

#include "database.h"
#include "log.h"

#include "save/command_line.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char backup_usage[] = "usage: vireel-server backup --db sqlite:PATH FILE\n";
const char migrate_usage[] = "usage: vireel-server migrate --from sqlite:PATH --to postgresql://USER@HOST/DB\n";

// The usage, after the reader's one line when it had one; exit status 2.
int usage_error(const char* command, const char* why, const char* usage)
{
    if (why[0])
        std::fprintf(stderr, "vireel-server %s: %s\n", command, why);
    std::fputs(usage, stderr);
    return 2;
}

// The options of backup and migrate, one row an option: each takes a database's URL.
struct TransferOption {
    CommandOption how;
};
const TransferOption backup_options[] = {{{"--db", TAKES_TEXT, 0, 0, nullptr}}};
const TransferOption migrate_options[] = {{{"--from", TAKES_TEXT, 0, 0, nullptr}}, {{"--to", TAKES_TEXT, 0, 0, nullptr}}};

// The options' values and the words left over, from argv[2] on.
struct Arguments {
    std::vector<std::pair<std::string, std::string>> named;
    std::vector<std::string> words;
    std::string value(const char* name) const
    {
        for (const auto& pair : named)
            if (pair.first == name)
                return pair.second;
        return "";
    }
};

// False on an option that is none of `options`, or one without its value (`message` says which).
template <size_t N>
bool read_arguments(int argc, char** argv, const TransferOption (&options)[N], Arguments* arguments, char* message,
                    int message_size)
{
    CommandLine line;
    start_command_line(&line, argc, argv, 2);
    CommandArgument argument;
    const TransferOption* row = nullptr;
    int found;
    while ((found = next_command_argument(&line, options, &row, &argument, message, message_size)) == COMMAND_ARGUMENT) {
        if (row)
            arguments->named.emplace_back(row->how.name, argument.text);
        else
            arguments->words.push_back(argument.text);
    }
    return found == COMMAND_END;
}

bool is_postgres(const std::string& url) { return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0; }

std::string sqlite_path(const std::string& url) { return url.rfind("sqlite:", 0) == 0 ? url.substr(7) : ""; }

std::string quoted_name(const std::string& name)
{
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? "\"\"" : std::string(1, c);
    return out + "\"";
}

struct SqliteFile {
    sqlite3* db = nullptr;
    SqliteFile(const std::string& path, int flags)
    {
        if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
        sqlite3_busy_timeout(db, 5000);
    }
    ~SqliteFile() { sqlite3_close(db); }
};

void copy_live_file(const std::string& from, const std::string& to)
{
    std::string part = to + ".part";
    std::remove(part.c_str());
    {
        SqliteFile source(from, SQLITE_OPEN_READONLY);
        SqliteFile target(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3_backup* backup = sqlite3_backup_init(target.db, "main", source.db, "main");
        if (!backup)
            throw std::runtime_error(std::string("backup: ") + sqlite3_errmsg(target.db));
        // A step at a time, so the server's writers wait at most a moment between steps.
        int status;
        while ((status = sqlite3_backup_step(backup, 256)) == SQLITE_OK || status == SQLITE_BUSY ||
               status == SQLITE_LOCKED)
            sqlite3_sleep(status == SQLITE_OK ? 0 : 10);
        sqlite3_backup_finish(backup);
        if (status != SQLITE_DONE)
            throw std::runtime_error(std::string("backup: ") + sqlite3_errstr(status));
        // The copy in one file of its own: no -wal beside it to lose.
        sqlite3_exec(target.db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    }
    if (std::rename(part.c_str(), to.c_str()) != 0)
        throw std::runtime_error("cannot rename " + part + " to " + to);
}

// ----- SQLite to PostgreSQL -----

struct Postgres {
    PGconn* pg;
    explicit Postgres(const std::string& url) : pg(PQconnectdb(url.c_str()))
    {
        if (PQstatus(pg) != CONNECTION_OK)
            throw std::runtime_error("postgresql: cannot connect: " + one_line(PQerrorMessage(pg)));
    }
    ~Postgres() { PQfinish(pg); }
    // Runs `sql` with text values (nullptr for NULL) and binary ones where `binary` says.
    std::string run(const std::string& sql, const std::vector<const char*>& values = {},
                    const std::vector<int>& lengths = {}, const std::vector<int>& binary = {})
    {
        PGresult* result = PQexecParams(pg, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                        lengths.empty() ? nullptr : lengths.data(),
                                        binary.empty() ? nullptr : binary.data(), 0);
        ExecStatusType status = PQresultStatus(result);
        std::string first = status == PGRES_TUPLES_OK && PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
        std::string why = PQresultErrorMessage(result);
        PQclear(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw std::runtime_error("postgresql: " + one_line(why));
        return first;
    }
};

// The tables to copy, parents first (the order they were made in), schema_version aside.
std::vector<std::string> tables_of(sqlite3* db)
{
    std::vector<std::string> tables;
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'schema_version' "
                           "AND name NOT LIKE 'sqlite_%' ORDER BY rowid", -1, &list, nullptr);
    while (sqlite3_step(list) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    return tables;
}

// Every row of `table`; returns how many.
long long copy_table(sqlite3* db, Postgres& target, const std::string& table)
{
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(db, ("SELECT * FROM " + quoted_name(table)).c_str(), -1, &rows, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
    int columns = sqlite3_column_count(rows);
    std::string names, places;
    for (int c = 0; c < columns; c++) {
        if (c > 0) {
            names += ", ";
            places += ", ";
        }
        names += quoted_name(sqlite3_column_name(rows, c));
        places += "$";
        places += std::to_string(c + 1);
    }
    std::string insert = "INSERT INTO " + quoted_name(table) + " (" + names + ") VALUES (" + places + ")";
    long long count = 0;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        std::vector<std::string> texts(columns);
        std::vector<const char*> values(columns);
        std::vector<int> lengths(columns), binary(columns);
        for (int c = 0; c < columns; c++) {
            int type = sqlite3_column_type(rows, c);
            const char* data = type == SQLITE_BLOB ? static_cast<const char*>(sqlite3_column_blob(rows, c))
                                                   : reinterpret_cast<const char*>(sqlite3_column_text(rows, c));
            texts[c] = type == SQLITE_NULL ? "" : std::string(data ? data : "", sqlite3_column_bytes(rows, c));
            values[c] = type == SQLITE_NULL ? nullptr : texts[c].data();
            lengths[c] = static_cast<int>(texts[c].size());
            binary[c] = type == SQLITE_BLOB;
        }
        target.run(insert, values, lengths, binary);
        count++;
    }
    sqlite3_finalize(rows);
    return count;
}

// Identity columns go on from the highest id copied, so new rows never take an old one's.
void move_identity_on(Postgres& target, const std::string& table)
{
    std::string ids = target.run("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = "
                                 "current_schema() AND table_name = $1 AND column_name = 'id'",
                                 {table.c_str()});
    if (ids == "0" || target.run("SELECT pg_get_serial_sequence($1, 'id')", {table.c_str()}).empty())
        return;
    target.run("SELECT setval(pg_get_serial_sequence($1, 'id'), (SELECT COALESCE(MAX(id), 0) + 1 FROM " +
                   quoted_name(table) + "), false)",
               {table.c_str()});
}

void migrate_rows(const std::string& from, const std::string& to)
{
    SqliteFile(from, SQLITE_OPEN_READONLY);  // there, and a database, before anything is made
    open_sqlite(from)->migrate();  // both ends at the server's schema
    open_postgres(to)->migrate();
    SqliteFile source(from, SQLITE_OPEN_READONLY);
    Postgres target(to);
    if (target.run("SELECT COUNT(*) FROM players") != "0")
        throw std::runtime_error("the PostgreSQL database already holds players: migrate into an empty one");
    target.run("BEGIN");
    sqlite3_exec(source.db, "BEGIN", nullptr, nullptr, nullptr);  // one snapshot of every table
    for (const std::string& table : tables_of(source.db)) {
        long long rows = copy_table(source.db, target, table);
        move_identity_on(target, table);
        std::fprintf(stderr, "vireel-server migrate: %s: %lld rows\n", table.c_str(), rows);
    }
    sqlite3_exec(source.db, "COMMIT", nullptr, nullptr, nullptr);
    target.run("COMMIT");
}

}  // namespace

int backup_command(int argc, char** argv)
{
    Arguments arguments;
    std::string url;
    char message[256] = "";
    if (!read_arguments(argc, argv, backup_options, &arguments, message, sizeof message) ||
        (url = arguments.value("--db")).empty() || arguments.words.size() != 1) {
        return usage_error("backup", message, backup_usage);
    }
    if (is_postgres(url)) {
        std::fprintf(stderr,
                     "vireel-server backup: PostgreSQL makes its own consistent backups of a live database:\n"
                     "  pg_dump --format=custom --file='%s' '%s'\n"
                     "and restores them into an empty database with:\n"
                     "  pg_restore --no-owner --dbname=URL '%s'\n",
                     arguments.words[0].c_str(), url.c_str(), arguments.words[0].c_str());
        return 1;
    }
    if (sqlite_path(url).empty())
        return usage_error("backup", message, backup_usage);
    try {
        copy_live_file(sqlite_path(url), arguments.words[0]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vireel-server backup: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "vireel-server backup: %s written\n", arguments.words[0].c_str());
    return 0;
}

int migrate_command(int argc, char** argv)
{
    Arguments arguments;
    char message[256] = "";
    if (!read_arguments(argc, argv, migrate_options, &arguments, message, sizeof message) ||
        sqlite_path(arguments.value("--from")).empty() || !is_postgres(arguments.value("--to")) ||
        !arguments.words.empty()) {
        return usage_error("migrate", message, migrate_usage);
    }
    try {
        migrate_rows(sqlite_path(arguments.value("--from")), arguments.value("--to"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vireel-server migrate: %s (nothing was written)\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "vireel-server migrate: done\n");
    return 0;
}
