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

// Each figure with its unit, one a column: "1.31e-8 m/s²", "6.35e-10 m/s", "5.94e-11 m"; or
// that there is none.
std::vector<std::string> legendDetail(const BandAnswer& answer) {
    if (!answer.covered.any) {
        return {std::string(NO_LEVEL_NOTE)};
    }
    std::vector<std::string> detail;
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (shows(figure, SHOWN_AS_RMS)) {
            detail.push_back(legendFigure(answer.figures.of(figure)) + " " +
                             std::string(figure.legendUnit));
        }
    }
    return detail;
}

// The table's segment ends, as segmentEnds gives them, thinned to the figure's columns as they
// come: a curve of millions of points is never copied whole.
std::vector<FigurePoint> linePoints(const ModelTable& table, const FigureColumns& columns) {
    ThinnedLine line = thinnedLine(columns);
    for (int row = 0; row < table.rowCount; ++row) {
        const double end = row + 1 < table.rowCount ? table.period[row + 1] : table.longestPeriod;
        addLinePoint(line, {table.period[row], table.startLevel[row]});
        addLinePoint(line, {end, rowEndLevel(table, row)});
    }
    return finishThinnedLine(line);
}

// The band's edges in the figure's periods: 1/f2 to 1/f1, as typed where given in periods; an
// f1 at or below 0 reaches to infinity.
PeriodSpan periodSpan(const FrequencyBand& band) {
    if (band.inPeriods) {
        return {band.shorterPeriod, band.longerPeriod};
    }
    return {1 / band.f2, band.f1 > 0 ? 1 / band.f1 : INFINITY};
}

std::string title(const PictureBands& bands) {
    if (bands.count == 0) {
        return "Ground noise: acceleration power spectral density";
    }
    if (bands.count == 1) {
        return "Ground noise from " + bandName(bands.first);
    }
    const std::string count = "Ground noise in " + std::to_string(bands.count) + " bands from ";
    // The span of many bands to four digits, which a title needs, whatever their edges' digits.
    const auto roughly = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4g", value);
        return noteNumber(std::strtod(text, nullptr));
    };
    // Bands given in periods, as a grid of periods is, are named by their periods.
    if (bands.inPeriods) {
        return count + roughly(bands.highest.shorterPeriod) + " to " +
               roughly(bands.lowest.longerPeriod) + " s";
    }
    return count + roughly(bands.lowest.f1) + " to " + roughly(bands.highest.f2) + " Hz";
}

// A table's band level in acceleration over `band`, NaN where it has none, which breaks a line.
double stepLevel(const ModelTable& table, bool isCurve, const FrequencyBand& band) {
    const BandAnswer answer = isCurve ? answerCurve(table, band) : answerBand(table, band);
    const std::optional<double> level = bandLevel(answer, ANSWER_FIGURES[ACCELERATION_FIGURE]);
    return level ? *level : NAN;
}

// Each line's band level over `band` as the next step of its line: the level at both edges,
// in the way the line runs.
void addSteps(PictureBands& bands, const FrequencyBand& band) {
    const NoiseTables& tables = *bands.tables;
    const PeriodSpan span = periodSpan(band);
    std::size_t line = 0;
    const auto add = [&](const ModelTable& table, bool isCurve) {
        const double level = stepLevel(table, isCurve, band);
        const bool rising = bands.direction >= 0;
        addLinePoint(bands.steps[line], {rising ? span.shorter : span.longer, level});
        addLinePoint(bands.steps[line], {rising ? span.longer : span.shorter, level});
        ++line;
    };
    for (const BuiltInModel* model : tables.models) {
        add(model->table, false);
    }
    for (const ModelTable& curve : tables.curves) {
        add(curve, true);
    }
}

