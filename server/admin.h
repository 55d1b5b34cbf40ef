// `vireel-server admin`: the operator's moderation on the database itself, offline: no route
// of the server can do any of it.
#pragma once

#include <functional>
#include <string>

// When the first argument is "admin", with argv from there on; `default_db`
// gives the database used without --db (the server's own default). Returns the exit status:
// 0 done, 1 refused (no such game or name, nothing to change, the database unavailable),
// 2 a bad command line (said with the usage).
int run_admin(int argc, char** argv, const std::function<std::string()>& default_db);
