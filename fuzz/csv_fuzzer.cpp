// Arbitrary bytes as the input of the CSV table of both models. Whatever they are, the table must
// come out as CSV that a program reads: the header, then for each band an NLNM row and an NHNM
// row of seven fields with the model's name, the band's edges, three finite figures and the
// notes that its edges call for. And every input line must be accounted for: skipped (empty,
// blanks, a comment), its rows, or a message on standard error that names it, in order.
#include "dialogue/batch.hpp"
#include "fuzz_checks.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view REASONS[] = {"not two numbers", "f2 must be higher than f1",
                                        "f2 is too large"};

bool isSkipped(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos || line[first] == '#';
}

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

// Checks the row of the model named `model`.
void checkRow(std::string_view row, std::string_view model) {
    const std::vector<std::string_view> fields = fieldsOf(row);
    require(fields.size() == 7, "a row has seven fields");
    require(fields[0] == model, "the model's name, the NLNM's row first");
    const bool nhnm = model == "NHNM";
    const double f1 = readBack(fields[1]);
    const double f2 = readBack(fields[2]);
    require(f1 < f2 && std::isfinite(f2), "a row's band has f1 < f2 and a finite f2");
    for (std::size_t k = 3; k < 6; ++k) {
        const double figure = readBack(fields[k]);
        require(std::isfinite(figure) && figure >= 0, "a figure is finite and not negative");
        require(!nhnm || figure > 0 || f2 <= 1e-5 || f1 >= 10,
                "an NHNM figure is 0 only for a band outside 1e-5 to 10 Hz");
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
    require(colon != std::string_view::npos, "a message gives its reason");
    bool known = false;
    for (const std::string_view reason : REASONS) {
        known = known || message.substr(colon + 2) == reason;
    }
    require(known, "a message gives one of the reasons");
    return static_cast<long long>(readBack(message.substr(START.size(), colon - START.size())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = writeCsvTable(in, ModelChoice::BOTH, out, err, false);
    const std::string table = out.str();
    const std::string errors = err.str();
    require(startsWith(table, CSV_HEADER), "the header comes first");
    require(endsWith(table, "\n") && (errors.empty() || endsWith(errors, "\n")),
            "every line is ended");
    const std::vector<std::string_view> rows =
        splitLines(std::string_view(table).substr(CSV_HEADER.size()));
    const std::vector<std::string_view> messages = splitLines(errors);
    require(status == (messages.empty() ? 0 : 1), "status 1 exactly when a line was refused");
    // Both models: two rows per band, the NLNM's and the NHNM's, for the same edges.
    require(rows.size() % 2 == 0, "two rows per band");
    for (std::size_t k = 0; k < rows.size(); k += 2) {
        checkRow(rows[k], "NLNM");
        checkRow(rows[k + 1], "NHNM");
        require(fieldsOf(rows[k])[1] == fieldsOf(rows[k + 1])[1] &&
                    fieldsOf(rows[k])[2] == fieldsOf(rows[k + 1])[2],
                "both rows of a band have its edges");
    }
    const std::vector<std::string_view> lines = answerLines(input);
    std::size_t row = 0;
    std::size_t message = 0;
    for (std::size_t number = 1; number <= lines.size(); ++number) {
        if (isSkipped(lines[number - 1])) {
            continue;
        }
        if (message < messages.size() &&
            messageLine(messages[message]) == static_cast<long long>(number)) {
            ++message;
        } else {
            require(row < rows.size(), "a line that is neither skipped nor refused has its rows");
            row += 2;
        }
    }
    require(row == rows.size() && message == messages.size(),
            "every row and every message belongs to a line of the input");
    return 0;
}
