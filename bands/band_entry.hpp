// Reading a band from text, the one way for the dialogue, the command line and the table: the
// edges as the console's number reader reads them, and the tests every band must pass.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nlnm {

// Band edges in Hz. A band that passes bandRefusal has f1 < f2 and a finite f2. A band given in
// periods keeps them as typed, shorter first, to be named by them: 1/(1/15.6) need not be 15.6.
struct FrequencyBand {
    double f1;
    double f2;
    bool inPeriods = false;
    double shorterPeriod = 0; // s, 1/f2 as typed
    double longerPeriod = 0;  // s, 1/f1 as typed
    // The centre of a band of a centred grid, base^(k/N), in Hz or in s as the band is given;
    // 0 for any other band.
    double centre = 0;
};

// Why the band cannot be answered, as the line that says so: "f2 is too large" for an f2 beyond
// the double range (read as infinity), else "f2 must be higher than f1" unless f1 < f2. None
// for a band that can be answered.
std::optional<std::string_view> bandRefusal(FrequencyBand band);

// A band edge as written outside the dialogue: a number, or inf or -inf in any case, with an
// optional unit right after it or after blanks: Hz, mHz or kHz for a frequency, s for a period,
// written exactly so. A number without a unit is in Hz. The unit shifts the decimal text, so
// that 9mHz is the double nearest 9e-3, not 9 times 0.001.
enum class EdgeKind { FREQUENCY, PERIOD };
struct BandEdge {
    double value; // Hz or s
    EdgeKind kind;
};
enum class EdgeReading {
    EDGE,         // the whole text is an edge
    NOT_A_NUMBER, // the text does not start with a number (nor with inf)
    TEXT_AFTER,   // a number followed by an unknown unit or any other text: 1k, 10MHz, 1x
    UNIT_ALONE,   // a unit without its number: mHz
};
// Reads `text` as one edge; blanks at either end are allowed. `unitless` is the kind of a
// number written without a unit: a frequency but under a column of periods.
EdgeReading readBandEdge(std::string_view text, BandEdge& edge,
                         EdgeKind unitless = EdgeKind::FREQUENCY);

// Why `text` is no edge, in the words of the command line: "\"1k\" is not a number with a unit:
// Hz, mHz, kHz or s", "\"mHz\" stands alone: a unit goes with its number, as in 10mHz", "\"x\"
// is not a number"; empty for an edge. The text is shown with its control characters replaced.
std::string edgeReadingFault(EdgeReading reading, std::string_view text);

// Whether `text` is one of the units, exactly as spelt.
bool isUnitName(std::string_view text);

// The edge at the start of a dialogue's answer: the number that numberPrefix reads there (0
// where there is none), in Hz, unless a unit follows it, right after it or after one blank or
// tab, as a word of its own (a blank, a tab, a comma, a semicolon or the end after it): then the
// edge has that unit, as on the command line (10mHz, "30 s"). A letter that is no such word is
// no unit: in 1s10, the s parts the edges. `length` covers the number and its unit.
struct PromptEdge {
    BandEdge edge;
    bool withUnit;
    std::size_t length;
};
PromptEdge promptEdge(std::string_view text);

// The dialogue's reading of a band answer: the edge at its start, and the rest text, which
// follows that edge and the one character after it, whatever that is, and from whose start f2
// is read. An empty rest text means that f2 is still to be asked for.
struct DialogueAnswer {
    PromptEdge first;
    std::string_view rest;
};
DialogueAnswer splitBandAnswer(std::string_view answer);

// The band of a dialogue's two edges: where neither has a unit, f1 to f2 in Hz as the answers
// have always been read, refused as bandRefusal says; else as bandOfEdges makes it, as the
// command line does.
std::optional<std::string_view> promptBand(const PromptEdge& first, const PromptEdge& second,
                                           FrequencyBand& band);

// The band between two edges, both frequencies (f1 and f2 as given) or both periods (in either
// order; the band runs from 1/longer to 1/shorter Hz). Why it cannot be answered otherwise:
// "f1 is a period and f2 a frequency" (or the other way round), "a period must be positive and
// finite", "the periods must differ", or bandRefusal's reasons.
std::optional<std::string_view> bandOfEdges(BandEdge first, BandEdge second, FrequencyBand& band);

} // namespace nlnm
