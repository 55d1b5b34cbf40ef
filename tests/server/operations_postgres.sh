#!/usr/bin/env bash
# The operator's commands and readiness checks, with a private PostgreSQL cluster in a scratch folder.
# usage: operations_postgres.sh BUILD_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source "$here/postgres_cluster.sh"
pg_cluster_start
export PG_URL PG_DIR PG_PORT
python3 "$here/operations_test.py" "$1"
