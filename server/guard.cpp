// The token buckets behind the rate limits.
#include "guard.h"

#include <cmath>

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
