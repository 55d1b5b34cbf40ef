#!/usr/bin/env python3
"""A hostile ranking server for the game's tests: answers each route with a canned status and body.

Usage: fake_server.py ROUTES_JSON, where ROUTES_JSON maps "METHOD /path" (the query left off) to
[status, body] or [status, body, seconds to wait first, {"Header": "value"}]; any other request
gets 404. Prints "listening on http://127.0.0.1:PORT" once it listens on a free port of 127.0.0.1.
"""
import http.server
import json
import sys
import time


def main():
    routes = json.loads(sys.argv[1])

    class Handler(http.server.BaseHTTPRequestHandler):
        def answer(self):
            length = int(self.headers.get("Content-Length") or 0)
            if length:
                self.rfile.read(length)
            route = routes.get(self.command + " " + self.path.split("?")[0], [404, {"error": "no route"}])
            status, body = route[0], route[1]
            if len(route) > 2:
                time.sleep(route[2])
            data = (body if isinstance(body, str) else json.dumps(body)).encode()
            self.send_response(status)
            for name, value in (route[3] if len(route) > 3 else {}).items():
                self.send_header(name, value)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        do_GET = answer
        do_POST = answer

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print("listening on http://127.0.0.1:%d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
