/*
 * Answers the requested bands on the output, first from the chosen models and curves, then from a
 * station's windows where there are windowed files. The bands come one at a time and are kept only
 * when windows follow, as every window is then asked about all of them. Without statistics a
 * window is reported as it comes; with them its rms figures are gathered by target and written as
 * tables after the last window. The flag `first` runs through the whole output, so that empty
 * lines part the blocks and none leads them.
 */
#include "program/one_shot.hpp"

#include "answer/answer_figures.hpp"
#include "answer/band_report.hpp"
#include "console/text_console.hpp"
#include "program/requested_bands.hpp"
#include "program/station_windows.hpp"

#include <algorithm>
#include <ostream>
#include <unordered_map>

namespace nlnm {

namespace {

// Counts by the same test that the gathering and printing loops use, so a figure's place among the
// lists and among the headings agrees.
std::size_t rmsFigureCount() {
    std::size_t count = 0;
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        count += shows(figure, SHOWN_AS_RMS) ? 1 : 0;
    }
    return count;
}

// The rms figures of one target's windows over one band, gathered as the windows come.
struct TargetFigures {
    std::string target;
    // The figure index counts only the figures shown as rms, not places in ANSWER_FIGURES. A
    // window with a level over the band adds one value to each of the band's lists, so these stay
    // equally long.
    std::vector<std::vector<std::vector<double>>> values; // band, figure, window
};

// Each target's statistics over its windows, band by band: a short table of the statistics
// down and the rms figures across, of the windows with a level over the band.
void writeWindowStatistics(TextConsole& console, const std::vector<FrequencyBand>& bands,
                           std::vector<TargetFigures>& targets, bool& first) {
    for (TargetFigures& target : targets) {
        for (std::size_t band = 0; band < bands.size(); ++band) {
            std::vector<std::vector<double>>& figures = target.values[band];
            if (!first) {
                endLine(console);
            }
            first = false;
            writeText(console, printableText(target.target) + " between");
            writeBandEdges(console, bands[band]);
            // The first figure's list stands for all, as they grow together; this counts the
            // windows with a level over this band, not all the target's windows.
            const std::size_t windows = figures.empty() ? 0 : figures.front().size();
            writeLine(console,
                      " over " + std::to_string(windows) + (windows == 1 ? " window" : " windows"));
            std::vector<std::string> headings;
            std::string line = "     ";
            for (const AnswerFigure& figure : ANSWER_FIGURES) {
                if (shows(figure, SHOWN_AS_RMS)) {
                    headings.push_back(std::string(figure.words) + " " + std::string(figure.unit));
                }
            }
            // Columns are at least 9 wide: a heading of 7 characters gets 2 more blanks, one of 12
            // gets none and widens its column.
            for (const std::string& heading : headings) {
                line +=
                    "  " +
                    std::string(std::max<std::size_t>(heading.size(), 9) - heading.size(), ' ') +
                    heading;
            }
            writeLine(console, line);
            // Percentiles are read from sorted values. Sorting in place loses the order of the
            // windows, so nothing after this may pair one list's values with another's.
            for (std::vector<double>& values : figures) {
                std::sort(values.begin(), values.end());
            }
            for (const BandStatistic& statistic : BAND_STATISTICS) {
                line = std::string(statistic.name);
                // A statistic's name must have at most 5 characters, the width left blank before
                // the headings: the subtraction is unsigned and would wrap for a longer one.
                line += std::string(5 - line.size(), ' ');
                for (std::size_t k = 0; k < headings.size(); ++k) {
                    const std::vector<double>& values = figures[k];
                    const std::string text =
                        values.empty() ? "-"
                                       : mantissaExponentText(percentileOfSorted(
                                             values.data(), values.size(), statistic.percent));
                    const std::size_t width = std::max<std::size_t>(headings[k].size(), 9);
                    // The smaller of the two sizes keeps the unsigned difference at 0 for a text
                    // wider than its column, which then only pushes the line out.
                    line += "  " + std::string(width - std::min(width, text.size()), ' ') + text;
                }
                writeLine(console, line);
            }
        }
    }
}

} // namespace

int answerRequestedBands(const RunSettings& settings, ProgramStreams streams,
                         PictureBands* answered) {
    // Output only: a console whose input is never read.
    LineInput noInput = textInput({}, false);
    TextConsole console{noInput, streams.output, false};
    const ReportStyle style{nullptr, settings.levels, true};
    bool first = true;
    std::vector<FrequencyBand> bands;
    const int status = forEachRequestedBand(settings.request, streams.output, streams.errors,
                                            answered, [&](FrequencyBand band) {
                                                if (!first) {
                                                    endLine(console);
                                                }
                                                first = false;
                                                reportBand(console, band, settings.tables, style);
                                                if (!settings.windowedFiles.empty()) {
                                                    bands.push_back(band);
                                                }
                                            });
    if (settings.windowedFiles.empty()) {
        return status;
    }
    // Then each window over every band, named by its target and start; or, with --stats, each
    // target's statistics over its windows.
    std::vector<TargetFigures> targets;
    std::unordered_map<std::string, std::size_t> targetPlaces; // each target's in `targets`
    const int windowStatus = forEachWindow(
        settings, !settings.windowStatistics, streams.errors, [&](const TakenWindow& taken) {
            if (!settings.windowStatistics) {
                // No test of `first` is needed: `bands` holds something only after a band was
                // reported, so an empty line is due each time.
                for (const FrequencyBand& band : bands) {
                    endLine(console);
                    reportCurve(console, band, *taken.curve, settings.tables, style);
                }
                return static_cast<bool>(streams.output);
            }
            // The new place is the size before the push below, so the third new name gets 2 and
            // lands at targets[2]; a name met before keeps its place.
            const auto [place, added] =
                targetPlaces.emplace(std::string(taken.curve->name), targets.size());
            if (added) {
                // Every band has a list for each figure, empty where no window has a level.
                targets.push_back({place->first, std::vector<std::vector<std::vector<double>>>(
                                                     bands.size(), std::vector<std::vector<double>>(
                                                                       rmsFigureCount()))});
            }
            // Taken after the push, which may move the elements of `targets`.
            TargetFigures* const found = &targets[place->second];
            for (std::size_t band = 0; band < bands.size(); ++band) {
                const BandAnswer answer = answerCurve(*taken.curve, bands[band]);
                std::vector<std::vector<double>>& figures = found->values[band];
                if (!answer.covered.any) {
                    continue;
                }
                // Advances only on rms figures, to match the lists that rmsFigureCount sized.
                std::size_t k = 0;
                for (const AnswerFigure& figure : ANSWER_FIGURES) {
                    if (shows(figure, SHOWN_AS_RMS)) {
                        figures[k++].push_back(answer.figures.of(figure));
                    }
                }
            }
            return true;
        });
    if (settings.windowStatistics) {
        writeWindowStatistics(console, bands, targets, first);
    }
    // The higher status wins: 0 for the bands and 1 for the windows gives 1.
    return std::max(status, windowStatus);
}

} // namespace nlnm
