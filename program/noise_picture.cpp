#include "program/noise_picture.hpp"

#include "answer/answer_figures.hpp"
#include "console/text_console.hpp"
#include "figure/picture_file.hpp"
#include "noise/noise_curve.hpp"
#include "program/messages.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>

namespace nlnm {

namespace {

// Each figure with its unit: "1.31e-8 m/s², 6.35e-10 m/s, 5.94e-11 m"; or that there is none.
std::string legendDetail(const BandAnswer& answer) {
    if (!answer.covered.any) {
        return std::string(NO_LEVEL_NOTE);
    }
    std::string detail;
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (shows(figure, SHOWN_AS_RMS)) {
            detail += detail.empty() ? "" : ", ";
            detail +=
                legendFigure(answer.figures.of(figure)) + " " + std::string(figure.legendUnit);
        }
    }
    return detail;
}

std::vector<FigurePoint> linePoints(const ModelTable& table) {
    std::vector<FigurePoint> points;
    for (const CurvePoint& end : segmentEnds(table)) {
        points.push_back({end.period, end.level});
    }
    return points;
}

// The band's edges in the figure's periods: 1/f2 to 1/f1, as typed where given in periods; an
// f1 at or below 0 reaches to infinity.
PeriodSpan periodSpan(const FrequencyBand& band) {
    if (band.inPeriods) {
        return {band.shorterPeriod, band.longerPeriod};
    }
    return {1 / band.f2, band.f1 > 0 ? 1 / band.f1 : INFINITY};
}

std::string bandName(const FrequencyBand& band) {
    if (band.inPeriods) {
        return noteNumber(band.shorterPeriod) + " to " + noteNumber(band.longerPeriod) + " s";
    }
    return noteNumber(band.f1) + " to " + noteNumber(band.f2) + " Hz";
}

std::string title(const std::vector<FrequencyBand>& bands) {
    if (bands.empty()) {
        return "Ground noise: acceleration power spectral density";
    }
    if (bands.size() == 1) {
        return "Ground noise from " + bandName(bands.front());
    }
    const auto lowest = std::min_element(
        bands.begin(), bands.end(),
        [](const FrequencyBand& a, const FrequencyBand& b) { return a.f1 < b.f1; });
    const auto highest = std::max_element(
        bands.begin(), bands.end(),
        [](const FrequencyBand& a, const FrequencyBand& b) { return a.f2 < b.f2; });
    const std::string count = "Ground noise in " + std::to_string(bands.size()) + " bands from ";
    // The span of many bands to four digits, which a title needs, whatever their edges' digits.
    const auto roughly = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4g", value);
        return noteNumber(std::strtod(text, nullptr));
    };
    // Bands given in periods, as a grid of periods is, are named by their periods.
    const bool inPeriods =
        std::all_of(bands.begin(), bands.end(), [](const FrequencyBand& b) { return b.inPeriods; });
    if (inPeriods) {
        return count + roughly(highest->shorterPeriod) + " to " + roughly(lowest->longerPeriod) +
               " s";
    }
    return count + roughly(lowest->f1) + " to " + roughly(highest->f2) + " Hz";
}

// Whether the spans, two or more, tile a grid: in order of period, each ends where the next
// starts, to the bit, as a grid's neighbours share their edges.
bool tileAGrid(std::vector<PeriodSpan> spans) {
    if (spans.size() < 2) {
        return false;
    }
    std::sort(spans.begin(), spans.end(),
              [](const PeriodSpan& a, const PeriodSpan& b) { return a.shorter < b.shorter; });
    for (std::size_t k = 1; k < spans.size(); ++k) {
        if (spans[k].shorter != spans[k - 1].longer) {
            return false;
        }
    }
    return true;
}

// A table's band level in acceleration over each band of `rising` as a step line: its level
// at both edges of each band, NaN where it has none, which breaks the line.
template <typename Answer>
std::vector<FigurePoint> bandSteps(const std::vector<FrequencyBand>& rising, Answer answer) {
    std::vector<FigurePoint> steps;
    steps.reserve(2 * rising.size());
    for (const FrequencyBand& band : rising) {
        const std::optional<double> level =
            bandLevel(answer(band), ANSWER_FIGURES[ACCELERATION_FIGURE]);
        const PeriodSpan span = periodSpan(band);
        const double drawn = level ? *level : NAN;
        steps.push_back({span.shorter, drawn});
        steps.push_back({span.longer, drawn});
    }
    return steps;
}

} // namespace

