// Makes every sound of the game into Vireel_Data/sound/, the same bytes on every run: the
// effects as WAV files synthesised from a few oscillators and a fixed-seed noise, and the music
// as Ogg Vorbis, rendered from the note tables in this file.
//
// Usage: make_sounds [sound-folder]   (default: Vireel_Data/sound, relative to the repository root)
//
// Effects are mono 16-bit PCM. The short clicks are made at 48 kHz so their brightness sits
// above the music, which is mono at 22.05 kHz; longer effects are 24 kHz. A note is a pitch in
// semitones from A4 (440 Hz); tunes are written as one string a bar, eighth notes, with note
// names ("A4", "C#5"), "-" to hold the note before, and "." for a rest.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const double PI = 3.14159265358979323846;

// ---------------------------------------------------------------------------------------------
// A sound being made: samples in -1..1 at one rate

enum { MAX_SAMPLES = 22050 * 100 };  // room for the longest piece of music

struct Sound {
    int rate;
    int length;
    float s[MAX_SAMPLES];
};
static Sound sound;

static void begin_sound(int rate, double seconds)
{
    sound.rate = rate;
    sound.length = static_cast<int>(seconds * rate);
    std::memset(sound.s, 0, sizeof sound.s);
}

// The generator's noise: a xorshift restarted for each sound from its file name, so a sound's
// bytes depend on nothing but its own name and code (not on its place in the tables).
static unsigned noise_state;
static void seed_noise(const char* name)
{
    unsigned seed = 2166136261u;  // FNV-1a
    for (const char* c = name; *c; c++)
        seed = (seed ^ static_cast<unsigned char>(*c)) * 16777619u;
    noise_state = seed * 2654435761u + 1u;
}
static double noise(void)
{
    noise_state ^= noise_state << 13;
    noise_state ^= noise_state >> 17;
    noise_state ^= noise_state << 5;
    return (noise_state & 0xFFFFFF) / static_cast<double>(0x800000) - 1.0;
}

static double pitch_hz(double semitones_from_a4) { return 440.0 * std::pow(2.0, semitones_from_a4 / 12.0); }

enum Wave { SINE, SQUARE, TRIANGLE, SAW, PULSE25 };

static double oscillator(Wave wave, double phase)
{
    double f = phase - std::floor(phase);
    switch (wave) {
    case SINE:
        return std::sin(2 * PI * f);
    case SQUARE:
        return f < 0.5 ? 0.6 : -0.6;
    case PULSE25:
        return f < 0.25 ? 0.6 : -0.6;
    case TRIANGLE:
        return f < 0.5 ? 4 * f - 1 : 3 - 4 * f;
    case SAW:
        return 0.7 * (2 * f - 1);
    }
    return 0;
}

// A tone from `start` seconds for `seconds`, its pitch gliding from f0 to f1 (Hz), rising over
// `attack` seconds and dying away exponentially with half-life `half_life`; a short fade at its
// end keeps it from clicking. With `wrap` a tone past the end comes in again at the start.
struct Tone {
    double start, seconds;
    double f0, f1;
    Wave wave;
    double amp;
    double attack, half_life;
    double vibrato;  // depth in semitones, at 5.5 Hz
};

// The loudness of a tone or a hiss `time` seconds in: a rise over `attack`, a halving every
// `half_life` (none when 0), and a fade over the last `fade` of its samples (`left` of them remain).
static double envelope(double time, double attack, double half_life, int left, int fade)
{
    double env = attack > 0 && time < attack ? time / attack : 1.0;
    if (half_life > 0)
        env *= std::pow(0.5, time / half_life);
    if (left < fade)
        env *= static_cast<double>(left) / fade;
    return env;
}

// Adds `value` at sample `at`, which wraps round the sound's end with `wrap` (a loop's tail).
static void mix_sample(int at, double value, bool wrap)
{
    if (wrap)
        at %= sound.length;
    if (at >= 0 && at < sound.length)
        sound.s[at] += static_cast<float>(value);
}

static void add_tone(const Tone& t, bool wrap = false)
{
    int first = static_cast<int>(t.start * sound.rate);
    int count = static_cast<int>(t.seconds * sound.rate);
    double phase = 0;
    int fade = sound.rate / 200;
    for (int i = 0; i < count; i++) {
        double time = static_cast<double>(i) / sound.rate;
        double k = count > 1 ? static_cast<double>(i) / (count - 1) : 0;
        double f = t.f0 * std::pow(t.f1 / t.f0, k);
        if (t.vibrato > 0)
            f *= std::pow(2.0, t.vibrato * std::sin(2 * PI * 5.5 * time) / 12.0);
        phase += f / sound.rate;
        double env = envelope(time, t.attack, t.half_life, count - i, fade);
        mix_sample(first + i, t.amp * env * oscillator(t.wave, phase), wrap);
    }
}

