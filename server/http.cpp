// libmicrohttpd under vireel-server: its event loop reads and writes every connection; this
// file adds what a hostile network needs on top (strict heads, time limits from accept,
// connection caps by address) and moves the routes onto a bounded queue of workers.
#include "http.h"

#include "log.h"
#include "metrics.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <regex>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

enum { RETRY_QUEUE_SECONDS = 1, WATCH_MILLISECONDS = 100 };

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One client connection: its socket, its address, and when its present request's time began.
struct Link {
    int fd = -1;
    std::string address;
    Clock::time_point since;  // accept, or the end of the last answer
    bool head_read = false;   // the present request's head is in
    bool busy = false;        // answering: no time limit but libmicrohttpd's idle one
    bool cut = false;
    int requests = 0;
};

// One request, from its head to the end of its answer.
struct Exchange {
    HttpRequest request;
    HttpResponse response;
    Link* link = nullptr;
    MHD_Connection* connection = nullptr;
    const HttpRoute* route = nullptr;
    Clock::time_point started;
    bool body_too_large = false;
    bool close_after = false;
    std::atomic<bool> ready{false};
    bool queued = false;
};

std::string address_text(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = "?";
    if (address && address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address && address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

bool is_token_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool all_digits(const std::string& text)
{
    return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos;
}

// The system's largest listen backlog (net.core.somaxconn).
int largest_backlog()
{
    int value = 0;
    std::ifstream("/proc/sys/net/core/somaxconn") >> value;
    return value > 0 ? value : SOMAXCONN;
}

// %XX decoded in place, except %00: a path or a value never holds a NUL, which would cut it
// short where C strings are read ("/play/vireel.js%00.html").
size_t unescape(void*, MHD_Connection*, char* text)
{
    char* out = text;
    for (const char* in = text; *in; in++) {
        if (in[0] == '%' && std::isxdigit(static_cast<unsigned char>(in[1])) &&
            std::isxdigit(static_cast<unsigned char>(in[2])) && !(in[1] == '0' && in[2] == '0')) {
            *out++ = static_cast<char>(std::stoi(std::string(in + 1, 2), nullptr, 16));
            in += 2;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
    return static_cast<size_t>(out - text);
}

}  // namespace

// Answers for paths no route holds (404), and the body of every error the layer itself gives.
static std::string http_error_body(const std::string& why)
{
    std::string quoted;
    for (char c : why)
        quoted += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return "{\"error\":\"" + quoted + "\"}";
}

std::string HttpRequest::get_header_value(const std::string& name) const
{
    auto found = headers.find(name);
    return found == headers.end() ? "" : found->second;
}

std::string HttpRequest::get_param_value(const std::string& name) const
{
    auto found = params.find(name);
    return found == params.end() ? "" : found->second;
}

void HttpResponse::set_header(const std::string& name, const std::string& value)
{
    for (auto& header : headers)
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0) {
            header.second = value;
            return;
        }
    headers.emplace_back(name, value);
}

void HttpResponse::set_content(const std::string& content, const std::string& content_type)
{
    body = content;
    shared_body = nullptr;
    set_header("Content-Type", content_type);
}

void HttpResponse::set_shared_content(const std::string* content, const std::string& content_type)
{
    body.clear();
    shared_body = content;
    set_header("Content-Type", content_type);
}

struct HttpServer::Impl {
    HttpLimits limits;
    std::vector<HttpRoute> routes;
    std::vector<std::regex> patterns;
    HttpFilter before_route;
    HttpHandler not_found;
    HttpLogger logger;
    int listener = -1;
    bool ipv6 = false;
    MHD_Daemon* daemon = nullptr;

    std::mutex links_lock;
    std::set<Link*> links;
    std::map<std::string, int> links_by_address;
    std::atomic<int> exchanges{0};

    mutable std::mutex queue_lock;
    std::condition_variable queue_wake;
    std::deque<Exchange*> queue;
    bool stopping = false;
    std::vector<std::thread> workers;
    std::thread watchdog;
    std::condition_variable watchdog_wake;

    // ----- connections -----
    bool admit(const sockaddr* address)
    {
        std::string from = address_text(address);
        std::lock_guard<std::mutex> hold(links_lock);
        if (static_cast<int>(links.size()) >= limits.max_connections) {
            count_dropped_connection("connection_cap");
            log_limited("%s: connection refused: %d connections open, the most allowed", from.c_str(),
                        limits.max_connections);
            return false;
        }
        if (limits.max_connections_per_address > 0 && from != limits.unlimited_address &&
            links_by_address[from] >= limits.max_connections_per_address) {
            count_dropped_connection("address_cap");
            log_limited("%s: connection refused: %d connections open from that address, the most allowed",
                        from.c_str(), limits.max_connections_per_address);
            return false;
        }
        return true;
    }

    void started(MHD_Connection* connection, void** context)
    {
        auto* link = new Link;
        const MHD_ConnectionInfo* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        const MHD_ConnectionInfo* peer = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        link->fd = fd ? fd->connect_fd : -1;
        link->address = address_text(peer ? peer->client_addr : nullptr);
        link->since = Clock::now();
        std::lock_guard<std::mutex> hold(links_lock);
        links.insert(link);
        links_by_address[link->address]++;
        *context = link;
        gauge_connections(1);
    }

    void closed(void** context)
    {
        auto* link = static_cast<Link*>(*context);
        if (!link)
            return;
        {
            std::lock_guard<std::mutex> hold(links_lock);
            links.erase(link);
            auto count = links_by_address.find(link->address);
            if (count != links_by_address.end() && --count->second <= 0)
                links_by_address.erase(count);
        }
        gauge_connections(-1);
        delete link;
    }

    // Every tenth of a second: a connection past its time for a head or a whole request is
    // shut down, and libmicrohttpd then closes it. Time starts at accept and again after each
    // answer, so a client trickling bytes gains nothing.
    void watch()
    {
        std::unique_lock<std::mutex> hold(links_lock);
        while (!stopping) {
            watchdog_wake.wait_for(hold, std::chrono::milliseconds(WATCH_MILLISECONDS));
            Clock::time_point now = Clock::now();
            for (Link* link : links) {
                if (link->busy || link->cut)
                    continue;
                int limit = link->head_read ? limits.request_timeout
                                            : std::min(limits.header_timeout, limits.request_timeout) +
                                                  (link->requests > 0 ? limits.keep_alive_timeout : 0);
                if (now - link->since < std::chrono::seconds(limit))
                    continue;
                link->cut = true;
                shutdown(link->fd, SHUT_RDWR);
                count_dropped_connection("request_timeout");
                log_limited("%s: connection cut: no whole %s within %d s", link->address.c_str(),
                            link->head_read ? "request" : "request head", limit);
            }
        }
    }

    // ----- the head of a request -----
    static Link* link_of(MHD_Connection* connection)
    {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<Link*>(info->socket_context) : nullptr;
    }

    static MHD_Result collect_header(void* cls, MHD_ValueKind, const char* key, const char* value)
    {
        static_cast<HttpRequest*>(cls)->headers.emplace(key, value ? value : "");
        return MHD_YES;
    }

    static MHD_Result collect_param(void* cls, MHD_ValueKind, const char* key, const char* value)
    {
        static_cast<HttpRequest*>(cls)->params.emplace(key, value ? value : "");
        return MHD_YES;
    }

    // The answer the layer itself gives to a request it will not hand on; the connection then
    // closes, since what follows on it cannot be trusted to start a request.
    static void refuse(Exchange* exchange, int status, const std::string& why)
    {
        exchange->response.status = status;
        exchange->response.set_content(http_error_body(why), "application/json");
        exchange->close_after = true;
        exchange->ready = true;
        log_limited("%s: %d %s", exchange->request.remote_addr.c_str(), status, why.c_str());
    }

    // What is wrong with a head, as the status and the words of the answer; 0 when nothing.
    int check_head(const HttpRequest& request, MHD_Connection* connection, size_t target_bytes,
                   std::string* why) const
    {
        if (target_bytes > static_cast<size_t>(limits.max_target_bytes))
            return *why = "the request target is longer than " + std::to_string(limits.max_target_bytes) + " bytes",
                   414;
        const MHD_ConnectionInfo* size = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
        if (static_cast<int>(request.headers.size()) > limits.max_headers ||
            (size && size->header_size > static_cast<size_t>(limits.max_header_bytes)))
            return *why = "the request head is over " + std::to_string(limits.max_headers) + " headers or " +
                          std::to_string(limits.max_header_bytes) + " bytes",
                   431;
        for (const auto& header : request.headers)
            for (char c : header.first)
                if (!is_token_char(c))
                    return *why = "a header name holds a character no header name may hold", 400;
        size_t hosts = request.headers.count("Host");
        if (hosts > 1 || (hosts == 0 && request.version == MHD_HTTP_VERSION_1_1))
            return *why = "an HTTP/1.1 request needs exactly one Host header", 400;
        size_t lengths = request.headers.count("Content-Length");
        bool chunked = request.has_header("Transfer-Encoding");
        if (lengths > 1 || (lengths == 1 && !all_digits(request.get_header_value("Content-Length"))))
            return *why = "Content-Length must be given once, in digits", 400;
        if (chunked && (lengths > 0 || strcasecmp(request.get_header_value("Transfer-Encoding").c_str(), "chunked") != 0))
            return *why = "the only transfer coding taken is chunked, without a Content-Length", 400;
        std::string encoding = request.get_header_value("Content-Encoding");
        if (!encoding.empty() && strcasecmp(encoding.c_str(), "identity") != 0)
            return *why = "request bodies are taken uncompressed (no Content-Encoding)", 415;
        if (lengths == 1 && std::stoll(request.get_header_value("Content-Length")) > limits.max_body_bytes)
            return *why = "the body is larger than " + std::to_string(limits.max_body_bytes) + " bytes", 413;
        if (request.method == "POST" && lengths == 0 && !chunked)
            return *why = "a POST needs a Content-Length (or a chunked body)", 411;
        return 0;
    }

    Exchange* begin(MHD_Connection* connection, const char* url, const char* method, const char* version)
    {
        auto* exchange = new Exchange;
        exchanges++;
        gauge_in_flight(1);
        exchange->connection = connection;
        exchange->started = Clock::now();
        exchange->link = link_of(connection);
        HttpRequest& request = exchange->request;
        request.method = method;
        request.path = url;
        request.version = version;
        if (exchange->link) {
            std::lock_guard<std::mutex> hold(links_lock);
            exchange->link->head_read = true;
            exchange->link->requests++;
            request.remote_addr = exchange->link->address;
        }
        MHD_get_connection_values(connection, MHD_HEADER_KIND, collect_header, &request);
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collect_param, &request);
        size_t target_bytes = request.path.size();
        for (const auto& param : request.params)
            target_bytes += param.first.size() + param.second.size() + 2;
        std::string why;
        if (int status = check_head(request, connection, target_bytes, &why))
            refuse(exchange, status, why);
        return exchange;
    }

    void take_body(Exchange* exchange, const char* data, size_t size)
    {
        if (exchange->body_too_large || exchange->request.body.size() + size > static_cast<size_t>(limits.max_body_bytes)) {
            exchange->body_too_large = true;
            return;
        }
        exchange->request.body.append(data, size);
    }

    // ----- routing -----
    const HttpRoute* route_for(HttpRequest& request, bool* other_method)
    {
        const std::string& method = request.method == "HEAD" ? std::string("GET") : request.method;
        *other_method = false;
        for (size_t i = 0; i < routes.size(); i++) {
            std::smatch found;
            if (!std::regex_match(request.path, found, patterns[i]))
                continue;
            if (method != routes[i].method) {
                *other_method = true;
                continue;
            }
            request.matches.assign(found.begin(), found.end());
            return &routes[i];
        }
        return nullptr;
    }

    static void run(const HttpHandler& handler, Exchange* exchange)
    {
        try {
            handler(exchange->request, exchange->response);
        } catch (const std::exception& e) {
            log_event("%s %s: %s", exchange->request.remote_addr.c_str(), exchange->route ? exchange->route->pattern : "",
                      e.what());
            exchange->response = HttpResponse{};
            exchange->response.status = 500;
            exchange->response.set_content(http_error_body("internal error"), "application/json");
        }
    }

    // Answers at once, or hands the request to a worker and suspends its connection.
    void dispatch(Exchange* exchange)
    {
        if (exchange->link) {
            std::lock_guard<std::mutex> hold(links_lock);
            exchange->link->busy = true;
        }
        if (exchange->body_too_large)
            return refuse(exchange, 413, "the body is larger than " + std::to_string(limits.max_body_bytes) + " bytes");
        if (before_route && before_route(exchange->request, exchange->response)) {
            exchange->ready = true;
            return;
        }
        bool other_method = false;
        exchange->route = route_for(exchange->request, &other_method);
        if (!exchange->route) {
            if (other_method) {
                exchange->response.status = 405;
                exchange->response.set_content(http_error_body("that method is not taken here"), "application/json");
            } else {
                run(not_found, exchange);
            }
            exchange->ready = true;
            return;
        }
        if (exchange->route->runs == RouteRuns::AT_ONCE) {
            run(exchange->route->handler, exchange);
            exchange->ready = true;
            return;
        }
        std::unique_lock<std::mutex> hold(queue_lock);
        if (static_cast<int>(queue.size()) >= limits.queue) {
            hold.unlock();
            count_dropped_connection("queue_full");
            exchange->response.status = 503;
            exchange->response.set_header("Retry-After", std::to_string(RETRY_QUEUE_SECONDS));
            exchange->response.set_content(http_error_body("the server is busy; try again in a second"),
                                           "application/json");
            exchange->ready = true;
            log_limited("%s: 503 the queue is full (%d requests)", exchange->request.remote_addr.c_str(),
                        limits.queue);
            return;
        }
        MHD_suspend_connection(exchange->connection);
        exchange->queued = true;
        queue.push_back(exchange);
        gauge_queued(1);
        hold.unlock();
        queue_wake.notify_one();
    }

    void work()
    {
        for (;;) {
            std::unique_lock<std::mutex> hold(queue_lock);
            queue_wake.wait(hold, [this] { return stopping || !queue.empty(); });
            if (queue.empty())
                return;
            Exchange* exchange = queue.front();
            queue.pop_front();
            gauge_queued(-1);
            hold.unlock();
            run(exchange->route->handler, exchange);
            exchange->ready = true;
            MHD_resume_connection(exchange->connection);
        }
    }

    // ----- the answer -----
    MHD_Result send(Exchange* exchange)
    {
        HttpResponse& response = exchange->response;
        const std::string& body = response.shared_body ? *response.shared_body : response.body;
        MHD_Response* answer = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()),
                                                               MHD_RESPMEM_PERSISTENT);
        for (const auto& header : response.headers)
            MHD_add_response_header(answer, header.first.c_str(), header.second.c_str());
        bool last = exchange->close_after || (exchange->link && exchange->link->requests >= limits.keep_alive_requests);
        if (last)
            MHD_add_response_header(answer, MHD_HTTP_HEADER_CONNECTION, "close");
        MHD_Result queued = MHD_queue_response(exchange->connection, static_cast<unsigned>(response.status), answer);
        MHD_destroy_response(answer);
        return queued;
    }

    // The response's bytes live in the exchange, which libmicrohttpd hands back here once they
    // are sent (or the connection is gone).
    void completed(void** context, MHD_RequestTerminationCode how)
    {
        auto* exchange = static_cast<Exchange*>(*context);
        if (!exchange)
            return;
        *context = nullptr;
        if (logger && exchange->ready)
            logger(exchange->request, how == MHD_REQUEST_TERMINATED_COMPLETED_OK ? exchange->response.status : 499,
                   seconds_since(exchange->started));
        if (exchange->link) {
            std::lock_guard<std::mutex> hold(links_lock);
            exchange->link->since = Clock::now();
            exchange->link->head_read = false;
            exchange->link->busy = false;
        }
        delete exchange;
        exchanges--;
        gauge_in_flight(-1);
    }

    MHD_Result on_request(MHD_Connection* connection, const char* url, const char* method, const char* version,
                          const char* upload, size_t* upload_size, void** context)
    {
        auto* exchange = static_cast<Exchange*>(*context);
        if (!exchange) {
            *context = exchange = begin(connection, url, method, version);
            return exchange->ready ? send(exchange) : MHD_YES;
        }
        if (*upload_size > 0) {
            take_body(exchange, upload, *upload_size);
            *upload_size = 0;
            return MHD_YES;
        }
        if (!exchange->ready && !exchange->queued)
            dispatch(exchange);
        return exchange->ready ? send(exchange) : MHD_YES;
    }
};

