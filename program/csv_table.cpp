#include "program/csv_table.hpp"

#include "answer/answer_figures.hpp"
#include "console/text_console.hpp"
#include "program/messages.hpp"
#include "program/noise_picture.hpp"
#include "program/requested_bands.hpp"
#include "tables/bands_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace nlnm {

namespace {

// Whether `field` is quoted in the table: where it holds a separator, a quote or a line end,
// or blanks at an end that a reader would trim.
bool needsCsvQuotes(std::string_view field) {
    return field.find_first_of(",;\"\r\n\t") != std::string_view::npos ||
           (!field.empty() && (field.front() == ' ' || field.back() == ' '));
}

// The comparison's columns: versus, the common part's two edges, a ratio per figure compared,
// the shares below and above, and the crossings.
std::size_t comparisonColumns() {
    std::size_t count = 6;
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        count += shows(figure, SHOWN_IN_COMPARISONS) ? 1 : 0;
    }
    return count;
}

// A row of the table as it is made: its text, written out whole once the row is done, so that
// the stream's checks are made once a row and not once a field (a million bands' table is
// eight million numbers). Kept from band to band, so that its room is made once.
struct CsvRow {
    std::unique_ptr<char[]> room;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

// Where `more` bytes go after the text, the room grown where it is short.
char* roomFor(CsvRow& row, std::size_t more) {
    if (row.size + more > row.capacity) {
        const std::size_t capacity = std::max(2 * row.capacity, row.size + more + 256);
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (row.size > 0) {
            std::memcpy(grown.get(), row.room.get(), row.size);
        }
        row.room = std::move(grown);
        row.capacity = capacity;
    }
    return row.room.get() + row.size;
}

CsvRow& operator<<(CsvRow& row, char c) {
    *roomFor(row, 1) = c;
    ++row.size;
    return row;
}

CsvRow& operator<<(CsvRow& row, std::string_view text) {
    if (!text.empty()) {
        std::memcpy(roomFor(row, text.size()), text.data(), text.size());
        row.size += text.size();
    }
    return row;
}

// A figure of the table: the shortest text that reads back as the same double, made in its
// place in the row.
struct CsvNumber {
    double value;
};

CsvRow& operator<<(CsvRow& row, CsvNumber number) {
    char* const at = roomFor(row, SHORTEST_TEXT_ROOM);
    row.size += static_cast<std::size_t>(writeShortestText(at, number.value) - at);
    return row;
}

// `field` as writeCsvField writes it.
void writeCsvField(CsvRow& row, std::string_view field) {
    if (!needsCsvQuotes(field)) {
        row << field;
        return;
    }
    row << '"';
    for (const char c : field) {
        row << c;
        if (c == '"') {
            row << '"';
        }
    }
    row << '"';
}

// A table's answer: its name, the band, every figure in the shortest text that reads back as
// the same double, and the note column, which says short what the dialogue says in a line of
// its own.
void writeAnswerFields(CsvRow& output, const BandAnswer& answer) {
    writeCsvField(output, answer.table->name);
    output << ',' << CsvNumber{answer.band.f1} << ',' << CsvNumber{answer.band.f2};
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (!shows(figure, SHOWN_AS_RMS)) {
            continue;
        }
        // A table with no level over the band has no figure there: the field stays empty.
        output << ',';
        if (answer.covered.any) {
            output << CsvNumber{answer.figures.of(figure)};
        }
    }
    output << ',' << noteText(answer);
}

// The band levels in dB, last in every row; empty where there is none.
void writeLevelFields(CsvRow& output, const BandAnswer& answer) {
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (!shows(figure, SHOWN_AS_LEVEL)) {
            continue;
        }
        output << ',';
        if (const std::optional<double> level = bandLevel(answer, figure)) {
            output << CsvNumber{*level};
        }
    }
}

// A curve's comparison with one model in full; empty fields where there is nothing in common or
// a ratio has no value. The crossings (Hz) in one field, separated by ';', empty where there are
// none.
void writeComparisonFields(CsvRow& output, const CurveVersusModel& versus,
                           const std::vector<double>& crossings) {
    output << ',' << versus.model->name;
    const CurveComparison& comparison = versus.comparison;
    if (!comparison.overlaps) {
        output << std::string(comparisonColumns() - 1, ',');
        return;
    }
    output << ',' << CsvNumber{comparison.lower} << ',' << CsvNumber{comparison.upper};
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (!shows(figure, SHOWN_IN_COMPARISONS)) {
            continue;
        }
        output << ',';
        if (const std::optional<double> decibels =
                ratioDecibels(versus.curveFigures.of(figure), versus.modelFigures.of(figure))) {
            output << CsvNumber{*decibels};
        }
    }
    output << ',' << CsvNumber{100 * comparison.belowShare} << ','
           << CsvNumber{100 * comparison.aboveShare} << ',';
    for (std::size_t k = 0; k < crossings.size(); ++k) {
        output << (k == 0 ? "" : ";") << CsvNumber{crossings[k]};
    }
}