// Noise through a one-pole low-pass whose cut-off glides from c0 to c1 (Hz), or a high-pass
// (the noise minus its low-passed self) with `high`.
struct Hiss {
    double start, seconds;
    double c0, c1;
    bool high;
    double amp;
    double attack, half_life;
};

static void add_hiss(const Hiss& h, bool wrap = false)
{
    int first = static_cast<int>(h.start * sound.rate);
    int count = static_cast<int>(h.seconds * sound.rate);
    double low = 0;
    int fade = sound.rate / 400;
    for (int i = 0; i < count; i++) {
        double time = static_cast<double>(i) / sound.rate;
        double k = count > 1 ? static_cast<double>(i) / (count - 1) : 0;
        double cut = h.c0 * std::pow(h.c1 / h.c0, k);
        double a = 1 - std::exp(-2 * PI * cut / sound.rate);
        double n = noise();
        low += a * (n - low);
        double v = h.high ? n - low : low;
        double env = envelope(time, h.attack, h.half_life, count - i, fade);
        mix_sample(first + i, h.amp * env * v, wrap);
    }
}

// Scales the sound so its loudest sample is `peak`.
static void normalise(double peak)
{
    float most = 0;
    for (int i = 0; i < sound.length; i++)
        most = std::fmax(most, std::fabs(sound.s[i]));
    if (most <= 0)
        return;
    for (int i = 0; i < sound.length; i++)
        sound.s[i] = static_cast<float>(sound.s[i] * peak / most);
}

static short to_pcm(float v)
{
    double x = std::round(v * 32767.0);
    return static_cast<short>(x > 32767 ? 32767 : (x < -32768 ? -32768 : x));
}

// ---------------------------------------------------------------------------------------------
// Files

static void put16(unsigned char* p, int v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
static void put32(unsigned char* p, unsigned v)
{
    for (int k = 0; k < 4; k++)
        p[k] = static_cast<unsigned char>(v >> (8 * k));
}

// A canonical 44-byte RIFF header, then the samples, little-endian.
static int write_wav(const char* path)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return -1;
    unsigned data = static_cast<unsigned>(sound.length) * 2;
    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, 1);  // mono
    put32(h + 24, static_cast<unsigned>(sound.rate));
    put32(h + 28, static_cast<unsigned>(sound.rate) * 2);
    put16(h + 32, 2);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data);
    int ok = std::fwrite(h, 1, sizeof h, f) == sizeof h;
    for (int i = 0; i < sound.length && ok; i++) {
        unsigned char b[2];
        put16(b, to_pcm(sound.s[i]));
        ok = std::fwrite(b, 1, 2, f) == 2;
    }
    return std::fclose(f) == 0 && ok ? 0 : -1;
}

static int write_pages(std::FILE* f, ogg_stream_state* os, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(os, &page) : ogg_stream_pageout(os, &page)) {
        if (std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), f) != static_cast<size_t>(page.header_len) ||
            std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), f) != static_cast<size_t>(page.body_len))
            return -1;
    }
    return 0;
}

// Variable bit rate at quality `quality` (-0.1..1); a fixed stream serial keeps the bytes the same.
static int write_ogg(const char* path, const char* title, float quality, unsigned serial)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return -1;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, sound.rate, quality) != 0) {
        std::fclose(f);
        return -1;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", title);
    vorbis_comment_add_tag(&vc, "ARTIST", "Vireel");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, static_cast<int>(serial));
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    int failed = write_pages(f, &os, true);

    const int CHUNK = 4096;
    for (int at = 0; at <= sound.length && !failed; at += CHUNK) {
        int n = sound.length - at < CHUNK ? sound.length - at : CHUNK;
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, n);
            std::memcpy(buffer[0], sound.s + at, static_cast<size_t>(n) * sizeof(float));
        }
        vorbis_analysis_wrote(&vd, n);  // 0 marks the end of the stream
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                if (write_pages(f, &os, false) != 0)
                    failed = 1;
            }
        }
        if (n <= 0)
            break;
    }
    if (!failed)
        failed = write_pages(f, &os, true);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return std::fclose(f) == 0 && !failed ? 0 : -1;
}

