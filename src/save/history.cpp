// The history folder: naming, writing and pruning past games, and listing them with an index of their figures.
#include "save/history.h"

#include "puzzle/game.h"
#include "puzzle/playback.h"
#include "save/file_io.h"
#include "save/replay_file.h"
#include "save/save_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

const char HISTORY_INDEX_NAME[] = "index.txt";

HistoryGame history_games[HISTORY_LIST_MAX];
int history_game_count;

// "YYYY-MM-DD_HH-MM-SS_" then the score's digits (at least six), an optional "-N" when two
// games ended in the same second, then ".dat".
enum { NAME_STAMP_LENGTH = 20, NAME_MIN_SCORE_DIGITS = 6, NAME_CLASH_TRIES = 9 };
enum { TAKEN_AT_LARGEST = 999999 };
static const char NAME_STAMP_SHAPE[] = "dddd-dd-dd_dd-dd-dd_";  // 'd' a digit, anything else itself
static const char REPLAY_SUFFIX[] = ".dat";
static const char QUIT_MARK[] = "_quit";  // after the score in the name of a game given up
static const char PRACTICE_MARK[] = "_practice";  // then the frame it was taken over at
static const char RACE_MARK[] = "_race";
static const char HISTORY_FOLDER_NAME[] = "history";
static const char INDEX_HEADER[] = "vireel-history-index 1\n";
enum { INDEX_LINE_MAX = 160, INDEX_BYTES = HISTORY_LIST_MAX * INDEX_LINE_MAX + 64 };
// A temporary file of the folder, "history/" NAME ".XXXXXX", fits among the save folder's names.
static_assert(sizeof HISTORY_FOLDER_NAME + HISTORY_NAME_MAX + TEMPORARY_NAME_EXTRA <= SAVE_NAME_MAX);

int history_file_name(long long when, int score, char* out, int size)
{
    time_t seconds = static_cast<time_t>(when);
    struct tm local;
    if (!localtime_r(&seconds, &local))
        return -1;
    int length = std::snprintf(out, static_cast<size_t>(size), "%04d-%02d-%02d_%02d-%02d-%02d_%06d%s",
                               local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                               local.tm_min, local.tm_sec, score < 0 ? 0 : score, REPLAY_SUFFIX);
    return length > 0 && length < size ? 0 : -1;
}

static bool ends_with(const char* text, const char* suffix)
{
    size_t length = std::strlen(text), suffix_length = std::strlen(suffix);
    return length >= suffix_length && std::strcmp(text + length - suffix_length, suffix) == 0;
}

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Where the part of a history name after the stamp and the score's digits starts, with the
// score in *value; nullptr when the name does not start as one.
static const char* after_name_score(const char* name, int* value_out)
{
    for (int i = 0; i < NAME_STAMP_LENGTH; i++) {
        char want = NAME_STAMP_SHAPE[i];
        if (want == 'd' ? !is_digit(name[i]) : name[i] != want)
            return nullptr;
    }
    const char* p = name + NAME_STAMP_LENGTH;
    long long value = 0;
    int digits = 0;
    for (; is_digit(*p) && digits < 10; p++, digits++)
        value = value * 10 + (*p - '0');
    if (digits < NAME_MIN_SCORE_DIGITS || value > 0x7FFFFFFF)
        return nullptr;
    *value_out = static_cast<int>(value);
    return p;
}

