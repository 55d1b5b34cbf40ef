// The rate limits by key (an address, a player), checked before a route runs.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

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
