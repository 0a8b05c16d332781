/*
 * Adds synthesised notes, drums and noises into a track the caller owns, each starting at `at`
 * seconds. Struck sounds are sums of decaying sines from mode, often with a burst from noise;
 * sustained ones run oscillators through a filter under an Adsr; pluck and voice have models of
 * their own. Everything is mixed by Track::add, so sounds may overlap. Randomness comes from a
 * seed or from the caller's Rng, whose draws make the order of calls part of the result.
 */
#include "instruments.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "envelope.hpp"
#include "filter.hpp"
#include "oscillator.hpp"
#include "rng.hpp"
#include "track.hpp"

namespace synth {
namespace {

constexpr double nyquist_guard = Track::rate * 0.45;

struct Partial {
    double ratio, level, decay;
};

void partials(Track& out, double at, double hz, double amp, double attack, std::initializer_list<Partial> list) {
    for (const Partial& p : list) mode(out, at, hz * p.ratio, amp * p.level, p.decay, attack);
}

// Low-passed white noise with unit standard deviation: a slow random wobble.
class Wobble {
public:
    // A one-pole low-pass over uniform noise of variance 1/3 has variance a / (2 - a) / 3, and
    // norm_ is one over its root: about 55 for a 14 Hz cutoff. norm_ reads a_, so a_ must stay
    // declared before it.
    Wobble(double cutoff_hz, std::uint64_t seed)
        : a_(1.0 - std::exp(-two_pi * cutoff_hz / Track::rate)),
          norm_(1.0 / std::sqrt(a_ / (2.0 - a_) / 3.0)),
          rng_(seed) {}
    double next() {
        y_ += a_ * (rng_.bipolar() - y_);
        return y_ * norm_;
    }

private:
    double a_, norm_;
    Rng rng_;
    double y_ = 0.0;
};

}  // namespace

void mode(Track& out, double at, double hz, double amp, double decay, double attack) {
    // Partials at or above 19845 Hz are dropped instead of folding back as false tones. A bell at
    // 4000 Hz loses its 5.404 partial this way and keeps the other three.
    if (hz <= 0.0 || hz >= nyquist_guard || amp == 0.0) return;
    // Seven decay times bring the level down to about a thousandth.
    const double length = attack + 7.0 * decay;
    const std::size_t start = Track::index(at);
    const std::size_t n = Track::index(length);
    const std::size_t taper = std::max<std::size_t>(n / 20, 1);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / Track::rate;
        double e = perc(t, attack, decay);
        // The last twentieth is also scaled down in a straight line, so the remainder ends close
        // to zero. With 1000 samples, sample 951 is scaled by 49/50 and sample 999 by 1/50.
        if (i + taper > n) e *= static_cast<double>(n - i) / taper;
        out.add(start + i, amp * e * std::sin(two_pi * hz * t));
    }
}

void bell(Track& out, double at, double hz, double amp, double decay) {
    // Higher partials get shorter decays, so the strike is bright and the hum that follows is
    // nearly a sine.
    partials(out, at, hz, amp, 0.0015,
             {{1.0, 1.0, decay}, {2.0, 0.25, decay * 0.5}, {2.756, 0.16, decay * 0.3}, {5.404, 0.07, decay * 0.15}});
}

void marimba(Track& out, double at, double hz, double amp) {
    partials(out, at, hz, amp, 0.002, {{1.0, 1.0, 0.32}, {3.93, 0.28, 0.07}, {9.8, 0.08, 0.025}});
}

