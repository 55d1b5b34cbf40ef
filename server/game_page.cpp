// The HTML of a game's page, built from escaped pieces like the ranking pages.
#include "game_page.h"

#include "pages.h"
#include "puzzle/game.h"

#include <cstdio>

namespace {

std::string row(const std::string& what, const std::string& value)
{
    return "<tr><th>" + what + "</th><td>" + escape_html(value) + "</td></tr>\n";
}

std::string decimal(double value, const char* format)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Where the game stands, in the words the ranking pages use.
std::string state_html(const GameRow& game, const std::optional<FairPlaySignals>& signals)
{
    bool on_boards = !game.banned && !game.hidden;
    std::string html;
    if (game.banned)
        html += "<p>Its player is banned: the game stands on no board.</p>\n";
    else if (game.hidden)
        html += "<p>Hidden by the operator: the game stands on no board.</p>\n";
    else
        html += "<p>It stands on the all-time board" +
                (game.daily.empty() ? std::string() : " and on the daily challenge of " + escape_html(game.daily)) +
                ".</p>\n";
    if (game.review) {
        std::string why = signals && !signals->flagged.empty() ? ": " + escape_html(signals->flagged) : "";
        html += "<p class=review>Under review" + why + "." +
                (on_boards ? " It keeps its place until the operator has looked at it." : "") + "</p>\n";
    }
    return html;
}

std::string figures_html(const GameRow& game)
{
    return "<h2>Figures</h2>\n<table>\n" + row("score", std::to_string(game.score)) +
           row("largest chain", std::to_string(game.chain)) + row("BOOSTs", std::to_string(game.boosts)) +
           row("clears", std::to_string(game.clears)) +
           row("length", decimal(game.frames / static_cast<double>(FRAMES_PER_SECOND), "%.1f s") + " (" + std::to_string(game.frames) + " frames)") +
           row("seed", std::to_string(game.seed)) +
           row("daily challenge", game.daily.empty() ? "none" : game.daily) +
           row("submitted", timestamp_of_micros(game.submitted)) + "</table>\n";
}

std::string signals_html(const std::optional<FairPlaySignals>& signals)
{
    std::string html = "<h2>Fair-play signals</h2>\n";
    if (!signals)
        return html + "<p>Not measured: the game was received before the signals were.</p>\n";
    const FairPlaySignals& s = *signals;
    std::string reaction = s.reaction_median < 0 ? "none" : decimal(s.reaction_median * 1000.0 / FRAMES_PER_SECOND, "%.0f ms");
    std::string spread = s.burst_spread < 0 ? "none" : decimal(s.burst_spread / 10.0, "%.1f %%");
    return html + "<table>\n" + row("presses", std::to_string(s.presses)) +
           row("fastest 5 seconds", decimal(s.peak_rate(), "%.1f presses a second")) +
           row("presses on the first frame after the field came to rest",
               std::to_string(s.first_frame_presses) + " of " + std::to_string(s.settles)) +
           row("median reaction after the field came to rest", reaction) +
           row("spread of intervals under " + decimal(BURST_INTERVAL_FRAMES * 1000.0 / FRAMES_PER_SECOND, "%.0f ms"),
               spread + " over " + std::to_string(s.burst_intervals)) +
           "</table>\n";
}

}  // namespace

std::string game_page_html(const GameRow& game, const std::optional<FairPlaySignals>& signals)
{
    std::string id = std::to_string(game.id);
    std::string replay = "/api/games/" + id + "/replay";
    std::string html = page_head("Vireel: game " + id + " by " + game.name);
    html += "<h1>Game " + id + " by " + escape_html(game.name) + "</h1>\n";
    html += state_html(game, signals) + figures_html(game) + signals_html(signals);
    html += "<p><a href=\"/play/#replay=" + replay + "\">watch</a> <a href=\"" + replay +
            "\" download>download</a> <a href=\"/\">rankings</a></p>\n</body></html>\n";
    return html;
}
