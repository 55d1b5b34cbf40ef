// The server's counters and gauges, read by GET /metrics in Prometheus' text format.
#pragma once

#include <string>

// After every answer: one more for (route, status), and its time in
// the route's latency histogram.
void count_request(const char* route, int status, double seconds);
// Called after every re-enactment with the time it took.
void count_reenactment(double seconds);
// Called when a submission is refused: `reason` is one of the fixed labels of metrics.cpp.
void count_rejected_game(const char* reason);
// Called when the server's limits close a connection or refuse a request before any route:
// `reason` is one of the fixed labels of metrics.cpp.
void count_dropped_connection(const char* reason);
// As connections open and close, requests begin and end, and requests
// join and leave the workers' queue.
void gauge_connections(int change);
void gauge_in_flight(int change);
void gauge_queued(int change);
// The whole exposition.
std::string metrics_text();
