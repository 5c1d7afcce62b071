#include "program/noise_picture.hpp"

#include "figure/picture_file.hpp"
#include "noise/noise_curve.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>

namespace nlnm {

namespace {

// A figure as the legend shows it, three significant digits: 1.31e-8.
std::string legendFigure(double x) {
    if (x == 0 || !std::isfinite(x)) {
        return std::string(shortestText(x).view());
    }
    const double exponent = std::floor(std::log10(x));
    const double mantissa = std::round(x / std::pow(10.0, exponent) * 100) / 100;
    char digits[32];
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, mantissa, std::chars_format::fixed, 2);
    return std::string(digits, written.ptr) + "e" + noteNumber(exponent);
}

std::string legendDetail(const BandResult& result) {
    return legendFigure(result.acceleration) + " m/s², " + legendFigure(result.velocity) +
           " m/s, " + legendFigure(result.displacement) + " m";
}

std::vector<FigurePoint> linePoints(const ModelTable& table) {
    std::vector<FigurePoint> points;
    for (const CurvePoint& end : segmentEnds(table)) {
        points.push_back({end.period, end.level});
    }
    return points;
}

LineKind modelKind(const ModelTable& model) {
    return &model == &modelTable(NoiseModel::NHNM) ? LineKind::MODEL_HIGH : LineKind::MODEL_LOW;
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
    return "Ground noise in " + std::to_string(bands.size()) + " bands from " +
           noteNumber(lowest->f1) + " to " + noteNumber(highest->f2) + " Hz";
}

} // namespace

NoiseFigure noiseFigure(const NoiseTables& tables, const std::vector<FrequencyBand>& bands) {
    NoiseFigure figure;
    figure.title = title(bands);
    const bool oneBand = bands.size() == 1;
    for (const ModelTable* model : tables.models) {
        FigureLine line;
        line.name = std::string(model->name);
        line.kind = modelKind(*model);
        line.points = linePoints(*model);
        if (oneBand) {
            line.detail = legendDetail(answerBand(*model, bands.front()).result);
        }
        figure.lines.push_back(std::move(line));
    }
    // The old LNM's level where a band reaches above the NLNM's 10 Hz, that far and no farther.
    const ModelTable& nlnm = modelTable(NoiseModel::NLNM);
    const bool nlnmChosen =
        std::find(tables.models.begin(), tables.models.end(), &nlnm) != tables.models.end();
    double highestFrequency = 0;
    for (const FrequencyBand& band : bands) {
        highestFrequency = std::max(highestFrequency, band.f2);
    }
    if (nlnmChosen && highestFrequency > 1 / nlnm.shortestPeriod) {
        FigureLine old;
        old.name = "old LNM";
        old.kind = LineKind::OLD_LEVEL;
        old.points = {{1 / highestFrequency, nlnm.shortPeriodLevel},
                      {nlnm.shortestPeriod, nlnm.shortPeriodLevel}};
        figure.lines.push_back(std::move(old));
    }
    int curveIndex = 0;
    for (const ModelTable& curve : tables.curves) {
        FigureLine line;
        line.name = std::string(curve.name);
        line.kind = LineKind::CURVE;
        line.curveIndex = curveIndex++;
        line.points = linePoints(curve);
        if (oneBand) {
            line.detail = legendDetail(answerCurve(curve, bands.front()).result);
        }
        figure.lines.push_back(std::move(line));
    }
    for (const FrequencyBand& band : bands) {
        figure.bands.push_back(periodSpan(band));
    }
    return figure;
}

void writePicture(PictureTarget& target, const NoiseTables& tables,
                  const std::vector<FrequencyBand>& bands) {
    if (target.path.empty()) {
        return;
    }
    std::string svg;
    writeFigureSvg(noiseFigure(tables, bands), svg);
    const std::string why = writeFileWhole(target.path, svg);
    if (!why.empty()) {
        *target.errors << "nlnm-rms: " << printableText(target.path) << ": " << why << '\n';
        target.failed = true;
    }
}

} // namespace nlnm
