# A private PostgreSQL cluster in a scratch folder, for the server's tests and load script:
# source it, then `pg_cluster_start`; it listens on 127.0.0.1 only and is removed on exit.
# Sets PG_URL (postgresql://vireel@127.0.0.1:PORT/vireel), PG_DIR and pg_cluster_stop/start.

pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
# initdb refuses to run as root: as root the cluster belongs to nobody.
pg_as=()
if [ "$(id -u)" -eq 0 ]; then pg_as=(runuser -u nobody --); fi

pg_free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

pg_cluster_start() {
    [ -x "$pg_bin/initdb" ] || { echo "postgresql is not installed (tools/install-deps.sh server)" >&2; return 1; }
    PG_DIR=$(mktemp -d /tmp/vireel-pg-XXXXXX)
    chmod 755 "$PG_DIR"
    [ ${#pg_as[@]} -eq 0 ] || chown nobody "$PG_DIR"
    trap 'pg_cluster_remove' EXIT
    PG_PORT=$(pg_free_port)
    "${pg_as[@]}" "$pg_bin/initdb" -D "$PG_DIR/data" -U vireel -A trust --no-sync -E UTF8 >"$PG_DIR/initdb.log" 2>&1 ||
        { cat "$PG_DIR/initdb.log" >&2; return 1; }
    pg_cluster_up
    "${pg_as[@]}" "$pg_bin/createdb" -h 127.0.0.1 -p "$PG_PORT" -U vireel vireel
    PG_URL="postgresql://vireel@127.0.0.1:$PG_PORT/vireel"
}

# Starts the cluster made by pg_cluster_start (again, after pg_cluster_stop).
pg_cluster_up() {
    "${pg_as[@]}" "$pg_bin/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w -s \
        -o "-h 127.0.0.1 -p $PG_PORT -k $PG_DIR -F -c max_connections=200" start
}

pg_cluster_stop() {
    "${pg_as[@]}" "$pg_bin/pg_ctl" -D "$PG_DIR/data" -m fast -w -s stop
}

pg_cluster_remove() {
    if [ -n "${PG_DIR:-}" ] && [ -d "$PG_DIR" ]; then
        "${pg_as[@]}" "$pg_bin/pg_ctl" -D "$PG_DIR/data" -m immediate -w -s stop >/dev/null 2>&1 || true
        rm -rf "$PG_DIR"
    fi
}
