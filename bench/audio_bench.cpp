// Cost of the sound: the CPU the mixing thread spends on a busy game's music and effects, as a
// share of one core, on SDL's dummy audio device (which mixes in real time and plays nothing).
#include "platform/i_audio.h"
#include "platform/i_system.h"
#include "puzzle/game.h"
#include "screens/sounds.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <unistd.h>

namespace {

enum { BUSY_SECONDS = 2 };

// About what a quick player makes happen: a move or a turn every few frames, a clear with its
// landing every second, a tick, BOOST's music and sweep.
void play_busy_frame(int frame)
{
    if (frame % 6 == 0)
        play_sound(frame % 12 == 0 ? SOUND_TURN_CW : SOUND_CURSOR_MOVE);
    if (frame % FRAMES_PER_SECOND == 10)
        play_clear_sound(frame / FRAMES_PER_SECOND % 5 + 1);
    if (frame % FRAMES_PER_SECOND == 40)
        play_sound(SOUND_LANDING);
    if (frame % FRAMES_PER_SECOND == 30)
        play_sound(SOUND_CLOCK_TICK);
    if (frame == 90)
        play_sound(SOUND_BOOST_START);
}

// Runs BUSY_SECONDS of frames with the device mixing `music` (and the busy effects when
// `effects`); reports the mixing thread's CPU per second of sound. Silence shows what the
// thread costs with nothing to mix.
void measure_mixing(benchmark::State& state, int music, bool effects)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (chdir(VIREEL_SOURCE_DIR) != 0 || i_audio_start() != 0) {
        state.SkipWithError("no audio device");
        return;
    }
    load_sounds();
    audio_set_muted(0);
    audio_set_volumes(VOLUME_LEVELS, VOLUME_LEVELS);
    i_play_music(music, 0, 0);
    i_set_music_volume(AUDIO_FULL_VOLUME);
    i_sleep_ms(200);  // the device settles
    long long cpu0 = 0, frames0 = 0, cpu1 = 0, frames1 = 0;
    i_audio_mix_cost(&cpu0, &frames0);
    for (auto _ : state) {
        for (int frame = 0; frame < BUSY_SECONDS * FRAMES_PER_SECOND; frame++) {
            if (effects)
                play_busy_frame(frame);
            i_audio_frame();
            i_sleep_ms(1000 / FRAMES_PER_SECOND);
        }
    }
    i_audio_mix_cost(&cpu1, &frames1);
    i_audio_shutdown();
    double mixed_seconds = static_cast<double>(frames1 - frames0) / static_cast<double>(AUDIO_MIX_RATE);
    double cpu_seconds = static_cast<double>(cpu1 - cpu0) / 1e9;
    state.counters["mixed_s"] = mixed_seconds;
    state.counters["cpu_%_of_a_core"] = mixed_seconds > 0 ? 100.0 * cpu_seconds / mixed_seconds : 0;
}

void BM_MixingABusyGame(benchmark::State& state) { measure_mixing(state, MUSIC_BOOST, true); }
void BM_MixingMusicAlone(benchmark::State& state) { measure_mixing(state, MUSIC_PLAY, false); }
void BM_MixingEffectsAlone(benchmark::State& state) { measure_mixing(state, AUDIO_NO_MUSIC, true); }
void BM_MixingSilence(benchmark::State& state) { measure_mixing(state, AUDIO_NO_MUSIC, false); }
BENCHMARK(BM_MixingABusyGame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixingMusicAlone)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixingEffectsAlone)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixingSilence)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