std::string legendFigure(double x) {
    const MantissaExponent figure = mantissaExponent(x);
    if (!figure.written) {
        return std::string(shortestText(x).view());
    }
    double mantissa = figure.mantissa;
    double exponent = figure.exponent;
    if (fixedText(std::fabs(mantissa), 2) == "10.00") {
        mantissa /= 10;
        exponent += 1;
    }
    const std::string digits = fixedText(mantissa, 2);
    return exponent == 0 ? digits : digits + "e" + noteNumber(exponent);
}

NoiseFigure noiseFigure(const NoiseTables& tables, const std::vector<FrequencyBand>& bands) {
    NoiseFigure figure;
    figure.title = title(bands);
    for (const FrequencyBand& band : bands) {
        figure.bands.push_back(periodSpan(band));
    }
    // A grid's bands tile it: ticks at their edges, and each line's band levels as steps over
    // them, in rising period as the lines run, so that each step meets the next at their edge.
    figure.bandTicks = tileAGrid(figure.bands);
    std::vector<FrequencyBand> rising;
    if (figure.bandTicks) {
        rising = bands;
        std::sort(rising.begin(), rising.end(), [](const FrequencyBand& a, const FrequencyBand& b) {
            return periodSpan(a).shorter < periodSpan(b).shorter;
        });
    }
    const bool oneBand = bands.size() == 1;
    for (const BuiltInModel* model : tables.models) {
        FigureLine line;
        line.name = std::string(model->table.name);
        line.kind = LineKind::MODEL;
        line.colour = std::string(model->look.colour);
        line.dashes = std::string(model->look.dashes);
        line.points = linePoints(model->table);
        if (oneBand) {
            line.detail = legendDetail(answerBand(model->table, bands.front()));
        }
        line.steps = bandSteps(
            rising, [&model](const FrequencyBand& band) { return answerBand(model->table, band); });
        figure.lines.push_back(std::move(line));
    }
    // The level a model uses above its rows (the NLNM's old LNM) where a band reaches there,
    // that far and no farther.
    double highestFrequency = 0;
    for (const FrequencyBand& band : bands) {
        highestFrequency = std::max(highestFrequency, band.f2);
    }
    for (const BuiltInModel* model : tables.models) {
        const ModelTable& table = model->table;
        if (!table.shortPeriodSource.empty() && highestFrequency > rowsHighestFrequency(table)) {
            FigureLine old;
            old.name = std::string(table.shortPeriodSource);
            old.kind = LineKind::OLD_LEVEL;
            old.points = {{1 / highestFrequency, table.shortPeriodLevel},
                          {table.shortestPeriod, table.shortPeriodLevel}};
            figure.lines.push_back(std::move(old));
        }
    }
    int curveIndex = 0;
    for (const ModelTable& curve : tables.curves) {
        FigureLine line;
        line.name = std::string(curve.name);
        line.kind = LineKind::CURVE;
        line.curveIndex = curveIndex++;
        line.points = linePoints(curve);
        if (oneBand) {
            const BandAnswer answer = answerCurve(curve, bands.front());
            line.detail = legendDetail(answer);
            // Against the first model, in acceleration: how far the curve lies from it.
            if (!tables.models.empty() && answer.covered.any) {
                const CurveVersusModel versus = compareWithModel(answer, *tables.models.front());
                const std::optional<double> decibels =
                    ratioDecibels(versus.curveFigures.values[ACCELERATION_FIGURE],
                                  versus.modelFigures.values[ACCELERATION_FIGURE]);
                if (versus.comparison.overlaps && decibels) {
                    line.detail += ", " + signedDecibels(*decibels) + " dB vs " +
                                   std::string(tables.models.front()->table.name);
                }
            }
        }
        line.steps = bandSteps(
            rising, [&curve](const FrequencyBand& band) { return answerCurve(curve, band); });
        figure.lines.push_back(std::move(line));
    }
    return figure;
}

void writePicture(PictureTarget& target, const NoiseTables& tables,
                  const std::vector<FrequencyBand>& bands) {
    if (target.path.empty()) {
        return;
    }
    NoiseFigure figure = noiseFigure(tables, bands);
    figure.axes = target.axes;
    if (!target.title.empty()) {
        figure.title = target.title;
    }
    std::string svg;
    writeFigureSvg(figure, svg);
    const std::string why = writeFileWhole(target.path, svg);
    if (!why.empty()) {
        writeMessage(*target.errors, why, target.path);
        target.failed = true;
    }
}

} // namespace nlnm
