// The mixer's output on a PulseAudio stream of the game's own: a buffer and requests the server
// can serve with few wake-ups, without ADJUST_LATENCY (which makes the server run its sink at a
// quarter of the buffer, waking it hundreds of times a second). The mixing thread runs libpulse's
// plain main loop itself: each buffer it mixes goes to the server as soon as the server has asked
// for it, so the server hears from the game once a request, as from a bare client, and no thread
// of libpulse's own wakes for it. libpulse is loaded only when the sound first opens, as the
// mixer is.
#include "platform/sdl/pulse_output.h"

#include <pulse/pulseaudio.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

enum { BYTES_PER_FRAME = 2 };

// One row a libpulse function the stream uses.
#define PULSE_CALLS(X)                                                                                            \
    X(pa_mainloop_new) X(pa_mainloop_free) X(pa_mainloop_get_api) X(pa_mainloop_prepare) X(pa_mainloop_poll)    \
    X(pa_mainloop_dispatch) X(pa_context_new) X(pa_context_connect) X(pa_context_disconnect) X(pa_context_unref) \
    X(pa_context_get_state) X(pa_stream_new) X(pa_stream_connect_playback) X(pa_stream_disconnect)               \
    X(pa_stream_unref) X(pa_stream_get_state) X(pa_stream_writable_size) X(pa_stream_write)
static struct {
#define PULSE_POINTER(name) decltype(&::name) name;
    PULSE_CALLS(PULSE_POINTER)
#undef PULSE_POINTER
} pulse;
static int pulse_loaded;
static const char PULSE_LIBRARY[] = "libpulse.so.0";

static int load_pulse(void)
{
    if (pulse_loaded)
        return 0;
    void* library = dlopen(PULSE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return -1;
#define PULSE_FIND(name) pulse.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));
    PULSE_CALLS(PULSE_FIND)
#undef PULSE_FIND
#define PULSE_FOUND(name) &&pulse.name
    pulse_loaded = 1 PULSE_CALLS(PULSE_FOUND);
#undef PULSE_FOUND
    return pulse_loaded ? 0 : -1;
}

static pa_mainloop* loop;
static pa_context* context;
static pa_stream* stream;
static int output_rate;

// How long the stream may take to connect before SDL's audio is used instead.
enum { CONNECT_WAIT_MS = 2000 };

int pulse_output_wanted(void)
{
    const char* ours = std::getenv("VIREEL_AUDIO");
    if (ours && std::strcmp(ours, "sdl") == 0)
        return 0;
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return !driver || !*driver || std::strcmp(driver, "pulseaudio") == 0 || std::strcmp(driver, "pulse") == 0;
}

static long long clock_us(void)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000LL + t.tv_nsec / 1000;
}

// Handles what the server sent and sends what waits for it, waiting for the server at most
// `wait_us` (0: not at all). 0, or -1 when the connection is broken.
static int run_loop(long long wait_us)
{
    if (pulse.pa_mainloop_prepare(loop, static_cast<int>(wait_us)) < 0 || pulse.pa_mainloop_poll(loop) < 0)
        return -1;
    return pulse.pa_mainloop_dispatch(loop) < 0 ? -1 : 0;
}

static int context_ready(void) { return pulse.pa_context_get_state(context) == PA_CONTEXT_READY; }
static int stream_ready(void) { return pulse.pa_stream_get_state(stream) == PA_STREAM_READY; }
static int context_failed(void) { return !PA_CONTEXT_IS_GOOD(pulse.pa_context_get_state(context)); }
static int stream_failed(void) { return context_failed() || !PA_STREAM_IS_GOOD(pulse.pa_stream_get_state(stream)); }

// Runs the loop until `ready`, for CONNECT_WAIT_MS at most; 0, or -1 when `failed` or too late.
static int wait_until(int (*ready)(void), int (*failed)(void))
{
    long long deadline = clock_us() + CONNECT_WAIT_MS * 1000LL;
    for (long long now = clock_us(); !ready(); now = clock_us()) {
        if (failed() || now >= deadline || run_loop(deadline - now) != 0)
            return -1;
    }
    return 0;
}

static uint32_t bytes_of_ms(int ms)
{
    return static_cast<uint32_t>(static_cast<long long>(output_rate) * ms / 1000 * BYTES_PER_FRAME);
}

// The playback stream, connected.
static int open_stream(void)
{
    pa_sample_spec format = {PA_SAMPLE_S16NE, static_cast<uint32_t>(output_rate), 1};
    stream = pulse.pa_stream_new(context, "Vireel", &format, nullptr);
    if (!stream)
        return -1;
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = bytes_of_ms(PULSE_BUFFER_MS);
    attr.prebuf = static_cast<uint32_t>(-1);  // plays once the buffer is full, and again after a gap
    attr.minreq = bytes_of_ms(PULSE_REQUEST_MS);
    attr.fragsize = static_cast<uint32_t>(-1);
    if (pulse.pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
        return -1;
    return wait_until(stream_ready, stream_failed);
}

int pulse_output_open(int rate)
{
    if (load_pulse() != 0)
        return -1;
    output_rate = rate;
    loop = pulse.pa_mainloop_new();
    context = loop ? pulse.pa_context_new(pulse.pa_mainloop_get_api(loop), "Vireel") : nullptr;
    // No server started for us: without one, SDL's audio is the way.
    if (!context || pulse.pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        wait_until(context_ready, context_failed) != 0 || open_stream() != 0) {
        pulse_output_close();
        return -1;
    }
    return 0;
}

void pulse_output_push(const void* samples, int bytes)
{
    if (!stream || run_loop(0) != 0 || !stream_ready())
        return;  // the server went away: silence until the device opens again
    // The whole buffer goes as soon as the server wants anything: waiting until it wants all of it
    // would leave its buffer near empty when its sink next takes its share. A mixer ahead of the
    // server (SDL's dummy driver waits whole milliseconds, a little less than a buffer) waits for
    // the next request, a buffer's time at most, so the buffer held stays what was asked for.
    long long deadline = clock_us() + static_cast<long long>(bytes) / BYTES_PER_FRAME * 1000000LL / output_rate;
    for (long long now = clock_us(); pulse.pa_stream_writable_size(stream) == 0 && now < deadline;
         now = clock_us()) {
        if (run_loop(deadline - now) != 0)
            return;
    }
    if (pulse.pa_stream_write(stream, samples, static_cast<size_t>(bytes), nullptr, 0, PA_SEEK_RELATIVE) == 0)
        run_loop(0);  // on its way now, not at the next buffer
}

void pulse_output_close(void)
{
    if (stream) {
        pulse.pa_stream_disconnect(stream);
        pulse.pa_stream_unref(stream);
    }
    if (context) {
        pulse.pa_context_disconnect(context);
        pulse.pa_context_unref(context);
    }
    if (loop)
        pulse.pa_mainloop_free(loop);
    stream = nullptr;
    context = nullptr;
    loop = nullptr;
}