void pluck(Track& out, double at, double hz, double amp, double length, double ring, double bright,
           std::uint64_t seed) {
    // Loop delay = n samples + half a sample (the averager) + a fractional all-pass, for exact tuning.
    const double period = Track::rate / hz;
    // At 441 Hz the period is 100 samples: n is 99, the averager adds 0.5 and the all-pass
    // supplies the last 0.5. hz must be low enough to leave n at 1 or more, because the mean is
    // divided by n and the position wraps at the line's size.
    int n = static_cast<int>(std::floor(period - 0.5));
    double frac = period - 0.5 - n;
    // A fraction near 0 would push c towards 1 and leave the all-pass ringing. Borrowing a whole
    // sample keeps the fraction between 0.2 and 1.2: a period of 100.6 gives n = 99 and 1.1
    // instead of 100 and 0.1.
    if (frac < 0.2) {
        n -= 1;
        frac += 1.0;
    }
    const double c = (1.0 - frac) / (1.0 + frac);
    // The loop runs hz times a second, so after `ring` seconds these factors multiply to a
    // thousandth, or -60 dB. The averager takes a further share of the high partials.
    const double loss = std::pow(10.0, -3.0 / (ring * hz));

    std::vector<double> line(static_cast<std::size_t>(n));
    Rng rng(seed);
    // Brightness sets how much of the raw noise survives in the initial burst: 1 leaves it
    // untouched, 0 smooths it heavily.
    const double smooth = 0.15 + 0.85 * std::clamp(bright, 0.0, 1.0);
    double lp = 0.0, mean = 0.0;
    for (double& v : line) {
        lp += smooth * (rng.bipolar() - lp);
        v = lp;
        mean += lp;
    }
    mean /= n;
    // The averager and the all-pass both let a constant through, so an offset in the burst would
    // linger for as long as the note.
    for (double& v : line) v -= mean;

    const std::size_t start = Track::index(at);
    const std::size_t count = Track::index(length);
    const std::size_t fade = std::min(count, Track::index(0.04));
    double prev = 0.0, ap_x = 0.0, ap_y = 0.0;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double cur = line[pos];
        const double avg = 0.5 * (cur + prev);
        prev = cur;
        const double y = c * avg + ap_x - c * ap_y;
        ap_x = avg;
        ap_y = y;
        // The filtered value replaces the one just read and comes round again after a full turn of
        // the line. What is heard is `cur`, the value before filtering.
        line[pos] = y * loss;
        pos = (pos + 1) % line.size();
        double e = 1.0;
        if (i + fade > count) e = static_cast<double>(count - i) / fade;
        out.add(start + i, amp * e * cur);
    }
}

void brass(Track& out, double at, double hz, double gate, double amp, double bright) {
    const Adsr env{0.025, 0.2, 0.75, 0.15};
    Oscillator a(0.0), b(0.37);
    Svf tone;
    const std::size_t start = Track::index(at);
    const std::size_t n = Track::index(env.length(gate));
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / Track::rate;
        const double e = env.at(t, gate);
        // Vibrato fades in between 0.15 and 0.4 s, so short notes stay nearly straight.
        const double vib = 1.0 + 0.005 * std::sin(two_pi * 5.5 * t) * smooth_step(0.15, 0.4, t);
        const double x = 0.5 * (a.saw(hz * vib * 1.003) + b.saw(hz * vib * 0.997));
        // The filter opens with the envelope, so louder means brighter: at bright 0.8 the cutoff
        // moves between 2 and 6 times the pitch.
        tone.set(hz * (1.2 + bright * (1.0 + 5.0 * e)), 0.9);
        out.add(start + i, amp * e * tone.low(x));
    }
}

void trombone(Track& out, double at, double hz, double gate, double amp, double droop) {
    const Adsr env{0.035, 0.15, 0.85, 0.12};
    Oscillator a(0.0), b(0.5);
    Svf wah;
    const std::size_t start = Track::index(at);
    const std::size_t n = Track::index(env.length(gate));
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / Track::rate;
        const double e = env.at(t, gate);
        // The slide fills the last 45 percent of the gate and holds through the release. It counts
        // in semitones: a droop of 1 ends at 0.944 times the pitch.
        const double slide = droop * smooth_step(gate * 0.55, gate, t);
        const double vib = 0.012 * std::sin(two_pi * 6.0 * t) * smooth_step(0.25, 0.6, t);
        const double f = hz * std::exp2((-slide) / 12.0) * (1.0 + vib);
        const double x = 0.7 * a.saw(f) + 0.3 * b.pulse(f, 0.4);
        // Opens and closes once over the first 80 percent of the gate, the "wah" of the mute. With
        // a gate of 0.36 s it is widest at 0.144 s and shut again from 0.288 s. The gate must be
        // above zero.
        const double open = std::sin(std::numbers::pi * std::clamp(t / (gate * 0.8), 0.0, 1.0));
        wah.set(f * (1.5 + 4.5 * open), 2.5);
        out.add(start + i, amp * e * wah.band(x));
    }
}

void lead(Track& out, double at, double hz, double gate, double amp) {
    const Adsr env{0.012, 0.12, 0.7, 0.08};
    Oscillator tri(0.0), sq(0.25), sn(0.0);
    Svf soft(3800.0, 0.7);
    const std::size_t start = Track::index(at);
    const std::size_t n = Track::index(env.length(gate));
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / Track::rate;
        const double vib = 1.0 + 0.006 * std::sin(two_pi * 5.5 * t) * smooth_step(0.15, 0.35, t);
        const double f = hz * vib;
        const double x = 0.55 * tri.triangle(f) + 0.2 * sq.pulse(f, 0.3) + 0.35 * sn.sine(f);
        out.add(start + i, amp * env.at(t, gate) * soft.low(x));
    }
}