// ---------------------------------------------------------------------------------------------
// The effects

enum { CLICK_RATE = 48000, EFFECT_RATE = 24000 };

// A bright tick: a burst of high-passed noise over a short high sine.
static void tick(double start, double hz, double amp)
{
    add_tone({start, 0.03, hz, hz * 0.9, SINE, amp, 0.0005, 0.006, 0});
    add_hiss({start, 0.012, 9000, 9000, true, amp * 0.8, 0.0003, 0.002});
}

static void make_menu_move(void)
{
    begin_sound(CLICK_RATE, 0.07);
    add_tone({0, 0.07, 1320, 1320, TRIANGLE, 0.5, 0.002, 0.018, 0});
    tick(0, 5200, 0.25);
    normalise(0.7);
}

static void make_menu_confirm(void)
{
    begin_sound(EFFECT_RATE, 0.32);
    add_tone({0, 0.12, pitch_hz(3), pitch_hz(3), SQUARE, 0.35, 0.003, 0.05, 0});
    add_tone({0.07, 0.25, pitch_hz(10), pitch_hz(10), SQUARE, 0.35, 0.003, 0.08, 0});
    add_tone({0.07, 0.25, pitch_hz(15), pitch_hz(15), SINE, 0.3, 0.003, 0.08, 0});
    normalise(0.8);
}

static void make_help_blip(void)
{
    begin_sound(CLICK_RATE, 0.035);
    add_tone({0, 0.035, 1760, 1700, SINE, 0.5, 0.002, 0.01, 0});
    normalise(0.5);
}

static void make_page_turn(void)
{
    begin_sound(EFFECT_RATE, 0.28);
    add_hiss({0, 0.28, 600, 5000, false, 1.0, 0.09, 0.05});
    add_tone({0.05, 0.18, pitch_hz(7), pitch_hz(12), SINE, 0.2, 0.01, 0.06, 0});
    normalise(0.7);
}

// A low thump with a bright major chord ringing over it.
static void make_logo_land(void)
{
    begin_sound(EFFECT_RATE, 1.4);
    add_tone({0, 0.35, 150, 45, SINE, 1.0, 0.002, 0.09, 0});
    add_hiss({0, 0.2, 3000, 300, false, 0.5, 0.001, 0.04});
    const int chord[] = {3, 7, 10, 15, 19};  // C major over C5
    for (int k = 0; k < 5; k++)
        add_tone({0.02 + 0.03 * k, 1.35 - 0.03 * k, pitch_hz(chord[k]), pitch_hz(chord[k]), TRIANGLE, 0.22, 0.005, 0.35, 0.08});
    normalise(0.85);
}

static void make_countdown(void)
{
    begin_sound(EFFECT_RATE, 0.2);
    add_tone({0, 0.2, pitch_hz(3), pitch_hz(3), SQUARE, 0.5, 0.002, 0.07, 0});
    normalise(0.7);
}

static void make_start(void)
{
    begin_sound(EFFECT_RATE, 0.55);
    add_tone({0, 0.55, pitch_hz(15), pitch_hz(15), SQUARE, 0.45, 0.002, 0.2, 0});
    add_tone({0, 0.55, pitch_hz(22), pitch_hz(22), SINE, 0.3, 0.002, 0.2, 0});
    normalise(0.8);
}

static void make_cursor_move(void)
{
    begin_sound(CLICK_RATE, 0.03);
    tick(0, 3600, 0.5);
    normalise(0.5);
}

// The two turns: the same wooden click, climbing for clockwise and falling for the other way.
static void make_turn(bool clockwise)
{
    begin_sound(CLICK_RATE, 0.09);
    double a = clockwise ? 900 : 1500, b = clockwise ? 1500 : 900;
    add_tone({0, 0.09, a, b, TRIANGLE, 0.6, 0.001, 0.02, 0});
    add_hiss({0, 0.02, 12000, 12000, true, 0.9, 0.0002, 0.003});
    double ping = clockwise ? 5600 : 4200;
    add_tone({0.0, 0.03, ping, ping, SINE, 0.35, 0.0005, 0.005, 0});
    normalise(0.9);
}

static void make_landing(void)
{
    begin_sound(EFFECT_RATE, 0.16);
    add_tone({0, 0.16, 180, 70, SINE, 1.0, 0.001, 0.04, 0});
    add_hiss({0, 0.06, 2500, 500, false, 0.6, 0.001, 0.015});
    normalise(0.7);
}

