#include "voice/real_fft.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace lirko {
namespace {

// |X[k]| by the definition of the DFT.
double Dft_magnitude(const std::vector<double>& x, std::size_t k) {
  std::complex<double> sum;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sum += x[i] * std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(i * k % x.size()) /
                                      static_cast<double>(x.size()));
  }
  return std::abs(sum);
}

std::vector<double> Noise(std::size_t n) {
  std::vector<double> x(n);
  std::uint32_t noise = 7;
  for (double& v : x) {
    noise = noise * 1664525u + 1013904223u;
    v = static_cast<double>(noise >> 16) - 32768.0;
  }
  return x;
}

// The magnitudes of bins 0..N/2 are those of the DFT, and the inverse gives the
// samples back, for the smallest sizes and those the analyses use.
TEST(Real_fft_test, Gives_the_dft_of_bins_0_to_half_and_back_the_samples) {
  for (const std::int32_t log2_n : {2, 3, 9, 10, 11}) {
    const std::size_t n = std::size_t{1} << log2_n;
    const std::vector<double> x = Noise(n);
    Real_fft fft;
    fft.Initialise(log2_n);
    const auto bins = fft.Transform(x.data());
    ASSERT_EQ(bins.size(), n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) {
      EXPECT_NEAR(std::abs(bins[k]), Dft_magnitude(x, k), 1e-9 * 32768.0 * static_cast<double>(n))
          << "N " << n << ", bin " << k;
    }
    const std::vector<std::complex<double>> kept(bins.begin(), bins.end());
    std::vector<double> back(n);
    fft.Inverse(kept, back.data());
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(back[i], x[i], 1e-6) << "N " << n << ", sample " << i;
  }
}

}  // namespace
}  // namespace lirko
