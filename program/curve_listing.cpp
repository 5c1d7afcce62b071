/*
 * Writes noise levels as CSV, one row per table and period, models before curves. The header and
 * the rows each walk ANSWER_FIGURES with the same filter, which keeps names and values in step.
 * Every level is looked up by period, so a point typed as a frequency is inverted first.
 */
#include "program/curve_listing.hpp"

#include "answer/answer_figures.hpp"
#include "console/text_console.hpp"
#include "noise/noise_curve.hpp"
#include "program/csv_table.hpp"

#include <cmath>
#include <ostream>

namespace nlnm {

namespace {

void writeLevelRow(std::ostream& output, const ModelTable& table, double period, double frequency,
                   double level) {
    writeCsvField(output, table.name);
    output << ',' << shortestText(period).view() << ',' << shortestText(frequency).view();
    // Must pick the same figures in the same order as curveListingHeader, or values land under the
    // wrong column.
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (shows(figure, SHOWN_AS_DENSITY)) {
            output << ',' << shortestText(figure.decibelsAt(level, period)).view();
        }
    }
    output << '\n';
}

void writeTableRows(std::ostream& output, const ModelTable& table,
                    const std::vector<BandEdge>& points) {
    if (points.empty()) {
        for (const CurvePoint& end : segmentEnds(table)) {
            writeLevelRow(output, table, end.period, 1 / end.period, end.level);
        }
        return;
    }
    for (const BandEdge& point : points) {
        const bool typedAsPeriod = point.kind == EdgeKind::PERIOD;
        // The typed value passes through untouched and only its partner is a reciprocal: 4 Hz
        // gives period 0.25 and keeps frequency 4.
        const double period = typedAsPeriod ? point.value : 1 / point.value;
        const double frequency = typedAsPeriod ? 1 / point.value : point.value;
        const double level = modelLevel(table, period);
        // A point with a NaN or infinite level gets no row, so tables can differ in row count.
        if (std::isfinite(level)) {
            writeLevelRow(output, table, period, frequency, level);
        }
    }
}

} // namespace

std::string curveListingHeader() {
    std::string header = "model,period_s,frequency_hz";
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (shows(figure, SHOWN_AS_DENSITY)) {
            header += ',' + densityColumn(figure);
        }
    }
    return header + '\n';
}

void writeCurveListing(const NoiseTables& tables, const std::vector<BandEdge>& points,
                       std::ostream& output) {
    output << curveListingHeader();
    for (const BuiltInModel* model : tables.models) {
        writeTableRows(output, model->table, points);
    }
    for (const ModelTable& curve : tables.curves) {
        writeTableRows(output, curve, points);
    }
}

} // namespace nlnm
