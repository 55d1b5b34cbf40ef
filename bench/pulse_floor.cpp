// The least a PulseAudio stream costs the sound server: a bare client playing silence at the
// game's rate and format, with a buffer and requests of its caller's choice and nothing else to
// do. bench/pulse_floor.sh tries many sizes to find the cheapest; bench/live_cost.sh plays that
// one beside the game, so the server's share for the game's stream can be read against it.
// Usage: pulse_floor [buffer_ms request_ms [adjust]]   (the game's own sizes by default; "adjust"
// asks the server to adjust its latency to the buffer, as SDL's driver does); runs until killed.
#include "platform/i_audio.h"
#include "platform/sdl/pulse_output.h"

#include <pulse/pulseaudio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int BYTES_PER_FRAME = 2;
char silence[1 << 16];

void on_writable(pa_stream* stream, size_t bytes, void*)
{
    while (bytes > 0) {
        size_t piece = bytes < sizeof silence ? bytes : sizeof silence;
        pa_stream_write(stream, silence, piece, nullptr, 0, PA_SEEK_RELATIVE);
        bytes -= piece;
    }
}

uint32_t bytes_of_ms(int ms) { return static_cast<uint32_t>(AUDIO_MIX_RATE * ms / 1000 * BYTES_PER_FRAME); }

void on_context_state(pa_context* context, void* buffer)
{
    if (pa_context_get_state(context) == PA_CONTEXT_FAILED) {
        std::fprintf(stderr, "pulse_floor: %s\n", pa_strerror(pa_context_errno(context)));
        std::exit(1);
    }
    if (pa_context_get_state(context) != PA_CONTEXT_READY)
        return;
    const int* ms = static_cast<const int*>(buffer);
    pa_stream_flags_t flags = ms[2] ? PA_STREAM_ADJUST_LATENCY : PA_STREAM_NOFLAGS;
    pa_sample_spec format = {PA_SAMPLE_S16NE, AUDIO_MIX_RATE, 1};
    pa_stream* stream = pa_stream_new(context, "pulse_floor", &format, nullptr);
    pa_buffer_attr attr = {static_cast<uint32_t>(-1), bytes_of_ms(ms[0]), static_cast<uint32_t>(-1), bytes_of_ms(ms[1]),
                           static_cast<uint32_t>(-1)};
    pa_stream_set_write_callback(stream, on_writable, nullptr);
    if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        std::fprintf(stderr, "pulse_floor: %s\n", pa_strerror(pa_context_errno(context)));
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    static int ms[3] = {PULSE_BUFFER_MS, PULSE_REQUEST_MS, 0};
    if (argc >= 3) {
        ms[0] = std::atoi(argv[1]);
        ms[1] = std::atoi(argv[2]);
        ms[2] = argc > 3 && std::strcmp(argv[3], "adjust") == 0;
    }
    if (ms[0] <= 0 || ms[1] <= 0) {
        std::fprintf(stderr, "usage: pulse_floor [buffer_ms request_ms [adjust]]\n");
        return 2;
    }
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "pulse_floor");
    pa_context_set_state_callback(context, on_context_state, ms);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        std::fprintf(stderr, "pulse_floor: no server: %s\n", pa_strerror(pa_context_errno(context)));
        return 1;
    }
    int status = 0;
    pa_mainloop_run(loop, &status);
    return status;
}
