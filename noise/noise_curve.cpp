#include "noise/noise_curve.hpp"

#include "noise/exact_integral.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace nlnm {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

constexpr std::string_view LEVEL_FORM_NAMES[LEVEL_FORM_COUNT] = {
    "acceleration_db",  "velocity_db",      "displacement_db", "acceleration_psd", "velocity_psd",
    "displacement_psd", "acceleration_asd", "velocity_asd",    "displacement_asd",
};

// 20 log10(omega) at `period`, with omega = 2 pi / period, from logarithms so that no period
// overflows the quotient.
double omegaDecibels(double period) {
    return 20 * (std::log10(2 * PI) - std::log10(period));
}

// A table's segments walked up in frequency, the way the sub-bands go: row k spans
// 1 / period[k + 1] to 1 / period[k] Hz, and row -1 is the level above the rows (the NLNM's old
// LNM, flat up to infinity).
struct RisingSegment {
    int row;
    double levelAtOneSecond; // dB, the level at frequency f being this - slope * log10(f)
    double slope;            // dB per decade of period
    double end;              // Hz, where the segment ends going up
};

RisingSegment segmentOfRow(const ModelTable& table, int row) {
    if (row < 0) {
        return {row, table.shortPeriodLevel, 0.0, INF};
    }
    return {row, table.levelAtOneSecond[row], table.slope[row], 1 / table.period[row]};
}

// The segment that goes on above `frequency`, by bisection: at a breakpoint the row that starts
// there going up in frequency, that is the row ending there in period.
RisingSegment segmentAbove(const ModelTable& table, double frequency) {
    const double* rowsEnd = table.period + table.rowCount;
    const auto startsBelow = std::lower_bound(table.period, rowsEnd, 1 / frequency) - table.period;
    return segmentOfRow(table, static_cast<int>(startsBelow) - 1);
}

double levelAt(const RisingSegment& segment, double log10Frequency) {
    return segment.levelAtOneSecond - segment.slope * log10Frequency;
}

struct Shares {
    double below;
    double above;
    double width;
};

// A piece of `width` in log frequency where the curve lies d0 dB above the model at its start
// and d1 at its end, straight in between: the difference is 0 at the fraction d0 / (d0 - d1) of
// the way, when its signs differ.
void addPiece(Shares& shares, double d0, double d1, double width) {
    shares.width += width;
    if (d0 < 0 && d1 < 0) {
        shares.below += width;
    } else if (d0 > 0 && d1 > 0) {
        shares.above += width;
    } else if (d0 != d1) {
        const double crossing = d0 / (d0 - d1) * width;
        if (d0 < d1) {
            shares.below += crossing;
            shares.above += width - crossing;
        } else {
            shares.above += crossing;
            shares.below += width - crossing;
        }
    }
}

// Both tables' breakpoints merged, from `lower` up to `upper`: each piece between two of them lies
// within one segment of each table.
Shares crossingShares(const ModelTable& curve, const ModelTable& model, double lower,
                      double upper) {
    Shares shares{0.0, 0.0, 0.0};
    RisingSegment curveSegment = segmentAbove(curve, lower);
    RisingSegment modelSegment = segmentAbove(model, lower);
    double start = lower;
    double log10Start = std::log10(lower);
    while (start < upper) {
        const double end = std::min({curveSegment.end, modelSegment.end, upper});
        if (end > start) {
            const double log10End = std::log10(end);
            const double d0 = levelAt(curveSegment, log10Start) - levelAt(modelSegment, log10Start);
            const double d1 = levelAt(curveSegment, log10End) - levelAt(modelSegment, log10End);
            addPiece(shares, d0, d1, log10End - log10Start);
            start = end;
            log10Start = log10End;
        }
        // A segment that ends here gives way to the next; both at a breakpoint they share.
        if (curveSegment.end <= end) {
            curveSegment = segmentOfRow(curve, curveSegment.row - 1);
        }
        if (modelSegment.end <= end) {
            modelSegment = segmentOfRow(model, modelSegment.row - 1);
        }
    }
    return shares;
}

} // namespace

std::string_view levelFormName(LevelForm form) {
    return LEVEL_FORM_NAMES[static_cast<int>(form)];
}

