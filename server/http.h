// vireel-server's HTTP layer: libmicrohttpd's event loop (a few network threads, none per
// connection) with the limits of a server on the open internet, and a bounded queue in front
// of a small pool of workers that run the routes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

struct HeaderNameLess {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

struct HttpRequest {
    std::string method;   // "HEAD" is answered as "GET" without its body
    std::string path;     // without the query
    std::string version;  // "HTTP/1.1"
    std::string body;
    std::string remote_addr;
    std::multimap<std::string, std::string, HeaderNameLess> headers;
    std::multimap<std::string, std::string> params;  // the query, decoded
    std::vector<std::string> matches;                // the route pattern's whole match and groups

    bool has_header(const std::string& name) const { return headers.count(name) != 0; }
    std::string get_header_value(const std::string& name) const;
    bool has_param(const std::string& name) const { return params.count(name) != 0; }
    std::string get_param_value(const std::string& name) const;
};

struct HttpResponse {
    int status = 200;
    std::string body;
    const std::string* shared_body = nullptr;  // sent instead of `body`, uncopied: it outlives the server
    std::vector<std::pair<std::string, std::string>> headers;

    void set_header(const std::string& name, const std::string& value);
    void set_content(const std::string& content, const std::string& content_type);
    // The same for bytes that stay put while the server runs (the browser build's files).
    void set_shared_content(const std::string* content, const std::string& content_type);
};

using HttpHandler = std::function<void(const HttpRequest&, HttpResponse&)>;
// Runs before any route; true when it answered the request itself.
using HttpFilter = std::function<bool(const HttpRequest&, HttpResponse&)>;
// Sees every answer: the request, the answer's status, and the seconds it took.
using HttpLogger = std::function<void(const HttpRequest&, int status, double seconds)>;

// Where a route runs: on a worker behind the queue, or at once on the network thread (only
// for answers that never wait on a disk, a database or a lock held long).
enum class RouteRuns { WORKER, AT_ONCE };

struct HttpRoute {
    const char* method;   // "GET" (also answers HEAD) or "POST"
    const char* pattern;  // an ECMAScript regex the whole path must match
    RouteRuns runs;
    HttpHandler handler;
};

// The limits, as the options set them (options.h holds their defaults).
struct HttpLimits {
    int network_threads;
    int workers;
    int queue;                  // requests waiting for a worker; more answer 503
    int max_connections;
    int max_connections_per_address;  // 0 for no limit
    std::string unlimited_address;          // a trusted proxy: no per-address cap
    int max_header_bytes;           // request line and headers together (431)
    int max_headers;                  // (431)
    int max_target_bytes;            // the request target (414)
    long long max_body_bytes;       // (413)
    int header_timeout;            // seconds from accept (or the last answer) to the whole head
    int request_timeout;          // seconds from accept (or the last answer) to the whole body
    int keep_alive_timeout;        // seconds a connection may sit idle between requests
    int keep_alive_requests;    // requests on one connection; the last answer closes it
    bool reuse_port;
};

class HttpServer {
public:
    HttpServer(HttpLimits limits, std::vector<HttpRoute> routes, HttpFilter before_route, HttpHandler not_found,
               HttpLogger logger);
    ~HttpServer();
    // Binds host:port (port 0 picks a free one) with the system's largest listen backlog.
    // Returns the port, or -1 with `error` saying why ("address in use", ...).
    int bind(const std::string& host, int port, std::string* error);
    // Starts the network threads and the workers; false when libmicrohttpd refuses.
    bool start();
    // Stops listening, lets the requests in flight finish (up to the request time limit), then
    // closes every connection.
    void stop();
    // Requests waiting for a worker, and whether one more would be refused.
    int queued() const;
    bool queue_full() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