// The rows of a band: each chosen model's, the NLNM first, then each curve's against each
// chosen model. With curves, a model's row leaves the comparison's columns empty.
void writeCsvRows(std::ostream& stream, FrequencyBand band, const NoiseTables& tables,
                  bool withCentre = false) {
    const bool withCurves = !tables.curves.empty();
    thread_local CsvRow output;
    output.size = 0;
    // A centred grid's band ends each of its rows with its centre.
    const auto endRow = [&stream, &band, withCentre] {
        if (withCentre) {
            output << ',' << CsvNumber{band.centre};
        }
        output << '\n';
        stream.write(output.room.get(), static_cast<std::streamsize>(output.size));
        output.size = 0;
    };
    for (const BuiltInModel* model : tables.models) {
        const BandAnswer answer = answerBand(model->table, band);
        writeAnswerFields(output, answer);
        if (withCurves) {
            output << std::string(comparisonColumns(), ',');
        }
        writeLevelFields(output, answer);
        endRow();
    }
    for (const ModelTable& curve : tables.curves) {
        const BandAnswer answer = answerCurve(curve, band);
        for (const BuiltInModel* model : tables.models) {
            writeAnswerFields(output, answer);
            std::vector<double> crossings;
            writeComparisonFields(output, compareWithModel(answer, *model, &crossings), crossings);
            writeLevelFields(output, answer);
            endRow();
        }
    }
}

// Rows of each chosen model for each band of a bands file (the header is written once for all
// files). A line that holds no band, or a band that is refused, gives a message naming the file
// (`fileName`, or none for standard input) and the line, and no row; the table goes on. A read
// fault ends the file with "read error: ...".
int writeCsvBandsFile(LineInput& input, std::string_view fileName, const NoiseTables& tables,
                      std::ostream& output, std::ostream& errors, PictureBands* answered) {
    BandsFile file = bandsFile(input);
    int status = STATUS_ANSWERED;
    FrequencyBand band{};
    std::string why;
    // The table stops early only when nothing more can be written.
    while (output) {
        const BandLine line = readBandLine(file, band, why);
        if (line == BandLine::END) {
            break;
        }
        if (line == BandLine::READ_ERROR) {
            writeReadError(errors, input.error, fileName);
            return STATUS_REFUSED;
        }
        if (line == BandLine::FAULT || line == BandLine::TOO_LONG) {
            writeMessage(errors, why, fileName, file.table.lineNumber);
            status = STATUS_REFUSED;
            if (line == BandLine::TOO_LONG) {
                break; // the rest of that input is not read
            }
            continue;
        }
        writeCsvRows(output, band, tables);
        if (answered != nullptr) {
            addPictureBand(*answered, band);
        }
    }
    return status;
}

// The table of every bands file on the command line, or of standard input when none is named.
// A file that cannot be opened is said so, and the others are still read.
int writeCsvFiles(const RunSettings& settings, ProgramStreams streams, PictureBands* answered) {
    streams.input.fileConventions = true;
    const std::vector<std::string> standardInput{"-"};
    const std::vector<std::string>& files =
        settings.bandFiles.empty() ? standardInput : settings.bandFiles;
    int status = STATUS_ANSWERED;
    for (const std::string& name : files) {
        if (!streams.output) {
            break;
        }
        if (name == "-") {
            status = std::max(status, writeCsvBandsFile(streams.input, {}, settings.tables,
                                                        streams.output, streams.errors, answered));
            continue;
        }
        const int descriptor = open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            writeMessage(streams.errors, std::strerror(errno), name);
            status = STATUS_REFUSED;
            continue;
        }
        LineInput input = descriptorInput(descriptor, &streams.output, true);
        status = std::max(status, writeCsvBandsFile(input, name, settings.tables, streams.output,
                                                    streams.errors, answered));
        close(descriptor);
    }
    return status;
}

} // namespace

std::string csvHeader(const NoiseTables& tables, std::string_view centreColumn) {
    std::string header = "model,f1_hz,f2_hz";
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (shows(figure, SHOWN_AS_RMS)) {
            header += ',' + rmsColumn(figure);
        }
    }
    header += ",note";
    if (!tables.curves.empty()) {
        header += ",versus,common_f1_hz,common_f2_hz";
        for (const AnswerFigure& figure : ANSWER_FIGURES) {
            if (shows(figure, SHOWN_IN_COMPARISONS)) {
                header += ',' + ratioColumn(figure);
            }
        }
        header += ",below_percent,above_percent,crossings_hz";
    }
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (shows(figure, SHOWN_AS_LEVEL)) {
            header += ',' + levelColumn(figure);
        }
    }
    if (!centreColumn.empty()) {
        header += ',' + std::string(centreColumn);
    }
    return header + '\n';
}

int writeCsvTable(const RunSettings& settings, ProgramStreams streams, PictureBands* answered) {
    const bool centred = settings.bandGiven && settings.request.centred;
    const bool inPeriods = settings.request.first.kind == EdgeKind::PERIOD;
    streams.output << csvHeader(settings.tables,
                                centred ? (inPeriods ? "centre_s" : "centre_hz") : "");
    if (!settings.bandGiven) {
        return writeCsvFiles(settings, streams, answered);
    }
    return forEachRequestedBand(
        settings.request, streams.output, streams.errors, answered,
        [&](FrequencyBand band) { writeCsvRows(streams.output, band, settings.tables, centred); });
}

void writeCsvField(std::ostream& output, std::string_view field) {
    if (!needsCsvQuotes(field)) {
        output << field;
        return;
    }
    output << '"';
    for (const char c : field) {
        output << c;
        if (c == '"') {
            output << '"';
        }
    }
    output << '"';
}

} // namespace nlnm
