// The game's own PulseAudio stream: the mixer's output handed to the sound server with a buffer
// and requests chosen for how seldom the server must wake, in place of SDL's PulseAudio driver.
#pragma once

// What the server holds for the stream, and how much it asks for at a time, in milliseconds,
// chosen with bench/pulse_floor.sh (the cheapest bare stream within the latency limit runs the
// sink about 22 ms a wake, as this pair does) and bench/sound_latency.sh: a turn is heard within a
// frame and 43 ms of its key. Without ADJUST_LATENCY the server runs its sink at the buffer less
// two requests, 22 ms, about the 23 ms the mixer fills at a time, so the server is woken about as
// often by the game's buffers as by its own requests. The mixer's own buffer comes on top.
enum { PULSE_BUFFER_MS = 34, PULSE_REQUEST_MS = 6 };

// Called when the sound device opens: whether this run should try the stream at all (no other
// SDL driver asked for, VIREEL_AUDIO not "sdl").
int pulse_output_wanted(void);
// Connects to the sound server and opens a playback stream of 16-bit samples at `rate`, mono.
// Returns 0, or -1 (no server, no libpulse): SDL's audio is used instead.
int pulse_output_open(int rate);
// Each buffer the mixing thread mixed: sent at once if the server has asked for
// more, else when it next asks (the thread waits a buffer's time at most), with what the server
// sent meanwhile handled on the way. Nothing else runs the stream while the device is open.
void pulse_output_push(const void* samples, int bytes);
// When the device closes, after the mixing thread has stopped.
void pulse_output_close(void);
