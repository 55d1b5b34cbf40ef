// stats: figures of many re-enacted games summed up, as text with a histogram or as JSON.
#include "replay/replay_stats.h"

#include "puzzle/figures.h"
#include "puzzle/game.h"
#include "replay/replay_commands.h"
#include "save/history.h"
#include "save/replay_file.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

enum { HISTOGRAM_BINS = 10, HISTOGRAM_BAR_WIDTH = 40 };
// More games than any history holds (it keeps 250); files past this many are counted as skipped.
enum { STATS_GAME_LIMIT = 100000 };
static const double FRAMES_PER_MINUTE = 60.0 * FRAMES_PER_SECOND;

// Every readable game seen so far and the count of files that were not replays. Fixed arrays,
// so the tool needs no C++ run-time library and starts in a millisecond.
namespace {
struct Tally {
    GameFigures games[STATS_GAME_LIMIT];
    int game_count;
    int unreadable;
};
}  // namespace
static Tally tally;                      // the one run's games; reset by replay_stats
static int sorted_scores[STATS_GAME_LIMIT];  // their scores in order, for the median and the histogram

static void add_game(const GameFigures& figures, const char* path, FILE* err)
{
    if (tally.game_count == STATS_GAME_LIMIT) {
        std::fprintf(err, "vireel-replay: %s: more than %d games; skipped\n", path, STATS_GAME_LIMIT);
        tally.unreadable++;
        return;
    }
    tally.games[tally.game_count++] = figures;
}

static void add_file(const char* path, FILE* err)
{
    struct stat info;
    GameFigures figures;
    if (stat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == REPLAY_FILE_BYTES &&
        measure_replay_file(path, &figures) == 0) {
        add_game(figures, path, err);
        return;
    }
    std::fprintf(err, "vireel-replay: %s: not a replay of %d bytes that plays to its end; skipped\n", path,
                 REPLAY_FILE_BYTES);
    tally.unreadable++;
}

// The folder being walked and where to report, for visit_folder_game.
namespace {
struct FolderWalk {
    const char* path;
    FILE* err;
};
}  // namespace

static void visit_folder_game(const HistoryGame& game, void* context)
{
    const FolderWalk& walk = *static_cast<const FolderWalk*>(context);
    if (game.readable) {
        add_game(game.figures, walk.path, walk.err);
        return;
    }
    std::fprintf(walk.err, "vireel-replay: %s/%s: not a replay that plays to its end; skipped\n", walk.path, game.name);
    tally.unreadable++;
}

// Every game of the folder, one at a time, however many it holds. Returns 0, or -1 when it cannot be read.
static int add_folder(const char* path, FILE* err)
{
    FolderWalk walk = {path, err};
    if (walk_history(path, measure_replay_file, visit_folder_game, &walk) >= 0)
        return 0;
    std::fprintf(err, "vireel-replay: %s: cannot read the folder\n", path);
    return -1;
}

// Summed figures of the readable games.
namespace {
struct Summary {
    int games, best, largest_chain;
    double mean, median, boosts_per_game, clears_per_minute, turns_per_minute;
    int bin_width;
    int bins[HISTOGRAM_BINS];
};
}  // namespace

// The bin width: a round number (1, 2 or 5 times a power of ten) that fits the best score in ten bins.
static int round_bin_width(int best)
{
    int need = best / HISTOGRAM_BINS + 1;
    for (long long power = 1;; power *= 10)
        for (int step : {1, 2, 5})
            if (power * step >= need)
                return static_cast<int>(power * step);
}

