#include "program/noise_picture.hpp"

#include "answer/answer_figures.hpp"
#include "console/text_console.hpp"
#include "figure/picture_file.hpp"
#include "noise/noise_curve.hpp"
#include "program/messages.hpp"
#include "station/utc_time.hpp"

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

DensityLayer densityLayer(const std::vector<TargetDensity>& targets,
                          const std::vector<PercentileEntry>& entries) {
    DensityLayer layer;
    if (targets.empty()) {
        return layer;
    }
    const PsdHistogram& first = targets.front().histogram;
    const std::vector<double>& frequencies = first.frequencies;
    const std::size_t count = std::min(frequencies.size(), first.bins.size());
    for (std::size_t k = 0; k < count; ++k) {
        const std::vector<PsdHistogram::Bin>& bins = first.bins[k];
        long long total = 0;
        for (const PsdHistogram::Bin& bin : bins) {
            total += std::max(bin.hits, 0LL);
        }
        if (total == 0 || !(frequencies[k] > 0)) {
            continue;
        }
        // Halfway in log to the neighbours; the ends as far out as their inner halves.
        const double period = 1 / frequencies[k];
        const double higher = k + 1 < count ? 1 / frequencies[k + 1] : 0;
        const double lower = k > 0 ? 1 / frequencies[k - 1] : 0;
        const double shorter = higher > 0  ? std::sqrt(period * higher)
                               : lower > 0 ? period * period / std::sqrt(period * lower)
                                           : period / std::sqrt(2.0);
        const double longer = lower > 0 ? std::sqrt(period * lower) : period * period / shorter;
        DensityColumn column{shorter, longer, bins.front().power, {}};
        column.shares.assign(static_cast<std::size_t>(bins.back().power - bins.front().power) + 1,
                             0);
        for (const PsdHistogram::Bin& bin : bins) {
            const double share =
                static_cast<double>(std::max(bin.hits, 0LL)) / static_cast<double>(total);
            column.shares[static_cast<std::size_t>(bin.power - column.lowestBin)] = share;
            layer.most = std::max(layer.most, share);
        }
        layer.columns.push_back(std::move(column));
    }
    // The span to the minute where it is shorter than two days ("2013-01-06 00:00"), else to
    // the day ("2013-01-06"), which a title of months needs.
    const bool days = first.start != NO_TIME && first.end != NO_TIME &&
                      first.end - first.start >= 2 * 86400LL * 1000000;
    const auto timeText = [days](UtcMicros time) {
        if (time == NO_TIME) {
            return std::string("?");
        }
        std::string text = utcTimeText(time).substr(0, days ? 10 : 16);
        std::replace(text.begin(), text.end(), 'T', ' ');
        return text;
    };
    const TargetDensity& shown = targets.front();
    const std::string rest = ": " + std::to_string(shown.windowCount) +
                             (shown.windowCount == 1 ? " window, " : " windows, ") +
                             timeText(first.start) + "–" + timeText(first.end) + " UTC";
    // The target's name cut to what leaves the title within TITLE_CHARACTERS (its bytes, at
    // least as many as its characters, but the dash's three), and never to fewer than 12, so
    // that it keeps within the picture's width in its bold type.
    constexpr std::size_t TITLE_CHARACTERS = 74 + 2;
    const std::string start = "PDF of ";
    const std::size_t room =
        std::max<std::size_t>(12, TITLE_CHARACTERS > start.size() + rest.size()
                                      ? TITLE_CHARACTERS - start.size() - rest.size()
                                      : 0);
    std::string name = printableText(first.target);
    if (name.size() > room) {
        std::size_t cut = room - 1;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        name = name.substr(0, cut) + "…";
    }
    layer.title = start + name + rest;
    // The lines of the target whose cells are drawn: another's would read as this one's.
    int curveIndex = 0;
    for (const TargetDensity& target : std::vector<TargetDensity>{targets.front()}) {
        for (const PercentileCurve& curve :
             histogramCurves(target.histogram, target.histogram.target, entries)) {
            FigureLine line;
            line.name = printableText(curve.name);
            line.kind = LineKind::CURVE;
            line.curveIndex = curveIndex++;
            for (std::size_t k = 0; k < curve.frequencies.size(); ++k) {
                line.points.push_back({1 / curve.frequencies[k], curve.levels[k]});
            }
            std::reverse(line.points.begin(), line.points.end()); // in rising period
            layer.lines.push_back(std::move(line));
        }
    }
    return layer;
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

NoiseFigure pictureFigure(const PictureTarget& target, const PictureBands& bands) {
    NoiseFigure figure = noiseFigure(bands);
    if (!target.density.title.empty()) {
        const auto curves =
            std::count_if(figure.lines.begin(), figure.lines.end(),
                          [](const FigureLine& line) { return line.kind == LineKind::CURVE; });
        for (FigureLine line : target.density.lines) {
            line.curveIndex += static_cast<int>(curves);
            figure.lines.push_back(std::move(line));
        }
        figure.density = target.density.columns;
        figure.densityMost = target.density.most;
        figure.title = target.density.title;
    }
    figure.axes = target.axes;
    if (!target.title.empty()) {
        figure.title = target.title;
    }
    return figure;
}

void writePicture(PictureTarget& target, const PictureBands& bands) {
    if (target.path.empty()) {
        return;
    }
    std::string svg;
    writeFigureSvg(pictureFigure(target, bands), svg);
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
