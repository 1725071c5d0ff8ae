#include "voice/real_fft.hpp"

#include <cmath>
#include <cstring>
#include <numbers>

#include "support/common_types.hpp"
#include "voice/vector_quad.hpp"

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

// Radix 2, decimation in time, in place on the bit-reversed input held as real
// and imaginary parts: from the stage of half-size 4 on, four butterflies side
// by side.
LIRKO_WIDER_VECTORS void Stages(double* re, double* im, const double* wr, const double* wi, std::int32_t half) {
  if (half == 2) {
    const double r = re[1], i = im[1];
    re[1] = re[0] - r;
    im[1] = im[0] - i;
    re[0] += r;
    im[0] += i;
    return;
  }
  // The stages of half-size 1 and 2 at once: 4-point transforms, whose twiddles are 1 and -i.
  for (std::int32_t k = 0; k < half; k += 4) {
    const double sum_re = re[k] + re[k + 1], sum_im = im[k] + im[k + 1];
    const double diff_re = re[k] - re[k + 1], diff_im = im[k] - im[k + 1];
    const double high_sum_re = re[k + 2] + re[k + 3], high_sum_im = im[k + 2] + im[k + 3];
    const double high_diff_re = re[k + 2] - re[k + 3], high_diff_im = im[k + 2] - im[k + 3];
    re[k] = sum_re + high_sum_re;
    im[k] = sum_im + high_sum_im;
    re[k + 2] = sum_re - high_sum_re;
    im[k + 2] = sum_im - high_sum_im;
    // -i (x + iy) = y - ix
    re[k + 1] = diff_re + high_diff_im;
    im[k + 1] = diff_im - high_diff_re;
    re[k + 3] = diff_re - high_diff_im;
    im[k + 3] = diff_im + high_diff_re;
  }
  for (std::int32_t h = 4; h < half; h *= 2) {
    for (std::int32_t k = 0; k < half; k += 2 * h) {
      for (std::int32_t j = 0; j < h; j += 4) {
        Quad w_re, w_im, lo_re, lo_im, hi_re, hi_im;
        std::memcpy(&w_re, wr + h + j, sizeof w_re);
        std::memcpy(&w_im, wi + h + j, sizeof w_im);
        std::memcpy(&lo_re, re + k + j, sizeof lo_re);
        std::memcpy(&lo_im, im + k + j, sizeof lo_im);
        std::memcpy(&hi_re, re + k + h + j, sizeof hi_re);
        std::memcpy(&hi_im, im + k + h + j, sizeof hi_im);
        const Quad t_re = w_re * hi_re - w_im * hi_im;
        const Quad t_im = w_re * hi_im + w_im * hi_re;
        const Quad sums[4] = {lo_re - t_re, lo_im - t_im, lo_re + t_re, lo_im + t_im};
        std::memcpy(re + k + h + j, &sums[0], sizeof sums[0]);
        std::memcpy(im + k + h + j, &sums[1], sizeof sums[1]);
        std::memcpy(re + k + j, &sums[2], sizeof sums[2]);
        std::memcpy(im + k + j, &sums[3], sizeof sums[3]);
      }
    }
  }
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
  twiddle_re_.assign(half_, 1.0);
  twiddle_im_.assign(half_, 0.0);
  for (std::int32_t h = 1; h < half_; h *= 2) {
    for (std::int32_t j = 0; j < h; ++j) {
      const Complex w = Unit(static_cast<double>(j) / (2 * h));
      twiddle_re_[h + j] = w.real();
      twiddle_im_[h + j] = w.imag();
    }
  }
  split_.resize(half_ / 2 + 1);
  for (std::int32_t k = 0; k <= half_ / 2; ++k) split_[k] = Unit(static_cast<double>(k) / (2 * half_));
  work_re_.assign(half_, 0.0);
  work_im_.assign(half_, 0.0);
  bins_.assign(half_ + 1, {0.0, 0.0});
}

void Real_fft::Butterflies() {
  Stages(work_re_.data(), work_im_.data(), twiddle_re_.data(), twiddle_im_.data(), half_);
}

std::span<const std::complex<double>> Real_fft::Transform(const double* x) {
  for (std::int32_t i = 0; i < half_; ++i) {
    work_re_[bit_reverse_[i]] = x[2 * i];
    work_im_[bit_reverse_[i]] = x[2 * i + 1];
  }
  Butterflies();
  // Bins k and N/2 - k come from the same pair of outputs: the even samples'
  // transform E and the odd samples' O, with X[k] = E[k] + w^k O[k] and
  // X[N/2 - k] = conj(E[k] - w^k O[k]).
  for (std::int32_t k = 0; k <= half_ / 2; ++k) {
    const std::int32_t a = k % half_, b = (half_ - k) % half_;
    const Complex z = {work_re_[a], work_im_[a]};
    const Complex c = {work_re_[b], -work_im_[b]};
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
    const Complex z = even + Complex{-odd.imag(), odd.real()};
    work_re_[bit_reverse_[k]] = z.real();
    work_im_[bit_reverse_[k]] = -z.imag();
  }
  Butterflies();
  const double scale = 1.0 / half_;
  for (std::int32_t n = 0; n < half_; ++n) {
    x[2 * n] = work_re_[n] * scale;
    x[2 * n + 1] = -work_im_[n] * scale;
  }
}

}  // namespace lirko
