// info, verify, trace and render: a replay file played back headless by the game's own code.
#include "replay/replay_commands.h"

#include "platform/i_system.h"
#include "platform/i_video.h"
#include "puzzle/game.h"
#include "puzzle/trace.h"
#include "replay/replay_run.h"
#include "replay/replay_video.h"
#include "save/replay_file.h"
#include "shell/shell.h"

#include <cstring>
#include <sys/stat.h>

enum { SCREEN_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT, PROGRESS_BAR_WIDTH = 40 };
static const unsigned OPAQUE_ALPHA = 0xFF000000u;
// A loop that keeps its pace shows this rate; the game has been running a while before any
// playback, so its first measurement is long past.
static const float STEADY_FRAME_RATE = 60.0f;
static const char ENCODER[] = "ffmpeg";

static unsigned png_pixels[SCREEN_PIXELS];  // the back buffer with its alpha made opaque

static bool platform_started;

// The rules need no platform at all: no fonts, no pictures, nothing drawn.
void start_rules_only(void) { i_set_drawing(0); }

static bool asset_folder_present(void)
{
    struct stat info;
    return stat("Vireel_Data", &info) == 0 && S_ISDIR(info.st_mode);
}

void start_with_drawing(FILE* err)
{
    if (!asset_folder_present())
        std::fprintf(err, "vireel-replay: warning: no Vireel_Data folder here; the pictures will be "
                          "missing (run from the folder that holds it)\n");
    game_start();
    platform_started = true;
    i_set_drawing(1);
    fps_value = STEADY_FRAME_RATE;
}

void stop_tool(void)
{
    if (platform_started)
        i_shutdown();
    platform_started = false;
}

// Loads `path`, telling `err` why when it cannot, and warning when its size is not a replay's.
static int load_or_report(const char* path, ReplayFile* file, FILE* err)
{
    const char* why = "";
    if (load_replay(path, file, &why) != 0) {
        std::fprintf(err, "vireel-replay: %s: %s\n", path, why);
        return -1;
    }
    if (file->size < REPLAY_FILE_BYTES)
        std::fprintf(err, "vireel-replay: warning: %s is %lld bytes, not %d; it is read as far as it "
                          "goes and the rest counts as zero\n", path, file->size, REPLAY_FILE_BYTES);
    else if (file->size > REPLAY_FILE_BYTES)
        std::fprintf(err, "vireel-replay: warning: %s is %lld bytes, not %d; the bytes past %d are "
                          "ignored\n", path, file->size, REPLAY_FILE_BYTES, REPLAY_FILE_BYTES);
    return 0;
}

static void report_endless(const char* path, FILE* err)
{
    std::fprintf(err, "vireel-replay: %s: error: still playing after %d frames; no recorded game "
                      "lasts that long\n", path, replay_frame_cap);
}

