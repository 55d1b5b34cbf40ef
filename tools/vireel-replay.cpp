// vireel-replay: checks, traces and renders replay files with the game's own code, headless.
// Everything but render needs the rules alone; render runs vireel-render, which draws.
#include "platform/install_dirs.h"
#include "replay/replay_commands.h"
#include "replay/replay_stats.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static const char usage_text[] =
    "usage: vireel-replay info FILE\n"
    "       vireel-replay verify FILE...\n"
    "       vireel-replay trace FILE\n"
    "       vireel-replay stats [--json] FILE|DIR...\n"
    "       vireel-replay render FILE OUT [--frame N] [--from N] [--to N] [--speed N] [--keys]\n"
    "       vireel-replay --help | --version\n";
static const char help_text[] =
    "\n"
    "Plays replay files (replay1.dat ... replay3.dat) back with the game's own rules, headless.\n"
    "  info     the seed, the stored score and the key presses the log holds\n"
    "  verify   re-enacts each file to its end and compares the final score with the stored one;\n"
    "           exit 0 when all match, 1 on a mismatch, 2 on an unreadable file\n"
    "  trace    one JSON line of the game's state per frame of the playback\n"
    "  stats    games, best, mean and median score, largest chain, BOOSTs per game, clears and\n"
    "           turns per minute and a histogram of scores, over every FILE and every *.dat file\n"
    "           of every DIR (a history folder, for one); --json prints one JSON object;\n"
    "           exit 2 when a path cannot be read or no file is a replay\n"
    "  render   draws the playback as the game does: OUT.png holds one frame (the last, or\n"
    "           frame N), OUT.mp4 or OUT.webm every frame at 60 per second (needs ffmpeg);\n"
    "           pictures come from the " VIREEL_ASSET_FOLDER " folder of the working directory; a video\n"
    "           may be a clip (--from and --to, frames counted from 1) played N times as fast\n"
    "           (--speed N: every Nth frame), and --keys shows the keys the log holds\n"
    "The game's own files (save_data.dat, replay*.dat) are never written. OUT is replaced only by\n"
    "a complete file: a render that fails leaves it as it was. Output that cannot be written is\n"
    "an error (exit 1).\n";

static int usage_error(const char* why)
{
    std::fprintf(stderr, "vireel-replay: %s\n%s", why, usage_text);
    return REPLAY_EXIT_USAGE;
}

// A frame number: digits only, 1 or more, no larger than an int holds.
static int parse_frame(const char* text, int* frame)
{
    if (*text < '0' || *text > '9')
        return -1;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (*end != '\0' || errno != 0 || value < 1 || value > 0x7FFFFFFF)
        return -1;
    *frame = static_cast<int>(value);
    return 0;
}

// The drawing program beside this one: in the same folder (a build), or in <prefix>/<libexec>/vireel
// (an installed prefix, wherever it was moved).
static const char RENDER_PROGRAM[] = "vireel-render";

// The render options, as vireel-render takes them.
namespace {
struct RenderArgs {
    int frame, from, to, speed, keys;
};
}  // namespace

// Runs vireel-render FILE OUT FRAME FROM TO SPEED KEYS in place of this process; returns only
// when it cannot.
static int run_render_program(const char* file, const char* out, const RenderArgs& args)
{
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "vireel-replay: cannot find where this program lives\n");
        return REPLAY_EXIT_FAILED;
    }
    self[length] = '\0';
    char prefix[PATH_MAX], places[2][PATH_MAX + sizeof INSTALLED_LIBEXEC_DIR];
    std::snprintf(places[0], sizeof places[0], "%s", self);
    *std::strrchr(places[0], '/') = '\0';
    places[1][0] = '\0';
    if (installed_prefix(self, INSTALLED_BIN_DIR, prefix, sizeof prefix) == 0 && prefix[0])
        std::snprintf(places[1], sizeof places[1], "%s/%s", prefix, INSTALLED_LIBEXEC_DIR);
    char numbers[5][16];
    const int values[5] = {args.frame, args.from, args.to, args.speed, args.keys};
    for (int i = 0; i < 5; i++)
        std::snprintf(numbers[i], sizeof numbers[i], "%d", values[i]);
    for (const char* place : places) {
        char program[sizeof places[0] + sizeof RENDER_PROGRAM];
        if (!place[0] || std::snprintf(program, sizeof program, "%s/%s", place, RENDER_PROGRAM) >= static_cast<int>(sizeof program))
            continue;
        if (access(program, X_OK) != 0)
            continue;
        std::fflush(nullptr);
        execl(program, program, file, out, numbers[0], numbers[1], numbers[2], numbers[3], numbers[4],
              static_cast<char*>(nullptr));
    }
    std::fprintf(stderr, "vireel-replay: cannot run vireel-render, which draws the frames\n");
    return REPLAY_EXIT_FAILED;
}

