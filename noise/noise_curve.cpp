#include "noise/noise_curve.hpp"

#include "noise/curve_crossings.hpp"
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
    double start; // Hz, where the segment starts going up: 1 / period[row + 1], or 0
    double end;   // Hz, where it ends going up: 1 / period[row], or infinity
};

RisingSegment segmentOfRow(const ModelTable& table, int row) {
    if (row < 0) {
        return {row, table.rowCount > 0 ? 1 / table.period[0] : 0.0, INF};
    }
    const double start = row + 1 < table.rowCount ? 1 / table.period[row + 1] : 0.0;
    return {row, start, 1 / table.period[row]};
}

// The segment that goes on above `frequency`, by bisection: at a breakpoint the row that starts
// there going up in frequency, that is the row ending there in period.
RisingSegment segmentAbove(const ModelTable& table, double frequency) {
    const double* rowsEnd = table.period + table.rowCount;
    const auto startsBelow = std::lower_bound(table.period, rowsEnd, 1 / frequency) - table.period;
    return segmentOfRow(table, static_cast<int>(startsBelow) - 1);
}

// The segment's level at `frequency` (Hz, log10 of it given): at a curve's own breakpoints the
// level of its point, elsewhere along its stretch; a model's from its line through 1 s.
double levelAt(const ModelTable& table, const RisingSegment& segment, double frequency,
               double log10Frequency) {
    if (segment.row < 0) {
        return table.shortPeriodLevel;
    }
    if (!table.anchoredAtStarts) {
        return table.levelAtOneSecond[segment.row] - table.slope[segment.row] * log10Frequency;
    }
    if (frequency == segment.end) {
        return table.startLevel[segment.row];
    }
    if (frequency == segment.start) {
        return rowEndLevel(table, segment.row);
    }
    return rowLevel(table, segment.row, 1 / frequency);
}

// Appends to a curve's `rows` the stretch from `start` to `end` (in rising period), their
// densities given. False, and nothing appended, where the two make no stretch.
bool appendStretch(TableRows& rows, const CurvePoint& start, double startDensity,
                   const CurvePoint& end, double endDensity) {
    // Frequencies as given, or periods as given; the stretch's low frequency is its end's.
    const bool byFrequency = start.frequency > 0 && end.frequency > 0;
    const double hi = byFrequency ? start.frequency : 1 / start.period;
    const double lo = byFrequency ? end.frequency : 1 / end.period;
    const double logWidth = byFrequency ? logRatio(hi, lo) : logRatio(end.period, start.period);
    const double decades = logWidth / LN10;
    const double slope = (end.level - start.level) / decades;
    if (!(std::isfinite(slope) && logWidth > 0)) {
        return false;
    }
    // The four columns grow together: one test of room for all of them.
    const std::size_t row = rows.period.size;
    if (row == rows.period.capacity) {
        const std::size_t grown = row < 16 ? 16 : 2 * row;
        reserveColumn(rows.period, grown);
        reserveColumn(rows.startLevel, grown);
        reserveColumn(rows.decades, grown);
        reserveColumn(rows.rowMeanSquares, grown);
    }
    rows.period.values[row] = start.period;
    rows.startLevel.values[row] = start.level;
    rows.decades.values[row] = decades;
    rows.rowMeanSquares.values[row] =
        powerLawMeanSquaresOfDensities(endDensity, startDensity, slope, lo, hi, logWidth);
    rows.period.size = row + 1;
    rows.startLevel.size = row + 1;
    rows.decades.size = row + 1;
    rows.rowMeanSquares.size = row + 1;
    return true;
}

template <typename T>
void reverseColumn(Column<T>& column) {
    std::reverse(column.values.get(), column.values.get() + column.size);
}

struct Shares {
    double below;
    double above;
    double width;
};

