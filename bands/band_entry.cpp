/*
 * Turns typed text into band edges and pairs of edges into a FrequencyBand in Hz. Two readers
 * share the unit table and the decimal shift: a strict one, which must account for the whole text,
 * and a lenient one, which takes an edge off the front and leaves the rest for the second.
 * Whichever read them, the two edges then meet in one place, where periods are inverted and the
 * band is tested. Refusals come back as views of string literals, with no value meaning that the
 * band stands.
 */
#include "bands/band_entry.hpp"

#include "console/number_reader.hpp"
#include "console/plain_text.hpp"
#include "console/text_console.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace nlnm {

namespace {

struct Unit {
    std::string_view name;
    EdgeKind kind;
    int decimalShift; // the power of ten that the unit puts on the number
};
// The order is free, as no name here begins another. The message for TEXT_AFTER spells these names
// out, so a change here must be made there too.
constexpr Unit UNITS[] = {
    {"Hz", EdgeKind::FREQUENCY, 0},
    {"mHz", EdgeKind::FREQUENCY, -3},
    {"kHz", EdgeKind::FREQUENCY, 3},
    {"s", EdgeKind::PERIOD, 0},
};

const Unit* unitNamed(std::string_view name) {
    for (const Unit& unit : UNITS) {
        if (unit.name == name) {
            return &unit;
        }
    }
    return nullptr;
}

// The length of "inf" or "infinity" in any case, with an optional sign, at the start of
// `text`; 0 when there is none.
std::size_t infinityLength(std::string_view text) {
    const std::size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const std::string_view word = text.substr(sign);
    // The longer word goes first: "infinity" also starts with "inf", and a length of 3 would leave
    // "inity" to be taken for a unit.
    if (startsWithName(word, "infinity")) {
        return sign + 8;
    }
    return startsWithName(word, "inf") ? sign + 3 : 0;
}

// The number of `numberText` with its decimal exponent raised by `shift`, read afresh, so that
// the unit moves the decimal point of the text rather than multiplying a rounded double.
double shiftedNumber(std::string_view numberText, int shift) {
    // "2.5e-3" with a shift of -3 keeps "2.5" and becomes "2.5e-6"; "10" has no exponent to cut
    // and becomes "10e-3".
    std::string shifted(numberText.substr(0, numberText.find_first_of("eE")));
    shifted += 'e';
    shifted += std::to_string(exponentPart(numberText) + shift);
    return numberPrefixValue(shifted);
}

} // namespace

bool isUnitName(std::string_view text) {
    return unitNamed(text) != nullptr;
}

std::string edgeReadingFault(EdgeReading reading, std::string_view text) {
    const std::string quoted = "\"" + printableText(text) + "\"";
    switch (reading) {
    case EdgeReading::EDGE:
        break;
    case EdgeReading::NOT_A_NUMBER:
        return quoted + " is not a number";
    case EdgeReading::TEXT_AFTER:
        return quoted + " is not a number with a unit: Hz, mHz, kHz or s";
    case EdgeReading::UNIT_ALONE:
        return quoted + " stands alone: a unit goes with its number, as in 10mHz";
    }
    return {};
}

// `edge` is written only when the result is EDGE.
EdgeReading readBandEdge(std::string_view text, BandEdge& edge, EdgeKind unitless) {
    const std::string_view trimmed = trimBlanks(text);
    // Tested before the number, since "mHz" would otherwise come out as NOT_A_NUMBER.
    if (unitNamed(trimmed) != nullptr) {
        return EdgeReading::UNIT_ALONE;
    }
    const std::size_t infinity = infinityLength(trimmed);
    const NumberPrefix number = infinity > 0 ? NumberPrefix{0, 0} : numberPrefix(trimmed);
    const std::size_t numberLength = infinity > 0 ? infinity : number.length;
    if (numberLength == 0) {
        return EdgeReading::NOT_A_NUMBER;
    }
    const std::string_view numberText = trimmed.substr(0, numberLength);
    const std::string_view unitText = trimBlanks(trimmed.substr(numberLength));
    const Unit* unit = unitNamed(unitText);
    if (!unitText.empty() && unit == nullptr) {
        // A word that merely starts with "inf" (info.txt) is no number at all.
        return infinity > 0 ? EdgeReading::NOT_A_NUMBER : EdgeReading::TEXT_AFTER;
    }
    double value = 0;
    if (infinity > 0) {
        value = numberText[0] == '-' ? -std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::infinity();
    } else if (unit == nullptr || unit->decimalShift == 0) {
        value = number.value;
    } else {
        value = shiftedNumber(numberText, unit->decimalShift);
    }
    edge = {value, unit != nullptr ? unit->kind : unitless};
    return EdgeReading::EDGE;
}

