#include "voice/pitch_tracker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace lirko::pitch_tracker {
namespace {

// A voice of harmonics: amplitude(k, t) of harmonic k at time t (s), fundamental
// frequency(t), at `rate` for `seconds`; scaled to an RMS of about `rms`.
std::vector<double> Voice(int rate, double seconds, const std::function<double(double)>& frequency,
                          const std::function<double(int, double)>& amplitude, double rms = 3000.0) {
  std::vector<double> x(static_cast<std::size_t>(rate * seconds));
  double phase = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double f = frequency(t);
    phase += 2.0 * std::numbers::pi * f / rate;
    double v = 0.0;
    for (int k = 1; k * f < 0.45 * rate && k <= 40; ++k) v += amplitude(k, t) * std::sin(k * phase);
    x[i] = v;
  }
  double sum = 0.0;
  for (double v : x) sum += v * v;
  const double scale = sum > 0.0 ? rms / std::sqrt(sum / static_cast<double>(x.size())) : 0.0;
  for (double& v : x) v *= scale;
  return x;
}

double A3(double) { return 220.0; }

std::int32_t Hop(int rate) { return static_cast<std::int32_t>(std::lround(0.015 * rate)); }

// The estimates of every 15 ms hop whose frame lies in x.
std::vector<Estimate> Track(Tracker& tracker, int rate, const std::vector<double>& x) {
  const auto hop = static_cast<std::size_t>(Hop(rate));
  std::vector<Estimate> estimates;
  for (std::size_t at = 0; at + static_cast<std::size_t>(tracker.Frame_samples()) <= x.size(); at += hop) {
    estimates.push_back(tracker.Next(x.data() + at));
  }
  return estimates;
}

double Cents(double f, double reference) { return 1200.0 * std::log2(f / reference); }

TEST(Pitch_tracker, Reads_sung_notes_from_C2_to_C6_at_their_octave_even_through_a_telephone) {
  struct Profile {
    const char* name;
    double (*amplitude)(int k, double f);
  };
  const Profile profiles[] = {
      {"falling harmonics", [](int k, double) { return 1.0 / k; }},
      // A telephone's band: what lies below 300 Hz nearly gone.
      {"telephone band", [](int k, double f) { return k * f < 300.0 ? 0.03 / k : 1.0 / k; }},
      {"strong second harmonic", [](int k, double) { return k == 2 ? 3.0 : 1.0 / k; }},
      // A formant on the second harmonic: the voice nearly a sine an octave up.
      {"second harmonic on a formant", [](int k, double) { return k == 2 ? 4.0 : 1.0 / k; }},
  };
  for (const int rate : {11025, 22050, 44100}) {
    for (const double note : {36.0, 43.0, 60.0, 69.0, 84.0}) {
      const double f = 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
      for (const Profile& profile : profiles) {
        Tracker tracker(rate, Hop(rate));
        const auto x = Voice(
            rate, 0.6, [f](double) { return f; }, profile.amplitude);
        int wrong = 0, hops = 0;
        for (const Estimate& e : Track(tracker, rate, x)) {
          ++hops;
          wrong += !(e.frequency > 0.0 && std::fabs(Cents(e.frequency, f)) < 10.0);
        }
        EXPECT_GT(hops, 30);
        EXPECT_EQ(wrong, 0) << rate << " Hz, note " << note << ", " << profile.name;
      }
    }
  }
}

TEST(Pitch_tracker, Gives_no_pitch_to_silence_noise_or_a_faint_voice) {
  constexpr int rate = 44100;
  std::vector<double> white(rate), brown(rate), zeros(rate, 0.0);
  std::uint32_t state = 12345;
  double walk = 0.0;
  for (int i = 0; i < rate; ++i) {
    state = state * 1664525u + 1013904223u;
    const double r = static_cast<double>(state >> 8) / (1 << 24) - 0.5;
    white[i] = 8000.0 * r;
    walk = 0.999 * walk + r;
    brown[i] = 400.0 * walk;
  }
  // Its samples stay within the silence level, which the whole program takes for silence.
  const auto faint = Voice(
      rate, 1.0, A3, [](int k, double) { return 1.0 / k; }, 350.0);
  ASSERT_LE(*std::max_element(faint.begin(), faint.end()), silence);
  const std::pair<const char*, const std::vector<double>*> sounds[] = {
      {"white noise", &white}, {"brown noise", &brown}, {"silence", &zeros}, {"a faint voice", &faint}};
  for (const auto& [name, x] : sounds) {
    Tracker tracker(rate, Hop(rate));
    for (const Estimate& e : Track(tracker, rate, *x)) EXPECT_EQ(e.frequency, 0.0) << name;
  }
}