namespace {
MHD_Result on_request(void* cls, MHD_Connection* connection, const char* url, const char* method, const char* version,
                      const char* upload, size_t* upload_size, void** context)
{
    return static_cast<HttpServer::Impl*>(cls)->on_request(connection, url, method, version, upload, upload_size,
                                                           context);
}

void on_completed(void* cls, MHD_Connection*, void** context, MHD_RequestTerminationCode how)
{
    static_cast<HttpServer::Impl*>(cls)->completed(context, how);
}

void on_connection(void* cls, MHD_Connection* connection, void** context, MHD_ConnectionNotificationCode code)
{
    auto* impl = static_cast<HttpServer::Impl*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED)
        impl->started(connection, context);
    else
        impl->closed(context);
}

MHD_Result on_accept(void* cls, const sockaddr* address, socklen_t)
{
    return static_cast<HttpServer::Impl*>(cls)->admit(address) ? MHD_YES : MHD_NO;
}

// libmicrohttpd's own refusals and troubles (a malformed head, a head over its memory), one
// line each and limited, since a client can cause them at will.
void on_library_message(void*, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    log_limited("libmicrohttpd: %s", text);
}
}  // namespace

HttpServer::HttpServer(HttpLimits limits, std::vector<HttpRoute> routes, HttpFilter before_route,
                       HttpHandler not_found, HttpLogger logger)
    : impl_(std::make_unique<Impl>())
{
    impl_->limits = std::move(limits);
    impl_->routes = std::move(routes);
    for (const HttpRoute& route : impl_->routes)
        impl_->patterns.emplace_back(route.pattern);
    impl_->before_route = std::move(before_route);
    impl_->not_found = std::move(not_found);
    impl_->logger = std::move(logger);
}

