// Reading vireel-server's command line, one table row an option.
#include "options.h"

#include "save/command_line.h"

#include <cstdio>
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

static int usage_error(const char* why)
{
    std::fprintf(stderr, "vireel-server: %s\n%s", why, usage_text);
    return OPTIONS_EXIT_USAGE;
}

// ADDR:PORT, ADDR a name, an IPv4 address or [an IPv6 one].
static bool parse_listen(const char* text, ServerOptions* options)
{
    const char* colon = std::strrchr(text, ':');
    if (!colon || colon == text)
        return false;
    std::string host(text, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')  // [::1]:8080
        host = host.substr(1, host.size() - 2);
    options->host = host;
    return read_whole_number(colon + 1, 0, 65535, &options->port);
}

static bool listen_acceptable(const char* text)
{
    ServerOptions scratch;
    return parse_listen(text, &scratch);
}

namespace {
// One row an option: how it is written and checked, and where its value goes (a number, a flag,
// a text, or read by `take`); a row with none of them is --help, -h or --version.
struct ServerOptionRow {
    CommandOption how;
    int ServerOptions::*number;
    bool ServerOptions::*flag;
    std::string ServerOptions::*text;
    bool (*take)(const char* text, ServerOptions* options);
};
}  // namespace

// Builds a row of each kind, so the table reads one option a line.
static constexpr ServerOptionRow number_row(const char* name, int low, int high, int ServerOptions::*field)
{
    return {{name, TAKES_NUMBER, low, high, nullptr}, field, nullptr, nullptr, nullptr};
}
static constexpr ServerOptionRow flag_row(const char* name, bool ServerOptions::*field)
{
    return {{name, TAKES_NOTHING, 0, 0, nullptr}, nullptr, field, nullptr, nullptr};
}
static constexpr ServerOptionRow text_row(const char* name, std::string ServerOptions::*field)
{
    return {{name, TAKES_TEXT, 0, 0, nullptr}, nullptr, nullptr, field, nullptr};
}
static constexpr ServerOptionRow answer_row(const char* name)
{
    return {{name, TAKES_NOTHING, 0, 0, nullptr}, nullptr, nullptr, nullptr, nullptr};
}

static const ServerOptionRow option_table[] = {
    answer_row("--help"),
    answer_row("-h"),
    answer_row("--version"),
    {{"--listen", TAKES_TEXT, 0, 0, listen_acceptable}, nullptr, nullptr, nullptr, parse_listen},
    text_row("--db", &ServerOptions::db_url),
    text_row("--web", &ServerOptions::web_dir),
    text_row("--secret-file", &ServerOptions::secret_file),
    text_row("--trusted-proxy", &ServerOptions::trusted_proxy),
    number_row("--threads", 1, 1024, &ServerOptions::threads),
    number_row("--network-threads", 1, 64, &ServerOptions::network_threads),
    number_row("--queue", 1, 1000000, &ServerOptions::queue),
    number_row("--max-connections", 1, 1000000, &ServerOptions::max_connections),
    number_row("--max-connections-per-address", 0, 1000000, &ServerOptions::max_connections_per_address),
    number_row("--max-header-bytes", 1024, 1 << 20, &ServerOptions::max_header_bytes),
    number_row("--max-headers", 1, 10000, &ServerOptions::max_headers),
    number_row("--max-target-bytes", 64, 1 << 20, &ServerOptions::max_target_bytes),
    number_row("--header-timeout", 1, 3600, &ServerOptions::header_timeout),
    number_row("--request-timeout", 1, 3600, &ServerOptions::request_timeout),
    number_row("--keep-alive-timeout", 1, 3600, &ServerOptions::keep_alive_timeout),
    number_row("--keep-alive-requests", 1, 1000000, &ServerOptions::keep_alive_requests),
    number_row("--rate-address", 0, 1000000, &ServerOptions::rate_address),
    number_row("--rate-player", 0, 1000000, &ServerOptions::rate_player),
    number_row("--names-per-address", 0, 1000000, &ServerOptions::names_per_address),
    number_row("--min-play-time", 0, 100, &ServerOptions::min_play_time),
    flag_row("--access-log", &ServerOptions::access_log),
    flag_row("--reuse-port", &ServerOptions::reuse_port),
};

// Puts an option's value where it goes; returns the row of --help or --version, else nullptr.
static const ServerOptionRow* take_option(const ServerOptionRow& row, const CommandArgument& argument,
                                          ServerOptions* options)
{
    if (row.number)
        options->*row.number = argument.number;
    else if (row.flag)
        options->*row.flag = true;
    else if (row.text)
        options->*row.text = argument.text;
    else if (row.take)
        row.take(argument.text, options);
    else
        return &row;
    return nullptr;
}

static int answer(const ServerOptionRow& row)
{
    if (std::strcmp(row.how.name, "--version") == 0) {
        std::printf("vireel-server %s\n", VIREEL_VERSION);
    } else {
        std::fputs(usage_text, stdout);
        std::fputs(help_text, stdout);
    }
    return OPTIONS_EXIT_OK;
}

int parse_options(int argc, char** argv, ServerOptions* options)
{
    CommandLine line;
    start_command_line(&line, argc, argv, 1);
    CommandArgument argument;
    const ServerOptionRow* row = nullptr;
    const ServerOptionRow* asked = nullptr;  // the first --help or --version
    char message[256];
    int found;
    while ((found = next_command_argument(&line, option_table, &row, &argument, message, sizeof message)) == COMMAND_ARGUMENT) {
        if (!row) {
            std::snprintf(message, sizeof message, "not an option: %s", argument.text);
            return usage_error(message);
        }
        const ServerOptionRow* answer_row = take_option(*row, argument, options);
        if (!asked)
            asked = answer_row;
    }
    if (found == COMMAND_ERROR)
        return usage_error(message);
    return asked ? answer(*asked) : OPTIONS_RUN;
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