void bass(Track& out, double at, double hz, double gate, double amp) {
    const Adsr env{0.004, 0.25, 0.55, 0.06};
    Oscillator s(0.0), w(0.0);
    Svf tone;
    const std::size_t start = Track::index(at);
    const std::size_t n = Track::index(env.length(gate));
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / Track::rate;
        const double e = env.at(t, gate);
        // A short burst of up to 900 Hz on the cutoff gives the attack its pluck, then the filter
        // settles at 2.5 times the pitch. The sine below bypasses it, so the fundamental stays
        // steady.
        tone.set(hz * 2.5 + 900.0 * perc(t, 0.002, 0.06), 0.8);
        const double x = 0.8 * s.sine(hz) + 0.45 * tone.low(w.saw(hz));
        out.add(start + i, amp * e * x);
    }
}

void pad(Track& out, double at, double hz, double gate, double amp) {
    const Adsr env{0.45, 0.6, 0.8, 0.8};
    Oscillator a(0.0), b(0.31), c(0.67);
    Svf tone;
    const std::size_t start = Track::index(at);
    const std::size_t n = Track::index(env.length(gate));
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / Track::rate;
        // Detuning two of the saws by 0.6 percent either way makes them drift against the first,
        // which thickens the sound. Dividing by three keeps their sum within the range of one.
        const double x = (a.saw(hz) + b.saw(hz * 1.006) + c.saw(hz * 0.994)) / 3.0;
        tone.set(900.0 + 300.0 * std::sin(two_pi * 0.3 * t), 0.7);
        out.add(start + i, amp * env.at(t, gate) * tone.low(x));
    }
}

void kick(Track& out, double at, double amp) {
    Oscillator body;
    const std::size_t start = Track::index(at);
    const std::size_t n = Track::index(0.4);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / Track::rate;
        // The pitch drops from 160 towards 50 Hz with a 30 ms time constant, which is heard as the
        // beater's thump.
        const double f = 50.0 + 110.0 * std::exp(-t / 0.03);
        // The extra fade reaches zero at 0.4 s, exactly where the loop ends.
        const double e = perc(t, 0.0015, 0.11) * (1.0 - smooth_step(0.3, 0.4, t));
        out.add(start + i, amp * e * body.sine(f));
    }
}

void snare(Track& out, double at, double amp, Rng& rng) {
    mode(out, at, 190.0, amp * 0.45, 0.04, 0.001);
    mode(out, at, 330.0, amp * 0.2, 0.025, 0.001);
    noise(
        out, at, 0.3, rng, Band::band, [](double) { return 2400.0; }, 0.6,
        [amp](double t) { return amp * perc(t, 0.001, 0.07); });
}

void hat(Track& out, double at, double amp, Rng& rng, double decay) {
    noise(
        out, at, 0.002 + decay * 7.0, rng, Band::high, [](double) { return 7500.0; }, 0.8,
        [amp, decay](double t) { return amp * perc(t, 0.001, decay); });
}

void shaker(Track& out, double at, double amp, Rng& rng) {
    noise(
        out, at, 0.2, rng, Band::band, [](double) { return 6500.0; }, 1.2,
        [amp](double t) { return amp * perc(t, 0.012, 0.03); });
}

// There is no taper here, so gain has to be close to zero by `length` or the sound ends in a
// click. Both functions receive seconds since the start of the noise. One random number is drawn
// per sample, so changing the length also shifts what later sounds get from the same generator.
void noise(Track& out, double at, double length, Rng& rng, Band band, const std::function<double(double)>& cutoff,
           double q, const std::function<double(double)>& gain) {
    Svf f;
    const std::size_t start = Track::index(at);
    const std::size_t n = Track::index(length);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / Track::rate;
        f.set(cutoff(t), q);
        const Svf::Out o = f.process(rng.bipolar());
        const double y = band == Band::low ? o.low : band == Band::band ? o.band_unity : o.high;
        out.add(start + i, gain(t) * y);
    }
}