// Follows the grid in order with `band`: the first band starts it, the second gives its way,
// each later one must meet it at that end; the steps of the first wait for the way.
void followGrid(PictureBands& bands, const FrequencyBand& band) {
    const PeriodSpan span = periodSpan(band);
    if (bands.count == 1) {
        bands.tiled = span;
        return;
    }
    int direction = 0;
    if (span.shorter == bands.tiled.longer) {
        direction = 1;
    } else if (span.longer == bands.tiled.shorter) {
        direction = -1;
    }
    if (direction == 0 || (bands.direction != 0 && direction != bands.direction)) {
        bands.inOrder = false;
        bands.steps.clear();
        bands.steps.shrink_to_fit();
        return;
    }
    if (bands.direction == 0) {
        bands.direction = direction;
        addSteps(bands, bands.first);
    }
    if (direction > 0) {
        bands.tiled.longer = span.longer;
    } else {
        bands.tiled.shorter = span.shorter;
    }
    addSteps(bands, band);
}

// Each line's steps over the grid of `bands`, in rising period as the lines run.
std::vector<std::vector<FigurePoint>> gridSteps(const PictureBands& bands) {
    std::vector<std::vector<FigurePoint>> steps;
    if (bands.inOrder) {
        for (ThinnedLine line : bands.steps) {
            steps.push_back(finishThinnedLine(line));
            if (bands.direction < 0) {
                std::reverse(steps.back().begin(), steps.back().end());
            }
        }
        return steps;
    }
    // A grid out of order, of at most MOST_KEPT_BANDS: its bands in rising period.
    std::vector<FrequencyBand> rising = bands.kept;
    std::sort(rising.begin(), rising.end(), [](const FrequencyBand& a, const FrequencyBand& b) {
        return periodSpan(a).shorter < periodSpan(b).shorter;
    });
    const auto stepsOf = [&](const ModelTable& table, bool isCurve) {
        std::vector<FigurePoint> line;
        line.reserve(2 * rising.size());
        for (const FrequencyBand& band : rising) {
            const PeriodSpan span = periodSpan(band);
            const double level = stepLevel(table, isCurve, band);
            line.push_back({span.shorter, level});
            line.push_back({span.longer, level});
        }
        return line;
    };
    for (const BuiltInModel* model : bands.tables->models) {
        steps.push_back(stepsOf(model->table, false));
    }
    for (const ModelTable& curve : bands.tables->curves) {
        steps.push_back(stepsOf(curve, true));
    }
    return steps;
}