// A piece of `width` in log frequency where the curve lies d0 dB above the model at its start
// and d1 at its end, straight in between: the difference is 0 at the fraction d0 / (d0 - d1) of
// the way, when its signs differ.
void addShares(Shares& shares, double d0, double d1, double width) {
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

// What the walk along both tables gathers: the shares, and the crossings where they are wanted.
struct Tally {
    Shares shares;
    std::vector<double>* crossings; // null where they are not
    CrossingWalk crossingWalk;
};

// The piece from `start` to `end` (Hz), log10 of them given, the difference d0 at its start and
// d1 at its end.
void addPiece(Tally& tally, double d0, double d1, double start, double end, double log10Start,
              double log10End) {
    const double width = log10End - log10Start;
    addShares(tally.shares, d0, d1, width);
    if (tally.crossings != nullptr) {
        takeDifferencePiece(tally.crossingWalk, {start, end, width, d0, d1}, *tally.crossings);
    }
}

// Both tables' breakpoints merged, from `lower` up to `upper`: each piece between two of them lies
// within one segment of each table. The crossings, where they are wanted, are appended to
// `crossings`.
Shares crossingShares(const ModelTable& curve, const ModelTable& model, double lower, double upper,
                      std::vector<double>* crossings) {
    Tally tally{{0.0, 0.0, 0.0}, crossings, {}};
    RisingSegment curveSegment = segmentAbove(curve, lower);
    RisingSegment modelSegment = segmentAbove(model, lower);
    double start = lower;
    double log10Start = std::log10(lower);
    // The difference at the piece's start: the last piece's at its end, unless a table whose
    // level may jump between rows (a model's) has moved to its next row there.
    double d0 = 0;
    bool d0Known = false;
    while (start < upper) {
        // Along a curve's own points while the model stays on one row, the common case of a
        // curve of many points: each piece ends at the curve's next point, whose level the
        // table holds, and the difference carries from one piece to the next.
        if (d0Known && curve.anchoredAtStarts && curveSegment.row >= 0) {
            // The first piece may start inside its row; the later ones are whole rows, each as
            // wide as its stretch, so that the logarithm of each point is that of the point
            // before plus the stretch's width: one logarithm for a run of any length. Rounding
            // adds up along the run, to at most 1e-9 of a decade after a million points, far
            // below anything a share shows.
            const double stop = std::min(modelSegment.end, upper);
            int row = curveSegment.row;
            double rowEnd = curveSegment.end;
            double log10End = rowEnd < stop ? -std::log10(curve.period[row]) : 0.0;
            while (rowEnd < stop) {
                const double d1 =
                    curve.startLevel[row] - levelAt(model, modelSegment, rowEnd, log10End);
                addPiece(tally, d0, d1, start, rowEnd, log10Start, log10End);
                start = rowEnd;
                log10Start = log10End;
                d0 = d1;
                if (--row < 0) {
                    break;
                }
                rowEnd = 1 / curve.period[row];
                log10End = log10Start + curve.decades[row];
            }
            if (row != curveSegment.row) {
                curveSegment = segmentOfRow(curve, row);
                d0Known = row >= 0;
                continue;
            }
        }
        const double end = std::min({curveSegment.end, modelSegment.end, upper});
        if (end > start) {
            // At a curve's own point, the logarithm of its period as the table holds it.
            const bool atCurvePoint = end == curveSegment.end && curveSegment.row >= 0;
            const double log10End =
                atCurvePoint ? -std::log10(curve.period[curveSegment.row]) : std::log10(end);
            if (!d0Known) {
                d0 = levelAt(curve, curveSegment, start, log10Start) -
                     levelAt(model, modelSegment, start, log10Start);
            }
            const double d1 = levelAt(curve, curveSegment, end, log10End) -
                              levelAt(model, modelSegment, end, log10End);
            addPiece(tally, d0, d1, start, end, log10Start, log10End);
            start = end;
            log10Start = log10End;
            d0 = d1;
            d0Known = true;
        }
        // A segment that ends here gives way to the next; both at a breakpoint they share.
        if (curveSegment.end <= end) {
            curveSegment = segmentOfRow(curve, curveSegment.row - 1);
            d0Known = d0Known && curve.anchoredAtStarts && curveSegment.row >= 0;
        }
        if (modelSegment.end <= end) {
            modelSegment = segmentOfRow(model, modelSegment.row - 1);
            d0Known = d0Known && model.anchoredAtStarts && modelSegment.row >= 0;
        }
    }
    return tally.shares;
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

CurveBuilder curveBuilder(std::string_view name) {
    CurveBuilder builder;
    builder.rows = std::make_shared<TableRows>();
    builder.rows->name = name;
    return builder;
}

bool addCurvePoint(CurveBuilder& builder, const CurvePoint& point) {
    const double density = densityOfLevel(point.level);
    if (builder.pointCount == 0) {
        builder.first = point;
        builder.last = point;
        builder.lastDensity = density;
        builder.pointCount = 1;
        return true;
    }
    const CurvePoint& last = builder.last;
    const bool byFrequency = point.frequency > 0 && last.frequency > 0;
    const bool falling =
        byFrequency ? point.frequency > last.frequency : point.period < last.period;
    if (builder.pointCount >= 2 && falling != builder.fallingPeriod) {
        return false;
    }
    const bool made = falling
                          ? appendStretch(*builder.rows, point, density, last, builder.lastDensity)
                          : appendStretch(*builder.rows, last, builder.lastDensity, point, density);
    if (!made) {
        return false;
    }
    builder.fallingPeriod = falling;
    builder.last = point;
    builder.lastDensity = density;
    ++builder.pointCount;
    return true;
}

ModelTable finishCurve(CurveBuilder& builder) {
    std::shared_ptr<TableRows> rows = std::move(builder.rows);
    if (builder.fallingPeriod) {
        reverseColumn(rows->period);
        reverseColumn(rows->startLevel);
        reverseColumn(rows->decades);
        reverseColumn(rows->rowMeanSquares);
    }
    // The point of the longest period closes the last row.
    const CurvePoint& longest = builder.fallingPeriod ? builder.first : builder.last;
    rows->endLevel = rows->period.size > 0 ? longest.level : 0.0;
    ModelTable table = tableOfRows(std::move(rows), longest.period, -INF, "");
    table.anchoredAtStarts = true;
    builder = CurveBuilder{};
    return table;
}

CurveComparison compareCurve(const ModelTable& curve, const ModelTable& model, double f1, double f2,
                             const MeanSquares* curveOverBand, std::vector<double>* crossings) {
    const CoveredPart common =
        coveredPart(f1, f2, std::max(lowestFrequency(curve), lowestFrequency(model)),
                    std::min(highestFrequency(curve), highestFrequency(model)));
    if (!common.any) {
        return {false, 0.0, 0.0, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, 0.0, 0.0};
    }
    const double lower = common.lower;
    const double upper = common.upper;
    const Shares shares = crossingShares(curve, model, lower, upper, crossings);
    // Edges a double apart may have the same log10: no width to share out.
    const double width = shares.width > 0 ? shares.width : INF;
    const CoveredPart curveCovered = coveredPart(curve, f1, f2);
    const bool sameAsBand =
        curveOverBand != nullptr && lower == curveCovered.lower && upper == curveCovered.upper;
    return {true,
            lower,
            upper,
            sameAsBand ? *curveOverBand : bandMeanSquares(curve, lower, upper),
            bandMeanSquares(model, lower, upper),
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
        const double end = row + 1 < table.rowCount ? table.period[row + 1] : table.longestPeriod;
        ends.push_back({table.period[row], table.startLevel[row]});
        ends.push_back({end, rowEndLevel(table, row)});
    }
    return ends;
}

} // namespace nlnm
