#include "bands/band_request.hpp"

#include <cmath>

namespace nlnm {

namespace {

// An edge this close below the end is the end: 10^(12/3) mHz is not exactly 10 Hz.
constexpr double END_TOLERANCE = 1e-9;

// Edge k of a grid from `start`: start * base^(k / N). Where base^(k / N) alone passes the
// double range, as it does over a grid of more than 308 decades, the product is formed in long
// double, whose exponent reaches far beyond, so that no edge inside the double range overflows.
double gridEdge(const BandRequest& request, double start, long long k) {
    const double exponent = static_cast<double>(k) / request.stepsPerBase;
    const double factor = std::pow(request.base, exponent);
    const double edge = start * factor;
    if (std::isfinite(factor) && std::isfinite(edge) && (edge != 0 || start == 0)) {
        return edge;
    }
    return static_cast<double>(
        static_cast<long double>(start) *
        std::pow(static_cast<long double>(request.base), static_cast<long double>(exponent)));
}

// Whether a grid's first two edges, its nearest, are at least a double's step apart, so that no
// two neighbouring edges of it are the same double.
bool edgesPart(const BandRequest& request, double start) {
    const double step = std::nextafter(start, INFINITY) - start;
    const long double growth =
        std::pow(static_cast<long double>(request.base), 1.0L / request.stepsPerBase) - 1;
    return static_cast<long double>(start) * growth >= step && gridEdge(request, start, 1) > start;
}

// The grid with half its steps: the edges of a centred grid lie halfway between its centres.
BandRequest halfSteps(const BandRequest& request) {
    BandRequest half = request;
    half.stepsPerBase = 2 * request.stepsPerBase;
    return half;
}

// The first and last k of a centred grid's centres base^(k / N) from `lower` to `upper`, both
// included within a relative 1e-9: first > last where there is none.
struct CentreRange {
    long long first;
    long long last;
};

CentreRange centreRange(const BandRequest& request, double lower, double upper) {
    const double steps = request.stepsPerBase / std::log(request.base);
    // From logarithms, then made sure by the centres themselves, which rounding may move.
    auto first = static_cast<long long>(std::ceil(steps * std::log(lower)));
    auto last = static_cast<long long>(std::floor(steps * std::log(upper)));
    while (gridEdge(request, 1, first - 1) >= lower * (1 - END_TOLERANCE)) {
        --first;
    }
    while (gridEdge(request, 1, first) < lower * (1 - END_TOLERANCE)) {
        ++first;
    }
    while (gridEdge(request, 1, last + 1) <= upper * (1 + END_TOLERANCE)) {
        ++last;
    }
    while (gridEdge(request, 1, last) > upper * (1 + END_TOLERANCE)) {
        --last;
    }
    return {first, last};
}

} // namespace

std::optional<std::string_view> gridFault(const BandRequest& request, BandEdge first,
                                          BandEdge second) {
    if (first.kind != second.kind) {
        return "a grid's edges are both frequencies or both periods";
    }
    const bool periods = first.kind == EdgeKind::PERIOD;
    const double lower = periods ? std::fmin(first.value, second.value) : first.value;
    const double upper = periods ? std::fmax(first.value, second.value) : second.value;
    if (!(0 < lower && lower < upper && upper < INFINITY)) {
        return periods ? "a grid needs two periods with 0 < T1 < T2 < infinity"
                       : "a grid needs 0 < F1 < F2 < infinity";
    }
    if (request.centred) {
        const CentreRange centres = centreRange(request, lower, upper);
        if (centres.first > centres.last) {
            return periods ? "a centred grid needs a centre base^(k/N) between T1 and T2"
                           : "a centred grid needs a centre base^(k/N) between F1 and F2";
        }
        const BandRequest half = halfSteps(request);
        if (!edgesPart(half, gridEdge(half, 1, 2 * centres.first - 1))) {
            return "a grid's neighbouring edges would be the same double: too fine that near 0";
        }
        return std::nullopt;
    }
    if (!edgesPart(request, lower)) {
        return "a grid's neighbouring edges would be the same double: too fine that near 0";
    }
    return std::nullopt;
}

bool requestedBand(const BandRequest& request, long long k, FrequencyBand& band,
                   std::optional<std::string_view>& refusal) {
    if (request.stepsPerBase == 0) {
        if (k > 0) {
            return false;
        }
        refusal = bandOfEdges(request.first, request.second, band);
        return true;
    }
    const bool periods = request.first.kind == EdgeKind::PERIOD;
    const double start =
        periods ? std::fmin(request.first.value, request.second.value) : request.first.value;
    const double end =
        periods ? std::fmax(request.first.value, request.second.value) : request.second.value;
    if (request.centred) {
        const CentreRange centres = centreRange(request, start, end);
        const long long centre = centres.first + k;
        if (centre > centres.last) {
            return false;
        }
        const BandRequest half = halfSteps(request);
        const BandEdge from{gridEdge(half, 1, 2 * centre - 1), request.first.kind};
        const BandEdge to{gridEdge(half, 1, 2 * centre + 1), request.first.kind};
        refusal = bandOfEdges(from, to, band);
        band.centre = gridEdge(request, 1, centre);
        return true;
    }
    const double lower = gridEdge(request, start, k);
    if (k > 0 && !(lower < end * (1 - END_TOLERANCE))) {
        return false;
    }
    const double upper = gridEdge(request, start, k + 1);
    const BandEdge from{lower, request.first.kind};
    const BandEdge to{upper, request.first.kind};
    refusal = bandOfEdges(from, to, band);
    return true;
}

} // namespace nlnm
