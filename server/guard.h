// The server's defences below the routes: a connection cap, a deadline for each whole request
// (a client trickling bytes is cut off), and rate limits by key.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// cpp-httplib's server with the connection cap and the request deadline added around each
// connection it handles (through its task queue: see guard.cpp).
class GuardedServer : public httplib::Server {
public:
    // `threads` requests at once; `max_connections` handled or waiting, more are closed at once;
    // `request_timeout` seconds for a client to send each whole request.
    GuardedServer(int threads, int max_connections, int request_timeout);
    ~GuardedServer() override;
    // Called by the request logger, on the connection's thread, after each response: the
    // connection gets a fresh allowance for its next request.
    void request_done();

    // Called by the task queue on the connection's thread, before and after cpp-httplib
    // handles it.
    void watch_connection(socket_t sock);
    void forget_connection(socket_t sock);

private:
    struct Deadline {
        unsigned long long generation;
        std::chrono::steady_clock::time_point at;
    };
    int request_timeout_;
    std::mutex lock_;
    std::map<socket_t, Deadline> deadlines_;
    unsigned long long generations_ = 0;
    bool stopping_ = false;
    std::condition_variable wake_;
    std::thread watchdog_;

    void watch();
};

// A token bucket for each key (an address, a player): `per_minute` a minute, up to a minute's
// worth at once. Keys idle for a minute are forgotten.
class RateLimiter {
public:
    explicit RateLimiter(int per_minute) : per_minute_(per_minute) {}
    // Called before a request is served: 0 when it may go on, else the seconds to wait.
    int take(const std::string& key);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point updated;
    };
    int per_minute_;
    std::mutex lock_;
    std::map<std::string, Bucket> buckets_;
    std::chrono::steady_clock::time_point swept_{};
};
