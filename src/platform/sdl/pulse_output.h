// The game's own PulseAudio stream: the mixer's output handed to the sound server with a buffer
// and requests chosen for how seldom the server must wake, in place of SDL's PulseAudio driver.
#pragma once

// What the server holds for the stream, and how much it asks for at a time, in milliseconds,
// chosen with bench/sound_latency.sh and bench/live_cost.sh (bench/pulse_floor plays a bare
// stream with the same two): a turn is heard within a frame and 43 ms of its key. The mixer's own
// buffer and what waits for the server come on top of the buffer.
enum { PULSE_BUFFER_MS = 40, PULSE_REQUEST_MS = 10 };

// Called when the sound device opens: whether this run should try the stream at all (no other
// SDL driver asked for, VIREEL_AUDIO not "sdl").
int pulse_output_wanted(void);
// Connects to the sound server and opens a playback stream of 16-bit samples at `rate`, mono.
// Returns 0, or -1 (no server, no libpulse): SDL's audio is used instead.
int pulse_output_open(int rate);
// Each buffer the mixing thread mixed, queued for the stream. When more than a
// quarter of a buffer beyond `ahead_frames` waits, the thread sleeps for the excess (a buffer at
// most), so a mixer that runs ahead of the server keeps its pace without waking for each buffer.
void pulse_output_push(const void* samples, int bytes, int ahead_frames);
// Called when the device closes, after the mixing thread has stopped.
void pulse_output_close(void);