double accelerationDecibels(LevelForm form, double value, double period) {
    switch (form) {
    case LevelForm::ACCELERATION_DB:
        return value;
    case LevelForm::VELOCITY_DB:
        return value + omegaDecibels(period);
    case LevelForm::DISPLACEMENT_DB:
        return value + 2 * omegaDecibels(period);
    case LevelForm::ACCELERATION_PSD:
        return 10 * std::log10(value);
    case LevelForm::VELOCITY_PSD:
        return 10 * std::log10(value) + omegaDecibels(period);
    case LevelForm::DISPLACEMENT_PSD:
        return 10 * std::log10(value) + 2 * omegaDecibels(period);
    case LevelForm::ACCELERATION_ASD:
        return 20 * std::log10(value);
    case LevelForm::VELOCITY_ASD:
        return 20 * std::log10(value) + omegaDecibels(period);
    case LevelForm::DISPLACEMENT_ASD:
        return 20 * std::log10(value) + 2 * omegaDecibels(period);
    }
    return std::numeric_limits<double>::quiet_NaN();
}

double velocityDecibels(double accelerationDb, double period) {
    return accelerationDb - omegaDecibels(period);
}

double displacementDecibels(double accelerationDb, double period) {
    return accelerationDb - 2 * omegaDecibels(period);
}

ModelTable curveTable(std::string_view name, std::vector<CurvePoint> points) {
    std::vector<CurvePoint>& sorted = points;
    sorted.erase(std::remove_if(sorted.begin(), sorted.end(),
                                [](const CurvePoint& point) {
                                    return !(point.period > 0 && point.period < INF &&
                                             std::abs(point.level) <= CURVE_LEVEL_LIMIT);
                                }),
                 sorted.end());
    const auto before = [](const CurvePoint& a, const CurvePoint& b) {
        return a.period < b.period || (a.period == b.period && a.level < b.level);
    };
    // Files give their points in rising frequency or rising period, so that a sort is seldom
    // needed: a strictly falling order only turns round, and either gives the sort's order.
    const auto after = [&before](const CurvePoint& a, const CurvePoint& b) { return before(b, a); };
    if (std::is_sorted(sorted.begin(), sorted.end(), after) &&
        std::adjacent_find(sorted.begin(), sorted.end(),
                           [](const CurvePoint& a, const CurvePoint& b) {
                               return a.period == b.period;
                           }) == sorted.end()) {
        std::reverse(sorted.begin(), sorted.end());
    } else if (!std::is_sorted(sorted.begin(), sorted.end(), before)) {
        std::sort(sorted.begin(), sorted.end(), before);
    }

    auto rows = std::make_shared<TableRows>();
    rows->name = name;
    rows->period.reserve(sorted.size());
    rows->levelAtOneSecond.reserve(sorted.size());
    rows->slope.reserve(sorted.size());
    rows->rowMeanSquares.reserve(sorted.size());
    double lastPeriod = 0;
    bool started = false;
    double startPeriod = 0;
    double startLevel = 0;
    double startLog10 = 0;
    for (const CurvePoint& point : sorted) {
        const double log10Period = std::log10(point.period);
        if (started && !(log10Period > startLog10)) {
            continue; // no width for a stretch to rise over
        }
        if (started) {
            const double slope = (point.level - startLevel) / (log10Period - startLog10);
            appendRow(*rows, startPeriod, startLevel - slope * startLog10, slope, point.period);
            lastPeriod = point.period;
        }
        started = true;
        startPeriod = point.period;
        startLevel = point.level;
        startLog10 = log10Period;
    }
    return tableOfRows(std::move(rows), lastPeriod, -INF, "");
}

CurveComparison compareCurve(const ModelTable& curve, const ModelTable& model, double f1,
                             double f2) {
    const CoveredPart common =
        coveredPart(f1, f2, std::max(lowestFrequency(curve), lowestFrequency(model)),
                    std::min(highestFrequency(curve), highestFrequency(model)));
    if (!common.any) {
        return {false, 0.0, 0.0, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, 0.0, 0.0};
    }
    const double lower = common.lower;
    const double upper = common.upper;
    const Shares shares = crossingShares(curve, model, lower, upper);
    // Edges a double apart may have the same log10: no width to share out.
    const double width = shares.width > 0 ? shares.width : INF;
    return {true,
            lower,
            upper,
            integrateExactly(curve, lower, upper),
            integrateExactly(model, lower, upper),
            shares.below / width,
            shares.above / width};
}

double decibelRatio(double curveRms, double modelRms) {
    if (curveRms == modelRms) {
        return 0.0;
    }
    return 20 * (std::log10(curveRms) - std::log10(modelRms));
}

std::vector<CurvePoint> segmentEnds(const ModelTable& table) {
    std::vector<CurvePoint> ends;
    ends.reserve(2 * static_cast<std::size_t>(table.rowCount));
    for (int row = 0; row < table.rowCount; ++row) {
        const double start = table.period[row];
        const double end = row + 1 < table.rowCount ? table.period[row + 1] : table.longestPeriod;
        for (const double period : {start, end}) {
            ends.push_back({period, rowLevel(table, row, period)});
        }
    }
    return ends;
}

} // namespace nlnm