// The options of render that take a number of 1 or more, one row an option.
namespace {
struct NumberOption {
    const char* name;
    int RenderArgs::*field;
};
}  // namespace
static const NumberOption number_options[] = {
    {"--frame", &RenderArgs::frame},
    {"--from", &RenderArgs::from},
    {"--to", &RenderArgs::to},
    {"--speed", &RenderArgs::speed},
};

// Reads the option at argv[*i] (and its number) into `args`: 1 when it was one, 0 when it is no
// option, -1 after a usage error.
static int render_option(int argc, char** argv, int* i, RenderArgs* args)
{
    if (std::strcmp(argv[*i], "--keys") == 0) {
        args->keys = 1;
        return 1;
    }
    for (const NumberOption& option : number_options) {
        if (std::strcmp(argv[*i], option.name) != 0)
            continue;
        if (*i + 1 >= argc || parse_frame(argv[*i + 1], &(args->*option.field)) != 0) {
            char why[64];
            std::snprintf(why, sizeof why, "%s needs a number of 1 or more", option.name);
            usage_error(why);
            return -1;
        }
        (*i)++;
        return 1;
    }
    return 0;
}

// render FILE OUT [options], the options before, between or after the two names.
static int render_command(int argc, char** argv)
{
    const char* names[2] = {nullptr, nullptr};
    int name_count = 0;
    RenderArgs args = {0, 0, 0, 1, 0};
    for (int i = 0; i < argc; i++) {
        int option = render_option(argc, argv, &i, &args);
        if (option < 0)
            return REPLAY_EXIT_USAGE;
        if (option > 0)
            continue;
        if (name_count == 2)
            return usage_error("render takes FILE and OUT");
        names[name_count++] = argv[i];
    }
    if (name_count != 2)
        return usage_error("render takes FILE and OUT");
    int kind = render_kind(names[1]);
    if (kind == RENDER_NONE)
        return usage_error("OUT must end in .png, .mp4 or .webm");
    if (args.frame > 0 && kind != RENDER_PNG)
        return usage_error("--frame goes with a .png; a video holds every frame");
    bool clip = args.from > 0 || args.to > 0 || args.speed != 1;
    if (clip && kind == RENDER_PNG)
        return usage_error("--from, --to and --speed go with a video; a .png holds one frame (--frame)");
    if (args.to > 0 && args.to < args.from)
        return usage_error("--to comes before --from");
    return run_render_program(names[0], names[1], args);
}

// stats [--json] FILE|DIR..., the option anywhere.
static int stats_command(int argc, char** argv)
{
    int format = STATS_TEXT, count = 0;
    for (int i = 0; i < argc; i++) {  // the paths move to the front, in their order
        if (std::strcmp(argv[i], "--json") == 0)
            format = STATS_JSON;
        else
            argv[count++] = argv[i];
    }
    if (count == 0)
        return usage_error("stats needs at least one FILE or DIR");
    return replay_stats(argv, count, format, stdout, stderr);
}

static int run_command(int argc, char** argv)
{
    const char* command = argv[1];
    int rest = argc - 2;
    char** args = argv + 2;
    if (std::strcmp(command, "render") == 0)
        return render_command(rest, args);
    if (std::strcmp(command, "stats") == 0)
        return stats_command(rest, args);
    if (std::strcmp(command, "verify") == 0) {
        if (rest < 1)
            return usage_error("verify needs at least one FILE");
        return replay_verify(args, rest, stdout, stderr);
    }
    bool info = std::strcmp(command, "info") == 0;
    if (!info && std::strcmp(command, "trace") != 0)
        return usage_error("unknown command");
    if (rest != 1)
        return usage_error(info ? "info takes one FILE" : "trace takes one FILE");
    return info ? replay_info(args[0], stdout, stderr) : replay_trace(args[0], stdout, stderr);
}

// Output that never reached its place (a full disk, /dev/full, a closed pipe) fails the run,
// whatever the command found: stdout is flushed and closed, and a write error is exit 1 (a
// status that already says failure is kept).
static int finish_output(int status)
{
    errno = 0;
    bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
    int error = errno;
    if (std::fclose(stdout) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (!failed)
        return status;
    std::fprintf(stderr, "vireel-replay: cannot write the output: %s\n", error ? std::strerror(error) : "write error");
    return status == REPLAY_EXIT_OK ? REPLAY_EXIT_FAILED : status;
}

static int run(int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage_text, stdout);
        std::fputs(help_text, stdout);
        return REPLAY_EXIT_OK;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vireel-replay %s\n", VIREEL_VERSION);
        return REPLAY_EXIT_OK;
    }
    if (argc < 2)
        return usage_error("no command given");
    return run_command(argc, argv);
}

int main(int argc, char** argv)
{
    // A file-size limit makes a write fail with EFBIG instead of killing the tool half-way
    // (vireel-render, run in this process's place, keeps the setting).
    std::signal(SIGXFSZ, SIG_IGN);
    return finish_output(run(argc, argv));
}
