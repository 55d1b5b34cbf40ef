// Dates in UTC, the seed of each day, and the secret behind the seeds.
#include "daily.h"

#include "crypto.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

bool parse_date(const std::string& text, time_t* day_start)
{
    int year, month, day;
    char tail;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return false;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3)
        return false;
    struct tm parts = {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    time_t start = timegm(&parts);
    if (utc_date(start) != text)  // 2026-02-30 comes back as March
        return false;
    *day_start = start;
    return true;
}

static std::string utc_text(time_t moment, const char* format)
{
    struct tm parts;
    gmtime_r(&moment, &parts);
    char text[32];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

std::string utc_date(time_t moment) { return utc_text(moment, "%Y-%m-%d"); }

std::string utc_timestamp(time_t moment) { return utc_text(moment, "%Y-%m-%dT%H:%M:%SZ"); }

static int seed_of_date(const std::string& secret, const std::string& date)
{
    std::string mac = hmac_sha256(secret, date);
    unsigned value = 0;
    for (int i = 0; i < 4; i++)
        value = (value << 8) | static_cast<unsigned char>(mac[i]);
    return static_cast<int>(value & 0x7FFFFFFFu);
}

Daily daily_for(const std::string& secret, time_t day_start)
{
    std::string date = utc_date(day_start);
    return Daily{date, seed_of_date(secret, date), utc_timestamp(day_start + SECONDS_PER_DAY)};
}

std::string daily_date_of(const std::string& secret, int seed, time_t arrival)
{
    time_t today = arrival - arrival % SECONDS_PER_DAY;
    if (seed_of_date(secret, utc_date(today)) == seed)
        return utc_date(today);
    time_t yesterday = today - SECONDS_PER_DAY;
    if (arrival < today + DAILY_GRACE_SECONDS && seed_of_date(secret, utc_date(yesterday)) == seed)
        return utc_date(yesterday);
    return "";
}

static std::string read_secret(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    in >> text;
    if (!in && !in.eof())
        throw std::runtime_error("cannot read the secret file " + path);
    if (text.size() < 2 * SECRET_BYTES)
        throw std::runtime_error("the secret file " + path + " holds fewer than 64 hex digits");
    return text;
}

std::string load_or_make_secret(const std::string& path)
{
    if (access(path.c_str(), F_OK) == 0)
        return read_secret(path);
    // Written whole under a private name, then linked into place: a second server starting at
    // the same moment either wins the link or reads the winner's file, never half of one.
    std::string scratch = path + ".new." + std::to_string(getpid());
    int fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot make the secret file " + path + ": " + std::strerror(errno));
    std::string text = hex(random_bytes(SECRET_BYTES)) + "\n";
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    close(fd);
    int linked = written ? link(scratch.c_str(), path.c_str()) : -1;
    int error = errno;
    unlink(scratch.c_str());
    if (!written || (linked != 0 && error != EEXIST))
        throw std::runtime_error("cannot make the secret file " + path + ": " + std::strerror(error));
    return read_secret(path);
}
