// The connection cap (a task queue that refuses past it), the request deadline (a watchdog
// that shuts down a socket past its time) and the token buckets.
#include "guard.h"

#include "metrics.h"

#include <cmath>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The socket the accepting thread took last: cpp-httplib accepts a connection and at once hands
// the task queue a function that handles it, without showing the socket. This program's
// accept() below, which the dynamic linker binds before libc's, notes it for the queue.
thread_local int last_accepted = -1;
// The connection the current thread serves, for request_done.
thread_local socket_t current_socket = INVALID_SOCKET;
thread_local unsigned long long current_generation = 0;

// cpp-httplib's thread pool, counting the connections it holds; one past `limit` is closed on
// the accepting thread without being read.
class CappedPool : public httplib::TaskQueue {
public:
    CappedPool(GuardedServer* server, int threads, int limit)
        : server_(server), pool_(static_cast<size_t>(threads)), limit_(limit) {}
    void enqueue(std::function<void()> fn) override
    {
        socket_t sock = last_accepted;
        last_accepted = -1;
        if (held_.load() >= limit_ && sock >= 0) {
            count_dropped_connection("connection_cap");
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
            return;
        }
        held_++;
        pool_.enqueue([this, sock, fn = std::move(fn)] {
            server_->watch_connection(sock);
            fn();
            server_->forget_connection(sock);
            held_--;
        });
    }
    void shutdown() override { pool_.shutdown(); }

private:
    GuardedServer* server_;
    httplib::ThreadPool pool_;
    int limit_;
    std::atomic<int> held_{0};
};

}  // namespace

extern "C" int accept(int listener, struct sockaddr* address, socklen_t* length)
{
    int sock = accept4(listener, address, length, SOCK_CLOEXEC);
    last_accepted = sock;
    return sock;
}

GuardedServer::GuardedServer(int threads, int max_connections, int request_timeout)
    : request_timeout_(request_timeout)
{
    new_task_queue = [this, threads, max_connections] { return new CappedPool(this, threads, max_connections); };
    watchdog_ = std::thread([this] { watch(); });
}

GuardedServer::~GuardedServer()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    watchdog_.join();
}

void GuardedServer::watch_connection(socket_t sock)
{
    current_socket = sock;
    if (sock < 0)
        return;
    std::lock_guard<std::mutex> hold(lock_);
    current_generation = ++generations_;
    deadlines_[sock] = Deadline{current_generation, std::chrono::steady_clock::now() +
                                                        std::chrono::seconds(request_timeout_)};
}

// cpp-httplib has closed the socket by now; the entry goes unless a new connection that got
// the same number already replaced it.
void GuardedServer::forget_connection(socket_t sock)
{
    current_socket = INVALID_SOCKET;
    std::lock_guard<std::mutex> hold(lock_);
    auto entry = deadlines_.find(sock);
    if (entry != deadlines_.end() && entry->second.generation == current_generation)
        deadlines_.erase(entry);
}

void GuardedServer::request_done()
{
    if (current_socket == INVALID_SOCKET)
        return;
    std::lock_guard<std::mutex> hold(lock_);
    auto entry = deadlines_.find(current_socket);
    // The next request may first wait out the keep-alive time, then has its own allowance.
    if (entry != deadlines_.end() && entry->second.generation == current_generation)
        entry->second.at = std::chrono::steady_clock::now() +
                           std::chrono::seconds(request_timeout_ + CPPHTTPLIB_KEEPALIVE_TIMEOUT_SECOND);
}

// Four times a second: a connection past its deadline is shut down, which wakes its thread's
// read with nothing more to read, and cpp-httplib closes it.
void GuardedServer::watch()
{
    std::unique_lock<std::mutex> hold(lock_);
    while (!stopping_) {
        wake_.wait_for(hold, std::chrono::milliseconds(250));
        auto now = std::chrono::steady_clock::now();
        for (auto entry = deadlines_.begin(); entry != deadlines_.end();) {
            if (entry->second.at > now) {
                ++entry;
                continue;
            }
            shutdown(entry->first, SHUT_RDWR);
            count_dropped_connection("request_timeout");
            entry = deadlines_.erase(entry);
        }
    }
}

int RateLimiter::take(const std::string& key)
{
    if (per_minute_ <= 0)
        return 0;
    auto now = std::chrono::steady_clock::now();
    double rate = per_minute_ / 60.0;
    std::lock_guard<std::mutex> hold(lock_);
    if (now - swept_ > std::chrono::minutes(1)) {  // a full bucket is the same as no bucket
        for (auto b = buckets_.begin(); b != buckets_.end();)
            b = now - b->second.updated > std::chrono::minutes(1) ? buckets_.erase(b) : std::next(b);
        swept_ = now;
    }
    auto found = buckets_.find(key);
    if (found == buckets_.end())
        found = buckets_.emplace(key, Bucket{static_cast<double>(per_minute_), now}).first;
    Bucket& bucket = found->second;
    double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
    bucket.tokens = std::min(static_cast<double>(per_minute_), bucket.tokens + elapsed * rate);
    bucket.updated = now;
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return 0;
    }
    return static_cast<int>(std::ceil((1 - bucket.tokens) / rate));
}
