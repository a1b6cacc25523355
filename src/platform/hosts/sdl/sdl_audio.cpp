// The beeper: one square wave at the frequency the game asks for, and the
// console's short beep mixed over it.
//
// The game sets the tone from its own thread; SDL's audio thread reads it
// through atomics and synthesises the wave. Edges are band-limited
// (PolyBLEP) so the high tally tones do not alias, the phase runs on across
// frequency changes, and the level ramps over a few samples when the tone
// starts or stops, so that switching never clicks. The volume (F7, F8, M)
// scales both voices, and all falls silent while the window is away from
// the focus.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/host.h"
#include "platform/hosts/sdl/sdl_parts.h"

namespace {

constexpr int SAMPLE_RATE = 48000;
// About 5 ms a buffer: the tone follows the game within a few milliseconds.
constexpr int BUFFER_SAMPLES = 256;
constexpr float TONE_LEVEL = 0.2f;
constexpr float BEEP_LEVEL = 0.15f;
// A level ramp of two thirds of a millisecond at each start and stop.
constexpr int RAMP_SAMPLES = 32;
// Kept well below half the sample rate, where a square wave is no wave.
constexpr double HIGHEST_HZ = 12000.0;
constexpr int BEEP_HZ = 2000;
constexpr int BEEP_SAMPLES = SAMPLE_RATE / 10;

// Loudness follows the square of the volume step, so that each step sounds
// about as much louder as the one before; volume 7 of 10, the default, is
// the level the beeper has always had.
constexpr float LOUDEST_GAIN = 2.04f;

std::atomic<double> requested_hz{0.0};
std::atomic<float> gain{1.0f};
std::atomic<bool> silenced{false};
std::atomic<unsigned> beep_requests{0};
SDL_AudioDeviceID device = 0;

// One square-wave voice; only the audio thread touches it once the device
// runs.
struct Voice {
  double phase = 0.0;  // 0..1, the wave is high in the first half
  double step = 0.0;   // phase advance per sample: hz / SAMPLE_RATE
  float level = 0.0f;  // the ramped amplitude
};

Voice tone_voice;
Voice beep_voice;
unsigned beeps_taken = 0;
int beep_left = 0;

// The PolyBLEP correction near a step of the naive wave at phase 0.
double poly_blep(double t, double step) {
  if (t < step) {
    t /= step;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - step) {
    t = (t - 1.0) / step;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// The next sample of the voice, its level moving towards `target` by
// `ramp` a sample.
float next_sample(Voice& voice, float target, float ramp) {
  if (voice.level < target) {
    voice.level = std::min(target, voice.level + ramp);
  } else if (voice.level > target) {
    voice.level = std::max(target, voice.level - ramp);
  }
  if (voice.level <= 0.0f) return 0.0f;
  double half = voice.phase + 0.5;
  if (half >= 1.0) half -= 1.0;
  double wave = voice.phase < 0.5 ? 1.0 : -1.0;
  wave += poly_blep(voice.phase, voice.step) - poly_blep(half, voice.step);
  voice.phase += voice.step;
  if (voice.phase >= 1.0) voice.phase -= 1.0;
  return static_cast<float>(wave) * voice.level;
}

double tone_step(double hz) { return std::min(hz, HIGHEST_HZ) / SAMPLE_RATE; }

// SDL's audio thread asks for the next buffer.
void fill_buffer(void*, Uint8* stream, int bytes) {
  auto* out = reinterpret_cast<float*>(stream);
  const int count = bytes / static_cast<int>(sizeof(float));
  const double hz = requested_hz.load(std::memory_order_relaxed);
  const float volume =
      silenced.load(std::memory_order_relaxed) ? 0.0f : gain.load(std::memory_order_relaxed);
  // A tone that stops keeps its frequency while it fades.
  if (hz > 0) tone_voice.step = tone_step(hz);
  const float tone_target = hz > 0 ? TONE_LEVEL * volume : 0.0f;
  const float beep_level = BEEP_LEVEL * volume;
  // Each ramp takes RAMP_SAMPLES, whatever the levels it runs between.
  const float tone_ramp = std::max(tone_target, tone_voice.level) / RAMP_SAMPLES;
  const unsigned beeps = beep_requests.load(std::memory_order_relaxed);
  if (beeps != beeps_taken) {
    beeps_taken = beeps;
    beep_left = BEEP_SAMPLES;
    beep_voice.step = static_cast<double>(BEEP_HZ) / SAMPLE_RATE;
  }
  for (int i = 0; i < count; ++i) {
    float sample = next_sample(tone_voice, tone_target, tone_ramp);
    if (beep_left > 0 || beep_voice.level > 0.0f) {
      const float beep_target = beep_left > RAMP_SAMPLES ? beep_level : 0.0f;
      const float beep_ramp = std::max(beep_level, beep_voice.level) / RAMP_SAMPLES;
      sample += next_sample(beep_voice, beep_target, beep_ramp);
      if (beep_left > 0) --beep_left;
    }
    out[i] = std::clamp(sample, -1.0f, 1.0f);
  }
}

}  // namespace

bool audio_open() {
  tone_voice = Voice{};
  beep_voice = Voice{};
  beeps_taken = beep_requests.load();
  beep_left = 0;
  SDL_AudioSpec want{};
  want.freq = SAMPLE_RATE;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = BUFFER_SAMPLES;
  want.callback = fill_buffer;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to what the device takes, so the wave
  // is made at the one rate it is written for.
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device != 0) SDL_PauseAudioDevice(device, 0);
  return device != 0;
}

void audio_close() {
  if (device != 0) SDL_CloseAudioDevice(device);
  device = 0;
}

void audio_set_volume(int volume, bool muted) {
  const float step = static_cast<float>(std::clamp(volume, 0, VOLUME_STEPS)) / VOLUME_STEPS;
  gain.store(muted ? 0.0f : LOUDEST_GAIN * step * step, std::memory_order_relaxed);
}

void audio_set_silenced(bool silent) { silenced.store(silent, std::memory_order_relaxed); }

void audio_tone(double hz) { requested_hz.store(hz > 0 ? hz : 0.0, std::memory_order_relaxed); }

void audio_beep() { beep_requests.fetch_add(1, std::memory_order_relaxed); }

void host_tone(double hz) {
  if (watching()) {
    watch_tone(hz);
  } else {
    audio_tone(hz);
  }
}

void host_beep() {
  if (watching()) {
    watch_beep();
  } else {
    audio_beep();
  }
}
