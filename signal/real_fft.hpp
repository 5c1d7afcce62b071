// The discrete Fourier transform of a real sequence whose length is a power of two, in double
// precision: the n real values are taken as n/2 complex ones, transformed by an iterative
// radix-4 transform (one radix-2 pass where log2(n/2) is odd), and the two interleaved halves
// then parted. Everything that depends on n alone is worked out once, in the plan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace nlnm {

struct RealFftPlan {
    std::size_t n = 0;                     // real values in, a power of two >= 4
    std::vector<std::uint32_t> bitReverse; // of the n/2 complex points, over log2(n/2) bits
    bool radix2First = false;              // log2(n/2) odd: a radix-2 pass before the radix-4
    // The radix-4 passes' twiddles, pass after pass: for a pass of quarter length Q, the
    // cosines and sines of 2 pi k / (4Q), of twice and of three times that, k < Q (6Q values).
    std::vector<double> passTwiddles;
    // cos and sin of 2 pi j / n, j <= n/4: the twiddles that part the two halves.
    std::vector<double> splitCos, splitSin;
};

// The plan for `n` real values; none unless n is a power of two from 4 to 2^32.
std::optional<RealFftPlan> makeRealFftPlan(std::size_t n);

// X_j = sum over k < n of x_k exp(-2 pi i j k / n), for j = 0 .. n/2, of the n values at
// `input`: real parts to re[0 .. n/2], imaginary parts to im[0 .. n/2] (im[0] and im[n/2] are
// zero). `re` and `im` hold n/2 + 1 values each, are the transform's only working space, and
// overlap neither `input` nor each other. Allocates nothing; several threads may share a plan.
void realFft(const RealFftPlan& plan, const double* input, double* re, double* im);

} // namespace nlnm
