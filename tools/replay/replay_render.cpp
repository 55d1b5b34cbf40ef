// render: a replay file played back and drawn as the game draws it, into a PNG or a video.
#include "replay/replay_render.h"

#include "platform/i_system.h"
#include "platform/install_dirs.h"
#include "platform/i_video.h"
#include "puzzle/playback.h"
#include "replay/replay_commands.h"
#include "replay/replay_run.h"
#include "replay/replay_video.h"
#include "screens/assets.h"
#include "screens/help.h"
#include "screens/play_field.h"
#include "screens/playback_overlay.h"
#include "screens/playback_screen.h"
#include "screens/scene.h"
#include "shell/shell.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <iterator>
#include <unistd.h>

enum { SCREEN_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT, PROGRESS_BAR_WIDTH = 40 };
static const unsigned OPAQUE_ALPHA = 0xFF000000u;
static const char ENCODER[] = "ffmpeg";

static unsigned png_pixels[SCREEN_PIXELS];  // the back buffer with its alpha made opaque
// OUT's temporary name beside it while it is being written: OUT's folder and a short name of its
// own, so that an OUT as long as the file system allows still has room for one.
static const char PENDING_NAME[] = ".vireel-render-XXXXXX";
static char pending_output[PATH_MAX + sizeof PENDING_NAME];
static volatile sig_atomic_t output_pending;  // 1 while pending_output exists; read by the signal handler
// The signals that end a render part-way (kill, a closed terminal, Ctrl-C), and what they did before.
static const int ENDING_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};
static struct sigaction signal_actions_before[std::size(ENDING_SIGNALS)];

static bool platform_started;

