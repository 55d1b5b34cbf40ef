// Counters behind one lock: requests by route and status with their latency by route,
// re-enactments and their time, refused games and dropped connections by reason; gauges as
// atomics; the process's own figures from /proc.
#include "metrics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
// Upper bounds of the re-enactment time buckets, in seconds.
const std::vector<double> REENACT_BUCKETS = {0.0005, 0.001, 0.002, 0.005, 0.01, 0.05};
// Upper bounds of the request latency buckets, in seconds.
const std::vector<double> LATENCY_BUCKETS = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5};
// Every label a counter can take, so that each series is there (at 0) from the start.
const char* const ROUTES[] = {"/",        "/api/daily", "/api/players", "/api/games",         "/api/rankings",
                              "/healthz", "/readyz",    "/metrics",     "/api/games/:id",     "/api/games/:id/replay",
                              "/daily/:date", "/play/", "other"};
const char* const REJECTED[] = {"size", "never_ends", "score_mismatch", "copied"};
const char* const DROPPED[] = {"connection_cap", "address_cap", "request_timeout", "queue_full"};

struct Histogram {
    std::vector<long long> buckets;
    long long count = 0;
    double sum = 0;
    void add(const std::vector<double>& bounds, double seconds)
    {
        buckets.resize(bounds.size());
        for (size_t i = 0; i < bounds.size(); i++)
            buckets[i] += seconds <= bounds[i];
        count++;
        sum += seconds;
    }
};

struct Counters {
    std::mutex lock;
    std::map<std::pair<std::string, int>, long long> requests;
    std::map<std::string, Histogram> latency;
    Histogram reenactment;
    std::map<std::string, long long> rejected;
    std::map<std::string, long long> dropped;
    Counters()
    {
        for (const char* route : ROUTES)
            latency[route].buckets.resize(LATENCY_BUCKETS.size());
        reenactment.buckets.resize(REENACT_BUCKETS.size());
        for (const char* reason : REJECTED)
            rejected[reason] = 0;
        for (const char* reason : DROPPED)
            dropped[reason] = 0;
    }
};
Counters counters;
std::atomic<long long> connections{0}, in_flight{0}, queued{0};
const time_t started_at = std::time(nullptr);

void add_line(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void add_line(std::string* out, const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    *out += line;
}

void add_histogram(std::string* out, const char* name, const std::string& labels, const std::vector<double>& bounds,
                   const Histogram& histogram)
{
    std::string comma = labels.empty() ? "" : labels + ",";
    for (size_t i = 0; i < bounds.size(); i++)
        add_line(out, "%s_bucket{%sle=\"%g\"} %lld\n", name, comma.c_str(), bounds[i], histogram.buckets[i]);
    std::string braces = labels.empty() ? "" : "{" + labels + "}";
    add_line(out, "%s_bucket{%sle=\"+Inf\"} %lld\n%s_sum%s %.6f\n%s_count%s %lld\n", name, comma.c_str(),
             histogram.count, name, braces.c_str(), histogram.sum, name, braces.c_str(), histogram.count);
}

// process_*: CPU time, memory, open files and start time, as Prometheus' clients name them.
std::string process_text()
{
    std::string out;
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    std::istringstream fields(close == std::string::npos ? "" : text.substr(close + 2));
    std::vector<std::string> field((std::istream_iterator<std::string>(fields)), std::istream_iterator<std::string>());
    long ticks = sysconf(_SC_CLK_TCK), page = sysconf(_SC_PAGESIZE);
    // Fields from the state on: utime is the 12th, stime the 13th, vsize the 21st, rss the 22nd.
    double cpu = field.size() > 21 ? (std::stod(field[11]) + std::stod(field[12])) / ticks : 0;
    double virtual_bytes = field.size() > 21 ? std::stod(field[20]) : 0;
    double resident = field.size() > 21 ? std::stod(field[21]) * page : 0;
    int open_files = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds))
            open_files++;
        closedir(fds);
        open_files -= 3;  // ".", ".." and the folder itself
    }
    add_line(&out, "# TYPE process_cpu_seconds_total counter\nprocess_cpu_seconds_total %.2f\n", cpu);
    add_line(&out, "# TYPE process_resident_memory_bytes gauge\nprocess_resident_memory_bytes %.0f\n", resident);
    add_line(&out, "# TYPE process_virtual_memory_bytes gauge\nprocess_virtual_memory_bytes %.0f\n", virtual_bytes);
    add_line(&out, "# TYPE process_open_fds gauge\nprocess_open_fds %d\n", open_files);
    add_line(&out, "# TYPE process_start_time_seconds gauge\nprocess_start_time_seconds %lld\n",
             static_cast<long long>(started_at));
    return out;
}
}  // namespace

