#include "dialogue/band_entry.hpp"

#include "console/number_reader.hpp"

#include <limits>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::size_t skipBlanks(std::string_view text, std::size_t pos) {
    while (pos < text.size() && isBlank(text[pos])) {
        ++pos;
    }
    return pos;
}

} // namespace

std::optional<std::string_view> bandRefusal(FrequencyBand band) {
    // A number beyond the largest double reads as infinity: no band can end there.
    if (band.f2 == std::numeric_limits<double>::infinity()) {
        return "f2 is too large";
    }
    if (!(band.f1 < band.f2)) {
        return "f2 must be higher than f1";
    }
    return std::nullopt;
}

DialogueAnswer splitBandAnswer(std::string_view answer) {
    // The number and the one separator after it, whatever it is, are skipped.
    const std::size_t skipped = numberPrefixLength(answer) + 1;
    return {numberPrefixValue(answer),
            answer.size() > skipped ? answer.substr(skipped) : std::string_view()};
}

TableLine readTableLine(std::string_view line, FrequencyBand& band) {
    std::size_t pos = skipBlanks(line, 0);
    if (pos == line.size() || line[pos] == '#') {
        return TableLine::SKIPPED;
    }
    // The number reader skips blanks before a number itself and counts them.
    const std::size_t f1Length = numberPrefixLength(line.substr(pos));
    if (f1Length == 0) {
        return TableLine::NOT_TWO_NUMBERS;
    }
    const double f1 = numberPrefixValue(line.substr(pos));
    pos += f1Length;
    const std::size_t separatorStart = pos;
    pos = skipBlanks(line, pos);
    if (pos < line.size() && (line[pos] == ',' || line[pos] == ';')) {
        pos = skipBlanks(line, pos + 1);
    }
    if (pos == separatorStart) {
        return TableLine::NOT_TWO_NUMBERS; // "1x10", "1-10": no separator at all
    }
    const std::size_t f2Length = numberPrefixLength(line.substr(pos));
    if (f2Length == 0) {
        return TableLine::NOT_TWO_NUMBERS;
    }
    const double f2 = numberPrefixValue(line.substr(pos));
    pos = skipBlanks(line, pos + f2Length);
    if (pos < line.size() && line[pos] != '#') {
        return TableLine::NOT_TWO_NUMBERS; // a third number, or text after f2
    }
    band = {f1, f2};
    return TableLine::BAND;
}
