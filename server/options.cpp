// Reading vireel-server's command line, one table row an option.
#include "options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char usage_text[] =
    "usage: vireel-server [--listen ADDR:PORT] [--db URL] [--web DIR] [--secret-file PATH]\n"
    "                     [--threads N] [--network-threads N] [--queue N] [--max-connections N]\n"
    "                     [--max-connections-per-address N] [--max-header-bytes N] [--max-headers N]\n"
    "                     [--max-target-bytes N] [--header-timeout S] [--request-timeout S]\n"
    "                     [--keep-alive-timeout S] [--keep-alive-requests N] [--rate-address N]\n"
    "                     [--rate-player N] [--names-per-address N] [--min-play-time PERCENT]\n"
    "                     [--trusted-proxy ADDR] [--access-log] [--reuse-port]\n"
    "       vireel-server backup --db sqlite:PATH FILE\n"
    "       vireel-server migrate --from sqlite:PATH --to postgresql://USER@HOST/DB\n"
    "       vireel-server admin [--db URL] COMMAND   (vireel-server admin --help lists them)\n"
    "       vireel-server --help | --version\n";
static const char help_text[] =
    "\n"
    "The daily challenge and the online ranking of Vireel: every game received is re-enacted and\n"
    "ranked by the score its replay reaches.\n"
    "  --listen ADDR:PORT      where to listen (127.0.0.1:8080; port 0 picks a free one)\n"
    "  --db URL                sqlite:PATH or postgresql://USER@HOST/DB (default: sqlite: file\n"
    "                          vireel.sqlite in $XDG_DATA_HOME/vireel-server/)\n"
    "  --web DIR               serve the browser build in DIR at /play/\n"
    "  --secret-file PATH      the secret behind the daily seeds, made there when missing\n"
    "                          (default: the systemd credential \"secret\", else secret in\n"
    "                          the data folder); servers sharing one\n"
    "                          database share this file\n"
    "  --threads N             workers: requests handled at once (16)\n"
    "  --network-threads N     threads that read and write every connection (4)\n"
    "  --queue N               requests waiting for a worker; more answer 503 (1024)\n"
    "  --max-connections N     connections open at once; more are closed at once (10000)\n"
    "  --max-connections-per-address N\n"
    "                          of those from one address, --trusted-proxy excepted (256; 0: no limit)\n"
    "  --max-header-bytes N    request line and headers together; more answer 431 (16384)\n"
    "  --max-headers N         headers in a request; more answer 431 (100)\n"
    "  --max-target-bytes N    the request target; longer answers 414 (4096)\n"
    "  --header-timeout S      seconds from accept (or the last answer) to a whole head (5)\n"
    "  --request-timeout S     seconds from accept (or the last answer) to a whole request (10)\n"
    "  --keep-alive-timeout S  seconds a connection may sit idle (5)\n"
    "  --keep-alive-requests N requests on one connection before it is closed (1000)\n"
    "  --rate-address N        requests a minute from one address (600; 0: no limit)\n"
    "  --rate-player N         games a minute from one player (60; 0: no limit)\n"
    "  --names-per-address N   names claimed a UTC day from one address (5; 0: no limit)\n"
    "  --min-play-time PERCENT a daily attempt's game ranks on the day's board only when it\n"
    "                          comes this share of its playing time (at 60 frames a second)\n"
    "                          after its ticket or later (100; 0 for tests that play fast)\n"
    "  --trusted-proxy ADDR    believe X-Forwarded-For from this address only (a local nginx)\n"
    "  --access-log            one line on stderr per request (never a token or a body)\n"
    "  --reuse-port            several servers on one database listen on one port, the\n"
    "                          kernel sharing the connections: one server a core re-enacts\n"
    "                          on every core (each server re-enacts one game at a time)\n"
    "SIGTERM or SIGINT: the requests in flight finish, then the server exits 0.\n";

static int usage_error(const char* option, const char* why)
{
    std::fprintf(stderr, "vireel-server: %s %s\n%s", option, why, usage_text);
    return OPTIONS_EXIT_USAGE;
}

static bool parse_number(const char* text, int low, int high, int* value)
{
    char* end = nullptr;
    errno = 0;
    long number = std::strtol(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || number < low || number > high)
        return false;
    *value = static_cast<int>(number);
    return true;
}

