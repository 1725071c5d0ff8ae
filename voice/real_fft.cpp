#include "voice/real_fft.hpp"

#include <cmath>
#include <numbers>

#include "support/common_types.hpp"

namespace lirko {
namespace {

using Complex = std::complex<double>;

// The plain product: std::complex's checks for infinities cost more than the
// FFT's arithmetic, and finite samples never need them.
Complex Times(Complex a, Complex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

Complex Unit(double turns) {
  const double angle = -2.0 * std::numbers::pi * turns;
  return {std::cos(angle), std::sin(angle)};
}

}  // namespace

void Real_fft::Initialise(std::int32_t log2_n) {
  checked::In_range(log2_n, 2, 20);
  const std::int32_t bits = log2_n - 1;
  half_ = 1 << bits;
  bit_reverse_.assign(half_, 0);
  for (std::int32_t i = 0; i < half_; ++i) {
    std::int32_t r = 0;
    for (std::int32_t b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    bit_reverse_[i] = r;
  }
  twiddle_.resize(half_ / 2);
  for (std::int32_t j = 0; j < half_ / 2; ++j) twiddle_[j] = Unit(static_cast<double>(j) / half_);
  split_.resize(half_ / 2 + 1);
  for (std::int32_t k = 0; k <= half_ / 2; ++k) split_[k] = Unit(static_cast<double>(k) / (2 * half_));
  work_.assign(half_, {0.0, 0.0});
  bins_.assign(half_ + 1, {0.0, 0.0});
}

// Radix 2, decimation in time, in place on the bit-reversed input.
void Real_fft::Butterflies() {
  for (std::int32_t h = 1; h < half_; h *= 2) {
    const std::int32_t stride = half_ / (2 * h);
    for (std::int32_t k = 0; k < half_; k += 2 * h) {
      Complex* lo = &work_[k];
      Complex* hi = lo + h;
      for (std::int32_t j = 0; j < h; ++j) {
        const Complex t = Times(twiddle_[j * stride], hi[j]);
        hi[j] = lo[j] - t;
        lo[j] += t;
      }
    }
  }
}

std::span<const std::complex<double>> Real_fft::Transform(const double* x) {
  for (std::int32_t i = 0; i < half_; ++i) work_[bit_reverse_[i]] = {x[2 * i], x[2 * i + 1]};
  Butterflies();
  // Bins k and N/2 - k come from the same pair of outputs: the even samples'
  // transform E and the odd samples' O, with X[k] = E[k] + w^k O[k] and
  // X[N/2 - k] = conj(E[k] - w^k O[k]).
  for (std::int32_t k = 0; k <= half_ / 2; ++k) {
    const Complex z = work_[k % half_];
    const Complex c = std::conj(work_[(half_ - k) % half_]);
    const Complex even = 0.5 * (z + c);
    const Complex d = z - c;
    const Complex odd = {0.5 * d.imag(), -0.5 * d.real()};  // (z - c) / 2i
    const Complex t = Times(split_[k], odd);
    bins_[k] = even + t;
    bins_[half_ - k] = std::conj(even - t);
  }
  return bins_;
}

void Real_fft::Inverse(std::span<const std::complex<double>> bins, double* x) {
  checked::In_range(static_cast<std::int64_t>(bins.size()), half_ + 1, half_ + 1);
  // The even and odd samples' transforms back from the bins (see Transform),
  // packed as E + iO, then the inverse of the half-length transform as the
  // conjugate of the forward one on the conjugates.
  for (std::int32_t k = 0; k < half_; ++k) {
    const Complex c = std::conj(bins[half_ - k]);
    const Complex even = 0.5 * (bins[k] + c);
    const Complex t = 0.5 * (bins[k] - c);
    const Complex w = k <= half_ / 2 ? split_[k] : -std::conj(split_[half_ - k]);
    const Complex odd = Times(t, std::conj(w));
    work_[bit_reverse_[k]] = std::conj(even + Complex{-odd.imag(), odd.real()});
  }
  Butterflies();
  const double scale = 1.0 / half_;
  for (std::int32_t n = 0; n < half_; ++n) {
    x[2 * n] = work_[n].real() * scale;
    x[2 * n + 1] = -work_[n].imag() * scale;
  }
}

}  // namespace lirko
