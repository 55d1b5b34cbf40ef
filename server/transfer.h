// The operator's commands beside serving: a backup of a live SQLite database, and moving a
// SQLite database's every row into an empty PostgreSQL one.
#pragma once

// `vireel-server backup --db URL FILE`: SQLite's online backup of the live file into FILE (made
// whole under a temporary name, then renamed); for PostgreSQL, how to do it with pg_dump.
// Returns the exit status.
int backup_command(int argc, char** argv);
// `vireel-server migrate --from sqlite:PATH --to postgresql://…`: brings the PostgreSQL schema
// to the server's, then copies every table's rows in one transaction. Refuses a database that
// already holds players. Returns the exit status.
int migrate_command(int argc, char** argv);