static bool parse_listen(const char* text, ServerOptions* options)
{
    const char* colon = std::strrchr(text, ':');
    if (!colon || colon == text)
        return false;
    std::string host(text, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')  // [::1]:8080
        host = host.substr(1, host.size() - 2);
    options->host = host;
    return parse_number(colon + 1, 0, 65535, &options->port);
}

namespace {
// An option taking a number: its name, its range, where it goes.
struct NumberOption {
    const char* name;
    int low, high;
    int ServerOptions::*field;
};
struct FlagOption {
    const char* name;
    bool ServerOptions::*field;
};
struct TextOption {
    const char* name;
    std::string ServerOptions::*field;
};
}  // namespace

static const NumberOption number_options[] = {
    {"--threads", 1, 1024, &ServerOptions::threads},
    {"--network-threads", 1, 64, &ServerOptions::network_threads},
    {"--queue", 1, 1000000, &ServerOptions::queue},
    {"--max-connections", 1, 1000000, &ServerOptions::max_connections},
    {"--max-connections-per-address", 0, 1000000, &ServerOptions::max_connections_per_address},
    {"--max-header-bytes", 1024, 1 << 20, &ServerOptions::max_header_bytes},
    {"--max-headers", 1, 10000, &ServerOptions::max_headers},
    {"--max-target-bytes", 64, 1 << 20, &ServerOptions::max_target_bytes},
    {"--header-timeout", 1, 3600, &ServerOptions::header_timeout},
    {"--request-timeout", 1, 3600, &ServerOptions::request_timeout},
    {"--keep-alive-timeout", 1, 3600, &ServerOptions::keep_alive_timeout},
    {"--keep-alive-requests", 1, 1000000, &ServerOptions::keep_alive_requests},
    {"--rate-address", 0, 1000000, &ServerOptions::rate_address},
    {"--rate-player", 0, 1000000, &ServerOptions::rate_player},
    {"--names-per-address", 0, 1000000, &ServerOptions::names_per_address},
    {"--min-play-time", 0, 100, &ServerOptions::min_play_time},
};
static const FlagOption flag_options[] = {
    {"--access-log", &ServerOptions::access_log},
    {"--reuse-port", &ServerOptions::reuse_port},
};
static const TextOption text_options[] = {
    {"--db", &ServerOptions::db_url},
    {"--web", &ServerOptions::web_dir},
    {"--secret-file", &ServerOptions::secret_file},
    {"--trusted-proxy", &ServerOptions::trusted_proxy},
};

// The option at argv[*i] with its value: OPTIONS_RUN when read, else an exit status.
static int parse_one(int argc, char** argv, int* i, ServerOptions* options)
{
    const char* name = argv[*i];
    for (const FlagOption& option : flag_options) {
        if (std::strcmp(name, option.name) == 0) {
            options->*option.field = true;
            return OPTIONS_RUN;
        }
    }
    const char* value = *i + 1 < argc ? argv[*i + 1] : nullptr;
    if (std::strcmp(name, "--listen") == 0) {
        if (!value || !parse_listen(value, options))
            return usage_error(name, "needs ADDR:PORT");
        (*i)++;
        return OPTIONS_RUN;
    }
    for (const NumberOption& option : number_options) {
        if (std::strcmp(name, option.name) != 0)
            continue;
        if (!value || !parse_number(value, option.low, option.high, &(options->*option.field))) {
            char why[64];
            std::snprintf(why, sizeof why, "needs a number from %d to %d", option.low, option.high);
            return usage_error(name, why);
        }
        (*i)++;
        return OPTIONS_RUN;
    }
    for (const TextOption& option : text_options) {
        if (std::strcmp(name, option.name) != 0)
            continue;
        if (!value || !*value)
            return usage_error(name, "needs a value");
        options->*option.field = value;
        (*i)++;
        return OPTIONS_RUN;
    }
    return usage_error(name, "is not an option");
}

int parse_options(int argc, char** argv, ServerOptions* options)
{
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage_text, stdout);
            std::fputs(help_text, stdout);
            return OPTIONS_EXIT_OK;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vireel-server %s\n", VIREEL_VERSION);
            return OPTIONS_EXIT_OK;
        }
        int status = parse_one(argc, argv, &i, options);
        if (status != OPTIONS_RUN)
            return status;
    }
    return OPTIONS_RUN;
}

HttpLimits http_limits(const ServerOptions& options)
{
    HttpLimits limits;
    limits.network_threads = options.network_threads;
    limits.workers = options.threads;
    limits.queue = options.queue;
    limits.max_connections = options.max_connections;
    limits.max_connections_per_address = options.max_connections_per_address;
    limits.unlimited_address = options.trusted_proxy;
    limits.max_header_bytes = options.max_header_bytes;
    limits.max_headers = options.max_headers;
    limits.max_target_bytes = options.max_target_bytes;
    limits.header_timeout = options.header_timeout;
    limits.request_timeout = options.request_timeout;
    limits.keep_alive_timeout = options.keep_alive_timeout;
    limits.keep_alive_requests = options.keep_alive_requests;
    limits.reuse_port = options.reuse_port;
    return limits;
}
