#include "signal/real_fft.hpp"

#include <cmath>

namespace nlnm {

namespace {

constexpr double TWO_PI = 6.283185307179586476925286766559;

// The bit reversal moves tiles of 8 x 8 points: 3 bits at each end of the index.
constexpr unsigned TILE_BITS = 3;
constexpr std::size_t TILE_SIDE = std::size_t{1} << TILE_BITS;
constexpr std::size_t REVERSED_3_BITS[TILE_SIDE] = {0, 4, 2, 6, 1, 5, 3, 7};
// Tiles pay where the input outgrows a core's first-level data cache (32 KiB, 4096 values):
// from 4096 points, 8192 values. Below, gathering point by point is faster.
constexpr std::size_t TILED_FROM_POINTS = 4096;

bool isPowerOfTwo(std::size_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

// cos and sin of 2 pi t / period for t < count (count <= period, period a power of two). Each
// value is taken from the first octant, where the angle is smallest, so that the table is
// exactly symmetric and each entry is within an ulp or so of the true value; a recurrence would
// let the error grow with the length.
void unitCircle(std::size_t period, std::size_t count, std::vector<double>& cosines,
                std::vector<double>& sines) {
    cosines.assign(count, 0.0);
    sines.assign(count, 0.0);
    const double step = TWO_PI / static_cast<double>(period);
    for (std::size_t t = 0; t < count; ++t) {
        double c = 0;
        double s = 0;
        if (8 * t <= period) {
            const double angle = step * static_cast<double>(t);
            c = std::cos(angle);
            s = std::sin(angle);
        } else if (4 * t <= period) {
            const double angle = step * static_cast<double>(period / 4 - t);
            c = std::sin(angle);
            s = std::cos(angle);
        } else if (2 * t <= period) {
            const std::size_t mirror = period / 2 - t; // pi - angle
            if (8 * mirror <= period) {
                const double angle = step * static_cast<double>(mirror);
                c = -std::cos(angle);
                s = std::sin(angle);
            } else {
                const double angle = step * static_cast<double>(t - period / 4);
                c = -std::sin(angle);
                s = std::cos(angle);
            }
        } else {
            // Below the axis: the conjugate of the point at period - t, found above.
            c = cosines[period - t];
            s = -sines[period - t];
        }
        cosines[t] = c;
        sines[t] = s;
    }
}

// The first pass, fused with the gathering of z_k = x_2k + i x_2k+1 in bit-reversed order:
// butterflies of two points, no twiddle. Of a pair at k and k + 1 (k even), the second comes
// from half the points further on.
void gatherRadix2(const double* __restrict input, const std::uint32_t* __restrict bitReverse,
                  double* __restrict re, double* __restrict im, std::size_t points) {
    const std::size_t apart = points; // values between z_r and z_(r + points/2)
    for (std::size_t k = 0; k < points; k += 2) {
        const double* a = input + 2 * std::size_t{bitReverse[k]};
        const double* b = a + apart;
        re[k] = a[0] + b[0];
        im[k] = a[1] + b[1];
        re[k + 1] = a[0] - b[0];
        im[k + 1] = a[1] - b[1];
    }
}

// The first pass where log2(n/2) is even, fused likewise: butterflies of four points, no
// twiddle. Of four points at k .. k + 3 (k a multiple of 4), the second comes from half the
// points further on, the third from a quarter, the fourth from three quarters; the second and
// third are thus the transforms of the samples two and one apart, hence the order of terms.
void gatherRadix4(const double* __restrict input, const std::uint32_t* __restrict bitReverse,
                  double* __restrict re, double* __restrict im, std::size_t points) {
    const std::size_t quarter = points / 2; // values in a quarter of the points
    for (std::size_t k = 0; k < points; k += 4) {
        const double* b0 = input + 2 * std::size_t{bitReverse[k]};
        const double* b2 = b0 + quarter;
        const double* b1 = b0 + 2 * quarter;
        const double* b3 = b0 + 3 * quarter;
        const double t0r = b0[0] + b1[0], t0i = b0[1] + b1[1];
        const double t1r = b0[0] - b1[0], t1i = b0[1] - b1[1];
        const double t2r = b2[0] + b3[0], t2i = b2[1] + b3[1];
        const double t3r = b2[0] - b3[0], t3i = b2[1] - b3[1];
        re[k] = t0r + t2r;
        im[k] = t0i + t2i;
        re[k + 2] = t0r - t2r;
        im[k + 2] = t0i - t2i;
        re[k + 1] = t1r + t3i; // t1 - i t3
        im[k + 1] = t1i - t3r;
        re[k + 3] = t1r - t3i; // t1 + i t3
        im[k + 3] = t1i + t3r;
    }
}

// The first pass on a run of 8 points in bit-reversed order, from `re`, `im` into `toRe`,
// `toIm`: butterflies of two points, or of four (the second and third in the order of
// gatherRadix4).
void firstPassRun(const double* __restrict re, const double* __restrict im, double* __restrict toRe,
                  double* __restrict toIm, bool radix2) {
    if (radix2) {
        for (std::size_t k = 0; k < TILE_SIDE; k += 2) {
            toRe[k] = re[k] + re[k + 1];
            toIm[k] = im[k] + im[k + 1];
            toRe[k + 1] = re[k] - re[k + 1];
            toIm[k + 1] = im[k] - im[k + 1];
        }
        return;
    }
    for (std::size_t k = 0; k < TILE_SIDE; k += 4) {
        const double t0r = re[k] + re[k + 1], t0i = im[k] + im[k + 1];
        const double t1r = re[k] - re[k + 1], t1i = im[k] - im[k + 1];
        const double t2r = re[k + 2] + re[k + 3], t2i = im[k + 2] + im[k + 3];
        const double t3r = re[k + 2] - re[k + 3], t3i = im[k + 2] - im[k + 3];
        toRe[k] = t0r + t2r;
        toIm[k] = t0i + t2i;
        toRe[k + 2] = t0r - t2r;
        toIm[k + 2] = t0i - t2i;
        toRe[k + 1] = t1r + t3i;
        toIm[k + 1] = t1i - t3r;
        toRe[k + 3] = t1r - t3i;
        toIm[k + 3] = t1i + t3r;
    }
}

// The gathering in bit-reversed order for 64 points and more, tile by tile, with the first pass:
// a point's index is (high 3 bits, middle, low 3 bits) and its source's is (reversed low,
// reversed middle, reversed high). For one middle, the 64 points come from 8 runs of 8
// consecutive sources and go to 8 runs of 8 consecutive points, through a small tile, so that
// reads and writes are of whole cache lines rather than a line for each point. (Written
// straight to its place, a tile's 8 runs, a power of two apart, would share a cache set.)
void gatherTiled(const double* __restrict input, const std::uint32_t* __restrict bitReverse,
                 double* __restrict re, double* __restrict im, std::size_t points, bool radix2) {
    const std::size_t runsApart = points / TILE_SIDE; // points between the runs of a tile
    double tileRe[TILE_SIDE][TILE_SIDE];
    double tileIm[TILE_SIDE][TILE_SIDE];
    for (std::size_t middle = 0; middle < runsApart; middle += TILE_SIDE) {
        const std::size_t sourceMiddle = bitReverse[middle]; // middle's low and high bits are 0
        for (std::size_t sourceHigh = 0; sourceHigh < TILE_SIDE; ++sourceHigh) {
            const double* run = input + 2 * (sourceHigh * runsApart + sourceMiddle);
            const std::size_t low = REVERSED_3_BITS[sourceHigh];
            for (std::size_t sourceLow = 0; sourceLow < TILE_SIDE; ++sourceLow) {
                tileRe[REVERSED_3_BITS[sourceLow]][low] = run[2 * sourceLow];
                tileIm[REVERSED_3_BITS[sourceLow]][low] = run[2 * sourceLow + 1];
            }
        }
        for (std::size_t high = 0; high < TILE_SIDE; ++high) {
            firstPassRun(tileRe[high], tileIm[high], re + high * runsApart + middle,
                         im + high * runsApart + middle, radix2);
        }
    }
}

// The butterflies of one group of a radix-4 pass: four transforms of Q points (B0 .. B3 in
// memory order; B1 is that of the samples two apart from B0's in the group's transform of 4Q,
// B2 that of the samples one apart) become the group's transform of 4Q points,
// X[k + qQ] = B0 + (-1)^q w^2k B1 + (-i)^q w^k B2 + i^q w^3k B3, w = exp(-2 pi i / 4Q). The
// eight parts never overlap, which lets the compiler take several k at once.
void radix4Group(double* __restrict r0, double* __restrict r1, double* __restrict r2,
                 double* __restrict r3, double* __restrict i0, double* __restrict i1,
                 double* __restrict i2, double* __restrict i3, const double* __restrict twiddles,
                 std::size_t quarter) {
    const double* w1c = twiddles;
    const double* w1s = twiddles + quarter;
    const double* w2c = twiddles + 2 * quarter;
    const double* w2s = twiddles + 3 * quarter;
    const double* w3c = twiddles + 4 * quarter;
    const double* w3s = twiddles + 5 * quarter;
    for (std::size_t k = 0; k < quarter; ++k) {
        // Twiddles exp(-i a) = cos a - i sin a.
        const double b0r = r0[k], b0i = i0[k];
        const double b1r = r1[k] * w2c[k] + i1[k] * w2s[k];
        const double b1i = i1[k] * w2c[k] - r1[k] * w2s[k];
        const double b2r = r2[k] * w1c[k] + i2[k] * w1s[k];
        const double b2i = i2[k] * w1c[k] - r2[k] * w1s[k];
        const double b3r = r3[k] * w3c[k] + i3[k] * w3s[k];
        const double b3i = i3[k] * w3c[k] - r3[k] * w3s[k];
        const double t0r = b0r + b1r, t0i = b0i + b1i;
        const double t1r = b0r - b1r, t1i = b0i - b1i;
        const double t2r = b2r + b3r, t2i = b2i + b3i;
        const double t3r = b2r - b3r, t3i = b2i - b3i;
        r0[k] = t0r + t2r;
        i0[k] = t0i + t2i;
        r2[k] = t0r - t2r;
        i2[k] = t0i - t2i;
        r1[k] = t1r + t3i; // t1 - i t3
        i1[k] = t1i - t3r;
        r3[k] = t1r - t3i; // t1 + i t3
        i3[k] = t1i + t3r;
    }
}

// One radix-4 pass of quarter length Q over all the groups of 4Q points.
void radix4Pass(double* re, double* im, std::size_t points, std::size_t quarter,
                const double* twiddles) {
    for (std::size_t group = 0; group < points; group += 4 * quarter) {
        double* r = re + group;
        double* i = im + group;
        radix4Group(r, r + quarter, r + 2 * quarter, r + 3 * quarter, i, i + quarter,
                    i + 2 * quarter, i + 3 * quarter, twiddles, quarter);
    }
}

// The two halves of z = x_2k + i x_2k+1 parted: with Z the transform of z, E and O those of the
// even and of the odd samples, Z = E + i O; with A = Z_j and B = conj(Z_(n/2 - j)),
// E_j = (A + B) / 2, O_j = (A - B) / 2i, X_j = E_j + exp(-2 pi i j / n) O_j and
// X_(n/2 - j) = conj(E_j - exp(-2 pi i j / n) O_j). For 0 < j < n/4, the low halves of re
// and im hold j, the high halves (from n/4) n/2 - j, read backwards: the four never overlap.
void splitHalves(double* __restrict reLow, double* __restrict imLow, double* __restrict reHigh,
                 double* __restrict imHigh, const double* __restrict cosines,
                 const double* __restrict sines, std::size_t half) {
    for (std::size_t j = 1; j < half; ++j) {
        const double ar = reLow[j], ai = imLow[j];
        const double br = reHigh[half - j], bi = -imHigh[half - j];
        const double er = 0.5 * (ar + br), ei = 0.5 * (ai + bi);
        const double orr = 0.5 * (ai - bi), oi = -0.5 * (ar - br); // (A - B) / 2i
        const double c = cosines[j], s = sines[j];
        const double wor = orr * c + oi * s; // exp(-i a) O
        const double woi = oi * c - orr * s;
        reLow[j] = er + wor;
        imLow[j] = ei + woi;
        reHigh[half - j] = er - wor;
        imHigh[half - j] = -(ei - woi);
    }
}

} // namespace

std::optional<RealFftPlan> makeRealFftPlan(std::size_t n) {
    if (n < 4 || !isPowerOfTwo(n) || n / 2 > (std::size_t{1} << 31)) {
        return std::nullopt;
    }
    RealFftPlan plan;
    plan.n = n;
    const std::size_t points = n / 2;
    unsigned bits = 0;
    while ((std::size_t{1} << bits) < points) {
        ++bits;
    }
    // k's reversal is that of k / 2 moved down a place, with k's last bit put first.
    plan.bitReverse.assign(points, 0);
    for (std::size_t k = 1; k < points; ++k) {
        plan.bitReverse[k] =
            static_cast<std::uint32_t>((plan.bitReverse[k / 2] >> 1) | ((k & 1U) << (bits - 1)));
    }
    plan.radix2First = bits % 2 == 1;

    // All twiddles are powers of exp(-2 pi i / n): one table, read at strides.
    std::vector<double> cosines, sines;
    unitCircle(n, n, cosines, sines);
    plan.passTwiddles.reserve(2 * points);
    for (std::size_t span = plan.radix2First ? 8 : 16; span <= points; span *= 4) {
        const std::size_t quarter = span / 4;
        const std::size_t stride = n / span; // exp(-2 pi i k / span) = exp(-2 pi i k stride / n)
        for (std::size_t power = 1; power <= 3; ++power) {
            for (std::size_t k = 0; k < quarter; ++k) {
                plan.passTwiddles.push_back(cosines[power * k * stride]);
            }
            for (std::size_t k = 0; k < quarter; ++k) {
                plan.passTwiddles.push_back(sines[power * k * stride]);
            }
        }
    }
    plan.splitCos.assign(cosines.begin(), cosines.begin() + static_cast<long>(n / 4 + 1));
    plan.splitSin.assign(sines.begin(), sines.begin() + static_cast<long>(n / 4 + 1));
    return plan;
}

void realFft(const RealFftPlan& plan, const double* input, double* re, double* im) {
    const std::size_t points = plan.n / 2;
    if (points >= TILED_FROM_POINTS) {
        gatherTiled(input, plan.bitReverse.data(), re, im, points, plan.radix2First);
    } else if (plan.radix2First) {
        gatherRadix2(input, plan.bitReverse.data(), re, im, points);
    } else {
        gatherRadix4(input, plan.bitReverse.data(), re, im, points);
    }
    const double* twiddles = plan.passTwiddles.data();
    for (std::size_t span = plan.radix2First ? 8 : 16; span <= points; span *= 4) {
        const std::size_t quarter = span / 4;
        radix4Pass(re, im, points, quarter, twiddles);
        twiddles += 6 * quarter;
    }

    const double z0r = re[0], z0i = im[0];
    re[0] = z0r + z0i;
    im[0] = 0;
    re[points] = z0r - z0i;
    im[points] = 0;
    if (points >= 2) {
        const std::size_t half = points / 2;
        // Z_(n/4) is X_(n/4)'s conjugate: there E is real, O imaginary, and exp(-i pi/2) = -i.
        im[half] = -im[half];
        splitHalves(re, im, re + half, im + half, plan.splitCos.data(), plan.splitSin.data(), half);
    }
}

} // namespace nlnm
