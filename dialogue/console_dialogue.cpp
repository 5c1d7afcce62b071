#include "dialogue/console_dialogue.hpp"

#include "answer/band_report.hpp"
#include "bands/band_entry.hpp"
#include "console/number_reader.hpp"
#include "noise/model_registry.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace nlnm {

namespace {

// Asks until the answer holds a band that can be answered. No band at an empty answer or at
// the end of the input, which end the session.
std::optional<FrequencyBand> enterBand(TextConsole& console) {
    for (;;) {
        const std::optional<std::string> answer =
            readAnswer(console, "bandwidth from .. to .. Hz: ");
        if (!answer || answer->empty()) {
            return std::nullopt;
        }
        const DialogueAnswer split = splitBandAnswer(*answer);
        std::string_view rest = split.rest;
        std::optional<std::string> upper;
        if (rest.empty()) {
            upper = readAnswer(console, " upper frequency? ");
            if (!upper) {
                return std::nullopt;
            }
            rest = *upper;
        }
        FrequencyBand band{};
        const std::optional<std::string_view> refusal =
            promptBand(split.first, promptEdge(rest), band);
        if (!refusal) {
            return band;
        }
        writeLine(console, *refusal);
    }
}

// The first line of the explanation: what the figures are, for the chosen models.
std::string_view introduction(const NoiseTables& tables) {
    bool low = false;
    bool high = false;
    for (const BuiltInModel* model : tables.models) {
        low = low || model->bound == NoiseBound::LOW;
        high = high || model->bound == NoiseBound::HIGH;
    }
    if (high) {
        return low ? "Low and high ground noise (rms) between frequencies f1 and f2"
                   : "High ground noise (rms) between frequencies f1 and f2";
    }
    return "Minimum ground noise (rms) between frequencies f1 and f2";
}

} // namespace

void runDialogue(TextConsole& console, const NoiseTables& tables, const SessionProgress& progress) {
    setFont(console, "Courier", 14);
    loadModelTable();
    writeLine(console, introduction(tables));
    writeLine(console, "Enter f1,f2 separated by blank or any non-numerical character");
    writeLine(console, "To end, enter <cr>");
    if (progress) {
        progress(nullptr);
    }
    while (const std::optional<FrequencyBand> band = enterBand(console)) {
        // The NLNM's three lines are the dialogue's own, written for every band; any other
        // table with no level over a band says so in one line.
        reportBand(console, *band, tables, ReportStyle{&nlnmTable(), false});
        endLine(console);
        if (progress) {
            progress(&*band);
        }
    }
}

} // namespace nlnm
