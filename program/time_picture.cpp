#include "program/time_picture.hpp"

#include "answer/band_answer.hpp"
#include "figure/noise_figure.hpp"
#include "figure/picture_file.hpp"
#include "figure/time_figure.hpp"
#include "program/csv_table.hpp"
#include "program/messages.hpp"
#include "program/noise_picture.hpp"
#include "program/station_windows.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <string>

namespace nlnm {

namespace {

// Windows read before their curves and levels are made, several threads at once.
constexpr std::size_t WINDOWS_A_BATCH = 2048;

// One target's windows: where they are missing, and its line over each band.
struct TargetLines {
    std::string name;
    WindowSteps steps;
    std::vector<ThinnedTimeLine> lines;
};

std::string levelTitle(const AnswerFigure& figure) {
    const std::string density = figure.identifier == "acceleration" ? "(m/s²)²/Hz"
                                : figure.identifier == "velocity"   ? "(m/s)²/Hz"
                                                                    : "m²/Hz";
    return std::string(figure.words) + " band level, dB re 1 " + density;
}

} // namespace

bool writeTimePicture(const RunSettings& settings, const std::vector<FrequencyBand>& allBands,
                      std::ostream& errors) {
    const std::string& path = settings.timePicturePath;
    std::vector<FrequencyBand> bands(
        allBands.begin(),
        allBands.begin() + static_cast<std::ptrdiff_t>(std::min(allBands.size(), MOST_TIME_BANDS)));
    if (allBands.size() > MOST_TIME_BANDS) {
        writeMessage(errors,
                     "the picture over time draws the first " + std::to_string(MOST_TIME_BANDS) +
                         " of the " + std::to_string(allBands.size()) + " bands",
                     path);
    }
    const AnswerFigure& quantity = ANSWER_FIGURES[settings.timeQuantity];
    std::vector<TargetLines> targets;
    std::map<std::string, std::size_t> places;
    std::uint64_t windows = 0;
    UtcMicros first = NO_TIME;
    UtcMicros last = NO_TIME;
    std::ostream quiet(nullptr);
    std::uint64_t targetsLeftOut = 0; // windows of targets beyond the lines the picture holds
    // Each window's levels as it comes, thinned: the room is the thinned lines', whatever the
    // number of windows. A batch of windows has its curves and levels made on several threads,
    // then taken in its order.
    std::vector<std::vector<std::optional<double>>> levels;
    forEachWindowBatch(
        settings, WINDOWS_A_BATCH, quiet, [&](const std::vector<PendingWindow>& batch) {
            levels.assign(batch.size(), {});
            const std::size_t runs = runCount(batch.size(), 64);
            makeRuns(runs, [&](std::size_t run) {
                for (std::size_t w = run; w < batch.size(); w += runs) {
                    std::string fault;
                    const ModelTable curve = pendingWindowCurve(batch[w], fault);
                    if (!fault.empty() || batch[w].window.start == NO_TIME) {
                        continue; // a window that makes no curve, or has no time, is not drawn
                    }
                    levels[w].resize(bands.size());
                    for (std::size_t k = 0; k < bands.size(); ++k) {
                        levels[w][k] = bandLevel(answerCurve(curve, bands[k]), quantity);
                    }
                }
            });
            for (std::size_t w = 0; w < batch.size(); ++w) {
                if (levels[w].empty()) {
                    continue;
                }
                const UtcMicros start = batch[w].window.start;
                const std::string& name = batch[w].name;
                // Targets beyond what MOST_TIME_BANDS lines hold are left out, and said below, so
                // that the picture stays small however many channels the files hold.
                if (places.find(name) == places.end() &&
                    (targets.size() + 1) * bands.size() > MOST_TIME_BANDS) {
                    ++targetsLeftOut;
                    continue;
                }
                const auto [place, added] = places.emplace(name, targets.size());
                if (added) {
                    targets.emplace_back();
                    targets.back().name = place->first;
                    targets.back().lines.resize(bands.size());
                }
                TargetLines& target = targets[place->second];
                addWindowStart(target.steps, start);
                ++windows;
                first = first == NO_TIME ? start : std::min(first, start);
                last = last == NO_TIME ? start : std::max(last, start);
                for (std::size_t k = 0; k < bands.size(); ++k) {
                    const std::optional<double>& level = levels[w][k];
                    if (level && std::isfinite(*level)) {
                        addTimePoint(target.lines[k], {start, *level});
                    }
                }
            }
            return true;
        });
    if (targetsLeftOut > 0) {
        writeMessage(errors,
                     "the picture over time draws " + std::to_string(targets.size()) +
                         (targets.size() == 1 ? " target" : " targets") + " of " +
                         std::to_string(MOST_TIME_BANDS) + " lines at most: " +
                         std::to_string(targetsLeftOut) + " windows of others are left out",
                     path);
    }
    if (windows == 0) {
        writeMessage(errors, "no window with a start time is taken: no picture over time", path);
        return false;
    }
    TimeFigure figure;
    figure.from = first;
    figure.to = last;
    figure.lowerLevel = settings.pictureAxes.lowerLevel;
    figure.upperLevel = settings.pictureAxes.upperLevel;
    figure.levelTitle = levelTitle(quantity);
    const std::string span = utcTimeText(first).substr(0, 10) + " to " +
                             utcTimeText(last).substr(0, 10) + ", " + std::to_string(windows) +
                             (windows == 1 ? " window" : " windows");
    figure.title = !settings.pictureTitle.empty() ? settings.pictureTitle
                   : targets.size() == 1          ? targets.front().name + ": " + span
                                                  : "Band levels over time: " + span;
    int colour = 0;
    for (const TargetLines& target : targets) {
        // A gap is where this target's windows are missing: its own lines break there.
        std::vector<std::pair<UtcMicros, UtcMicros>> gaps = windowGaps(target.steps);
        std::sort(gaps.begin(), gaps.end());
        for (std::size_t k = 0; k < bands.size(); ++k) {
            TimeLine line;
            line.name = (targets.size() > 1 ? target.name + " " : "") + bandName(bands[k]);
            line.colour = curveColour(colour++);
            line.points = thinnedTimePoints(target.lines[k]);
            line.gaps = gaps;
            figure.lines.push_back(std::move(line));
        }
    }
    // Each model's level over each band, in its own look; one legend row a model.
    for (const BuiltInModel* model : settings.tables.models) {
        for (std::size_t k = 0; k < bands.size(); ++k) {
            const std::optional<double> level =
                bandLevel(answerBand(model->table, bands[k]), quantity);
            TimeLine line;
            line.name = std::string(model->table.name);
            line.colour = std::string(model->look.colour);
            line.dashes = std::string(model->look.dashes);
            line.horizontal = true;
            line.level = level ? *level : NAN;
            line.inLegend = k == 0;
            figure.lines.push_back(std::move(line));
        }
    }
    std::string svg;
    writeTimeFigureSvg(figure, svg);
    const std::string why = writeFileWhole(path, svg);
    if (!why.empty()) {
        writeMessage(errors, why, path);
        return false;
    }
    return true;
}

} // namespace nlnm
