#include "dialogue/console_dialogue.hpp"

#include "answer/band_report.hpp"
#include "bands/band_entry.hpp"
#include "console/number_reader.hpp"
#include "noise/model_registry.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The first line of the explanation: what the figures are, in the chosen models' own words,
// "Minimum ground noise (rms) ..." for the NLNM alone, "Low and high ground noise (rms) ..." for
// the NLNM and the NHNM. Without a model, the NLNM's words.
std::string introduction(const NoiseTables& tables) {
    constexpr std::string_view WHAT = " ground noise (rms) between frequencies f1 and f2";
    const std::vector<const BuiltInModel*>& models = tables.models;
    if (models.size() <= 1) {
        const BuiltInModel& model = models.empty() ? builtInModels().front() : *models.front();
        return std::string(model.titleAlone) + std::string(WHAT);
    }
    std::string words;
    for (std::size_t k = 0; k < models.size(); ++k) {
        words += k == 0 ? "" : k + 1 == models.size() ? " and " : ", ";
        words += models[k]->titleAmong;
    }
    // The sentence starts with a capital.
    if (words.front() >= 'a' && words.front() <= 'z') {
        words.front() = static_cast<char>(words.front() - 'a' + 'A');
    }
    return words + std::string(WHAT);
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
