#pragma once
// Helpers of the audio tests: samples of a buffer, a tone's frequency, the log lines written.
#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/Logger.h"

namespace kavora::test {

// Every log line written while it exists.
class CapturedLog {
public:
    CapturedLog() {
        log::setCaptureHook([this](int, const std::string& m) { lines_.push_back(m); });
    }
    ~CapturedLog() { log::setCaptureHook(nullptr); }
    int count(const std::string& line) const {
        return int(std::count(lines_.begin(), lines_.end(), line));
    }
    bool has(const std::string& prefix) const {
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }

private:
    std::vector<std::string> lines_;
};

// Interleaved float32 samples of a byte buffer, one channel of them.
inline std::vector<double> floatChannel(const QByteArray& bytes, int channels, int channel) {
    std::vector<double> out;
    const qsizetype frames = bytes.size() / (4 * channels);
    out.reserve(static_cast<std::size_t>(frames));
    for (qsizetype f = 0; f < frames; ++f) {
        float v;
        std::memcpy(&v, bytes.constData() + (f * channels + channel) * 4, 4);
        out.push_back(v);
    }
    return out;
}

// Power of one frequency in the signal (Goertzel).
inline double tonePower(const std::vector<double>& x, double frequency, double rate) {
    const double w = 2 * M_PI * frequency / rate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (double v : x) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The strongest frequency between lo and hi Hz, to about half a hertz.
inline double dominantFrequency(const std::vector<double>& x, double rate, double lo = 50,
                                double hi = 8000) {
    auto best = [&](double from, double to, double step) {
        double bestF = from, bestP = -1;
        for (double f = from; f <= to; f += step) {
            const double p = tonePower(x, f, rate);
            if (p > bestP) {
                bestP = p;
                bestF = f;
            }
        }
        return bestF;
    };
    const double coarse = best(lo, hi, 10);
    return best(coarse - 10, coarse + 10, 0.5);
}

inline double rms(const std::vector<double>& x) {
    double sum = 0;
    for (double v : x)
        sum += v * v;
    return x.empty() ? 0 : std::sqrt(sum / double(x.size()));
}

}  // namespace kavora::test
