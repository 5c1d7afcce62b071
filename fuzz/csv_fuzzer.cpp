// Arbitrary bytes as a bands file for the CSV table of both models: headers, units, periods,
// quotes and line ends of every kind. Whatever they are, the table must come out as CSV that a
// program reads: the header, then for each band an NLNM row and an NHNM row of ten fields
// with the model's name, the band's edges, three finite figures (none where the model has no
// level over the band), the notes that its edges call for, and three band levels. Messages name
// lines of the input, in order, at most one each. And the table reads back as its bands: read
// again, it gives the same NLNM rows, each twice.
#include "fuzz_checks.hpp"
#include "program/csv_table.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using namespace nlnm;

namespace {

std::vector<std::string_view> fieldsOf(std::string_view row) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t comma; (comma = row.find(',', start)) != std::string_view::npos;
         start = comma + 1) {
        fields.push_back(row.substr(start, comma - start));
    }
    fields.push_back(row.substr(start));
    return fields;
}

// Checks the row of the model named `model`: its name, the band, three figures (empty where
// the model has no level anywhere in the band), the notes, and three band levels.
void checkRow(std::string_view row, std::string_view model) {
    const std::vector<std::string_view> fields = fieldsOf(row);
    require(fields.size() == 10, "a row has ten fields");
    require(fields[0] == model, "the model's name, the NLNM's row first");
    const bool nhnm = model == "NHNM";
    const double f1 = readBack(fields[1]);
    const double f2 = readBack(fields[2]);
    require(f1 < f2 && std::isfinite(f2), "a row's band has f1 < f2 and a finite f2");
    const bool noLevel = f2 <= 1e-5 || (nhnm && f1 >= 10);
    if (noLevel) {
        for (std::size_t k = 3; k < 10; ++k) {
            require(k == 6 ? fields[k] == "no level over the band" : fields[k].empty(),
                    "no figures, no levels and the note where there is no level");
        }
        return;
    }
    for (std::size_t k = 3; k < 6; ++k) {
        const double figure = readBack(fields[k]);
        require(std::isfinite(figure) && figure >= 0, "a figure is finite and not negative");
        require(!nhnm || figure > 0, "an NHNM figure is 0 only for a band outside it");
        // A band level where the mean square is a positive double, finite; none where it is 0.
        require(fields[k + 4].empty() == (figure * figure == 0),
                "a band level exactly where the mean square is not 0");
        if (!fields[k + 4].empty()) {
            require(std::isfinite(readBack(fields[k + 4])), "a band level is finite");
        }
    }
    std::string note;
    if (f2 > 10) {
        note = nhnm ? "ignored above 10 Hz" : "old LNM above 10 Hz";
    }
    if (f1 < 1e-5) {
        note += note.empty() ? "ignored below 1e-5 Hz" : "; ignored below 1e-5 Hz";
    }
    require(fields[6] == note, "the notes that the band's edges call for");
}

// The line number that a message names, after checking its form.
long long messageLine(std::string_view message) {
    constexpr std::string_view START = "nlnm-rms: line ";
    require(startsWith(message, START), "a message names its line");
    const std::size_t colon = message.find(": ", START.size());
    require(colon != std::string_view::npos && colon + 2 < message.size(),
            "a message gives its reason");
    return static_cast<long long>(readBack(message.substr(START.size(), colon - START.size())));
}

// How many lines a text file holds: "\n", "\r\n" and a lone "\r" each end one.
long long lineCount(std::string_view input) {
    long long count = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '\n' ||
            (input[i] == '\r' && (i + 1 == input.size() || input[i + 1] != '\n'))) {
            ++count;
        }
    }
    const bool lastEnded = input.empty() || input.back() == '\n' || input.back() == '\r';
    return lastEnded ? count : count + 1;
}

struct TableRun {
    int status;
    std::string rows; // after the header
    std::string errors;
};

TableRun tableOf(std::string_view input, std::string_view models) {
    LineInput in = textInput(input, true);
    std::ostringstream out;
    std::ostringstream err;
    RunSettings settings{};
    settings.mode = Mode::CSV;
    settings.tables = *modelsNamed(models);
    const int status = writeCsvTable(settings, {in, out, err, false, false}, nullptr);
    const std::string table = out.str();
    require(startsWith(table, csvHeader(*modelsNamed(models))), "the header comes first");
    return {status, table.substr(csvHeader(*modelsNamed(models)).size()), err.str()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const TableRun table = tableOf(input, "both");
    require((table.rows.empty() || endsWith(table.rows, "\n")) &&
                (table.errors.empty() || endsWith(table.errors, "\n")),
            "every line is ended");
    const std::vector<std::string_view> rows = splitLines(table.rows);
    const std::vector<std::string_view> messages = splitLines(table.errors);
    require(table.status == (messages.empty() ? 0 : 1), "status 1 exactly when a line was refused");
    // Both models: two rows per band, the NLNM's and the NHNM's, for the same edges.
    require(rows.size() % 2 == 0, "two rows per band");
    std::string nlnmRowsTwice;
    for (std::size_t k = 0; k < rows.size(); k += 2) {
        checkRow(rows[k], "NLNM");
        checkRow(rows[k + 1], "NHNM");
        require(fieldsOf(rows[k])[1] == fieldsOf(rows[k + 1])[1] &&
                    fieldsOf(rows[k])[2] == fieldsOf(rows[k + 1])[2],
                "both rows of a band have its edges");
        for (int twice = 0; twice < 2; ++twice) {
            nlnmRowsTwice.append(rows[k]).append("\n");
        }
    }
    long long lastLine = 0;
    for (const std::string_view message : messages) {
        const long long line = messageLine(message);
        require(line > lastLine && line <= lineCount(input),
                "messages name lines of the input, in order, one each at most");
        lastLine = line;
    }
    const std::string written = csvHeader(*modelsNamed("nlnm")) + table.rows;
    const TableRun readBack = tableOf(written, "nlnm");
    require(readBack.status == 0 && readBack.errors.empty() && readBack.rows == nlnmRowsTwice,
            "the table reads back as its bands");
    return 0;
}