// Whether the bands, two or more, tile a grid: in order of period, each ends where the next
// starts, to the bit, as a grid's neighbours share their edges. Known for bands in order,
// and for at most MOST_KEPT_BANDS in any order.
bool tileAGrid(const PictureBands& bands) {
    if (bands.count < 2) {
        return false;
    }
    if (bands.inOrder) {
        return true;
    }
    if (bands.count > MOST_KEPT_BANDS) {
        return false;
    }
    std::vector<PeriodSpan> spans;
    for (const FrequencyBand& band : bands.kept) {
        spans.push_back(periodSpan(band));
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

PictureBands pictureBands(const NoiseTables& tables, const FigureAxes& axes) {
    PictureBands bands;
    bands.tables = &tables;
    bands.columns = figureColumns(axes);
    bands.shades = bandShades(bands.columns);
    bands.steps.assign(tables.models.size() + tables.curves.size(), thinnedLine(bands.columns));
    return bands;
}

void addPictureBand(PictureBands& bands, const FrequencyBand& band) {
    ++bands.count;
    if (bands.count == 1) {
        bands.first = bands.lowest = bands.highest = band;
    }
    bands.lowest = band.f1 < bands.lowest.f1 ? band : bands.lowest;
    bands.highest = band.f2 > bands.highest.f2 ? band : bands.highest;
    bands.inPeriods = bands.inPeriods && band.inPeriods;
    if (bands.count <= MOST_KEPT_BANDS) {
        bands.kept.push_back(band);
    } else if (!bands.kept.empty()) {
        bands.kept.clear();
        bands.kept.shrink_to_fit();
    }
    addBandShade(bands.shades, periodSpan(band));
    if (bands.inOrder) {
        followGrid(bands, band);
    }
}

NoiseFigure noiseFigure(const PictureBands& bands) {
    const NoiseTables& tables = *bands.tables;
    NoiseFigure figure;
    figure.title = title(bands);
    // Each band's span while they are kept; else their union, cut at their edges.
    if (bands.count <= MOST_KEPT_BANDS) {
        for (const FrequencyBand& band : bands.kept) {
            figure.bands.push_back(periodSpan(band));
        }
    } else {
        figure.bands = shadeSpans(bands.shades);
        figure.mergedBands = true;
    }
    // A grid's bands tile it: ticks at their edges, and each line's band levels as steps over
    // them, in rising period as the lines run, so that each step meets the next at their edge.
    figure.bandTicks = tileAGrid(bands);
    std::vector<std::vector<FigurePoint>> steps;
    if (figure.bandTicks) {
        steps = gridSteps(bands);
    }
    std::size_t stepLine = 0;
    const auto takeSteps = [&](FigureLine& line) {
        if (stepLine < steps.size()) {
            line.steps = std::move(steps[stepLine]);
        }
        ++stepLine;
    };
    const bool oneBand = bands.count == 1;
    for (const BuiltInModel* model : tables.models) {
        FigureLine line;
        line.name = std::string(model->table.name);
        line.kind = LineKind::MODEL;
        line.colour = std::string(model->look.colour);
        line.dashes = std::string(model->look.dashes);
        line.points = linePoints(model->table, bands.columns);
        if (oneBand) {
            line.detail = legendDetail(answerBand(model->table, bands.first));
        }
        takeSteps(line);
        figure.lines.push_back(std::move(line));
    }
    // The level a model uses above its rows (the NLNM's old LNM) where a band reaches there,
    // that far and no farther.
    const double highestFrequency = bands.count > 0 ? bands.highest.f2 : 0;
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
        line.points = linePoints(curve, bands.columns);
        if (oneBand) {
            const BandAnswer answer = answerCurve(curve, bands.first);
            line.detail = legendDetail(answer);
            // Against the first model, in acceleration: how far the curve lies from it.
            if (!tables.models.empty() && answer.covered.any) {
                const CurveVersusModel versus = compareWithModel(answer, *tables.models.front());
                const std::optional<double> decibels =
                    ratioDecibels(versus.curveFigures.values[ACCELERATION_FIGURE],
                                  versus.modelFigures.values[ACCELERATION_FIGURE]);
                if (versus.comparison.overlaps && decibels) {
                    line.detail.push_back(signedDecibels(*decibels) + " dB vs " +
                                          std::string(tables.models.front()->table.name));
                }
            }
        }
        takeSteps(line);
        figure.lines.push_back(std::move(line));
    }
    return figure;
}

NoiseFigure noiseFigure(const NoiseTables& tables, const std::vector<FrequencyBand>& bands) {
    PictureBands picture = pictureBands(tables);
    for (const FrequencyBand& band : bands) {
        addPictureBand(picture, band);
    }
    return noiseFigure(picture);
}

void writePicture(PictureTarget& target, const PictureBands& bands) {
    if (target.path.empty()) {
        return;
    }
    NoiseFigure figure = noiseFigure(bands);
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

void writePicture(PictureTarget& target, const NoiseTables& tables,
                  const std::vector<FrequencyBand>& bands) {
    if (target.path.empty()) {
        return;
    }
    PictureBands picture = pictureBands(tables, target.axes);
    for (const FrequencyBand& band : bands) {
        addPictureBand(picture, band);
    }
    writePicture(target, picture);
}

std::string bandName(const FrequencyBand& band) {
    if (band.inPeriods) {
        return noteNumber(band.shorterPeriod) + " to " + noteNumber(band.longerPeriod) + " s";
    }
    return noteNumber(band.f1) + " to " + noteNumber(band.f2) + " Hz";
}

} // namespace nlnm