// A bell chord whose root climbs a whole tone per link of the chain, with a sparkle on top.
static void make_clear(int chain)
{
    begin_sound(EFFECT_RATE, 0.6);
    double root = 3 + 2 * (chain - 1);  // C5, D5, E5 ...
    const int intervals[] = {0, 4, 7, 12};
    for (int k = 0; k < 4; k++) {
        double hz = pitch_hz(root + intervals[k]);
        add_tone({0.035 * k, 0.55 - 0.035 * k, hz, hz, SINE, 0.35, 0.002, 0.16, 0});
        add_tone({0.035 * k, 0.3, hz * 2.76, hz * 2.76, SINE, 0.08, 0.001, 0.05, 0});
    }
    add_hiss({0, 0.35, 2000.0 + 400 * chain, 7000, true, 0.25, 0.01, 0.08});
    normalise(0.85);
}

static void make_boost_start(void)
{
    begin_sound(EFFECT_RATE, 1.1);
    add_tone({0, 0.8, 160, 1600, SAW, 0.5, 0.05, 0, 0});
    add_tone({0, 0.8, 240, 2400, SQUARE, 0.25, 0.05, 0, 0});
    add_hiss({0, 1.1, 400, 8000, false, 0.5, 0.6, 0});
    const int chord[] = {3, 7, 10, 15};
    for (int k = 0; k < 4; k++)
        add_tone({0.8, 0.3, pitch_hz(chord[k] + 12), pitch_hz(chord[k] + 12), SQUARE, 0.2, 0.002, 0.1, 0});
    normalise(0.9);
}

static void make_boost_end(void)
{
    begin_sound(EFFECT_RATE, 0.7);
    add_tone({0, 0.7, 1200, 150, SAW, 0.5, 0.005, 0.3, 0});
    add_hiss({0, 0.5, 5000, 300, false, 0.35, 0.005, 0.15});
    normalise(0.8);
}

static void make_clock_tick(void)
{
    begin_sound(CLICK_RATE, 0.08);
    add_tone({0, 0.08, 2000, 1900, SINE, 0.6, 0.0005, 0.012, 0});
    add_tone({0, 0.08, 3150, 3100, SINE, 0.3, 0.0005, 0.008, 0});
    tick(0, 6000, 0.3);
    normalise(0.8);
}

static void make_time_up(void)
{
    begin_sound(EFFECT_RATE, 1.3);
    const int notes[] = {7, 3, -2};
    for (int k = 0; k < 3; k++) {
        double hz = pitch_hz(notes[k]);
        double len = k == 2 ? 0.8 : 0.22;
        add_tone({0.22 * k, len, hz, hz, SQUARE, 0.4, 0.003, k == 2 ? 0.3 : 0.1, k == 2 ? 0.15 : 0});
        add_tone({0.22 * k, len, hz / 2, hz / 2, TRIANGLE, 0.35, 0.003, k == 2 ? 0.3 : 0.1, 0});
    }
    normalise(0.85);
}

static void arpeggio(const int* notes, int count, double step, double len, Wave wave, double half_life)
{
    for (int k = 0; k < count; k++) {
        double hz = pitch_hz(notes[k]);
        add_tone({step * k, len, hz, hz, wave, 0.35, 0.003, half_life, 0});
    }
}

static void make_result(void)
{
    begin_sound(EFFECT_RATE, 0.9);
    const int notes[] = {3, 7, 10, 15};
    arpeggio(notes, 4, 0.09, 0.6, TRIANGLE, 0.18);
    normalise(0.8);
}

// A short fanfare: three quick notes, a held chord, the top note shining.
static void make_hi_score(void)
{
    begin_sound(EFFECT_RATE, 2.0);
    const int lead[] = {10, 10, 10};
    for (int k = 0; k < 3; k++)
        add_tone({0.12 * k, 0.11, pitch_hz(lead[k]), pitch_hz(lead[k]), SQUARE, 0.35, 0.003, 0.08, 0});
    const int chord[] = {3, 7, 10, 15, 22};
    for (int k = 0; k < 5; k++)
        add_tone({0.38, 1.6, pitch_hz(chord[k]), pitch_hz(chord[k]), k == 4 ? SQUARE : TRIANGLE, k == 4 ? 0.3 : 0.25,
                  0.01, 0.6, k == 4 ? 0.2 : 0});
    add_hiss({0.38, 1.2, 6000, 9000, true, 0.12, 0.01, 0.25});
    normalise(0.9);
}