int replay_info(const char* path, FILE* out, FILE* err)
{
    ReplayFile file;
    if (load_or_report(path, &file, err) != 0)
        return REPLAY_EXIT_USAGE;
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
struct VerifyCounts {
    int match, mismatch, unreadable, endless;
};

static void verify_one(const char* path, VerifyCounts* counts, FILE* out, FILE* err)
{
    ReplayFile file;
    if (load_or_report(path, &file, err) != 0) {
        counts->unreadable++;
        return;
    }
    start_replay();
    int frames = play_replay_to_end(replay_frame_cap);
    if (frames < 0) {
        report_endless(path, err);
        counts->endless++;
        return;
    }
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
    if (counts.unreadable > 0)
        return REPLAY_EXIT_USAGE;
    if (counts.mismatch > 0 || counts.endless > 0)
        return REPLAY_EXIT_FAILED;
    return REPLAY_EXIT_OK;
}

int replay_trace(const char* path, FILE* out, FILE* err)
{
    ReplayFile file;
    if (load_or_report(path, &file, err) != 0)
        return REPLAY_EXIT_USAGE;
    start_replay();
    char line[TRACE_LINE_MAX];
    for (int frame = 1; frame <= replay_frame_cap; frame++) {
        int ended = play_replay_frame();
        if (format_trace_line(line, sizeof line, frame) < 0) {
            std::fprintf(err, "vireel-replay: %s: trace line of frame %d does not fit\n", path, frame);
            return REPLAY_EXIT_FAILED;
        }
        std::fputs(line, out);
        std::fputc('\n', out);
        if (ended) {
            if (std::fflush(out) != 0 || std::ferror(out)) {
                std::fprintf(err, "vireel-replay: cannot write the trace\n");
                return REPLAY_EXIT_FAILED;
            }
            return REPLAY_EXIT_OK;
        }
    }
    report_endless(path, err);
    return REPLAY_EXIT_FAILED;
}

static bool ends_with(const char* text, const char* ending)
{
    size_t length = std::strlen(text), tail = std::strlen(ending);
    return length > tail && std::strcmp(text + length - tail, ending) == 0;
}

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

// One pass of the loop as the game makes it in a playback: cleared buffer, the replay frame,
// then the frame-rate text. Returns 1 on the last frame.
static int draw_replay_frame(void)
{
    i_set_drawing(1);
    i_clear_screen();
    int ended = play_replay_frame();
    draw_frame_rate();
    return ended;
}

// Loads and plays the whole file with drawing off to learn its length in `total`, then loads
// it again (playback consumes the log) and sets it up for the real run. Returns an exit status.
static int measure_then_restart(const char* path, int* total, FILE* err)
{
    ReplayFile file;
    if (load_or_report(path, &file, err) != 0)
        return REPLAY_EXIT_USAGE;
    start_replay();
    i_set_drawing(0);
    *total = play_replay_to_end(replay_frame_cap);
    if (*total < 0) {
        report_endless(path, err);
        return REPLAY_EXIT_FAILED;
    }
    const char* why = "";
    load_replay(path, &file, &why);
    start_replay();
    return REPLAY_EXIT_OK;
}

static int render_png(const char* out_path, int frame, FILE* err)
{
    i_set_drawing(0);
    for (int f = 1; f < frame; f++)
        play_replay_frame();
    draw_replay_frame();
    const unsigned* pixels = i_screen_pixels();
    for (int i = 0; i < SCREEN_PIXELS; i++)
        png_pixels[i] = pixels[i] | OPAQUE_ALPHA;
    if (i_write_png(out_path, SCREEN_WIDTH, SCREEN_HEIGHT, png_pixels) != 0) {
        std::fprintf(err, "vireel-replay: cannot write %s\n", out_path);
        return REPLAY_EXIT_FAILED;
    }
    return REPLAY_EXIT_OK;
}

static void show_progress(int frame, int total, FILE* err)
{
    int filled = static_cast<int>(static_cast<long long>(frame) * PROGRESS_BAR_WIDTH / total);
    char bar[PROGRESS_BAR_WIDTH + 1];
    for (int i = 0; i < PROGRESS_BAR_WIDTH; i++)
        bar[i] = i < filled ? '#' : '.';
    bar[PROGRESS_BAR_WIDTH] = '\0';
    std::fprintf(err, "\rrendering [%s] %3d%% %d/%d frames", bar,
                 static_cast<int>(static_cast<long long>(frame) * 100 / total), frame, total);
    if (frame == total)
        std::fputc('\n', err);
}

static int render_video(const char* out_path, const char* container, int total, FILE* err)
{
    VideoPipe video;
    if (start_video(ENCODER, out_path, container, &video, err) != 0)
        return REPLAY_EXIT_FAILED;
    int shown_percent = -1;
    for (int frame = 1; frame <= total; frame++) {
        draw_replay_frame();
        if (write_video_frame(&video, i_screen_pixels()) != 0)
            break;
        int percent = static_cast<int>(static_cast<long long>(frame) * 100 / total);
        if (percent != shown_percent || frame == total) {
            show_progress(frame, total, err);
            shown_percent = percent;
        }
    }
    if (video.broken)
        std::fputc('\n', err);
    return finish_video(&video, ENCODER, err) == 0 ? REPLAY_EXIT_OK : REPLAY_EXIT_FAILED;
}

int replay_render(const char* path, const char* out_path, int frame, FILE* err)
{
    int kind = render_kind(out_path);
    if (kind == RENDER_NONE || frame < 0 || (frame > 0 && kind != RENDER_PNG)) {
        std::fprintf(err, "vireel-replay: render needs OUT ending in .png, .mp4 or .webm, and --frame "
                          "N (N >= 1) only with .png\n");
        return REPLAY_EXIT_USAGE;
    }
    int total = 0;
    int status = measure_then_restart(path, &total, err);
    if (status != REPLAY_EXIT_OK)
        return status;
    if (frame > total) {
        std::fprintf(err, "vireel-replay: %s: the playback has %d frames; there is no frame %d\n", path,
                     total, frame);
        return REPLAY_EXIT_USAGE;
    }
    if (kind == RENDER_PNG)
        return render_png(out_path, frame == 0 ? total : frame, err);
    return render_video(out_path, kind == RENDER_MP4 ? "mp4" : "webm", total, err);
}
