// The mixer's output on a PulseAudio stream of the game's own, through libpulse's threaded main
// loop: a buffer and requests the server can serve with few wake-ups, without ADJUST_LATENCY
// (which makes the server run its sink at a quarter of the buffer, waking it hundreds of times a
// second). libpulse is loaded only when the sound first opens, as the mixer is.
#include "platform/sdl/pulse_output.h"

#include <pulse/pulseaudio.h>

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Mixed samples waiting for the server: a power of two, far more than ever waits.
enum { QUEUE_BYTES = 1 << 14, BYTES_PER_FRAME = 2 };

// One row a libpulse function the stream uses.
#define PULSE_CALLS(X)                                                                                            \
    X(pa_threaded_mainloop_new) X(pa_threaded_mainloop_free) X(pa_threaded_mainloop_start)                       \
    X(pa_threaded_mainloop_stop) X(pa_threaded_mainloop_lock) X(pa_threaded_mainloop_unlock)                     \
    X(pa_threaded_mainloop_wait) X(pa_threaded_mainloop_signal) X(pa_threaded_mainloop_get_api)                  \
    X(pa_context_new) X(pa_context_connect) X(pa_context_disconnect) X(pa_context_unref)                         \
    X(pa_context_get_state) X(pa_context_set_state_callback) X(pa_context_errno) X(pa_strerror)                 \
    X(pa_stream_new) X(pa_stream_connect_playback) X(pa_stream_disconnect) X(pa_stream_unref)                   \
    X(pa_stream_get_state) X(pa_stream_set_state_callback) X(pa_stream_set_write_callback)                      \
    X(pa_stream_writable_size) X(pa_stream_begin_write) X(pa_stream_write) X(pa_stream_cancel_write)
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

static pa_threaded_mainloop* loop;
static pa_context* context;
static pa_stream* stream;
static int output_rate;

// Filled by the mixing thread (head), emptied by whoever holds the main loop's lock (tail).
static unsigned char queue[QUEUE_BYTES];
static std::atomic<unsigned> queue_head, queue_tail;
// Set when the server asked for more than was queued: it asks again only once it has played
// what it holds, so the mixing thread sends its next buffer itself. Otherwise only the server's
// requests send, so it is woken no more often than it asks.
static std::atomic<int> server_starved;

int pulse_output_wanted(void)
{
    const char* ours = std::getenv("VIREEL_AUDIO");
    if (ours && std::strcmp(ours, "sdl") == 0)
        return 0;
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return !driver || !*driver || std::strcmp(driver, "pulseaudio") == 0 || std::strcmp(driver, "pulse") == 0;
}

