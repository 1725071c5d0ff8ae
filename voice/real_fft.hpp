// The spectrum of a block of real samples, for the analysis: one complex FFT of
// half the length on the samples taken in pairs, then the split into the bins of
// the real input. Only bins 0..N/2 tell anything for real input, so only those
// are computed.
//
// Threads: the capture handler's (main) thread, like the analysis.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace lirko {

class Real_fft {
 public:
  // Tables for N = 2^log2_n samples, 2 <= log2_n; allocates.
  void Initialise(std::int32_t log2_n);
  // X[k] for k = 0..N/2 of the N samples x, unscaled, valid until the next
  // call; allocates nothing.
  std::span<const std::complex<double>> Transform(const double* x);
  // The N samples whose bins 0..N/2 are `bins`, into x: the inverse of
  // Transform. Allocates nothing.
  void Inverse(std::span<const std::complex<double>> bins, double* x);

 private:
  void Butterflies();

  std::int32_t half_ = 0;  // N / 2, the complex transform's length
  std::vector<std::int32_t> bit_reverse_;
  // The twiddles of the stage of half-size h, e^(-2 pi i j / 2h) for j < h, at h..2h - 1.
  std::vector<double> twiddle_re_, twiddle_im_;
  std::vector<std::complex<double>> split_;  // e^(-2 pi i k / N), k <= N/4
  std::vector<double> work_re_, work_im_;    // the complex transform, in place
  std::vector<std::complex<double>> bins_;   // 0..N/2
};

}  // namespace lirko
