// vireel-server: opens the database and the secret (waiting for a database not up yet), listens,
// and stops cleanly on SIGTERM.
#include "admin.h"
#include "api.h"
#include "daily.h"
#include "database.h"
#include "log.h"
#include "options.h"
#include "store.h"
#include "transfer.h"

#include <algorithm>
#include <csignal>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// $XDG_DATA_HOME/vireel-server (default ~/.local/share/vireel-server), made mode 0700 when missing.
static std::string data_folder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base = xdg && *xdg ? xdg : std::string(home && *home ? home : ".") + "/.local/share";
    std::string folder = base + "/vireel-server";
    std::string made;
    for (size_t slash = 1; slash != std::string::npos;) {
        slash = folder.find('/', slash + 1);
        made = folder.substr(0, slash);
        mkdir(made.c_str(), 0700);
    }
    return folder;
}

// The secret systemd handed over (LoadCredential=secret:…), "" when there is none.
static std::string credential_secret()
{
    const char* folder = std::getenv("CREDENTIALS_DIRECTORY");
    std::string path = folder && *folder ? std::string(folder) + "/secret" : "";
    return !path.empty() && access(path.c_str(), R_OK) == 0 ? path : "";
}

// SIGTERM and SIGINT, blocked in every thread before the first one starts: the main thread
// takes them with sigwait once the server listens, or while it waits for the database.
static sigset_t stop_signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

// Waits `seconds` unless a stop signal comes first; true when one came.
static bool stop_signal_within(int seconds)
{
    sigset_t signals = stop_signals();
    timespec wait{seconds, 0};
    return sigtimedwait(&signals, nullptr, &wait) > 0;
}

// The database, opened and brought to the present schema. A PostgreSQL server that does not
// answer (starting, restarting, not reachable yet) is tried again and again, each wait twice
// the last up to half a minute, each said on the log; nullptr when a signal stops it. A SQLite
// file that cannot be opened will not open later either.
static std::unique_ptr<Database> database_when_ready(const std::string& url)
{
    enum { FIRST_WAIT_SECONDS = 1, LONGEST_WAIT_SECONDS = 30 };
    bool remote = url.rfind("postgres", 0) == 0;
    for (int wait = FIRST_WAIT_SECONDS;; wait = std::min(wait * 2, static_cast<int>(LONGEST_WAIT_SECONDS))) {
        try {
            std::unique_ptr<Database> database = open_database(url);
            database->migrate();
            return database;
        } catch (const StorageUnavailable& e) {
            if (!remote)
                throw;
            log_event("waiting for the database: %s; trying again in %d s", e.what(), wait);
        }
        if (stop_signal_within(wait))
            return nullptr;
    }
}

// As many open files as the system lets this process have: every connection is one.
static void raise_open_file_limit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

static int serve(ServerOptions& options)
{
    sigset_t signals = stop_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    raise_open_file_limit();
    if (options.secret_file.empty())
        options.secret_file = credential_secret();
    bool need_folder = options.db_url.empty() || options.secret_file.empty();
    std::string folder = need_folder ? data_folder() : "";
    if (options.db_url.empty())
        options.db_url = "sqlite:" + folder + "/vireel.sqlite";
    if (options.secret_file.empty())
        options.secret_file = folder + "/secret";
    std::string secret = load_or_make_secret(options.secret_file);
    std::unique_ptr<Database> database = database_when_ready(options.db_url);
    if (!database)
        return 0;
    use_database(std::move(database));

    std::unique_ptr<HttpServer> server = make_server(options, secret);
    std::string why;
    int port = server->bind(options.host, options.port, &why);
    if (port < 0 || !server->start()) {
        log_event("cannot listen on %s:%d: %s", options.host.c_str(), options.port,
                  port < 0 ? why.c_str() : "the HTTP library refused to start");
        stop_database_checks();
        return 1;
    }
    log_event("listening on http://%s:%d/", options.host.c_str(), port);
    int received = 0;
    sigwait(&signals, &received);
    server->stop();
    stop_database_checks();
    log_event("stopped");
    return 0;
}

// The operator's commands beside serving, one row a command: `vireel-server NAME ...`.
struct Subcommand {
    const char* name;
    int (*run)(int argc, char** argv);
};
static int admin_command(int argc, char** argv)
{
    return run_admin(argc - 1, argv + 1, [] { return "sqlite:" + data_folder() + "/vireel.sqlite"; });
}

static const Subcommand subcommands[] = {
    {"backup", backup_command},
    {"migrate", migrate_command},
    {"admin", admin_command},
};

int main(int argc, char** argv)
{
    // Every request allocates and frees a replay's worth of bytes on its own thread; without
    // this, glibc hands the memory back to the system each time (an madvise and a TLB flush on
    // every core per request).
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    for (const Subcommand& command : subcommands)
        if (argc > 1 && std::strcmp(argv[1], command.name) == 0)
            return command.run(argc, argv);
    ServerOptions options;
    int status = parse_options(argc, argv, &options);
    if (status == OPTIONS_EXIT_OK)
        return 0;
    if (status == OPTIONS_EXIT_USAGE)
        return 2;
    try {
        return serve(options);
    } catch (const std::exception& e) {
        log_event("%s", e.what());
        return 1;
    }
}
