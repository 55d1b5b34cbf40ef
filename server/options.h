// vireel-server's command line: where it listens, its database, its limits.
#pragma once

#include <string>

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string db_url;       // "" until set: main picks the SQLite file in the data folder
    std::string web_dir;      // the browser build served at /play/, "" for none
    std::string secret_file;  // "" until set: main picks the data folder's file
    int threads = 16;           // requests handled at once
    int max_connections = 256;  // connections open or waiting; more are closed at once
    int request_timeout = 10;   // seconds a client has to send one whole request
    int rate_address = 600;     // requests a minute from one address, 0 for no limit
    int rate_player = 60;       // games a minute from one player, 0 for no limit
    int min_play_time = 100;    // % of a daily game's playing time that must pass after its ticket
    int names_per_address = 5;  // names claimed a UTC day from one address, 0 for no limit
    std::string trusted_proxy;  // the one address whose X-Forwarded-For is believed
    bool access_log = false;    // one line on stderr per request
    bool reuse_port = false;    // several servers share the port (SO_REUSEPORT)
};

enum { OPTIONS_RUN, OPTIONS_EXIT_OK, OPTIONS_EXIT_USAGE };

// Called by main: fills `options` from argv. Prints --help / --version, or a one-line error
// with the usage, itself. Returns OPTIONS_RUN, OPTIONS_EXIT_OK or OPTIONS_EXIT_USAGE.
int parse_options(int argc, char** argv, ServerOptions* options);
