// Sound effects and music: the service the game asks of the machine's audio, by small int ids.
// Implemented with the same calls over SDL2_mixer in sdl/, WebAudio in web/ and headless in null/, which
// records which sound started on which frame.
#pragma once

enum { AUDIO_SOUND_SLOTS = 64, AUDIO_MUSIC_SLOTS = 4, AUDIO_FULL_VOLUME = 128, AUDIO_NO_MUSIC = -1 };
// The desktop device's rate: sample frames a second, mono (the music's own rate).
enum { AUDIO_MIX_RATE = 22050 };

// Once, after i_start (and after i_audio_mute when the game
// starts muted). Opens the audio device (22.05 kHz mono, a buffer of 1024 samples) unless muted: the
// device is open only while a sound can be heard. Returns 0, or -1 when there is no usable
// device: then every later call does nothing and the game runs silent (said once on stderr).
int i_audio_start(void);

// For each sound and piece of music in the sound table: loads a
// WAV (sound) or Ogg Vorbis (music) file into slot `id`. Returns 0, or -1 when the file is
// missing or unreadable (said once on stderr; that slot stays silent).
int i_load_sound(int id, const char* path);
int i_load_music(int id, const char* path);

// Called on the frame of an event: starts the sound in slot `id` at `volume` (0..128) on a free
// channel (the oldest one when all are busy). Nothing for an empty slot or a volume of 0.
void i_play_sound(int id, int volume);
// Called when muting: every sound still ringing stops.
void i_stop_sounds(void);

// When the piece wanted changes: fades out whatever plays over `fade_ms`,
// then fades `id` in over `fade_ms` from `start_ms` into the piece, looping for ever.
// AUDIO_NO_MUSIC only fades out. Never waits for the fade.
void i_play_music(int id, int fade_ms, int start_ms);
// Where the music is, in milliseconds from the start of its piece (0 when none plays).
int i_music_position_ms(void);
// Once a pass: the music's loudness, 0..128 (the pause lowers it); the
// mixer is told only of a change.
void i_set_music_volume(int volume);
// Once a pass: starts music waiting for a fade-out to end (the mixer is
// looked at only while one waits).
void i_audio_frame(void);

// While the game stands still (minimised, without the focus, a page in the background): 1 stops
// every sound and closes the device, remembering where the music was; 0 opens it again and the
// music goes on from there, faded in.
void i_audio_hold(int on);
// Called when the player mutes (1) or unmutes (0), before i_audio_start too: muted, the device
// is closed as by i_audio_hold, so no sound stream runs at all.
void i_audio_mute(int on);
// The piece the game last asked for, playing or to be played when the device opens again;
// AUDIO_NO_MUSIC once it failed to start (the game asks again when the scene changes).
int i_music_current(void);
// 1 while the device is open (tests, the benchmark); always 0 headless.
int i_audio_device_open(void);

// Read by the mixing benchmark: the mixing thread's CPU time from the end of its first buffer on,
// and the sample frames it has mixed, both counted from the start of the process (never reset,
// so a benchmark takes the difference of two readings); both 0 headless or without a device.
void i_audio_mix_cost(long long* cpu_ns, long long* frames);

// Once at the end, before i_shutdown: stops and frees everything.
void i_audio_shutdown(void);