static void make_replay_saved(void)
{
    begin_sound(EFFECT_RATE, 0.7);
    add_tone({0, 0.5, pitch_hz(10), pitch_hz(10), SINE, 0.4, 0.002, 0.15, 0});
    add_tone({0.14, 0.55, pitch_hz(17), pitch_hz(17), SINE, 0.4, 0.002, 0.18, 0});
    add_tone({0.14, 0.3, pitch_hz(17) * 3, pitch_hz(17) * 3, SINE, 0.08, 0.001, 0.05, 0});
    normalise(0.8);
}

static void make_pause(bool into)
{
    begin_sound(EFFECT_RATE, 0.3);
    int a = into ? 10 : 3, b = into ? 3 : 10;
    add_tone({0, 0.12, pitch_hz(a), pitch_hz(a), TRIANGLE, 0.45, 0.002, 0.06, 0});
    add_tone({0.1, 0.2, pitch_hz(b), pitch_hz(b), TRIANGLE, 0.45, 0.002, 0.08, 0});
    normalise(0.75);
}

// Two short low buzzes, falling: no.
static void make_refuse(void)
{
    begin_sound(EFFECT_RATE, 0.22);
    add_tone({0, 0.08, pitch_hz(-14), pitch_hz(-15), SQUARE, 0.35, 0.002, 0.03, 0});
    add_tone({0.1, 0.1, pitch_hz(-17), pitch_hz(-18), SQUARE, 0.35, 0.002, 0.04, 0});
    normalise(0.6);
}

// ---------------------------------------------------------------------------------------------
// The music: note tables rendered by a tiny tracker

enum { MUSIC_RATE = 22050, STEPS_PER_BAR = 8 };  // eighth notes

static int parse_note(const char* token)
{
    static const int letter_offset[7] = {0, 2, -9, -7, -5, -4, -2};  // A B C D E F G from A4
    int semis = letter_offset[token[0] - 'A'];
    int k = 1;
    if (token[k] == '#') {
        semis++;
        k++;
    } else if (token[k] == 'b') {
        semis--;
        k++;
    }
    int octave = token[k] - '0';
    // Octaves are numbered from C, as on a piano: A3 lies below C4.
    return semis + 12 * (octave - 4);
}

// How one voice plays a note: wave, loudness, attack, half-life, vibrato, and how much of the
// written length it keeps sounding (a pluck rings past it).
struct Voice {
    Wave wave;
    double amp, attack, half_life, vibrato, ring;
    double detune;  // a second oscillator this many semitones away, 0 for none
};

struct Song {
    double bpm;
    int bars;
    double step_seconds(void) const { return 60.0 / bpm / 2; }
    double bar_seconds(void) const { return step_seconds() * static_cast<int>(STEPS_PER_BAR); }
};

// One bar of one voice: STEPS_PER_BAR tokens separated by spaces.
static void play_bar(const Song& song, int bar, const char* line, const Voice& v, int transpose)
{
    const char* p = line;
    int step = 0;
    int note = 0, note_step = -1, held = 0;
    auto flush = [&]() {
        if (note_step < 0)
            return;
        double start = bar * song.bar_seconds() + note_step * song.step_seconds();
        double len = held * song.step_seconds() * v.ring;
        double hz = pitch_hz(note + transpose);
        add_tone({start, len, hz, hz, v.wave, v.amp, v.attack, v.half_life, v.vibrato}, true);
        if (v.detune != 0) {
            double hz2 = pitch_hz(note + transpose + v.detune);
            add_tone({start, len, hz2, hz2, v.wave, v.amp * 0.7, v.attack, v.half_life, v.vibrato}, true);
        }
        note_step = -1;
    };
    while (*p && step < STEPS_PER_BAR) {
        while (*p == ' ')
            p++;
        if (!*p)
            break;
        char token[8] = {0};
        int n = 0;
        while (*p && *p != ' ' && n < 7)
            token[n++] = *p++;
        if (token[0] == '-') {
            held++;
        } else {
            flush();
            if (token[0] != '.') {
                note = parse_note(token);
                note_step = step;
                held = 1;
            }
        }
        step++;
    }
    flush();
}

