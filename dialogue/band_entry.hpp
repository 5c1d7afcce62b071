// Reading a band from text, the one way for the dialogue, the command line and the table: the
// edges as the console's number reader reads them, and the tests every band must pass.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Band edges in Hz. A band that passes bandRefusal has f1 < f2 and a finite f2.
struct FrequencyBand {
    double f1;
    double f2;
};

// Why the band cannot be answered, as the line that says so: "f2 is too large" for an f2 beyond
// the double range (read as infinity), else "f2 must be higher than f1" unless f1 < f2. None
// for a band that can be answered.
std::optional<std::string_view> bandRefusal(FrequencyBand band);

// The dialogue's reading of a band answer: f1 is the number at its start, 0 when there is none;
// the rest text, from which f2 is read as the number at its start (0 when there is none),
// follows that number and the one character after it, whatever that is. An empty rest text
// means that f2 is still to be asked for.
struct DialogueAnswer {
    double f1;
    std::string_view rest;
};
DialogueAnswer splitBandAnswer(std::string_view answer);

// The table's stricter reading of one input line (without its line end): blanks or tabs at
// either end; f1 and f2 parted by blanks or tabs, or by one comma or semicolon with optional
// blanks around it; after f2 an optional "#" comment. Text never reads as 0 here.
enum class TableLine {
    SKIPPED,         // empty, blanks only, or a comment line: "#" first after any blanks
    BAND,            // two numbers, read into the band
    NOT_TWO_NUMBERS, // anything else
};
TableLine readTableLine(std::string_view line, FrequencyBand& band);
