// The daily challenge: one seed a UTC day, the HMAC of the date under the server's secret.
#pragma once

#include <ctime>
#include <string>

// A game counts for a day's challenge when it arrives before the day closes plus this grace.
enum { DAILY_GRACE_SECONDS = 3600, SECONDS_PER_DAY = 86400, SECRET_BYTES = 32 };

// The 00:00 UTC that starts "YYYY-MM-DD" in
// `day_start`. Returns false for anything but a real date in exactly that form.
bool parse_date(const std::string& text, time_t* day_start);
// "YYYY-MM-DD" of the UTC day holding `moment`.
std::string utc_date(time_t moment);
// "YYYY-MM-DDTHH:MM:SSZ" of `moment`.
std::string utc_timestamp(time_t moment);

// The challenge of the day starting at `day_start` (00:00 UTC).
struct Daily {
    std::string date;    // "YYYY-MM-DD"
    int seed;            // 0 .. 2^31 - 1
    std::string closes;  // the next 00:00 UTC, "…T00:00:00Z"
};
Daily daily_for(const std::string& secret, time_t day_start);
// The date of the challenge a game with `seed` arriving at `arrival`
// counts for (the day of arrival, or the day before within its grace), or "" when none.
std::string daily_date_of(const std::string& secret, int seed, time_t arrival);

// Called once at start-up: the secret in `path`, made there (SECRET_BYTES random bytes as hex,
// mode 0600) when there is no file yet; several servers starting at once agree on one secret.
// Throws std::runtime_error when it can be neither read nor made.
std::string load_or_make_secret(const std::string& path);