// Drums, one character a sixteenth: k kick, s snare, h hat, o open hat, . nothing.
static void play_drums(const Song& song, int bar, const char* line, double amp)
{
    double sixteenth = song.step_seconds() / 2;
    for (int k = 0; line[k] && k < 2 * STEPS_PER_BAR; k++) {
        double t = bar * song.bar_seconds() + k * sixteenth;
        switch (line[k]) {
        case 'k':
            add_tone({t, 0.22, 140, 42, SINE, amp, 0.001, 0.06, 0}, true);
            break;
        case 's':
            add_hiss({t, 0.18, 3500, 1800, false, amp * 0.8, 0.001, 0.045}, true);
            add_tone({t, 0.08, 220, 160, TRIANGLE, amp * 0.35, 0.001, 0.03, 0}, true);
            break;
        case 'h':
            add_hiss({t, 0.04, 4000, 4000, true, amp * 0.22, 0.0005, 0.01}, true);
            break;
        case 'o':
            add_hiss({t, 0.14, 4000, 4000, true, amp * 0.2, 0.001, 0.05}, true);
            break;
        default:
            break;
        }
    }
}

// A chord per bar as note names, e.g. "A3 C4 E4".
static int chord_notes(const char* chord, int* notes)
{
    int count = 0;
    const char* p = chord;
    while (*p && count < 6) {
        while (*p == ' ')
            p++;
        if (!*p)
            break;
        char token[8] = {0};
        int n = 0;
        while (*p && *p != ' ' && n < 7)
            token[n++] = *p++;
        notes[count++] = parse_note(token);
    }
    return count;
}

// --- The play piece: A minor, 150 beats a minute, 48 bars (76.8 s) ---

// Sections of eight bars: the chords, and the lead's tune in eighths.
static const char* const PLAY_CHORDS[2][8] = {
    {"A3 C4 E4", "F3 A3 C4", "C4 E4 G4", "G3 B3 D4", "A3 C4 E4", "F3 A3 C4", "G3 B3 D4", "E3 G#3 B3"},
    {"D4 F4 A4", "A3 C4 E4", "F3 A3 C4", "C4 E4 G4", "D4 F4 A4", "A3 C4 E4", "B3 D4 F4", "E3 G#3 B3"},
};
static const char* const PLAY_TUNE[2][8] = {
    {"A4 - C5 - E5 - D5 C5", "A4 - - - C5 - A4 G4", "E5 - G5 - E5 D5 C5 -", "D5 - - - B4 - G4 -",
     "A4 - C5 - E5 - A5 -", "G5 F5 E5 - C5 - A4 -", "B4 - D5 - G5 - F5 E5", "E5 - - - G#4 - B4 -"},
    {"F5 - E5 - D5 - A4 -", "C5 - - E5 - - A5 -", "A5 G5 F5 - E5 - C5 -", "E5 - D5 - C5 - G4 -",
     "F5 - A5 - G5 F5 E5 D5", "E5 - - - A4 - C5 -", "D5 - F5 - A5 - G#5 -", "B5 - - - G#5 - E5 -"},
};
// Which section and whether the lead plays, for each group of eight bars.
struct Part {
    int section;
    bool lead;
    bool drums;
};
static const Part PLAY_FORM[6] = {
    {0, false, true}, {0, true, true}, {1, true, true}, {1, true, true}, {0, true, true}, {1, false, true},
};

static const Voice PLAY_LEAD = {PULSE25, 0.16, 0.005, 0.5, 0.12, 0.95, 0};
static const Voice PLAY_BASS = {TRIANGLE, 0.42, 0.003, 0.25, 0, 0.9, 0};
static const Voice PLAY_ARP = {SQUARE, 0.06, 0.002, 0.06, 0, 1.0, 0};
static const Voice BOOST_ARP = {SAW, 0.07, 0.002, 0.05, 0, 1.0, 0.08};
static const Voice BOOST_PAD = {SAW, 0.05, 0.15, 0, 0, 1.0, 0.12};

// The bass walks the chord's root in eighths, an octave down, with the fifth on the off-beats.
static void play_bass(const Song& song, int bar, const int* chord)
{
    int root = chord[0] - 12, fifth = chord[2] - 12;
    for (int s = 0; s < STEPS_PER_BAR; s++) {
        int n = (s % 4 == 3) ? fifth : root;
        double hz = pitch_hz(n);
        double t = bar * song.bar_seconds() + s * song.step_seconds();
        add_tone({t, song.step_seconds() * 0.9, hz, hz, PLAY_BASS.wave, PLAY_BASS.amp, PLAY_BASS.attack,
                  PLAY_BASS.half_life, 0},
                 true);
    }
}

