#include "program/one_shot.hpp"

#include "answer/band_report.hpp"
#include "console/text_console.hpp"
#include "program/requested_bands.hpp"

namespace nlnm {

int answerRequestedBands(const RunSettings& settings, ProgramStreams streams,
                         PictureBands* answered) {
    // Output only: a console whose input is never read.
    LineInput noInput = textInput({}, false);
    TextConsole console{noInput, streams.output, false};
    bool first = true;
    return forEachRequestedBand(
        settings.request, streams.output, streams.errors, answered, [&](FrequencyBand band) {
            if (!first) {
                endLine(console);
            }
            first = false;
            reportBand(console, band, settings.tables, ReportStyle{nullptr, settings.levels, true});
        });
}

} // namespace nlnm
