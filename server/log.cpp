// Time-stamped, one-line log lines, and a limit on how many a second the noisy ones may take.
#include "log.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {
enum { LIMITED_LINES_PER_SECOND = 10 };

std::mutex log_lock;
long long limited_second = 0;
int limited_this_second = 0;
long long left_out = 0;

std::string rfc3339_now()
{
    auto now = std::chrono::system_clock::now();
    long long millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    time_t seconds = static_cast<time_t>(millis / 1000);
    tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis % 1000);
    return text;
}

std::string formatted(const char* format, va_list args)
{
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    return one_line(text);
}

// Writes the line; the caller holds log_lock.
void write_line(const std::string& text)
{
    std::fprintf(stderr, "%s vireel-server: %s\n", rfc3339_now().c_str(), text.c_str());
    std::fflush(stderr);
}
}  // namespace

std::string one_line(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            if (!out.empty() && out.compare(out.size() - std::min<size_t>(out.size(), 3), 3, " / ") != 0)
                out += " / ";
        } else {
            out += c == '\t' ? ' ' : c;
        }
    }
    while (out.size() >= 3 && out.compare(out.size() - 3, 3, " / ") == 0)
        out.resize(out.size() - 3);
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

void log_event(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatted(format, args);
    va_end(args);
    std::lock_guard<std::mutex> hold(log_lock);
    write_line(text);
}

void log_limited(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatted(format, args);
    va_end(args);
    long long second = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    std::lock_guard<std::mutex> hold(log_lock);
    if (second != limited_second) {
        limited_second = second;
        limited_this_second = 0;
    }
    if (++limited_this_second > LIMITED_LINES_PER_SECOND) {
        left_out++;
        return;
    }
    if (left_out > 0) {
        text += " (" + std::to_string(left_out) + " lines like these left out before this one)";
        left_out = 0;
    }
    write_line(text);
}