// Chord tones up and down in sixteenths, an octave up (two octaves in BOOST).
static void play_arpeggio(const Song& song, int bar, const int* chord, int count, const Voice& v, int octave)
{
    static const int order[16] = {0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1};
    double sixteenth = song.step_seconds() / 2;
    for (int s = 0; s < 16; s++) {
        int n = chord[order[s] % count] + 12 * octave;
        double hz = pitch_hz(n);
        double t = bar * song.bar_seconds() + s * sixteenth;
        add_tone({t, sixteenth, hz, hz, v.wave, v.amp, v.attack, v.half_life, 0}, true);
        if (v.detune != 0) {
            double hz2 = pitch_hz(n + v.detune);
            add_tone({t, sixteenth, hz2, hz2, v.wave, v.amp * 0.7, v.attack, v.half_life, 0}, true);
        }
    }
}

// The BOOST piece is the play piece with a second layer: a bright arpeggio, a pad and
// double-time hats. Both are the same length and tempo, so the game swaps one for the other
// at the same place.
static void make_play_music(bool boost)
{
    Song song = {150, 48};
    begin_sound(MUSIC_RATE, song.bars * song.bar_seconds());
    for (int bar = 0; bar < song.bars; bar++) {
        const Part& part = PLAY_FORM[bar / 8];
        int b = bar % 8;
        int chord[6];
        int count = chord_notes(PLAY_CHORDS[part.section][b], chord);
        play_bass(song, bar, chord);
        play_arpeggio(song, bar, chord, count, PLAY_ARP, 1);
        if (part.lead)
            play_bar(song, bar, PLAY_TUNE[part.section][b], PLAY_LEAD, 0);
        if (part.drums)
            play_drums(song, bar, b == 7 ? "k.h.s.h.k.h.s.ss" : "k.h.s.h.k.khs.h.", 0.55);
        if (boost) {
            play_arpeggio(song, bar, chord, count, BOOST_ARP, 2);
            for (int k = 0; k < count; k++) {
                double hz = pitch_hz(chord[k]);
                add_tone({bar * song.bar_seconds(), song.bar_seconds(), hz, hz, BOOST_PAD.wave, BOOST_PAD.amp,
                          BOOST_PAD.attack, 0, 0},
                         true);
            }
            play_drums(song, bar, "hhhhhhhhhhhhhhho", 0.5);
        }
    }
    normalise(0.8);
}

// --- The title piece: C major, 76 beats a minute, 16 bars (about 50 s), calm ---

static const char* const TITLE_CHORDS[16] = {
    "C4 E4 G4 B4", "A3 C4 E4 G4", "F3 A3 C4 E4", "G3 B3 D4 A4", "C4 E4 G4 B4", "A3 C4 E4 G4", "D4 F4 A4 C5", "G3 B3 D4 F4",
    "F3 A3 C4 E4", "E3 G3 B3 D4", "A3 C4 E4 G4", "D4 F4 A4 C5", "F3 A3 C4 E4", "G3 B3 D4 A4", "C4 E4 G4 B4", "G3 B3 D4 F4",
};
static const char* const TITLE_TUNE[16] = {
    "E5 - - - D5 - C5 -", "E5 - - - G5 - - -", "A5 - G5 - E5 - C5 -", "D5 - - - - - . .",
    "E5 - - - D5 - C5 -", "C5 - - - E5 - - -", "F5 - E5 - D5 - A4 -", "B4 - - - - - . .",
    "A4 - C5 - E5 - - -", "G5 - - - E5 - D5 -", "C5 - - - E5 - A5 -", "A5 - - - F5 - D5 -",
    "C5 - - - A4 - C5 -", "D5 - - - B4 - D5 -", "E5 - - - - - - -", ". . . . . . . .",
};
static const Voice TITLE_PAD = {TRIANGLE, 0.07, 0.6, 0, 0.05, 1.0, 0.07};
static const Voice TITLE_BELL = {SINE, 0.13, 0.004, 0.45, 0, 1.8, 0};
static const Voice TITLE_PLUCK = {TRIANGLE, 0.09, 0.003, 0.25, 0, 1.5, 0};

