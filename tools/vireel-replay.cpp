// vireel-replay: checks, traces and renders replay files with the game's own code, headless.
// Everything but render needs the rules alone; render runs vireel-render, which draws.
#include "platform/install_dirs.h"
#include "replay/replay_commands.h"
#include "replay/replay_stats.h"
#include "save/command_line.h"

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

// The options of render, one row an option: the numbers, counted from 1, and --keys.
namespace {
struct RenderOption {
    CommandOption how;
    int RenderArgs::*field;
};
struct PlainOption {
    CommandOption how;
};
}  // namespace
static const RenderOption render_options[] = {
    {{"--frame", TAKES_NUMBER, 1, INT_MAX, nullptr}, &RenderArgs::frame},
    {{"--from", TAKES_NUMBER, 1, INT_MAX, nullptr}, &RenderArgs::from},
    {{"--to", TAKES_NUMBER, 1, INT_MAX, nullptr}, &RenderArgs::to},
    {{"--speed", TAKES_NUMBER, 1, INT_MAX, nullptr}, &RenderArgs::speed},
    {{"--keys", TAKES_NOTHING, 0, 0, nullptr}, &RenderArgs::keys},
};
static const PlainOption stats_options[] = {{{"--json", TAKES_NOTHING, 0, 0, nullptr}}};
static const PlainOption answer_options[] = {
    {{"--help", TAKES_NOTHING, 0, 0, nullptr}},
    {{"-h", TAKES_NOTHING, 0, 0, nullptr}},
    {{"--version", TAKES_NOTHING, 0, 0, nullptr}},
};

// A command's files, each in its place in argv (info, trace and verify take no option):
// their count, or -1 after a usage error.
static int read_files(CommandLine* line, char** argv)
{
    int count = 0, found;
    CommandArgument argument;
    char message[256];
    while ((found = read_command_argument(line, nullptr, 0, 0, &argument, message, sizeof message)) == COMMAND_ARGUMENT)
        argv[count++] = const_cast<char*>(argument.text);
    if (found == COMMAND_ERROR) {
        usage_error(message);
        return -1;
    }
    return count;
}

// render FILE OUT [options], the options before, between or after the two names.
static int render_command(CommandLine* line)
{
    const char* names[2] = {nullptr, nullptr};
    int name_count = 0, found;
    RenderArgs args = {0, 0, 0, 1, 0};
    CommandArgument argument;
    const RenderOption* row = nullptr;
    char message[256];
    while ((found = next_command_argument(line, render_options, &row, &argument, message, sizeof message)) == COMMAND_ARGUMENT) {
        if (row) {
            args.*row->field = row->how.takes == TAKES_NUMBER ? argument.number : 1;
            continue;
        }
        if (name_count == 2)
            return usage_error("render takes FILE and OUT");
        names[name_count++] = argument.text;
    }
    if (found == COMMAND_ERROR)
        return usage_error(message);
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
static int stats_command(CommandLine* line, char** argv)
{
    int format = STATS_TEXT, count = 0, found;
    CommandArgument argument;
    const PlainOption* row = nullptr;
    char message[256];
    while ((found = next_command_argument(line, stats_options, &row, &argument, message, sizeof message)) == COMMAND_ARGUMENT) {
        if (row)
            format = STATS_JSON;
        else
            argv[count++] = const_cast<char*>(argument.text);  // the paths move to the front, in their order
    }
    if (found == COMMAND_ERROR)
        return usage_error(message);
    if (count == 0)
        return usage_error("stats needs at least one FILE or DIR");
    return replay_stats(argv, count, format, stdout, stderr);
}

static int run_command(const char* command, CommandLine* line, char** argv)
{
    if (std::strcmp(command, "render") == 0)
        return render_command(line);
    if (std::strcmp(command, "stats") == 0)
        return stats_command(line, argv);
    bool verify = std::strcmp(command, "verify") == 0, info = std::strcmp(command, "info") == 0;
    if (!verify && !info && std::strcmp(command, "trace") != 0)
        return usage_error("unknown command");
    int rest = read_files(line, argv);
    if (rest < 0)
        return REPLAY_EXIT_USAGE;
    if (verify)
        return rest < 1 ? usage_error("verify needs at least one FILE") : replay_verify(argv, rest, stdout, stderr);
    if (rest != 1)
        return usage_error(info ? "info takes one FILE" : "trace takes one FILE");
    return info ? replay_info(argv[0], stdout, stderr) : replay_trace(argv[0], stdout, stderr);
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

// --help, --version or the command, and what follows it; the command's words are gathered at
// the front of argv.
static int run(int argc, char** argv)
{
    CommandLine line;
    start_command_line(&line, argc, argv, 1);
    CommandArgument argument;
    const PlainOption* row = nullptr;
    char message[256];
    int found = next_command_argument(&line, answer_options, &row, &argument, message, sizeof message);
    if (found == COMMAND_END)
        return usage_error("no command given");
    if (found == COMMAND_ERROR)
        return usage_error(message);
    if (row && std::strcmp(row->how.name, "--version") == 0) {
        std::printf("vireel-replay %s\n", VIREEL_VERSION);
        return REPLAY_EXIT_OK;
    }
    if (row) {
        std::fputs(usage_text, stdout);
        std::fputs(help_text, stdout);
        return REPLAY_EXIT_OK;
    }
    return run_command(argument.text, &line, argv + 1);
}

int main(int argc, char** argv)
{
    // A file-size limit makes a write fail with EFBIG instead of killing the tool half-way
    // (vireel-render, run in this process's place, keeps the setting).
    std::signal(SIGXFSZ, SIG_IGN);
    return finish_output(run(argc, argv));
}