// `band` is left untouched when the kinds differ or a period is refused, but is already filled
// when bandRefusal turns it down.
std::optional<std::string_view> bandOfEdges(BandEdge first, BandEdge second, FrequencyBand& band) {
    if (first.kind != second.kind) {
        return first.kind == EdgeKind::PERIOD ? "f1 is a period and f2 a frequency"
                                              : "f1 is a frequency and f2 a period";
    }
    if (first.kind == EdgeKind::FREQUENCY) {
        band = {first.value, second.value};
        return bandRefusal(band);
    }
    for (const double period : {first.value, second.value}) {
        if (!(period > 0 && std::isfinite(period))) {
            return "a period must be positive and finite";
        }
    }
    if (first.value == second.value) {
        return "the periods must differ";
    }
    const double shorter = std::min(first.value, second.value);
    const double longer = std::max(first.value, second.value);
    // Periods of 30 and 10 s give 1/30 to 1/10 Hz. The frequencies still need their own test:
    // 1e-310 s inverts to infinity, and two neighbouring periods can share one reciprocal.
    band = {1 / longer, 1 / shorter, true, shorter, longer};
    return bandRefusal(band);
}

std::optional<std::string_view> bandRefusal(FrequencyBand band) {
    // A number beyond the largest double reads as infinity: no band can end there.
    if (band.f2 == std::numeric_limits<double>::infinity()) {
        return "f2 is too large";
    }
    // Written as a negation so that a NaN edge is refused along with equal or reversed ones.
    if (!(band.f1 < band.f2)) {
        return "f2 must be higher than f1";
    }
    return std::nullopt;
}

PromptEdge promptEdge(std::string_view text) {
    const NumberPrefix number = numberPrefix(text);
    PromptEdge read{{number.value, EdgeKind::FREQUENCY}, false, number.length};
    if (number.length == 0) {
        return read;
    }
    std::size_t at = number.length;
    // At most one blank is passed, and `at` never goes beyond the text's size, which substr would
    // answer with an exception.
    at += at < text.size() && isBlank(text[at]) ? 1 : 0;
    for (const Unit& unit : UNITS) {
        if (text.substr(at, unit.name.size()) != unit.name) {
            continue; // also where the text ends before the unit would
        }
        const std::size_t end = at + unit.name.size();
        // In "1s10" the "s" is followed by "1", so it is no unit and the edge stays 1 Hz.
        const bool endsWord =
            end == text.size() || isBlank(text[end]) || text[end] == ',' || text[end] == ';';
        if (endsWord) {
            const double value =
                unit.decimalShift == 0
                    ? number.value
                    : shiftedNumber(trimBlanks(text.substr(0, number.length)), unit.decimalShift);
            return {{value, unit.kind}, true, end};
        }
    }
    // The blank passed above is not counted here: in "1 10" the length is 1, and the blank remains
    // the separator.
    return read;
}

// "10mHz 1" has a first edge of length 5, so 6 characters go and "1" is left; "1," leaves nothing.
// `rest` views the caller's text, which must outlive it.
DialogueAnswer splitBandAnswer(std::string_view answer) {
    // The edge and the one separator after it, whatever it is, are skipped.
    const PromptEdge first = promptEdge(answer);
    const std::size_t skipped = first.length + 1;
    return {first, answer.size() > skipped ? answer.substr(skipped) : std::string_view()};
}

std::optional<std::string_view> promptBand(const PromptEdge& first, const PromptEdge& second,
                                           FrequencyBand& band) {
    if (!first.withUnit && !second.withUnit) {
        band = {first.edge.value, second.edge.value};
        return bandRefusal(band);
    }
    // An edge without a unit counts as Hz here: "10mHz 1" runs from 0.01 to 1 Hz, while "30 s 1"
    // is refused for mixing kinds.
    return bandOfEdges(first.edge, second.edge, band);
}

} // namespace nlnm