static bool holds_pictures(const char* folder)
{
    char path[ASSET_FOLDER_MAX];
    struct stat info;
    return std::snprintf(path, sizeof path, "%s/%s", folder, ASSET_FOLDER_NAME) < static_cast<int>(sizeof path) &&
           stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder holding ASSET_FOLDER_NAME: the working folder when it holds one, else the one the program
// was installed or built with. Returns 0, or -1 when there is none.
static int find_pictures(char* folder, int size)
{
    if (holds_pictures(".")) {
        std::snprintf(folder, static_cast<size_t>(size), ".");
        return 0;
    }
    char self[ASSET_FOLDER_MAX], prefix[ASSET_FOLDER_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return -1;
    self[length] = '\0';
    // Installed: <prefix>/<libexec>/vireel/vireel-render beside <prefix>/<data>/vireel.
    if (installed_prefix(self, INSTALLED_LIBEXEC_DIR, prefix, sizeof prefix) == 0 && prefix[0] &&
        std::snprintf(folder, static_cast<size_t>(size), "%s/%s", prefix, INSTALLED_DATA_DIR) < size &&
        holds_pictures(folder))
        return 0;
    // Built: <repository>/<build>/vireel-render.
    *std::strrchr(self, '/') = '\0';
    if (std::snprintf(folder, static_cast<size_t>(size), "%s/..", self) < size && holds_pictures(folder))
        return 0;
    return -1;
}

void start_with_drawing(FILE* err)
{
    char pictures[ASSET_FOLDER_MAX];
    if (find_pictures(pictures, sizeof pictures) == 0)
        set_asset_folder(pictures);
    else
        std::fprintf(err, "vireel-replay: warning: no %s folder here or where vireel is installed; "
                          "the pictures will be missing\n", ASSET_FOLDER_NAME);
    i_start("vireel-replay");  // the headless platform: no window, and none of the game's own files
    load_play_images();
    load_title_assets();
    load_help_assets();
    measure_help_lines();
    platform_started = true;
    i_set_drawing(1);
}

void stop_tool(void)
{
    if (platform_started)
        i_shutdown();
    platform_started = false;
}

// LOG_* bits the log performed since the last frame drawn, for the input display.
static int keys_since_drawn;

// One frame of the playback as the theatre plays it for a viewer who presses Z on every frame,
// drawn or rules only, noting the keys the log performed.
static void play_viewer_frame(bool drawn)
{
    play_playback_frame(0, 1, drawn);
    keys_since_drawn |= transport_keys_lit;
}

static void play_undrawn_frame(void) { play_viewer_frame(false); }

// One pass of the loop as the game makes it in a playback with the settings of a first start
// (no frame rate shown): cleared buffer, the replay frame, the input display when asked.
static void draw_replay_frame(int with_keys)
{
    i_set_drawing(1);
    i_clear_screen();
    scene = SCENE_REPLAY;
    play_viewer_frame(true);
    if (with_keys)
        draw_input_display(INPUT_DISPLAY_X, INPUT_DISPLAY_Y, keys_since_drawn);
    keys_since_drawn = 0;
}

// Loads the file and plays it with drawing off to learn its length in `total`, then restarts
// the playback for the real run. Returns an exit status.
static int measure_then_restart(const char* path, int* total, FILE* err)
{
    ReplayFile file;
    if (load_or_report(path, &file, err) != 0)
        return REPLAY_EXIT_USAGE;
    i_set_drawing(0);
    *total = play_to_end(replay_frame_cap, nullptr, nullptr);
    if (*total < 0) {
        report_endless(path, err);
        return REPLAY_EXIT_FAILED;
    }
    restart_playback();
    return REPLAY_EXIT_OK;
}

// Draws the frame (with the input display when asked) and writes it to `out_path`; returns an
// exit status and says nothing.
static int render_png(const char* out_path, int frame, int with_keys)
{
    for (int f = 1; f < frame; f++)
        play_undrawn_frame();
    keys_since_drawn = 0;  // a picture shows the keys of its own frame
    draw_replay_frame(with_keys);
    const unsigned* pixels = i_screen_pixels();
    for (int i = 0; i < SCREEN_PIXELS; i++)
        png_pixels[i] = pixels[i] | OPAQUE_ALPHA;
    return i_write_png(out_path, SCREEN_WIDTH, SCREEN_HEIGHT, png_pixels) == 0 ? REPLAY_EXIT_OK : REPLAY_EXIT_FAILED;
}

// `frame` of `total` frames written, as a bar that redraws itself on one line.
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

// The frames from..to of the playback, every speed-th of them drawn into the video.
static int render_video(const char* out_path, const char* container, const RenderOptions& clip, FILE* err)
{
    VideoPipe video;
    if (start_video(ENCODER, out_path, container, &video, err) != 0)
        return REPLAY_EXIT_FAILED;
    for (int frame = 1; frame < clip.from; frame++)
        play_undrawn_frame();
    keys_since_drawn = 0;
    int total = (clip.to - clip.from) / clip.speed + 1, written = 0, shown_percent = -1;
    for (int frame = clip.from; frame <= clip.to; frame++) {
        if ((frame - clip.from) % clip.speed != 0) {
            play_undrawn_frame();
            continue;
        }
        draw_replay_frame(clip.keys);
        if (write_video_frame(&video, i_screen_pixels()) != 0)
            break;
        written++;
        int percent = static_cast<int>(static_cast<long long>(written) * 100 / total);
        if (percent != shown_percent || written == total) {
            show_progress(written, total, err);
            shown_percent = percent;
        }
    }
    if (video.broken)
        std::fputc('\n', err);
    return finish_video(&video, ENCODER, err) == 0 ? REPLAY_EXIT_OK : REPLAY_EXIT_FAILED;
}

// A render ended by a signal removes its unfinished output, then ends as the signal would have.
static void remove_pending_output_and_end(int signal_number)
{
    if (output_pending)
        unlink(pending_output);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

static void watch_ending_signals(void)
{
    struct sigaction action = {};
    action.sa_handler = remove_pending_output_and_end;
    sigemptyset(&action.sa_mask);
    for (int ending : ENDING_SIGNALS)
        sigaddset(&action.sa_mask, ending);
    for (size_t i = 0; i < std::size(ENDING_SIGNALS); i++)
        sigaction(ENDING_SIGNALS[i], &action, &signal_actions_before[i]);
}

static void stop_watching_signals(void)
{
    for (size_t i = 0; i < std::size(ENDING_SIGNALS); i++)
        sigaction(ENDING_SIGNALS[i], &signal_actions_before[i], nullptr);
}

// The output is written under a temporary name beside OUT (pending_output) and renamed into place
// only once it is complete: a failed or interrupted render leaves no broken file and an existing
// OUT as it was, and a link at OUT is replaced rather than written through. Returns 0, or -1
// having said why.
static int begin_output(const char* out_path, FILE* err)
{
    const char* slash = std::strrchr(out_path, '/');
    int folder_length = slash ? static_cast<int>(slash - out_path) + 1 : 0;
    int fd = -1;
    watch_ending_signals();
    if (std::snprintf(pending_output, sizeof pending_output, "%.*s%s", folder_length, out_path, PENDING_NAME) <
        static_cast<int>(sizeof pending_output))
        fd = mkostemp(pending_output, O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(err, "vireel-replay: cannot write %s: %s\n", out_path, std::strerror(errno));
        stop_watching_signals();
        return -1;
    }
    output_pending = 1;
    close(fd);
    return 0;
}

// The mode OUT gets: that of the file it replaces, or what a new file gets under the umask.
static mode_t output_mode(const char* out_path)
{
    struct stat old;
    if (lstat(out_path, &old) == 0 && S_ISREG(old.st_mode))
        return old.st_mode & 0777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Puts the finished output in place after a render that ended with `status`, or removes it.
static int finish_output(const char* out_path, int status, FILE* err)
{
    if (status == REPLAY_EXIT_OK && chmod(pending_output, output_mode(out_path)) == 0 &&
        std::rename(pending_output, out_path) == 0) {
        output_pending = 0;
        stop_watching_signals();
        return REPLAY_EXIT_OK;
    }
    if (status == REPLAY_EXIT_OK) {
        std::fprintf(err, "vireel-replay: cannot write %s: %s\n", out_path, std::strerror(errno));
        status = REPLAY_EXIT_FAILED;
    }
    unlink(pending_output);
    output_pending = 0;
    stop_watching_signals();
    return status;
}

int replay_render(const char* path, const char* out_path, int frame, FILE* err)
{
    RenderOptions options = {frame, 0, 0, 1, 0};
    return replay_render_with(path, out_path, options, err);
}

static bool options_fit(int kind, const RenderOptions& o)
{
    bool clip = o.from != 0 || o.to != 0 || o.speed != 1;
    return kind != RENDER_NONE && o.frame >= 0 && o.from >= 0 && o.to >= 0 && o.speed >= 1 &&
           (o.to == 0 || o.to >= o.from) && (kind == RENDER_PNG ? !clip : o.frame == 0);
}

int replay_render_with(const char* path, const char* out_path, const RenderOptions& options, FILE* err)
{
    int kind = render_kind(out_path);
    if (!options_fit(kind, options)) {
        std::fprintf(err, "vireel-replay: render needs OUT ending in .png, .mp4 or .webm, --frame N (N >= 1) "
                          "only with .png, and --from, --to (not before --from) and --speed only with a video\n");
        return REPLAY_EXIT_USAGE;
    }
    int total = 0;
    int status = measure_then_restart(path, &total, err);
    if (status != REPLAY_EXIT_OK)
        return status;
    int furthest = options.frame > options.to ? options.frame : options.to;
    if (furthest < options.from)
        furthest = options.from;
    if (furthest > total) {
        std::fprintf(err, "vireel-replay: %s: the playback has %d frames; there is no frame %d\n", path,
                     total, furthest);
        return REPLAY_EXIT_USAGE;
    }
    if (begin_output(out_path, err) != 0)
        return REPLAY_EXIT_FAILED;
    keys_since_drawn = 0;
    if (kind == RENDER_PNG) {
        status = render_png(pending_output, options.frame == 0 ? total : options.frame, options.keys);
        if (status != REPLAY_EXIT_OK)
            std::fprintf(err, "vireel-replay: cannot write %s\n", out_path);
    } else {
        RenderOptions clip = options;
        clip.from = options.from == 0 ? 1 : options.from;
        clip.to = options.to == 0 ? total : options.to;
        status = render_video(pending_output, kind == RENDER_MP4 ? "mp4" : "webm", clip, err);
    }
    return finish_output(out_path, status, err);
}
