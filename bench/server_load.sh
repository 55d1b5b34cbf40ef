#!/usr/bin/env bash
# Load and fault runs of vireel-server (bench/server_load.py), with a private PostgreSQL cluster
# in a scratch folder for the runs that need one; loopback only, about a minute.
# usage: bench/server_load.sh BUILD_DIR
set -eu
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
cmake --build "$build" --target vireel-server server_replay_maker >/dev/null
source "$here/../tests/server/postgres_cluster.sh"
pg_cluster_start
export PG_URL PG_DIR PG_PORT
python3 "$here/server_load.py" "$build"
