#pragma once

namespace synth {

// Topology-preserving state-variable filter: stays stable and click-free when its cutoff moves
// every sample, which the sweeps and formant glides rely on.
class Svf {
public:
    struct Out {
        double low, band, high;
        double band_unity;  // band-pass scaled to unity gain at the centre
    };

    Svf() { set(1000.0, 0.707); }
    Svf(double cutoff_hz, double q) { set(cutoff_hz, q); }

    void set(double cutoff_hz, double q);
    Out process(double x);
    double low(double x) { return process(x).low; }
    double band(double x) { return process(x).band_unity; }
    double high(double x) { return process(x).high; }

private:
    double k_ = 1.0, a1_ = 0.0, a2_ = 0.0, a3_ = 0.0;
    double ic1_ = 0.0, ic2_ = 0.0;
};

}  // namespace synth
