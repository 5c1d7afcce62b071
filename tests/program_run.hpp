// A whole run of the program in the test's own process: the arguments after the program's name,
// the text of standard input (neither end a terminal), and what came out and the status.
#pragma once

#include "console/line_input.hpp"
#include "program/command_line.hpp"
#include "program/csv_table.hpp"

#include <sstream>
#include <string>
#include <vector>

using namespace nlnm;

// The CSV table's header line without curves.
const std::string CSV_HEADER =
    "model,f1_hz,f2_hz,acceleration_m_s2,velocity_m_s,displacement_m,note,acceleration_level_db,"
    "velocity_level_db,displacement_level_db\n";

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
