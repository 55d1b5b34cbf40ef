// The server's counters, read by GET /metrics in Prometheus' text format.
#pragma once

#include <string>

// Called by the request logger after every response: one more for (route, status).
void count_request(const char* route, int status);
// Called after every re-enactment with the time it took.
void count_reenactment(double seconds);
// Called when a submission is refused: `reason` is one of the fixed labels of metrics.cpp.
void count_rejected_game(const char* reason);
// Called when a connection is closed at once for going over the connection cap, and when one
// is cut for taking too long over a request.
void count_dropped_connection(const char* reason);
// The whole exposition.
std::string metrics_text();
