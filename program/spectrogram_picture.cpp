#include "program/spectrogram_picture.hpp"

#include "console/text_console.hpp"
#include "figure/picture_file.hpp"
#include "figure/spectrogram_figure.hpp"
#include "noise/model_registry.hpp"
#include "program/messages.hpp"
#include "program/station_windows.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

namespace nlnm {

namespace {

constexpr double SCALE_ROUNDING = 10; // dB: a fitted colour scale runs between multiples of it
constexpr double LONE_WINDOW_SECONDS = 3600;

double seconds(UtcMicros time) {
    return static_cast<double>(time) / static_cast<double>(MICROS_PER_SECOND);
}

// What the first pass finds: the windows of the first target, their span and frequencies.
struct WindowSurvey {
    bool any = false;
    std::string target;
    std::int64_t count = 0;
    UtcMicros firstStart = 0;
    UtcMicros lastStart = 0;
    UtcMicros firstLength = 0;
    // The least time between the starts of two windows read one after the other, 0 for none:
    // the windows' step.
    UtcMicros previousStart = NO_TIME;
    UtcMicros step = 0;
    std::vector<double> frequencies;
    std::int64_t otherFrequencies = 0; // windows drawn whose frequencies are not the first's
    bool otherTargets = false;
    bool untimed = false;
};

const std::string& targetOf(const PsdWindow& window, const WindowedFile& file) {
    return window.target.empty() ? file.name : window.target;
}

// A window goes into the spectrogram when it is of the survey's target and has a start.
bool drawn(WindowSurvey& survey, const PsdWindow& window, const WindowedFile& file) {
    if (window.start == NO_TIME) {
        survey.untimed = true;
        return false;
    }
    if (targetOf(window, file) != survey.target) {
        survey.otherTargets = true;
        return false;
    }
    return true;
}

// "IU.ANMO.00.BHZ: 17519 windows from 2013-01-01 to 2013-12-31", or with the times of the
// first and last start within one day: "... 48 windows on 2013-01-06, 00:00 to 23:30 UTC".
std::string spectrogramTitle(const WindowSurvey& survey) {
    const std::string first = utcTimeText(survey.firstStart);
    const std::string last = utcTimeText(survey.lastStart);
    std::string title = survey.target + ": " + std::to_string(survey.count) +
                        (survey.count == 1 ? " window" : " windows");
    constexpr std::size_t DATE = 10; // "2013-01-06"
    constexpr std::size_t CLOCK = 5; // "00:00", after the date's "T"
    if (first.substr(0, DATE) != last.substr(0, DATE)) {
        return title + " from " + first.substr(0, DATE) + " to " + last.substr(0, DATE);
    }
    return title + " on " + first.substr(0, DATE) + ", " + first.substr(DATE + 1, CLOCK) + " to " +
           last.substr(DATE + 1, CLOCK) + " UTC";
}

} // namespace

int writeSpectrogram(const RunSettings& settings, std::ostream& errors) {
    const std::string& path = settings.spectrogramPath;
    const WindowSelection& selection = settings.windowSelection;
    // What is wrong in the files is said once: by the run as it read them, or else here, as
    // they are first read.
    std::ostream quiet(nullptr);
    WindowSurvey survey;
    const auto note = [&survey](const PsdWindow& window, const WindowedFile& file) {
        if (!survey.any && window.start != NO_TIME) {
            survey.any = true;
            survey.target = targetOf(window, file);
            survey.firstStart = survey.lastStart = window.start;
            survey.firstLength = window.end != NO_TIME ? window.end - window.start : 0;
            survey.frequencies = window.frequencies;
        }
        if (!survey.any || !drawn(survey, window, file)) {
            return;
        }
        ++survey.count;
        survey.otherFrequencies += window.frequencies != survey.frequencies ? 1 : 0;
        survey.firstStart = std::min(survey.firstStart, window.start);
        survey.lastStart = std::max(survey.lastStart, window.start);
        if (survey.previousStart != NO_TIME && window.start != survey.previousStart) {
            const UtcMicros apart = window.start > survey.previousStart
                                        ? window.start - survey.previousStart
                                        : survey.previousStart - window.start;
            survey.step = survey.step == 0 ? apart : std::min(survey.step, apart);
        }
        survey.previousStart = window.start;
    };
    int status = forEachFileWindow(settings.spectrogramFiles, selection,
                                   settings.spectrogramSaysFaults ? errors : quiet, note);
    if (status != STATUS_ANSWERED) {
        if (!settings.spectrogramSaysFaults) {
            writeMessage(errors, "the spectrogram is not drawn: a file of windows is wrong", path);
        }
        return status;
    }
    if (!survey.any) {
        writeMessage(errors, "the spectrogram is not drawn: no window with a start is taken", path);
        return STATUS_REFUSED;
    }
    const ModelTable& nlnm = builtInModelNamed("nlnm")->table;
    const bool versus = settings.spectrogramVersusNlnm;
    // A column a step from the first start to the last, so that a gap shows.
    const double span = seconds(survey.lastStart) - seconds(survey.firstStart);
    const double steps = survey.step > 0 ? std::round(span / seconds(survey.step)) : 0;
    const auto slots =
        static_cast<std::int64_t>(std::min(steps, static_cast<double>(MOST_SPECTROGRAM_COLUMNS))) +
        1;
    SpectrogramGrid grid = spectrogramGrid(slots, seconds(survey.firstStart),
                                           seconds(survey.lastStart), survey.frequencies);
    std::vector<double> levels;
    const auto gather = [&](const PsdWindow& window, const WindowedFile& file) {
        if (!drawn(survey, window, file)) {
            return;
        }
        levels = window.powers;
        if (versus) {
            // Above the model's longest period it has no level: no cell there.
            for (std::size_t k = 0; k < levels.size(); ++k) {
                levels[k] -= modelLevel(nlnm, 1 / window.frequencies[k]);
            }
        }
        addSpectrogramWindow(grid, seconds(window.start), window.frequencies, levels);
    };
    status = forEachFileWindow(settings.spectrogramFiles, selection, quiet, gather);
    finishSpectrogramGrid(grid);
    if (status != STATUS_ANSWERED) {
        writeMessage(errors, "the spectrogram is not drawn: a file of windows is wrong", path);
        return status;
    }
    if (survey.otherTargets) {
        writeMessage(errors,
                     "the spectrogram shows " + printableText(survey.target) +
                         " alone: the windows of other targets are left out",
                     path);
    }

    // The rows are the first window's frequencies; a power at another frequency has no row.
    if (survey.otherFrequencies > 0) {
        writeMessage(errors,
                     "the spectrogram's rows are the frequencies of the first window: " +
                         std::to_string(survey.otherFrequencies) +
                         (survey.otherFrequencies == 1 ? " window has" : " windows have") +
                         " others, whose powers there are left out",
                     path);
    }

    SpectrogramFigure figure;
    figure.grid = &grid;
    figure.columnSeconds = grid.columnCount > 1 ? (grid.lastStart - grid.firstStart) /
                                                      static_cast<double>(grid.columnCount - 1)
                           : survey.firstLength > 0 ? seconds(survey.firstLength)
                                                    : LONE_WINDOW_SECONDS;
    const FigureAxes& axes = settings.pictureAxes;
    figure.periods = axes.periods;
    figure.frequencyUp = axes.frequencyBelow;
    if (axes.lowerLevel != axes.upperLevel) {
        figure.lowLevel = axes.lowerLevel;
        figure.highLevel = axes.upperLevel;
    } else {
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (const float level : grid.levels) {
            if (std::isfinite(level)) {
                low = std::min(low, static_cast<double>(level));
                high = std::max(high, static_cast<double>(level));
            }
        }
        if (low > high) {
            low = high = 0;
        }
        figure.lowLevel = std::floor(low / SCALE_ROUNDING) * SCALE_ROUNDING;
        figure.highLevel = std::ceil(high / SCALE_ROUNDING) * SCALE_ROUNDING;
        if (figure.highLevel <= figure.lowLevel) {
            figure.highLevel = figure.lowLevel + SCALE_ROUNDING;
        }
    }
    figure.scaleTitle = versus ? "dB against the NLNM" : "dB re 1 (m/s²)²/Hz";
    figure.title =
        !settings.pictureTitle.empty() ? settings.pictureTitle : spectrogramTitle(survey);
    std::string svg;
    if (!writeSpectrogramSvg(figure, svg)) {
        writeMessage(errors, "the spectrogram is not drawn: its windows have no level", path);
        return STATUS_REFUSED;
    }
    const std::string why = writeFileWhole(path, svg);
    if (!why.empty()) {
        writeMessage(errors, why, path);
        return STATUS_REFUSED;
    }
    return STATUS_ANSWERED;
}

} // namespace nlnm
