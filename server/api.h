// The routes of vireel-server: the JSON API, the pages, health and metrics, the browser build.
#pragma once

#include "http.h"
#include "options.h"

#include <memory>
#include <string>

// Once the database is open: the server with every route, the limits, the
// rate limits and the request log, and a check of the database once a second for /readyz.
// `secret` is the key behind the daily seeds. Throws std::runtime_error when the --web folder
// is no folder.
std::unique_ptr<HttpServer> make_server(const ServerOptions& options, const std::string& secret);
// After the server stopped: ends the database checks.
void stop_database_checks();