static bool starts_with(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The mark after the score: nothing, the quit mark, the race mark or the practice mark with 1 to
// TAKEN_AT_DIGITS_MAX digits of its frame. Returns where the mark ends, the kind and frame in
// *kind and *taken_at, *quit set for the quit mark.
static const char* read_name_mark(const char* p, int* kind, int* taken_at, int* quit)
{
    *kind = HISTORY_PLAIN;
    *taken_at = 0;
    *quit = 0;
    if (starts_with(p, QUIT_MARK)) {
        *quit = 1;
        return p + std::strlen(QUIT_MARK);
    }
    if (starts_with(p, RACE_MARK)) {
        *kind = HISTORY_RACE;
        return p + std::strlen(RACE_MARK);
    }
    if (!starts_with(p, PRACTICE_MARK))
        return p;
    const char* digits = p + std::strlen(PRACTICE_MARK);
    int count = 0, frame = 0;
    for (; is_digit(digits[count]) && count < TAKEN_AT_DIGITS_MAX; count++)
        frame = frame * 10 + (digits[count] - '0');
    if (count == 0 || frame == 0)
        return p;  // not a mark: the name then fails as a whole
    *kind = HISTORY_PRACTICE;
    *taken_at = frame;
    return digits + count;
}

// The rest of a history name: an optional mark, an optional clash suffix of one digit, ".dat".
static bool valid_name_end(const char* p)
{
    int kind, taken_at, quit;
    p = read_name_mark(p, &kind, &taken_at, &quit);
    if (*p == '-') {
        if (!is_digit(p[1]))
            return false;
        p += 2;
    }
    return std::strcmp(p, REPLAY_SUFFIX) == 0;
}

int history_name_score(const char* name)
{
    int value = 0;
    const char* end = after_name_score(name, &value);
    return end && valid_name_end(end) ? value : -1;
}

int history_name_quit(const char* name)
{
    int value = 0;
    const char* end = after_name_score(name, &value);
    return end && valid_name_end(end) && std::strncmp(end, QUIT_MARK, sizeof QUIT_MARK - 1) == 0;
}

int history_name_kind(const char* name, int* taken_at)
{
    int value = 0, kind = HISTORY_PLAIN, quit = 0;
    *taken_at = 0;
    const char* end = after_name_score(name, &value);
    if (!end || !valid_name_end(end))
        return HISTORY_PLAIN;
    read_name_mark(end, &kind, taken_at, &quit);
    return kind;
}

static int join_path(const char* folder, const char* name, char* out, int size)
{
    int length = folder[0] == '\0' ? std::snprintf(out, static_cast<size_t>(size), "%s", name)
                                   : std::snprintf(out, static_cast<size_t>(size), "%s/%s", folder, name);
    return length > 0 && length < size ? 0 : -1;
}

// The mark of a kept game's name: its kind's, else the quit mark for a game given up.
static int name_mark(int how, int kind, int taken_at, char* out, int size)
{
    int length = 0;
    if (kind == HISTORY_PRACTICE)
        length = std::snprintf(out, static_cast<size_t>(size), "%s%d", PRACTICE_MARK, taken_at);
    else
        length = std::snprintf(out, static_cast<size_t>(size), "%s",
                               kind == HISTORY_RACE ? RACE_MARK : how == GAME_QUIT ? QUIT_MARK : "");
    return length >= 0 && length < size ? 0 : -1;
}

// The first free name for the game: the plain one (marked), or with "-2" .. "-9" when games clash.
static int free_game_path(const char* folder, long long when, int how, int kind, int taken_at, char* path, int size)
{
    char name[HISTORY_NAME_MAX], mark[HISTORY_NAME_MAX];
    if (history_file_name(when, score, name, sizeof name) != 0 || name_mark(how, kind, taken_at, mark, sizeof mark) != 0)
        return -1;
    if (mark[0]) {
        size_t stem = std::strlen(name) - std::strlen(REPLAY_SUFFIX);
        char plain[HISTORY_NAME_MAX];
        std::snprintf(plain, sizeof plain, "%s", name);
        int length = std::snprintf(name, sizeof name, "%.*s%s%s", static_cast<int>(stem), plain, mark, REPLAY_SUFFIX);
        if (length < 0 || length >= static_cast<int>(sizeof name) - 2)
            return -1;  // no room left for a clash suffix: the name would not be read back
    }
    if (join_path(folder, name, path, size) != 0)
        return -1;
    if (access(path, F_OK) != 0)
        return 0;
    size_t stem = std::strlen(name) - std::strlen(REPLAY_SUFFIX);
    for (int n = 2; n <= NAME_CLASH_TRIES; n++) {
        char other[HISTORY_NAME_MAX];
        std::snprintf(other, sizeof other, "%.*s-%d%s", static_cast<int>(stem), name, n, REPLAY_SUFFIX);
        if (join_path(folder, other, path, size) != 0)
            return -1;
        if (access(path, F_OK) != 0)
            return 0;
    }
    return -1;
}

int save_game_to_history_at(const char* folder, long long when, int how)
{
    return save_marked_game_to_history_at(folder, when, how, HISTORY_PLAIN, 0);
}

int save_marked_game_to_history_at(const char* folder, long long when, int how, int kind, int taken_at)
{
    char path[SAVE_PATH_MAX];
    if (!game_fits_log()) {
        std::fprintf(stderr, "vireel: the game was too long to keep in the history\n");
        return -1;
    }
    if (!saving_allowed())
        return -1;  // this copy holds no lock on its folder and has said so
    if (make_private_folder(folder) != 0) {
        std::fprintf(stderr, "vireel: the game was not kept in the history: cannot make %s: %s\n", folder,
                     std::strerror(errno));
        return -1;
    }
    if (kind == HISTORY_PRACTICE && (taken_at < 1 || taken_at > TAKEN_AT_LARGEST))
        taken_at = TAKEN_AT_LARGEST;  // never a file's frame: the names hold six digits
    if (free_game_path(folder, when, how, kind, taken_at, path, sizeof path) != 0) {
        std::fprintf(stderr, "vireel: the game was not kept in the history: no free name in %s\n", folder);
        return -1;
    }
    if (write_replay_path(path) != 0)
        return -1;  // the writer has said why

    prune_history(folder);
    return 0;
}

int history_folder_path(char* out, int size) { return save_path(HISTORY_FOLDER_NAME, out, size); }

// The history folder's own files: its games and its index.
static bool history_file(const char* name, int length)
{
    size_t n = static_cast<size_t>(length), suffix = std::strlen(REPLAY_SUFFIX);
    bool game = n > suffix && std::strncmp(name + n - suffix, REPLAY_SUFFIX, suffix) == 0;
    bool index = n == std::strlen(HISTORY_INDEX_NAME) && std::strncmp(name, HISTORY_INDEX_NAME, n) == 0;
    return game || index;
}

void remove_stale_history_temporaries(void)
{
    char folder[SAVE_PATH_MAX];
    if (history_folder_path(folder, sizeof folder) == 0)
        remove_stale_temporaries_where(folder, history_file);
}

int save_game_to_history(int how) { return save_marked_game_to_history(how, HISTORY_PLAIN, 0); }

int save_marked_game_to_history(int how, int kind, int taken_at)
{
    char folder[SAVE_PATH_MAX];
    if (history_folder_path(folder, sizeof folder) != 0) {
        std::fprintf(stderr, "vireel: the game was not kept in the history: the folder's path is too long\n");
        return -1;
    }
    return save_marked_game_to_history_at(folder, static_cast<long long>(std::time(nullptr)), how, kind, taken_at);
}

// ---- Figures ----

int measure_replay_file(const char* path, GameFigures* figures)
{
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    const unsigned char* log;
    int seed;
    if (read_replay_log(path, &log, &seed) < 0)
        return -1;
    start_playback(log, seed);
    return measure_playback(figures, PLAYBACK_FRAME_CAP) < 0 ? -1 : 0;
}

// ---- Pruning ----

namespace {
struct NamedScore {
    char name[HISTORY_NAME_MAX];
    int score;
    bool keep;
};
}  // namespace
static NamedScore prune_list[HISTORY_LIST_MAX];  // working list of prune_history

// History names sort by date and time: the greater name is the newer game.
template <typename Entry>
static bool newer_first(const Entry& a, const Entry& b)
{
    return std::strcmp(a.name, b.name) > 0;
}

// Where a list of at most HISTORY_LIST_MAX entries takes `name`: the next free place while
// there is one, else the place of its oldest entry when `name` is newer. -1 when it is not taken.
template <typename Entry>
static int place_for_name(Entry* list, int* count, const char* name)
{
    if (*count < HISTORY_LIST_MAX)
        return (*count)++;
    Entry* oldest = std::max_element(list, list + *count, newer_first<Entry>);
    return std::strcmp(name, oldest->name) < 0 ? -1 : static_cast<int>(oldest - list);
}

// The history-named files of a folder; with more than fit, the newest are taken.
static int read_named_scores(DIR* dir)
{
    int count = 0;
    while (struct dirent* entry = readdir(dir)) {
        int name_score = history_name_score(entry->d_name);
        if (name_score < 0 || std::strlen(entry->d_name) >= HISTORY_NAME_MAX)
            continue;
        int slot = place_for_name(prune_list, &count, entry->d_name);
        if (slot < 0)
            continue;
        std::snprintf(prune_list[slot].name, HISTORY_NAME_MAX, "%s", entry->d_name);
        int taken_at = 0;
        // A practice is kept among the latest alone: it is never one of the best.
        prune_list[slot].score = history_name_kind(entry->d_name, &taken_at) == HISTORY_PRACTICE ? -1 : name_score;
        prune_list[slot].keep = false;
    }
    return count;
}

int prune_history(const char* folder)
{
    DIR* dir = opendir(folder[0] ? folder : ".");
    if (!dir)
        return -1;
    int count = read_named_scores(dir);
    closedir(dir);
    std::sort(prune_list, prune_list + count, newer_first<NamedScore>);
    for (int i = 0; i < count && i < HISTORY_KEEP_LATEST; i++)
        prune_list[i].keep = true;
    std::sort(prune_list, prune_list + count, [](const NamedScore& a, const NamedScore& b) {
        return a.score != b.score ? a.score > b.score : newer_first<NamedScore>(a, b);
    });
    for (int i = 0; i < count && i < HISTORY_KEEP_BEST; i++)
        prune_list[i].keep = true;
    int removed = 0;
    for (int i = 0; i < count; i++) {
        char path[SAVE_PATH_MAX];
        if (!prune_list[i].keep && join_path(folder, prune_list[i].name, path, sizeof path) == 0 &&
            unlink(path) == 0)
            removed++;
    }
    return removed;
}

// ---- Listing and the index ----

static HistoryGame index_games[HISTORY_LIST_MAX];  // the index file as last read
static int index_game_count;
static char index_text[INDEX_BYTES];  // the index file's bytes on their way in or out

static bool name_before(const HistoryGame& a, const HistoryGame& b) { return std::strcmp(a.name, b.name) < 0; }

// A line: the file's name, then its size, time, readability and figures.
static const char INDEX_FIGURES_FORMAT[] = " %lld %lld %d %d %d %d %d %d %d";
static const char INDEX_LINE_FORMAT[] = "%s %lld %lld %d %d %d %d %d %d %d\n";

// One line of the index into `game`. Returns 0, or -1 when it is not a line of ours.
static int parse_index_line(const char* line, HistoryGame* game)
{
    size_t name_length = std::strcspn(line, " ");
    if (name_length == 0 || name_length >= HISTORY_NAME_MAX)
        return -1;
    std::memcpy(game->name, line, name_length);
    game->name[name_length] = '\0';
    GameFigures& f = game->figures;
    int fields = std::sscanf(line + name_length, INDEX_FIGURES_FORMAT, &game->size, &game->modified_ns,
                             &game->readable, &f.score, &f.largest_chain, &f.boosts, &f.clears, &f.turns,
                             &f.play_frames);
    return fields == 9 ? 0 : -1;
}

static void read_index(const char* folder)
{
    index_game_count = 0;
    char path[SAVE_PATH_MAX];
    if (join_path(folder, HISTORY_INDEX_NAME, path, sizeof path) != 0)
        return;
    int length = read_whole_file(path, reinterpret_cast<unsigned char*>(index_text), INDEX_BYTES - 1);
    if (length <= 0)
        return;
    index_text[length] = '\0';
    if (std::strncmp(index_text, INDEX_HEADER, std::strlen(INDEX_HEADER)) != 0)
        return;  // another version, or not an index at all: everything is measured again
    char* line = index_text + std::strlen(INDEX_HEADER);
    while (*line && index_game_count < HISTORY_LIST_MAX) {
        char* end = std::strchr(line, '\n');
        if (end)
            *end = '\0';
        if (parse_index_line(line, &index_games[index_game_count]) == 0)
            index_game_count++;
        if (!end)
            break;
        line = end + 1;
    }
    std::sort(index_games, index_games + index_game_count, name_before);
}

// Only whole lines go in: a game whose line does not fit is left out, and measured again next time.
static void write_index(const char* folder)
{
    int length = std::snprintf(index_text, sizeof index_text, "%s", INDEX_HEADER);
    for (int i = 0; i < history_game_count; i++) {
        const HistoryGame& game = history_games[i];
        const GameFigures& f = game.figures;
        size_t room = sizeof index_text - static_cast<size_t>(length);
        int line = std::snprintf(index_text + length, room, INDEX_LINE_FORMAT, game.name, game.size,
                                 game.modified_ns, game.readable, f.score, f.largest_chain, f.boosts, f.clears,
                                 f.turns, f.play_frames);
        if (line < 0 || static_cast<size_t>(line) >= room)
            break;
        length += line;
    }
    index_text[length] = '\0';
    char path[SAVE_PATH_MAX];
    if (join_path(folder, HISTORY_INDEX_NAME, path, sizeof path) == 0)
        write_file_atomically(path, reinterpret_cast<const unsigned char*>(index_text), length);
}

// The index's line for `name`: the index is sorted by name once read, so each game is found at once.
static const HistoryGame* indexed_game(const char* name)
{
    HistoryGame key;
    std::snprintf(key.name, sizeof key.name, "%s", name);
    const HistoryGame* begin = index_games;
    const HistoryGame* end = begin + index_game_count;
    const HistoryGame* found = std::lower_bound(begin, end, key, name_before);
    return found != end && std::strcmp(found->name, name) == 0 ? found : nullptr;
}


// A name the listing takes (NAME.dat, not hidden, short enough to keep) into game->name, the rest
// of the game cleared. Returns false for any other name.
static bool take_listed_name(const char* name, HistoryGame* game)
{
    size_t length = std::strlen(name);
    if (name[0] == '.' || !ends_with(name, REPLAY_SUFFIX) || length >= HISTORY_NAME_MAX)
        return false;
    std::memset(game, 0, sizeof *game);
    std::memcpy(game->name, name, length + 1);
    game->quit = history_name_quit(name);
    game->kind = history_name_kind(name, &game->taken_at);
    return true;
}

// The *.dat names of a folder into history_games; with more than fit, the newest by name.
static void read_game_names(DIR* dir)
{
    history_game_count = 0;
    while (struct dirent* entry = readdir(dir)) {
        HistoryGame game;
        if (!take_listed_name(entry->d_name, &game))
            continue;
        int slot = place_for_name(history_games, &history_game_count, entry->d_name);
        if (slot >= 0)
            history_games[slot] = game;
    }
}

// Fills in one listed game from the index when it still describes the file; a replay file the
// index does not know is left to be measured (`pending`). Returns 1 when the index needs this game
// written anew.
static int describe_from_index(const char* folder, HistoryGame* game)
{
    char path[SAVE_PATH_MAX];
    struct stat info;
    game->pending = 0;
    if (join_path(folder, game->name, path, sizeof path) != 0 || stat(path, &info) != 0) {
        game->readable = 0;
        return 1;
    }
    game->size = static_cast<long long>(info.st_size);
    game->modified_ns = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    const HistoryGame* known = indexed_game(game->name);
    if (known && known->size == game->size && known->modified_ns == game->modified_ns) {
        game->readable = known->readable;
        game->figures = known->figures;
        return 0;
    }
    std::memset(&game->figures, 0, sizeof game->figures);
    game->readable = 0;
    game->pending = S_ISREG(info.st_mode) && game->size == REPLAY_FILE_BYTES;
    return 1;
}

// A pending game re-enacted for its figures.
static void measure_game(const char* folder, HistoryGame* game, MeasureReplay measure)
{
    char path[SAVE_PATH_MAX];
    game->pending = 0;
    game->readable = join_path(folder, game->name, path, sizeof path) == 0 && measure(path, &game->figures) == 0;
    if (!game->readable)
        std::memset(&game->figures, 0, sizeof game->figures);
}

// Fills in one listed game: from the index when it still describes the file, else measured.
// Returns 1 when the index needs this game written anew.
static int describe_game(const char* folder, HistoryGame* game, MeasureReplay measure)
{
    int changed = describe_from_index(folder, game);
    if (game->pending)
        measure_game(folder, game, measure);
    return changed;
}

// The listing start_history_listing began, while games of it are pending.
static char listing_folder[SAVE_PATH_MAX];
static MeasureReplay listing_measure;
static int listing_keep_index, listing_changed, listing_pending, listing_next;

int start_history_listing(const char* folder, MeasureReplay measure, int keep_index)
{
    listing_pending = 0;
    DIR* dir = opendir(folder[0] ? folder : ".");
    if (!dir) {
        history_game_count = 0;
        return -1;
    }
    read_game_names(dir);
    closedir(dir);
    read_index(folder);
    std::snprintf(listing_folder, sizeof listing_folder, "%s", folder);
    listing_measure = measure;
    listing_keep_index = keep_index;
    listing_changed = history_game_count != index_game_count;
    listing_next = 0;
    for (int i = 0; i < history_game_count; i++)
        history_games[i].pending = 1;
    listing_pending = history_game_count;
    sort_history(HISTORY_NEWEST_FIRST);
    describe_pending_history_game();  // with nothing to describe, the index is written now
    return history_game_count;
}

int describe_pending_history_game(void)
{
    for (int looked = 0; listing_pending > 0 && looked < history_game_count; looked++) {
        HistoryGame* game = &history_games[listing_next];
        listing_next = (listing_next + 1) % history_game_count;
        if (game->pending) {
            listing_changed |= describe_game(listing_folder, game, listing_measure);
            listing_pending--;
            break;
        }
    }
    if (listing_pending > 0)
        return 1;
    if (listing_keep_index && listing_changed)
        write_index(listing_folder);
    listing_changed = 0;
    return 0;
}

int list_history(const char* folder, MeasureReplay measure, int keep_index)
{
    int count = start_history_listing(folder, measure, keep_index);
    while (describe_pending_history_game())
        continue;
    return count;
}

int walk_history(const char* folder, MeasureReplay measure, VisitGame visit, void* context)
{
    DIR* dir = opendir(folder[0] ? folder : ".");
    if (!dir)
        return -1;
    read_index(folder);
    int count = 0;
    while (struct dirent* entry = readdir(dir)) {
        HistoryGame game;
        if (!take_listed_name(entry->d_name, &game))
            continue;
        describe_game(folder, &game, measure);
        visit(game, context);
        count++;
    }
    closedir(dir);
    return count;
}

void sort_history(int order)
{
    if (order == HISTORY_BEST_FIRST)
        std::sort(history_games, history_games + history_game_count, [](const HistoryGame& a, const HistoryGame& b) {
            return a.figures.score != b.figures.score ? a.figures.score > b.figures.score : newer_first<HistoryGame>(a, b);
        });
    else
        std::sort(history_games, history_games + history_game_count, newer_first<HistoryGame>);
}