void coin(Track& out, double at, double hz, double amp, Rng& rng) {
    // Up to one percent of random detuning keeps repeated coins from sounding identical.
    const double f = hz * (1.0 + rng.uniform(-0.01, 0.01));
    partials(out, at, f, amp * 0.55, 0.0008, {{1.0, 1.0, 0.05}, {2.41, 0.3, 0.03}});
    // The ratio 4/3 is a fourth. This second, longer ring starts 55 ms after the first touch and
    // takes its pitch from the detuned f, so the interval stays exact.
    const double g = f * 4.0 / 3.0;
    partials(out, at + 0.055, g, amp, 0.0008,
             {{1.0, 1.0, 0.32}, {2.0, 0.18, 0.18}, {2.76, 0.14, 0.1}, {3.9, 0.06, 0.05}});
    hat(out, at, amp * 0.25, rng, 0.006);
}

void wood_knock(Track& out, double at, double amp, double pitch, Rng& rng) {
    noise(
        out, at, 0.03, rng, Band::band, [](double) { return 3000.0; }, 0.8,
        [amp](double t) { return amp * 0.7 * perc(t, 0.0004, 0.004); });
    // Every call draws afresh, so the modes shift by up to 2 percent independently and each knock
    // differs slightly in timbre, not just in pitch.
    auto vary = [&rng](double x) { return x * (1.0 + rng.uniform(-0.02, 0.02)); };
    mode(out, at, vary(200.0 * pitch), amp, 0.09, 0.0008);
    mode(out, at, vary(455.0 * pitch), amp * 0.7, 0.06, 0.0008);
    mode(out, at, vary(1020.0 * pitch), amp * 0.45, 0.035, 0.0006);
    mode(out, at, vary(1730.0 * pitch), amp * 0.25, 0.02, 0.0005);
    mode(out, at, vary(2900.0 * pitch), amp * 0.12, 0.012, 0.0005);
    mode(out, at, 95.0 * pitch, amp * 0.6, 0.05, 0.002);
}

void metal_clank(Track& out, double at, double amp, double pitch, Rng& rng) {
    noise(
        out, at, 0.04, rng, Band::high, [](double) { return 4000.0; }, 0.7,
        [amp](double t) { return amp * 0.8 * perc(t, 0.0003, 0.006); });
    // The pair at 1.0 and 1.006 beats about seven times a second at pitch 1, which gives the ring
    // its shimmer.
    partials(out, at, 1180.0 * pitch, amp, 0.0004,
             {{1.0, 1.0, 0.22},
              {1.006, 0.5, 0.2},
              {2.263, 0.6, 0.14},
              {3.314, 0.45, 0.09},
              {4.686, 0.3, 0.06},
              {6.136, 0.2, 0.04}});
}

void voice(Track& out, double at, double length, const VoicePath& path, std::uint64_t seed) {
    Oscillator saw_src(0.0), tone_src(0.0);
    std::array<Svf, 3> formant;
    // One seed feeds three differently seeded generators, so pitch, roughness and breath vary
    // independently and yet repeat exactly for the same seed.
    Wobble pitch_wobble(14.0, seed), flutter(55.0, seed ^ 0x5bd1e995u);
    Rng breath(seed * 31 + 7);
    const std::size_t start = Track::index(at);
    const std::size_t n = Track::index(length);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / Track::rate;
        // The path is asked at every sample, so pitch, formants and level can all glide. It must
        // also fade v.amp at both ends, as nothing here does.
        const VoiceFrame v = path(t);
        const double f = v.f0 * (1.0 + v.jitter * pitch_wobble.next());
        // buzz blends the two sources: 1 is pure sawtooth, 0 the softer tone of three harmonics.
        const double src = v.buzz * saw_src.saw(f) + (1.0 - v.buzz) * tone_src.harmonics(f, {1.0, 0.35, 0.12});
        const double excite = src + v.breath * breath.bipolar();
        double y = v.direct * src;
        for (std::size_t k = 0; k < formant.size(); ++k) {
            formant[k].set(v.formants[k].hz, v.formants[k].q);
            // The formants work side by side on the same excitation, and their outputs add to the
            // unfiltered share set by `direct`, which carries no breath.
            y += v.formants[k].gain * formant[k].band(excite);
        }
        // The flutter has unit deviation but no such bound, so a deep dip could turn the factor
        // negative and flip the signal. The floor makes it silence instead.
        const double am = std::max(0.0, 1.0 + v.rough * flutter.next());
        out.add(start + i, v.amp * am * y);
    }
}

}  // namespace synth
