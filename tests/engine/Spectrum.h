#pragma once

// The magnitude spectrum of a rendered signal, for tests that ask where its strongest line
// lies: a Hann window, zero padding to a power of two at least eight times the signal's
// length (bins of a few hertz for a few thousand samples) and a radix-2 FFT.

#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

namespace enginetest
{
struct Spectrum
{
    std::vector<double> magnitudes; // bins 0 .. size / 2
    double binHz = 1.0;

    /** Frequency of the strongest bin between `lowHz` and `highHz`. */
    double strongestLine (double lowHz = 20.0, double highHz = 20000.0) const
    {
        std::size_t best = 0;
        for (std::size_t k = 1; k < magnitudes.size(); ++k)
        {
            const double hz = static_cast<double> (k) * binHz;
            if (hz >= lowHz && hz <= highHz && (best == 0 || magnitudes[k] > magnitudes[best]))
                best = k;
        }
        return static_cast<double> (best) * binHz;
    }

    /** Magnitude of the strongest bin between `lowHz` and `highHz`. */
    double strongestLevel (double lowHz, double highHz) const
    {
        const double hz = strongestLine (lowHz, highHz);
        return magnitudes[static_cast<std::size_t> (std::lround (hz / binHz))];
    }
};

inline void fourierTransform (std::vector<std::complex<double>>& x)
{
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        const std::complex<double> turn = std::polar (1.0, -2.0 * M_PI / static_cast<double> (length));
        for (std::size_t start = 0; start < n; start += length)
        {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < length / 2; ++k, w *= turn)
            {
                const std::complex<double> even = x[start + k], odd = w * x[start + k + length / 2];
                x[start + k] = even + odd;
                x[start + k + length / 2] = even - odd;
            }
        }
    }
}

inline Spectrum spectrumOf (const std::vector<double>& signal, double sampleRate = 48000.0)
{
    std::size_t size = 1;
    while (size < 8 * signal.size())
        size <<= 1;
    std::vector<std::complex<double>> x (size);
    const double n = static_cast<double> (signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
        x[i] = signal[i] * (0.5 - 0.5 * std::cos (2.0 * M_PI * static_cast<double> (i) / n));
    fourierTransform (x);

    Spectrum spectrum;
    spectrum.binHz = sampleRate / static_cast<double> (size);
    spectrum.magnitudes.resize (size / 2 + 1);
    for (std::size_t k = 0; k <= size / 2; ++k)
        spectrum.magnitudes[k] = std::abs (x[k]);
    return spectrum;
}
} // namespace enginetest