// With the main loop's lock held: as much of the queue as the server wants now.
static void send_queued(void)
{
    size_t wanted = pulse.pa_stream_writable_size(stream);
    if (wanted == static_cast<size_t>(-1))
        return;
    unsigned tail = queue_tail.load(std::memory_order_relaxed);
    size_t queued = queue_head.load(std::memory_order_acquire) - tail;
    size_t bytes = queued < wanted ? queued : wanted;
    bytes -= bytes % BYTES_PER_FRAME;
    server_starved = queued < wanted;
    if (bytes == 0)
        return;
    void* data = nullptr;
    if (pulse.pa_stream_begin_write(stream, &data, &bytes) < 0 || !data)
        return;
    for (size_t done = 0; done < bytes;) {
        size_t at = (tail + done) % QUEUE_BYTES;
        size_t piece = bytes - done < QUEUE_BYTES - at ? bytes - done : QUEUE_BYTES - at;
        std::memcpy(static_cast<unsigned char*>(data) + done, queue + at, piece);
        done += piece;
    }
    if (pulse.pa_stream_write(stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
        pulse.pa_stream_cancel_write(stream);
        return;
    }
    queue_tail.store(tail + static_cast<unsigned>(bytes), std::memory_order_release);
}

// The server asks for more: what is queued goes at once (the main loop's lock is held here).
static void on_writable(pa_stream*, size_t, void*) { send_queued(); }

static void on_state(void*) { pulse.pa_threaded_mainloop_signal(loop, 0); }
static void on_context_state(pa_context*, void*) { on_state(nullptr); }
static void on_stream_state(pa_stream*, void*) { on_state(nullptr); }

// With the lock held: waits for the context to be ready; 0, or -1 when it failed.
static int wait_for_context(void)
{
    for (;;) {
        pa_context_state_t state = pulse.pa_context_get_state(context);
        if (state == PA_CONTEXT_READY)
            return 0;
        if (!PA_CONTEXT_IS_GOOD(state))
            return -1;
        pulse.pa_threaded_mainloop_wait(loop);
    }
}

static int wait_for_stream(void)
{
    for (;;) {
        pa_stream_state_t state = pulse.pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            return 0;
        if (!PA_STREAM_IS_GOOD(state))
            return -1;
        pulse.pa_threaded_mainloop_wait(loop);
    }
}

static uint32_t bytes_of_ms(int ms)
{
    return static_cast<uint32_t>(static_cast<long long>(output_rate) * ms / 1000 * BYTES_PER_FRAME);
}

// With the lock held: the playback stream, connected.
static int open_stream(void)
{
    pa_sample_spec format = {PA_SAMPLE_S16NE, static_cast<uint32_t>(output_rate), 1};
    stream = pulse.pa_stream_new(context, "Vireel", &format, nullptr);
    if (!stream)
        return -1;
    pulse.pa_stream_set_state_callback(stream, on_stream_state, nullptr);
    pulse.pa_stream_set_write_callback(stream, on_writable, nullptr);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = bytes_of_ms(PULSE_BUFFER_MS);
    attr.prebuf = static_cast<uint32_t>(-1);  // plays once the buffer is full, and again after a gap
    attr.minreq = bytes_of_ms(PULSE_REQUEST_MS);
    attr.fragsize = static_cast<uint32_t>(-1);
    if (pulse.pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
        return -1;
    return wait_for_stream();
}

int pulse_output_open(int rate)
{
    if (load_pulse() != 0)
        return -1;
    output_rate = rate;
    queue_head = queue_tail = 0;
    server_starved = 1;
    loop = pulse.pa_threaded_mainloop_new();
    context = loop ? pulse.pa_context_new(pulse.pa_threaded_mainloop_get_api(loop), "Vireel") : nullptr;
    if (!context) {
        pulse_output_close();
        return -1;
    }
    pulse.pa_context_set_state_callback(context, on_context_state, nullptr);
    // No server started for us: without one, SDL's audio is the way.
    if (pulse.pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        pulse_output_close();
        return -1;
    }
    int ok = pulse.pa_threaded_mainloop_start(loop) == 0;
    if (ok) {
        pulse.pa_threaded_mainloop_lock(loop);
        ok = wait_for_context() == 0 && open_stream() == 0;
        pulse.pa_threaded_mainloop_unlock(loop);
    }
    if (!ok) {
        pulse_output_close();
        return -1;
    }
    return 0;
}

static void sleep_ns(long long ns)
{
    timespec pause = {static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
    while (nanosleep(&pause, &pause) == EINTR) {
    }
}

void pulse_output_push(const void* samples, int bytes, int ahead_frames)
{
    unsigned head = queue_head.load(std::memory_order_relaxed);
    unsigned room = QUEUE_BYTES - (head - queue_tail.load(std::memory_order_acquire));
    unsigned take = static_cast<unsigned>(bytes) < room ? static_cast<unsigned>(bytes) : room;  // a stalled server loses the rest
    for (unsigned done = 0; done < take;) {
        unsigned at = (head + done) % QUEUE_BYTES;
        unsigned piece = take - done < QUEUE_BYTES - at ? take - done : QUEUE_BYTES - at;
        std::memcpy(queue + at, static_cast<const unsigned char*>(samples) + done, piece);
        done += piece;
    }
    queue_head.store(head + take, std::memory_order_release);
    if (server_starved) {
        pulse.pa_threaded_mainloop_lock(loop);
        send_queued();
        pulse.pa_threaded_mainloop_unlock(loop);
    }
    // Ahead of the server: the mixing thread waits out the excess, one buffer at most.
    long long waiting = (queue_head.load() - queue_tail.load()) / BYTES_PER_FRAME;
    long long excess = waiting - ahead_frames;
    long long most = bytes / BYTES_PER_FRAME;
    if (excess > most / 4)
        sleep_ns((excess < most ? excess : most) * 1000000000LL / output_rate);
}

void pulse_output_close(void)
{
    if (loop)
        pulse.pa_threaded_mainloop_stop(loop);
    if (stream) {
        pulse.pa_stream_disconnect(stream);
        pulse.pa_stream_unref(stream);
    }
    if (context) {
        pulse.pa_context_disconnect(context);
        pulse.pa_context_unref(context);
    }
    if (loop)
        pulse.pa_threaded_mainloop_free(loop);
    stream = nullptr;
    context = nullptr;
    loop = nullptr;
}