// A steady A3 whose fundamental and odd harmonics drop out for 45 ms, so that it
// sounds an octave up for a moment: the path holds A3. When the octave up stays,
// it shows a few hops later.
TEST(Pitch_tracker, Holds_a_steady_pitch_against_a_moment_an_octave_off_but_follows_a_real_leap) {
  constexpr int rate = 22050;
  const auto odd_gone = [](double from, double to) {
    return [from, to](int k, double t) { return k % 2 == 1 && t >= from && t < to ? 0.0 : 1.0 / k; };
  };
  Tracker moment(rate, Hop(rate));
  for (const Estimate& e : Track(moment, rate, Voice(rate, 1.0, A3, odd_gone(0.5, 0.545)))) {
    EXPECT_LT(std::fabs(Cents(e.frequency, 220.0)), 20.0);
  }
  Tracker leap(rate, Hop(rate));
  const auto estimates = Track(leap, rate, Voice(rate, 1.0, A3, odd_gone(0.5, 1.0)));
  int last_at_a3 = 0;
  for (int i = 0; i < static_cast<int>(estimates.size()); ++i) {
    if (std::fabs(Cents(estimates[i].frequency, 220.0)) < 20.0) last_at_a3 = i;
  }
  // The leap is at hop 33 (0.5 s); the frames spanning it and four held hops later, A4.
  EXPECT_LE(last_at_a3, 33 + 6);
  EXPECT_LT(std::fabs(Cents(estimates.back().frequency, 440.0)), 20.0);
}

// The stamps of a tracker's estimates, in seconds, with their frequencies.
std::vector<std::pair<double, double>> Stamped(int rate, const std::vector<double>& x) {
  Tracker tracker(rate, Hop(rate));
  const auto estimates = Track(tracker, rate, x);
  std::vector<std::pair<double, double>> stamped;
  for (std::size_t i = 0; i < estimates.size(); ++i) {
    stamped.emplace_back((static_cast<double>(i) * Hop(rate) + estimates[i].centre) / rate,
                         estimates[i].frequency);
  }
  return stamped;
}

// A soft note whose peaks pass the silence level has a pitch on its own, and
// after loud singing while it is within 30 dB of it; 33 dB below it is taken
// for a breath, the room or the song from the speakers, and has none.
TEST(Pitch_tracker, Gives_no_pitch_to_a_sound_30_dB_below_the_singing_just_before) {
  constexpr int rate = 22050;
  const auto soft_note = [](double rms) {
    return Voice(
        rate, 0.5, A3, [](int k, double) { return 1.0 / std::sqrt(k); }, rms);
  };
  const struct {
    double rms;
    bool pitched;
  } cases[] = {{450.0, false}, {1000.0, true}};
  for (const auto& c : cases) {
    const auto soft = soft_note(c.rms);
    ASSERT_GT(*std::max_element(soft.begin(), soft.end()), silence) << c.rms;
    for (const bool after_singing : {false, true}) {
      auto x = after_singing ? Voice(
                                   rate, 0.5, A3, [](int k, double) { return 1.0 / (k * k); }, 20000.0)
                             : std::vector<double>(rate / 2, 0.0);
      x.insert(x.end(), soft.begin(), soft.end());
      for (const auto& [stamp, frequency] : Stamped(rate, x)) {
        if (stamp < 0.56 || stamp > 0.96) continue;
        EXPECT_EQ(frequency > 0.0, c.pitched || !after_singing) << c.rms << " at " << stamp;
      }
    }
  }
}

// A soft note fading by 20 dB a second loses its pitch once it is quieter than
// -60 dBFS (RMS 33, after 1.26 s), though it is within 30 dB of its own start.
TEST(Pitch_tracker, A_fading_note_loses_its_pitch_below_minus_60_dBFS) {
  constexpr int rate = 22050;
  auto x = Voice(
      rate, 2.0, A3, [](int k, double) { return 1.0 / k; }, 600.0);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] *= std::pow(10.0, -static_cast<double>(i) / rate);
  double last_pitched = 0.0;
  for (const auto& [stamp, frequency] : Stamped(rate, x)) {
    if (frequency > 0.0) last_pitched = stamp;
  }
  EXPECT_GT(last_pitched, 1.0);
  EXPECT_LT(last_pitched, 1.35);
}

}  // namespace
}  // namespace lirko::pitch_tracker