HttpServer::~HttpServer()
{
    stop();
    if (impl_->listener >= 0)
        close(impl_->listener);
}

int HttpServer::bind(const std::string& host, int port, std::string* error)
{
    addrinfo hints{}, *found = nullptr;
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        *error = "not an address: " + host;
        return -1;
    }
    int sock = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);  // a restart need not wait out TIME_WAIT
    if (impl_->limits.reuse_port)
        setsockopt(sock, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    impl_->ipv6 = found->ai_family == AF_INET6;
    bool bound = sock >= 0 && ::bind(sock, found->ai_addr, found->ai_addrlen) == 0 && listen(sock, largest_backlog()) == 0;
    int why = errno;
    freeaddrinfo(found);
    if (!bound) {
        *error = why == EADDRINUSE ? "address in use (another server listens there; --reuse-port shares it on purpose)"
                                   : std::strerror(why);
        if (sock >= 0)
            close(sock);
        return -1;
    }
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    impl_->listener = sock;
    return ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                                : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

bool HttpServer::start()
{
    Impl& s = *impl_;
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ITC | MHD_USE_ERROR_LOG |
                     (s.ipv6 ? MHD_USE_IPv6 : 0);
    // libmicrohttpd splits its cap among its threads; the cap that counts is admit()'s.
    unsigned cap = static_cast<unsigned>((s.limits.max_connections + 16) * s.limits.network_threads);
    size_t memory = static_cast<size_t>(s.limits.max_header_bytes) * 2 + 16384;
    s.daemon = MHD_start_daemon(
        flags, 0, on_accept, &s, ::on_request, &s, MHD_OPTION_EXTERNAL_LOGGER, on_library_message, nullptr,
        MHD_OPTION_LISTEN_SOCKET, s.listener,
        MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(s.limits.network_threads), MHD_OPTION_CONNECTION_LIMIT, cap,
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(s.limits.keep_alive_timeout),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, memory, MHD_OPTION_STRICT_FOR_CLIENT, 1, MHD_OPTION_NOTIFY_COMPLETED,
        on_completed, &s, MHD_OPTION_NOTIFY_CONNECTION, on_connection, &s, MHD_OPTION_UNESCAPE_CALLBACK, unescape,
        nullptr, MHD_OPTION_END);
    if (!s.daemon)
        return false;
    for (int i = 0; i < s.limits.workers; i++)
        s.workers.emplace_back([&s] { s.work(); });
    s.watchdog = std::thread([&s] { s.watch(); });
    return true;
}

void HttpServer::stop()
{
    Impl& s = *impl_;
    if (!s.daemon)
        return;
    int listener = MHD_quiesce_daemon(s.daemon);
    if (listener >= 0 && listener == s.listener) {
        close(listener);
        s.listener = -1;
    }
    Clock::time_point since = Clock::now();
    while (s.exchanges.load() > 0 && seconds_since(since) < s.limits.request_timeout + 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
        std::lock_guard<std::mutex> hold(s.queue_lock);
        s.stopping = true;
    }
    {
        std::lock_guard<std::mutex> hold(s.links_lock);
        s.watchdog_wake.notify_all();
    }
    s.queue_wake.notify_all();
    for (std::thread& worker : s.workers)
        worker.join();
    s.workers.clear();
    s.watchdog.join();
    MHD_stop_daemon(s.daemon);
    s.daemon = nullptr;
}

int HttpServer::queued() const
{
    std::lock_guard<std::mutex> hold(impl_->queue_lock);
    return static_cast<int>(impl_->queue.size());
}

bool HttpServer::queue_full() const { return queued() >= impl_->limits.queue; }