void count_request(const char* route, int status, double seconds)
{
    std::lock_guard<std::mutex> hold(counters.lock);
    counters.requests[{route, status}]++;
    counters.latency[route].add(LATENCY_BUCKETS, seconds);
}

void count_reenactment(double seconds)
{
    std::lock_guard<std::mutex> hold(counters.lock);
    counters.reenactment.add(REENACT_BUCKETS, seconds);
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

void gauge_connections(int change) { connections += change; }
void gauge_in_flight(int change) { in_flight += change; }
void gauge_queued(int change) { queued += change; }

// Labels are the server's own fixed words, never text from a request, so nothing needs escaping.
std::string metrics_text()
{
    std::string out;
    add_line(&out, "# HELP vireel_build_info The server's version.\n# TYPE vireel_build_info gauge\n"
                   "vireel_build_info{version=\"%s\"} 1\n", VIREEL_VERSION);
    add_line(&out, "# HELP vireel_http_connections Connections open.\n# TYPE vireel_http_connections gauge\n"
                   "vireel_http_connections %lld\n", connections.load());
    add_line(&out, "# HELP vireel_http_in_flight Requests begun and not yet answered.\n"
                   "# TYPE vireel_http_in_flight gauge\nvireel_http_in_flight %lld\n", in_flight.load());
    add_line(&out, "# HELP vireel_http_queued Requests waiting for a worker.\n# TYPE vireel_http_queued gauge\n"
                   "vireel_http_queued %lld\n", queued.load());
    out += process_text();
    std::lock_guard<std::mutex> hold(counters.lock);
    out += "# HELP vireel_http_requests_total HTTP requests answered, by route and status.\n"
           "# TYPE vireel_http_requests_total counter\n";
    for (const auto& [key, count] : counters.requests)
        add_line(&out, "vireel_http_requests_total{route=\"%s\",status=\"%d\"} %lld\n", key.first.c_str(), key.second,
                 count);
    out += "# HELP vireel_http_request_seconds Time from a request's head to its answer, by route.\n"
           "# TYPE vireel_http_request_seconds histogram\n";
    for (const auto& [route, histogram] : counters.latency)
        add_histogram(&out, "vireel_http_request_seconds", "route=\"" + route + "\"", LATENCY_BUCKETS, histogram);
    out += "# HELP vireel_reenactment_seconds Time taken to re-enact a received replay.\n"
           "# TYPE vireel_reenactment_seconds histogram\n";
    add_histogram(&out, "vireel_reenactment_seconds", "", REENACT_BUCKETS, counters.reenactment);
    out += "# HELP vireel_games_rejected_total Submitted files refused, by reason.\n"
           "# TYPE vireel_games_rejected_total counter\n";
    for (const auto& [reason, count] : counters.rejected)
        add_line(&out, "vireel_games_rejected_total{reason=\"%s\"} %lld\n", reason.c_str(), count);
    out += "# HELP vireel_connections_dropped_total Connections closed or requests refused by the server's limits, "
           "by reason.\n# TYPE vireel_connections_dropped_total counter\n";
    for (const auto& [reason, count] : counters.dropped)
        add_line(&out, "vireel_connections_dropped_total{reason=\"%s\"} %lld\n", reason.c_str(), count);
    return out;
}
