// The routes of vireel-server: the JSON API, the pages, health and metrics, the browser build.
#pragma once

#include "guard.h"
#include "options.h"

#include <string>

// Called by main once the database is open: puts every route, the limits, the error handling
// and the request logger on `server`. `secret` is the key behind the daily seeds. Throws
// std::runtime_error when the --web folder is no folder.
void install_routes(GuardedServer& server, const ServerOptions& options, const std::string& secret);
