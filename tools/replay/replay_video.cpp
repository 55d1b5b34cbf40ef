// The encoder process: fork and execvp with an argument vector, raw frames down a pipe.
#include "replay/replay_video.h"

#include "platform/i_video.h"

#include <bit>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

enum { FRAME_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT * 4, PIPE_BYTES = 1 << 20, EXIT_EXEC_FAILED = 127 };

// A back-buffer pixel is a native 32-bit 0x00RRGGBB; its bytes in memory name the raw format.
static const char* const raw_pixel_format = std::endian::native == std::endian::little ? "bgr0" : "0rgb";

static void (*sigpipe_before)(int) = SIG_DFL;

// In the child: stdin from the frame pipe, stdout onto stderr so the tool's own output stays
// clean, then the encoder. When exec fails its errno goes back through `status_fd`.
[[noreturn]] static void run_encoder(char* const argv[], int frames_fd, int status_fd)
{
    dup2(frames_fd, STDIN_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    execvp(argv[0], argv);
    int error = errno;
    ssize_t ignored = write(status_fd, &error, sizeof error);
    (void)ignored;
    _exit(EXIT_EXEC_FAILED);
}

// Tells `err` what could not be done and why; returns -1 for the caller to pass on.
static int report_error(FILE* err, const char* what, const char* program, int error)
{
    std::fprintf(err, "vireel-replay: cannot %s %s: %s\n", what, program, std::strerror(error));
    return -1;
}

static void report_exec_failure(const char* program, int error, FILE* err)
{
    if (error == ENOENT)
        std::fprintf(err, "vireel-replay: %s is not installed (it is needed to write videos; "
                          "install the ffmpeg package, or render one frame to a .png)\n", program);
    else
        std::fprintf(err, "vireel-replay: cannot run %s: %s\n", program, std::strerror(error));
}

int start_video(const char* program, const char* out_path, const char* container, VideoPipe* video,
                FILE* err)
{
    video->pid = -1;
    video->fd = -1;
    video->frames = 0;
    video->broken = 0;
    // "file:" keeps a name such as "-x.mp4" or "pipe:1.mp4" from reading as an option or a protocol.
    std::string target = std::string("file:") + out_path;
    const char* argv[] = {program, "-hide_banner", "-loglevel", "error", "-y",
                          "-f", "rawvideo", "-pixel_format", raw_pixel_format,
                          "-video_size", "640x480", "-framerate", "60", "-i", "pipe:0",
                          "-pix_fmt", "yuv420p", "-f", container, target.c_str(), nullptr};
    int frames[2], status[2];
    if (pipe2(frames, O_CLOEXEC) != 0)
        return report_error(err, "make a pipe for", program, errno);
    if (pipe2(status, O_CLOEXEC) != 0) {
        int error = errno;
        close(frames[0]);
        close(frames[1]);
        return report_error(err, "make a pipe for", program, error);
    }
    std::fflush(err);
    pid_t pid = fork();
    int fork_error = errno;
    if (pid == 0)
        run_encoder(const_cast<char* const*>(argv), frames[0], status[1]);
    close(frames[0]);
    close(status[1]);
    if (pid < 0) {
        close(frames[1]);
        close(status[0]);
        return report_error(err, "start", program, fork_error);
    }
    // The status pipe closes on a successful exec and carries errno on a failed one.
    int error = 0;
    ssize_t got;
    do {
        got = read(status[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(status[0]);
    if (got == sizeof error) {
        close(frames[1]);
        waitpid(pid, nullptr, 0);
        report_exec_failure(program, error, err);
        return -1;
    }
    // A roomier pipe moves a 1.2 MB frame in a few wake-ups instead of twenty (a hint only).
    fcntl(frames[1], F_SETPIPE_SZ, PIPE_BYTES);
    // An encoder that quits early must not kill the tool: the failed write reports it instead.
    sigpipe_before = std::signal(SIGPIPE, SIG_IGN);
    video->pid = pid;
    video->fd = frames[1];
    return 0;
}

int write_video_frame(VideoPipe* video, const unsigned* pixels)
{
    if (video->broken || video->fd < 0)
        return -1;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(pixels);
    size_t left = FRAME_BYTES;
    while (left > 0) {
        ssize_t written = write(video->fd, bytes, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            video->broken = 1;
            return -1;
        }
        bytes += written;
        left -= static_cast<size_t>(written);
    }
    video->frames++;
    return 0;
}

int finish_video(VideoPipe* video, const char* program, FILE* err)
{
    if (video->pid < 0)
        return -1;
    close(video->fd);
    video->fd = -1;
    int status = 0;
    while (waitpid(video->pid, &status, 0) < 0 && errno == EINTR) {
    }
    video->pid = -1;
    std::signal(SIGPIPE, sigpipe_before);
    bool encoder_ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (video->broken) {
        std::fprintf(err, "vireel-replay: %s stopped reading after %d frames\n", program, video->frames);
        return -1;
    }
    if (!encoder_ok) {
        if (WIFEXITED(status))
            std::fprintf(err, "vireel-replay: %s failed (exit status %d)\n", program, WEXITSTATUS(status));
        else
            std::fprintf(err, "vireel-replay: %s was ended by signal %d\n", program, WTERMSIG(status));
        return -1;
    }
    return 0;
}
