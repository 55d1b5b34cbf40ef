// info, verify and trace: a replay file played back headless by the game's rules alone.
#include "replay/replay_commands.h"

#include "puzzle/game.h"
#include "puzzle/playback.h"
#include "puzzle/trace.h"
#include "replay/replay_run.h"
#include "save/replay_file.h"

#include <cstring>

// Loads `path`, telling `err` why when it cannot, and warning when its size is not a replay's.
int load_or_report(const char* path, ReplayFile* file, FILE* err)
{
    const char* why = "";
    if (load_replay(path, file, &why) != 0) {
        std::fprintf(err, "vireel-replay: %s: %s\n", path, why);
        return -1;
    }
    // A wrong size only warns: both branches fall through to the 0 return, so callers go on with a
    // short or long file as with a whole one.
    if (file->size < REPLAY_FILE_BYTES)
        std::fprintf(err, "vireel-replay: warning: %s is %lld bytes, not %d; it is read as far as it "
                          "goes and the rest counts as zero\n", path, file->size, REPLAY_FILE_BYTES);
    else if (file->size > REPLAY_FILE_BYTES)
        std::fprintf(err, "vireel-replay: warning: %s is %lld bytes, not %d; the bytes past %d are "
                          "ignored\n", path, file->size, REPLAY_FILE_BYTES, REPLAY_FILE_BYTES);
    return 0;
}

void report_endless(const char* path, FILE* err)
{
    std::fprintf(err, "vireel-replay: %s: error: still playing after %d frames; no recorded game "
                      "lasts that long\n", path, replay_frame_cap);
}

// Loading comes first because the count of presses takes no file argument: it works on the log
// that the load left in the game's own state.
int replay_info(const char* path, FILE* out, FILE* err)
{
    ReplayFile file;
    if (load_or_report(path, &file, err) != 0)
        return REPLAY_EXIT_USAGE;
    // Entry 0 is a valid answer, so -1 stands for "none" and the test below is `last >= 0`.
    int last = -1;
    int presses = log_entries_with_presses(&last);
    std::fprintf(out, "file: %s\nsize: %lld bytes\n", path, file.size);
    if (file.has_seed)
        std::fprintf(out, "seed: %d\n", file.seed);
    else
        std::fprintf(out, "seed: missing (plays as 0)\n");
    if (file.has_score)
        std::fprintf(out, "stored score: %d\n", file.stored_score);
    else
        std::fprintf(out, "stored score: missing\n");
    std::fprintf(out, "entries with presses: %d\n", presses);
    if (last >= 0)
        std::fprintf(out, "last entry with presses: %d\n", last);
    else
        std::fprintf(out, "last entry with presses: none\n");
    return REPLAY_EXIT_OK;
}

// Tallies of a verify run, for its summary line and exit status.
namespace {
struct VerifyCounts {
    int match, mismatch, unreadable, endless;
};
}  // namespace

// Raises exactly one of the four counts per file, so they add up to the number of files in the
// summary. A bad file ends only its own check, and the caller goes on to the next path.
static void verify_one(const char* path, VerifyCounts* counts, FILE* out, FILE* err)
{
    ReplayFile file;
    if (load_or_report(path, &file, err) != 0) {
        counts->unreadable++;
        return;
    }
    // No callback is passed, as only the end state matters here. A negative result means the frame
    // cap was reached, and `score` is then not compared.
    int frames = play_to_end(replay_frame_cap, nullptr, nullptr);
    if (frames < 0) {
        report_endless(path, err);
        counts->endless++;
        return;
    }
    // `score` is the game's global, so it must be read after the playback and before the next file
    // is loaded.
    bool same = score == file.stored_score;
    std::fprintf(out, "%s: replayed %d, stored %d, %s (%d frames)\n", path, score, file.stored_score,
                 same ? "match" : "MISMATCH", frames);
    if (same)
        counts->match++;
    else
        counts->mismatch++;
}

int replay_verify(const char* const* paths, int count, FILE* out, FILE* err)
{
    VerifyCounts counts = {0, 0, 0, 0};
    for (int i = 0; i < count; i++)
        verify_one(paths[i], &counts, out, err);
    std::fprintf(out, "verified %d files: %d match, %d mismatch, %d unreadable, %d never end\n", count,
                 counts.match, counts.mismatch, counts.unreadable, counts.endless);
    // An unreadable file outranks a failed one: with one unreadable and two mismatches the status
    // is 2, not 1. With no paths at all the counts stay zero and the status is 0.
    if (counts.unreadable > 0)
        return REPLAY_EXIT_USAGE;
    if (counts.mismatch > 0 || counts.endless > 0)
        return REPLAY_EXIT_FAILED;
    return REPLAY_EXIT_OK;
}

// What trace writes to, and whether a line did not fit.
namespace {
struct TraceOutput {
    FILE* out;
    int unfit_frame;  // the first frame whose line did not fit, 0 while all did
};
}  // namespace

// Called back during the playback with `context` pointing to the TraceOutput. It returns nothing
// and so cannot stop the game; after the first line that does not fit it just skips the remaining
// frames, which keeps the first bad frame's number.
static void write_trace_line(int frame, void* context)
{
    TraceOutput* trace = static_cast<TraceOutput*>(context);
    char line[TRACE_LINE_MAX];
    if (trace->unfit_frame != 0)
        return;
    if (format_trace_line(line, sizeof line, frame) < 0) {
        trace->unfit_frame = frame;
        return;
    }
    std::fputs(line, trace->out);
    std::fputc('\n', trace->out);
}

// Lines go out while the game plays, so a failing run may already have written part of its trace;
// only the exit status and `err` tell that.
int replay_trace(const char* path, FILE* out, FILE* err)
{
    ReplayFile file;
    if (load_or_report(path, &file, err) != 0)
        return REPLAY_EXIT_USAGE;
    TraceOutput trace = {out, 0};
    int frames = play_to_end(replay_frame_cap, write_trace_line, &trace);
    // Tested before the endless case, so a run with both troubles reports just the line that did
    // not fit.
    if (trace.unfit_frame != 0) {
        std::fprintf(err, "vireel-replay: %s: trace line of frame %d does not fit\n", path, trace.unfit_frame);
        return REPLAY_EXIT_FAILED;
    }
    if (frames < 0) {
        report_endless(path, err);
        return REPLAY_EXIT_FAILED;
    }
    return REPLAY_EXIT_OK;
}

static bool ends_with(const char* text, const char* ending)
{
    size_t length = std::strlen(text), tail = std::strlen(ending);
    // The text must be longer than the ending, which also keeps the offset from wrapping below
    // zero. "a.png" has 5 characters against 4 and is compared from offset 1; a bare ".png" is
    // refused.
    return length > tail && std::strcmp(text + length - tail, ending) == 0;
}

// Goes by the name alone and minds case, so "a.PNG" gives RENDER_NONE.
int render_kind(const char* out_path)
{
    if (ends_with(out_path, ".png"))
        return RENDER_PNG;
    if (ends_with(out_path, ".mp4"))
        return RENDER_MP4;
    if (ends_with(out_path, ".webm"))
        return RENDER_WEBM;
    return RENDER_NONE;
}
