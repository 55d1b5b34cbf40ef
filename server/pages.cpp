// The HTML of the ranking pages, built from escaped pieces.
#include "pages.h"

#include <cstdio>

std::string escape_html(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string timestamp_of_micros(long long micros)
{
    time_t seconds = static_cast<time_t>(micros / 1000000);
    std::string text = utc_timestamp(seconds);
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03lldZ", micros / 1000 % 1000);
    return text.substr(0, text.size() - 1) + millis;
}

static const char page_style[] =
    "body{font-family:sans-serif;max-width:52em;margin:2em auto;padding:0 1em;background:#10131a;color:#e8e8f0}"
    "a{color:#8fc8ff}table{border-collapse:collapse;width:100%;margin-bottom:2em}"
    "th,td{padding:.3em .6em;text-align:left;border-bottom:1px solid #2a3040}td.n{text-align:right}"
    ".review{color:#ffc857}";

std::string page_head(const std::string& title)
{
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" + escape_html(title) + "</title><style>" + page_style + "</style></head><body>\n";
}

static std::string ranking_table(const Ranking& ranking)
{
    if (ranking.entries.empty())
        return "<p>No games yet.</p>\n";
    std::string html = "<table>\n<tr><th>#</th><th>name</th><th>score</th><th>chain</th><th>BOOSTs</th>"
                       "<th>submitted</th><th></th></tr>\n";
    for (const RankingEntry& e : ranking.entries) {
        std::string id = std::to_string(e.game_id);
        std::string replay = "/api/games/" + id + "/replay";
        std::string review = e.review ? " <a class=review href=\"/games/" + id + "\">under review</a>" : "";
        html += "<tr><td class=n>" + std::to_string(e.rank) + "</td><td>" + escape_html(e.name) + review +
                "</td><td class=n>" + std::to_string(e.score) + "</td><td class=n>" + std::to_string(e.chain) +
                "</td><td class=n>" + std::to_string(e.boosts) + "</td><td>" +
                escape_html(timestamp_of_micros(e.submitted)) + "</td><td><a href=\"/games/" + id +
                "\">game</a> <a href=\"/play/#replay=" + replay + "\">watch</a> <a href=\"/play/#race=" + replay +
                "\">race</a> <a href=\"" + replay + "\" download>download</a></td></tr>\n";
    }
    return html + "</table>\n";
}

std::string ranking_page_html(const Daily& daily, bool today, const Ranking& daily_ranking, const Ranking& all_time)
{
    std::string date = escape_html(daily.date);
    std::string html = page_head("Vireel: daily challenge " + daily.date) + "<h1>Vireel</h1>\n";
    // Today's seed comes only with an attempt; a closed day's is anyone's.
    std::string seed = today ? "" : "Seed " + std::to_string(daily.seed) + ", ";
    html += "<h2>Daily challenge " + date + "</h2>\n<p>" + seed + (today ? "closes " : "closed ") +
            escape_html(daily.closes) + ". " +
            "Players: " + std::to_string(daily_ranking.total) + ".</p>\n";
    html += ranking_table(daily_ranking);
    html += "<h2>All-time ranking</h2>\n<p>Players: " + std::to_string(all_time.total) + ".</p>\n";
    html += ranking_table(all_time);
    html += "<p><a href=\"/play/\">Play in the browser</a></p>\n</body></html>\n";
    return html;
}
