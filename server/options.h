// vireel-server's command line: where it listens, its database, its limits.
#pragma once

#include "http.h"

#include <string>

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string db_url;       // "" until set: main picks the SQLite file in the data folder
    std::string web_dir;      // the browser build served at /play/, "" for none
    std::string secret_file;  // "" until set: main picks the data folder's file
    int threads = 16;                 // workers: requests handled at once
    int network_threads = 4;          // threads reading and writing every connection
    int queue = 1024;                 // requests waiting for a worker; more answer 503
    int max_connections = 10000;      // connections open at once; more are closed at once
    int max_connections_per_address = 256;  // of those from one address (the proxy excepted)
    int max_header_bytes = 16384;     // request line and headers (431)
    int max_headers = 100;            // headers in one request (431)
    int max_target_bytes = 4096;      // the request target (414)
    int header_timeout = 5;           // seconds from accept to a request's whole head
    int request_timeout = 10;         // seconds from accept to a whole request
    int keep_alive_timeout = 5;       // seconds a connection may sit idle
    int keep_alive_requests = 1000;   // requests on one connection
    int rate_address = 600;     // requests a minute from one address, 0 for no limit
    int rate_player = 60;       // games a minute from one player, 0 for no limit
    int min_play_time = 100;    // % of a daily game's playing time that must pass after its ticket
    int names_per_address = 5;  // names claimed a UTC day from one address, 0 for no limit
    std::string trusted_proxy;  // the one address whose X-Forwarded-For is believed
    bool access_log = false;    // one line on stderr per request
    bool reuse_port = false;    // several servers share the port (SO_REUSEPORT)
};

enum { OPTIONS_RUN, OPTIONS_EXIT_OK, OPTIONS_EXIT_USAGE };

// Fills `options` from argv. Prints --help / --version, or a one-line error
// with the usage, itself. Returns OPTIONS_RUN, OPTIONS_EXIT_OK or OPTIONS_EXIT_USAGE.
int parse_options(int argc, char** argv, ServerOptions* options);

// The HTTP layer's limits from the options.
HttpLimits http_limits(const ServerOptions& options);
