// Counters behind one lock: requests by route and status, re-enactments and their time as a
// histogram, refused games by reason, dropped connections by reason.
#include "metrics.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

namespace {
// Upper bounds of the re-enactment time buckets, in seconds.
const double REENACT_BUCKETS[] = {0.0005, 0.001, 0.002, 0.005, 0.01, 0.05};
enum { BUCKET_COUNT = sizeof REENACT_BUCKETS / sizeof REENACT_BUCKETS[0] };

struct Counters {
    std::mutex lock;
    std::map<std::pair<std::string, int>, long long> requests;
    long long reenactments = 0;
    double reenact_seconds = 0;
    long long reenact_buckets[BUCKET_COUNT] = {};
    std::map<std::string, long long> rejected;
    std::map<std::string, long long> dropped;
};
Counters counters;
}  // namespace

void count_request(const char* route, int status)
{
    std::lock_guard<std::mutex> hold(counters.lock);
    counters.requests[{route, status}]++;
}

void count_reenactment(double seconds)
{
    std::lock_guard<std::mutex> hold(counters.lock);
    counters.reenactments++;
    counters.reenact_seconds += seconds;
    for (int i = 0; i < BUCKET_COUNT; i++)
        counters.reenact_buckets[i] += seconds <= REENACT_BUCKETS[i];
}

void count_rejected_game(const char* reason)
{
    std::lock_guard<std::mutex> hold(counters.lock);
    counters.rejected[reason]++;
}

void count_dropped_connection(const char* reason)
{
    std::lock_guard<std::mutex> hold(counters.lock);
    counters.dropped[reason]++;
}

// Labels are the server's own fixed words, never text from a request, so nothing needs escaping.
std::string metrics_text()
{
    std::lock_guard<std::mutex> hold(counters.lock);
    std::string out;
    char line[256];
    out += "# HELP vireel_http_requests_total HTTP requests answered, by route and status.\n"
           "# TYPE vireel_http_requests_total counter\n";
    for (const auto& [key, count] : counters.requests) {
        std::snprintf(line, sizeof line, "vireel_http_requests_total{route=\"%s\",status=\"%d\"} %lld\n",
                      key.first.c_str(), key.second, count);
        out += line;
    }
    out += "# HELP vireel_reenactment_seconds Time taken to re-enact a received replay.\n"
           "# TYPE vireel_reenactment_seconds histogram\n";
    for (int i = 0; i < BUCKET_COUNT; i++) {
        std::snprintf(line, sizeof line, "vireel_reenactment_seconds_bucket{le=\"%g\"} %lld\n", REENACT_BUCKETS[i],
                      counters.reenact_buckets[i]);
        out += line;
    }
    std::snprintf(line, sizeof line,
                  "vireel_reenactment_seconds_bucket{le=\"+Inf\"} %lld\nvireel_reenactment_seconds_sum %.6f\n"
                  "vireel_reenactment_seconds_count %lld\n",
                  counters.reenactments, counters.reenact_seconds, counters.reenactments);
    out += line;
    out += "# HELP vireel_games_rejected_total Submitted files refused, by reason.\n"
           "# TYPE vireel_games_rejected_total counter\n";
    for (const auto& [reason, count] : counters.rejected) {
        std::snprintf(line, sizeof line, "vireel_games_rejected_total{reason=\"%s\"} %lld\n", reason.c_str(), count);
        out += line;
    }
    out += "# HELP vireel_connections_dropped_total Connections closed by the server's limits, by reason.\n"
           "# TYPE vireel_connections_dropped_total counter\n";
    for (const auto& [reason, count] : counters.dropped) {
        std::snprintf(line, sizeof line, "vireel_connections_dropped_total{reason=\"%s\"} %lld\n", reason.c_str(),
                      count);
        out += line;
    }
    return out;
}