static void make_title_music(void)
{
    Song song = {76, 16};
    begin_sound(MUSIC_RATE, song.bars * song.bar_seconds());
    for (int bar = 0; bar < song.bars; bar++) {
        int chord[6];
        int count = chord_notes(TITLE_CHORDS[bar], chord);
        for (int k = 0; k < count; k++) {
            double hz = pitch_hz(chord[k]);
            add_tone({bar * song.bar_seconds(), song.bar_seconds() * 1.05, hz, hz, TITLE_PAD.wave, TITLE_PAD.amp,
                      TITLE_PAD.attack, 0, TITLE_PAD.vibrato},
                     true);
        }
        // A slow broken chord in eighths under the bells.
        for (int s = 0; s < STEPS_PER_BAR; s++) {
            static const int order[STEPS_PER_BAR] = {0, 2, 1, 3, 2, 1, 3, 2};
            double hz = pitch_hz(chord[order[s] % count]);
            double t = bar * song.bar_seconds() + s * song.step_seconds();
            add_tone({t, song.step_seconds() * TITLE_PLUCK.ring, hz, hz, TITLE_PLUCK.wave, TITLE_PLUCK.amp,
                      TITLE_PLUCK.attack, TITLE_PLUCK.half_life, 0},
                     true);
        }
        double root = pitch_hz(chord[0] - 12);
        add_tone({bar * song.bar_seconds(), song.bar_seconds(), root, root, SINE, 0.3, 0.05, 1.2, 0}, true);
        play_bar(song, bar, TITLE_TUNE[bar], TITLE_BELL, 0);
    }
    normalise(0.7);
}

// ---------------------------------------------------------------------------------------------

struct Effect {
    const char* name;
    void (*make)(void);
};

static void make_turn_cw(void) { make_turn(true); }
static void make_turn_ccw(void) { make_turn(false); }
static void make_pause_in(void) { make_pause(true); }
static void make_pause_out(void) { make_pause(false); }
static void make_clear1(void) { make_clear(1); }
static void make_clear2(void) { make_clear(2); }
static void make_clear3(void) { make_clear(3); }
static void make_clear4(void) { make_clear(4); }
static void make_clear5(void) { make_clear(5); }
static void make_clear6(void) { make_clear(6); }
static void make_clear7(void) { make_clear(7); }
static void make_clear8(void) { make_clear(8); }

static const Effect EFFECTS[] = {
    {"menu_move.wav", make_menu_move},     {"menu_confirm.wav", make_menu_confirm},
    {"help_blip.wav", make_help_blip},     {"page_turn.wav", make_page_turn},
    {"logo_land.wav", make_logo_land},     {"countdown.wav", make_countdown},
    {"start.wav", make_start},             {"cursor_move.wav", make_cursor_move},
    {"turn_cw.wav", make_turn_cw},         {"turn_ccw.wav", make_turn_ccw},
    {"landing.wav", make_landing},         {"clear1.wav", make_clear1},
    {"clear2.wav", make_clear2},           {"clear3.wav", make_clear3},
    {"clear4.wav", make_clear4},           {"clear5.wav", make_clear5},
    {"clear6.wav", make_clear6},           {"clear7.wav", make_clear7},
    {"clear8.wav", make_clear8},           {"boost_start.wav", make_boost_start},
    {"boost_end.wav", make_boost_end},     {"clock_tick.wav", make_clock_tick},
    {"time_up.wav", make_time_up},         {"result.wav", make_result},
    {"hi_score.wav", make_hi_score},       {"replay_saved.wav", make_replay_saved},
    {"pause_in.wav", make_pause_in},       {"pause_out.wav", make_pause_out},
    {"refuse.wav", make_refuse},
};

static void make_play(void) { make_play_music(false); }
static void make_boost(void) { make_play_music(true); }

struct Music {
    const char* name;
    void (*make)(void);
    unsigned serial;
};
static const Music MUSIC[] = {
    {"music_title.ogg", make_title_music, 0x56495201},
    {"music_play.ogg", make_play, 0x56495202},
    {"music_boost.ogg", make_boost, 0x56495203},
};

static const float MUSIC_QUALITY = 0.0f;  // about 40 kbit/s for mono at 22 kHz

int main(int argc, char** argv)
{
    const char* folder = argc > 1 ? argv[1] : VIREEL_ASSET_FOLDER "/sound";
    char path[1024];
    int failed = 0;
    for (const Effect& e : EFFECTS) {
        seed_noise(e.name);
        e.make();
        std::snprintf(path, sizeof path, "%s/%s", folder, e.name);
        if (write_wav(path) != 0) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", path);
            failed = 1;
        }
    }
    for (const Music& m : MUSIC) {
        seed_noise(m.name);
        m.make();
        std::snprintf(path, sizeof path, "%s/%s", folder, m.name);
        if (write_ogg(path, m.name, MUSIC_QUALITY, m.serial) != 0) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", path);
            failed = 1;
        }
    }
    return failed;
}