static Summary summarise(void)
{
    Summary s = {};
    s.games = tally.game_count;
    if (s.games == 0)
        return s;
    int* scores = sorted_scores;
    long long total_score = 0, boosts = 0, clears = 0, turns = 0, frames = 0;
    for (int i = 0; i < s.games; i++) {
        const GameFigures& g = tally.games[i];
        scores[i] = g.score;
        total_score += g.score;
        boosts += g.boosts;
        clears += g.clears;
        turns += g.turns;
        frames += g.play_frames;
        s.largest_chain = std::max(s.largest_chain, g.largest_chain);
    }
    std::sort(scores, scores + s.games);
    s.best = scores[s.games - 1];
    s.mean = static_cast<double>(total_score) / s.games;
    s.median = s.games % 2 ? scores[s.games / 2] : (scores[s.games / 2 - 1] + scores[s.games / 2]) / 2.0;
    s.boosts_per_game = static_cast<double>(boosts) / s.games;
    double minutes = static_cast<double>(frames) / FRAMES_PER_MINUTE;
    s.clears_per_minute = minutes > 0 ? clears / minutes : 0;
    s.turns_per_minute = minutes > 0 ? turns / minutes : 0;
    s.bin_width = round_bin_width(std::max(s.best, 0));
    for (int i = 0; i < s.games; i++)
        s.bins[std::clamp(scores[i] / s.bin_width, 0, HISTOGRAM_BINS - 1)]++;
    return s;
}

static void print_text(const Summary& s, int unreadable, FILE* out)
{
    std::fprintf(out, "games: %d\n", s.games);
    if (unreadable > 0)
        std::fprintf(out, "unreadable files: %d\n", unreadable);
    if (s.games == 0)
        return;
    std::fprintf(out, "best score: %d\nmean score: %.1f\nmedian score: %.1f\nlargest chain: %d\n", s.best, s.mean,
                 s.median, s.largest_chain);
    std::fprintf(out, "BOOSTs per game: %.2f\nclears per minute: %.1f\nturns per minute: %.1f\nscores:\n",
                 s.boosts_per_game, s.clears_per_minute, s.turns_per_minute);
    int tallest = *std::max_element(s.bins, s.bins + HISTOGRAM_BINS);
    for (int b = 0; b < HISTOGRAM_BINS; b++) {
        int bar = s.bins[b] * HISTOGRAM_BAR_WIDTH / tallest;
        std::fprintf(out, "  %7d-%-7d |%.*s%s %d\n", b * s.bin_width, (b + 1) * s.bin_width - 1, bar,
                     "########################################", s.bins[b] > 0 && bar == 0 ? "." : "", s.bins[b]);
    }
}

static void print_json(const Summary& s, int unreadable, FILE* out)
{
    std::fprintf(out,
                 "{\"games\":%d,\"unreadable\":%d,\"best\":%d,\"mean\":%.2f,\"median\":%.1f,\"largest_chain\":%d,"
                 "\"boosts_per_game\":%.3f,\"clears_per_minute\":%.2f,\"turns_per_minute\":%.2f,\"histogram\":[",
                 s.games, unreadable, s.best, s.mean, s.median, s.largest_chain, s.boosts_per_game,
                 s.clears_per_minute, s.turns_per_minute);
    for (int b = 0; s.games > 0 && b < HISTOGRAM_BINS; b++)
        std::fprintf(out, "%s{\"from\":%d,\"to\":%d,\"games\":%d}", b ? "," : "", b * s.bin_width,
                     (b + 1) * s.bin_width - 1, s.bins[b]);
    std::fprintf(out, "]}\n");
}

int replay_stats(const char* const* paths, int count, int format, FILE* out, FILE* err)
{
    tally.game_count = 0;
    tally.unreadable = 0;
    bool missing = false;
    for (int i = 0; i < count; i++) {
        struct stat info;
        if (stat(paths[i], &info) != 0) {
            std::fprintf(err, "vireel-replay: %s: cannot open\n", paths[i]);
            missing = true;
        } else if (S_ISDIR(info.st_mode)) {
            missing |= add_folder(paths[i], err) != 0;
        } else {
            add_file(paths[i], err);
        }
    }
    Summary summary = summarise();
    if (format == STATS_JSON)
        print_json(summary, tally.unreadable, out);
    else
        print_text(summary, tally.unreadable, out);
    // As verify: an input that could not be read at all, or nothing readable among the files, is exit 2.
    bool nothing_read = tally.game_count == 0 && tally.unreadable > 0;
    return missing || nothing_read ? REPLAY_EXIT_USAGE : REPLAY_EXIT_OK;
}
