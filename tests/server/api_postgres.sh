#!/usr/bin/env bash
# The server's API tests again, on a private PostgreSQL cluster made in a scratch folder.
# usage: api_postgres.sh SERVER_API_TEST
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source "$here/postgres_cluster.sh"
pg_cluster_start
VIREEL_TEST_DB="$PG_URL" "$1"
