// A whole run of the program in the test's own process: the arguments after the program's name,
// the text of standard input (neither end a terminal), and what came out and the status.
#pragma once

#include "answer/answer_figures.hpp"
#include "console/line_input.hpp"
#include "program/command_line.hpp"
#include "program/csv_table.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using namespace nlnm;

// The CSV table's header line without curves, from the figures' entries: "model,f1_hz,f2_hz,
// acceleration_m_s2,...,note,acceleration_level_db,...". The recorded outputs hold its text.
inline std::string csvHeader() {
    std::string header = "model,f1_hz,f2_hz";
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        header += shows(figure, SHOWN_AS_RMS) ? "," + rmsColumn(figure) : "";
    }
    header += ",note";
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        header += shows(figure, SHOWN_AS_LEVEL) ? "," + levelColumn(figure) : "";
    }
    return header + "\n";
}
const std::string CSV_HEADER = csvHeader();

// The place of the column `name` in the header, from 0; the count of its columns for none.
inline int csvColumn(const std::string& name) {
    const std::string fields = "," + CSV_HEADER.substr(0, CSV_HEADER.size() - 1) + ",";
    const std::size_t at = fields.find("," + name + ",");
    return static_cast<int>(
        std::count(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(at), ','));
}

// The fields of a CSV line without quotes, its end left off.
inline std::vector<std::string> csvSplit(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    const std::size_t end = line.empty() || line.back() != '\n' ? line.size() : line.size() - 1;
    for (std::size_t comma = line.find(','); comma < end; comma = line.find(',', start)) {
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    fields.push_back(line.substr(start, end - start));
    return fields;
}

// A row's fields by the columns of `header`, where the row has one field for each column; none
// for a row with more or fewer.
inline std::map<std::string, std::string> csvFields(const std::string& header,
                                                    const std::string& row) {
    const std::vector<std::string> columns = csvSplit(header);
    const std::vector<std::string> values = csvSplit(row);
    std::map<std::string, std::string> fields;
    for (std::size_t k = 0; k < columns.size() && columns.size() == values.size(); ++k) {
        fields[columns[k]] = values[k];
    }
    return fields;
}

// The row of a CSV table (header first) that starts with `start`, by its columns; none where
// no row does.
inline std::map<std::string, std::string> csvRowStarting(const std::string& table,
                                                         const std::string& start) {
    const std::string header = table.substr(0, table.find('\n'));
    const std::size_t at = table.find("\n" + start);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t end = table.find('\n', at + 1);
    return csvFields(header, table.substr(at + 1, end == std::string::npos ? end : end - at - 1));
}

// The figures of a comparison's line, every one at `decibels` ("-6.0"): "-6.0 dB in
// acceleration, -6.0 dB in velocity, -6.0 dB in displacement", as a curve a constant offset from
// the model gives.
inline std::string everyComparedFigureAt(const std::string& decibels) {
    std::string figures;
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (shows(figure, SHOWN_IN_COMPARISONS)) {
            figures +=
                (figures.empty() ? "" : ", ") + decibels + " dB in " + std::string(figure.words);
        }
    }
    return figures;
}

// The words of the last figure that a comparison's line names: "displacement".
inline std::string lastComparedFigure() {
    std::string_view last;
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        last = shows(figure, SHOWN_IN_COMPARISONS) ? figure.words : last;
    }
    return std::string(last);
}

// The figures whose values the transcripts of the tests hold: the acceleration, the velocity
// and the displacement. Their labels as the answer's lines would pad them among these three
// alone: "     velocity between".
inline bool heldFigure(const AnswerFigure& figure) {
    return figure.identifier == "acceleration" || figure.identifier == "velocity" ||
           figure.identifier == "displacement";
}
inline std::string heldLabel(const AnswerFigure& figure) {
    const std::size_t widest = std::string_view("displacement").size();
    return std::string(widest - figure.words.size() + 1, ' ') + std::string(figure.words) +
           " between";
}

// `text` as the transcripts show it: the answer's lines of the figures they hold, labelled as
// among those alone, and no line of another figure, whose lines the recorded outputs hold.
inline std::string heldFiguresOnly(const std::string& text) {
    std::string held;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        bool kept = true;
        for (const AnswerFigure& figure : ANSWER_FIGURES) {
            const std::string label = lineLabel(figure);
            const std::size_t at = shows(figure, SHOWN_AS_RMS) ? line.find(label) : line.npos;
            if (at != line.npos) {
                kept = heldFigure(figure);
                line = kept ? line.replace(at, label.size(), heldLabel(figure)) : line;
                break;
            }
        }
        if (kept) {
            held += line + (end < text.size() ? "\n" : "");
        }
        start = end + 1;
    }
    return held;
}

struct ProgramRun {
    int status;
    std::string output;
    std::string errors;
};

// The CSV table of the bands in `input`, as --csv --model MODELS writes it for standard input.
inline int csvTableOf(LineInput& input, const std::string& models, std::ostream& output,
                      std::ostream& errors) {
    RunSettings settings{};
    settings.mode = Mode::CSV;
    settings.tables = *modelsNamed(models);
    return writeCsvTable(settings, {input, output, errors, false, false}, nullptr);
}

inline ProgramRun runWith(std::vector<std::string> arguments, const std::string& input = "") {
    arguments.insert(arguments.begin(), "nlnm-rms");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    LineInput in = textInput(input, false);
    std::ostringstream out;
    std::ostringstream err;
    const int status =
        runProgram(static_cast<int>(argv.size()), argv.data(), {in, out, err, false, false});
    return {status, out.str(), err.str()};
}
