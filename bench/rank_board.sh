#!/usr/bin/env bash
# A board of PLAYERS players (1,000,000 unless given) in SQLite and in a private PostgreSQL
# cluster, each with its games and replays rows, filled by SQL; then the rank of a game and a
# page of the board timed through the server's own statements (server_rank_board).
# usage: bench/rank_board.sh BUILD_DIR [PLAYERS]
set -eu
build=$1
players=${2:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
tool="$build/server/server_rank_board"
[ -x "$tool" ] || { echo "rank_board.sh: $tool is not built" >&2; exit 1; }
scratch=$(mktemp -d /tmp/vireel-rank-board-XXXXXX)
source "$here/../tests/server/postgres_cluster.sh"
trap 'pg_cluster_remove; rm -rf "$scratch"' EXIT

# The same rows in both dialects: scores spread over 0..12000 (about 83 players a score), one
# game and one (tiny) stored file a player. $1: the dialect's rows i = 1..PLAYERS, $2: a blob.
fill_sql() {
    cat <<SQL
INSERT INTO players (id, name, name_key, token_hash, created) SELECT i, 'p' || i, 'p' || i, 't' || i, 0 FROM $1;
INSERT INTO replays (hash, bytes, packing) SELECT 'h' || i, $2, 'zlib' FROM $1;
INSERT INTO games (id, player_id, replay_hash, seed, score, chain, boosts, clears, frames, daily, submitted)
  SELECT i, i, 'h' || i, 1, (i * 7919) % 12001, 3, 1, 40, 4000, NULL, i FROM $1;
INSERT INTO bests (board, player_id, game_id, score, submitted) SELECT 'all', id, id, score, submitted FROM games;
INSERT INTO score_counts (board, score, players) SELECT board, score, COUNT(*) FROM bests GROUP BY board, score;
INSERT INTO score_bands (board, band, players) SELECT board, score / 100, COUNT(*) FROM bests GROUP BY board, score / 100;
INSERT INTO board_sizes (board, players) SELECT board, COUNT(*) FROM bests GROUP BY board;
ANALYZE;
SQL
}

db="$scratch/board.sqlite"
"$tool" migrate "sqlite:$db"
start=$(date +%s)
python3 - "$db" <<PY
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
sql = """$(fill_sql "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $players) SELECT i FROM n)" "x'00'")"""
db.executescript("BEGIN;" + sql.replace("ANALYZE;", "") + "COMMIT; ANALYZE;")
db.close()
PY
echo "sqlite: filled in $(( $(date +%s) - start )) s, $(du -h "$db" | cut -f1)"
"$tool" measure "sqlite:$db" "$players"

pg_cluster_start
"$tool" migrate "$PG_URL"
start=$(date +%s)
fill_sql "generate_series(1::bigint, $players) AS i" "'\\x00'::bytea" | psql -q -v ON_ERROR_STOP=1 "$PG_URL" >/dev/null
echo "postgresql: filled in $(( $(date +%s) - start )) s"
"$tool" measure "$PG_URL" "$players"
