#include "program/command_line.hpp"

#include "console/line_editor.hpp"
#include "console/number_reader.hpp"
#include "console/plain_text.hpp"
#include "console/text_console.hpp"
#include "dialogue/console_dialogue.hpp"
#include "program/csv_table.hpp"
#include "program/curve_listing.hpp"
#include "program/messages.hpp"
#include "program/noise_picture.hpp"
#include "program/one_shot.hpp"
#include "program/options.hpp"
#include "program/record_run.hpp"
#include "program/spectrogram_picture.hpp"
#include "program/station_windows.hpp"
#include "program/time_picture.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <ostream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace nlnm {

namespace {

RunSettings usageError(std::string message) {
    RunSettings wrong{};
    wrong.usageError = std::move(message);
    return wrong;
}

// The value of `option` given as the next argument or after "=" in the same one. `i` moves past
// a value taken from the next argument.
OptionValue optionValue(const OptionDefinition& option, int argc, const char* const argv[],
                        int& i) {
    const std::string_view argument = argv[i];
    if (argument == option.name || (!option.shortName.empty() && argument == option.shortName)) {
        if (i + 1 == argc) {
            return {true, {}};
        }
        return {false, argv[++i]};
    }
    return {false, argument.substr(option.name.size() + 1)};
}

std::string countOfNumbers(int count) {
    constexpr const char* WORDS[] = {"none was",   "one was",   "two were", "three were",
                                     "four were",  "five were", "six were", "seven were",
                                     "eight were", "nine were", "ten were"};
    return count < static_cast<int>(std::size(WORDS)) ? WORDS[count]
                                                      : std::to_string(count) + " were";
}

// Whether `name` may name another curve of the run: no model's and no other curve's; said on
// `errors` where it may not.
bool freeCurveName(const RunSettings& settings, std::string_view name, const std::string& path,
                   std::ostream& errors) {
    const std::vector<BuiltInModel>& models = builtInModels();
    const bool modelsName =
        std::any_of(models.begin(), models.end(), [&name](const BuiltInModel& model) {
            return sameName(model.table.name, name);
        });
    const bool taken = std::any_of(settings.tables.curves.begin(), settings.tables.curves.end(),
                                   [&name](const ModelTable& curve) { return curve.name == name; });
    if (modelsName || taken) {
        writeMessage(errors,
                     modelsName ? printableText(name) + " is a model's name"
                                : "two curves are named " + printableText(name),
                     path);
        return false;
    }
    return true;
}

// Reads the curve file at `path` into a curve of the run. A file that gives no curve is said so
// in one line. Rows at 0 Hz are skipped with a line each.
bool loadCurveFile(RunSettings& settings, const std::string& path, std::ostream& errors) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        writeMessage(errors, std::strerror(errno), path);
        return false;
    }
    LineInput input = descriptorInput(descriptor, nullptr, true);
    const std::string name = curveName(path);
    CurveRead read = readCurve(input, settings.curveColumns, name);
    close(descriptor);
    for (const long long line : read.zeroHertzLines) {
        writeMessage(errors, "0 Hz skipped", path, line);
    }
    if (read.columnsUnnamed) {
        read.fault += ": name them with --psd-columns AXIS,LEVEL, such as "
                      "period_s,acceleration_db";
    }
    if (!read.fault.empty()) {
        // A station's file is known by its first bytes, read again from the start: a pipe has
        // none to read again, and its file is taken for a curve.
        struct stat file {};
        if (stat(path.c_str(), &file) == 0 && S_ISFIFO(file.st_mode)) {
            read.fault += " (a station's file of PSDs must be a file, not a pipe)";
        }
        writeMessage(errors, read.fault, path, read.faultLine);
        return false;
    }
    if (!freeCurveName(settings, name, path, errors)) {
        return false;
    }
    settings.tables.curves.push_back(std::move(read.curve));
    return true;
}

// Adds `curves` to the run's, each under a name that no model or other curve has.
bool addCurvesOfRun(RunSettings& settings, std::vector<ModelTable>& curves, const std::string& path,
                    std::ostream& errors) {
    for (ModelTable& curve : curves) {
        if (!freeCurveName(settings, curve.name, path, errors)) {
            return false;
        }
        settings.stationCurveNames.emplace_back(curve.name);
        settings.tables.curves.push_back(std::move(curve));
    }
    return true;
}

// The median alone: what a station's file gives where no --percentiles asks for more.
std::vector<PercentileEntry> percentilesOrMedian(const RunSettings& settings) {
    if (!settings.percentiles.empty()) {
        return settings.percentiles;
    }
    return {PercentileEntry{false, 50, "p50"}};
}

// The lines of a station's density where no --percentiles chooses them: the 10th, 50th and 90th
// percentiles and the mode.
std::vector<PercentileEntry> defaultPicturePercentiles() {
    return {PercentileEntry{false, 10, "p10"}, PercentileEntry{false, 50, "p50"},
            PercentileEntry{false, 90, "p90"}, PercentileEntry{true, 0, "mode"}};
}

// A wrong combination of the options that work on a station's windows with the run's files
// (`anyWindows`: a file of windows; `anyHistogram`: a PDF file) and mode; empty where they go
// together.
std::string windowOptionsFault(const RunSettings& settings, bool anyWindows, bool anyHistogram) {
    const WindowSelection& selection = settings.windowSelection;
    if (selection.from && selection.to && !(*selection.from < *selection.to)) {
        return "--from must come before --to: no window could start in between";
    }
    if (settings.windowStatistics && !settings.percentiles.empty()) {
        return "--stats sums up the windows and --percentiles replaces them: not both";
    }
    if (settings.windowStatistics && settings.mode != Mode::CSV &&
        settings.mode != Mode::ONE_BAND) {
        return "--stats sums up the windows over bands: it needs --csv or the band F1 F2";
    }
    if (!settings.windowOption.empty() && !anyWindows && !anyHistogram) {
        return std::string(settings.windowOption) +
               " works on a station's windows: no --psd file holds any";
    }
    if ((selectsWindows(selection) || selection.offsetGiven) && !anyWindows) {
        return "--from, --to, --hours, --weekdays and --utc-offset choose windows: a PDF file "
               "has none";
    }
    if (settings.windowStatistics && !anyWindows) {
        return "--stats sums up a station's windows: a PDF file has none";
    }
    return "";
}

// Reads each --psd file once, before any band, by its kind: a curve file into a curve of the
// run; a PDF file, and a file of windows where the run asks for curves of it (--percentiles,
// or a mode that answers no window on its own), into percentile curves; other files of windows
// are kept to be read window by window. A file that gives nothing is said so, and nothing is
// answered: it is a wrong input named on the command line.
// The frequencies and powers of windows that a run holds in memory: 32 MB.
constexpr std::size_t MOST_VALUES_HELD = 4'000'000;

bool loadCurves(RunSettings& settings, std::ostream& errors) {
    const bool windowsAnswered = settings.percentiles.empty() &&
                                 (settings.mode == Mode::CSV || settings.mode == Mode::ONE_BAND);
    bool anyHistogram = false;
    bool anyWindows = false;
    std::vector<WindowedFile> curvesOfWindows; // files of windows to be made percentile curves
    // The windows of a file read several times, by the pictures, are held once read, within
    // room for a channel-year's (17 520 windows of 88 frequencies, 25 MB).
    const bool readAgain = !settings.picturePath.empty() || !settings.timePicturePath.empty() ||
                           !settings.spectrogramPath.empty();
    std::size_t valuesHeld = MOST_VALUES_HELD;
    // A file of a station: its windows answered, drawn, or made curves; a PDF file's curves.
    const auto takeStationFile = [&](WindowedFile file) {
        if (readAgain && !file.computed) {
            file.computed = windowsHeld(file, valuesHeld);
        }
        settings.stationFiles.push_back(file);
        anyHistogram = anyHistogram || file.kind == PsdFileKind::HISTOGRAM;
        anyWindows = anyWindows || file.kind != PsdFileKind::HISTOGRAM;
        if (file.kind != PsdFileKind::HISTOGRAM && !settings.timePicturePath.empty()) {
            settings.timeWindowedFiles.push_back(file);
        }
        if (file.kind != PsdFileKind::HISTOGRAM && !settings.spectrogramPath.empty()) {
            settings.spectrogramFiles.push_back(file);
        }
        // A spectrogram drawn alone reads its files itself, and says their faults: no curve of
        // them is drawn.
        settings.spectrogramSaysFaults = settings.spectrogramOnly && settings.picturePath.empty() &&
                                         settings.timePicturePath.empty() &&
                                         settings.percentiles.empty();
        if (file.kind != PsdFileKind::HISTOGRAM && !settings.spectrogramSaysFaults) {
            (windowsAnswered ? settings.windowedFiles : curvesOfWindows).push_back(file);
            return true;
        }
        if (file.kind != PsdFileKind::HISTOGRAM) {
            return true;
        }
        std::vector<ModelTable> curves;
        return addHistogramCurves(file, percentilesOrMedian(settings), curves, errors) &&
               addCurvesOfRun(settings, curves, file.path, errors);
    };
    for (const WindowedFile& file : settings.computedFiles) {
        if (!takeStationFile(file)) {
            return false;
        }
    }
    for (const std::string& path : settings.curveFiles) {
        const PsdFileKind kind = psdFileKind(path);
        if (kind == PsdFileKind::CURVE) {
            if (!loadCurveFile(settings, path, errors)) {
                return false;
            }
            continue;
        }
        if (!takeStationFile({path, kind, curveName(path)})) {
            return false;
        }
    }
    if (!settings.spectrogramPath.empty() && !anyWindows) {
        writeMessage(errors, "--plot-spectrogram draws a station's windows: no --psd file holds "
                             "any; see " +
                                 std::string(PROGRAM_NAME) + " --help");
        return false;
    }
    // The windows of every file at once, so that a target's windows in several files (a file a
    // month) give one curve each.
    std::vector<ModelTable> curves;
    if (!addWindowPercentileCurves(settings, curvesOfWindows, percentilesOrMedian(settings), curves,
                                   errors) ||
        (!curvesOfWindows.empty() &&
         !addCurvesOfRun(settings, curves, curvesOfWindows.front().path, errors))) {
        return false;
    }
    std::string fault = windowOptionsFault(settings, anyWindows, anyHistogram);
    if (fault.empty() && !settings.timePicturePath.empty()) {
        if (settings.mode != Mode::CSV && settings.mode != Mode::ONE_BAND) {
            fault = "--plot-time draws bands over time: it needs --csv or the band F1 F2";
        } else if (!anyWindows) {
            fault = "--plot-time draws a station's windows: no --psd file holds any";
        }
    }
    if (!fault.empty()) {
        writeMessage(errors, fault + "; see " + std::string(PROGRAM_NAME) + " --help");
        return false;
    }
    return true;
}

// Whether the picture's file `path` is one that the run reads: a curve file, a bands file, or the
// file behind standard input (the same device and inode), which writing the picture would
// replace.
bool pictureIsAnInput(const RunSettings& settings, const std::string& path,
                      const ProgramStreams& streams) {
    struct stat picture {};
    // Only a regular file is written over; a device such as /dev/null is refused as it is.
    if (path.empty() || stat(path.c_str(), &picture) != 0 || !S_ISREG(picture.st_mode)) {
        return false;
    }
    const auto same = [&picture](const struct stat& input) {
        return input.st_dev == picture.st_dev && input.st_ino == picture.st_ino;
    };
    struct stat input {};
    if (streams.input.descriptor >= 0 && fstat(streams.input.descriptor, &input) == 0 &&
        same(input)) {
        return true;
    }
    const std::vector<std::string> response{settings.responseFile};
    for (const std::vector<std::string>* files :
         {&settings.curveFiles, &settings.bandFiles, &settings.recordFiles, &response}) {
        for (const std::string& file : *files) {
            if (file != "-" && stat(file.c_str(), &input) == 0 && same(input)) {
                return true;
            }
        }
    }
    return false;
}

// Whether the picture's file `path` is the regular file behind standard output (the same device
// and inode, through links too), as with --plot out.csv > out.csv: the picture would replace the
// answers written there.
bool pictureIsTheOutput(const std::string& path, const ProgramStreams& streams) {
    struct stat picture {};
    struct stat output {};
    return !path.empty() && streams.outputDescriptor >= 0 &&
           fstat(streams.outputDescriptor, &output) == 0 && S_ISREG(output.st_mode) &&
           stat(path.c_str(), &picture) == 0 && output.st_dev == picture.st_dev &&
           output.st_ino == picture.st_ino;
}

// --curve: the numbers are points of the curves, never a band, and there are no files.
RunSettings curveListing(RunSettings settings, bool csv, std::string_view gridOption,
                         std::vector<BandEdge> points) {
    if (csv || !gridOption.empty()) {
        return usageError("--curve writes its own table: not with " +
                          std::string(csv ? "--csv" : gridOption));
    }
    for (const BandEdge& point : points) {
        if (!(point.value > 0 && std::isfinite(point.value) && std::isfinite(1 / point.value))) {
            return usageError("a point of --curve is a positive finite frequency or period");
        }
    }
    settings.mode = Mode::CURVE;
    settings.curvePoints = std::move(points);
    return settings;
}

// The dialogue on the program's streams, with its picture redrawn as it goes.
int runDialogueMode(const RunSettings& settings, const NoiseTables& pictureTables,
                    ProgramStreams streams, PictureTarget& picture) {
    streams.input.fileConventions = false;
    // A terminal echoes what is typed; for piped answers the console writes them back. A
    // person at a terminal, both ways, edits the answers and calls back earlier ones.
    TextConsole console{streams.input, streams.output, !streams.inputIsTerminal,
                        lineEditingBuilt() && streams.inputIsTerminal && streams.outputIsTerminal};
    SessionProgress drawSession;
    if (!picture.path.empty()) {
        // The lines alone at the start, then each answered band, so that a viewer that
        // reloads the file follows the session.
        drawSession = [&](const FrequencyBand* band) {
            writePicture(picture, pictureTables,
                         band != nullptr ? std::vector<FrequencyBand>{*band}
                                         : std::vector<FrequencyBand>{});
        };
    }
    runDialogue(console, settings.tables, drawSession);
    // A conversation cut by a read fault did not end: it failed.
    if (streams.input.error != 0) {
        writeReadError(streams.errors, streams.input.error);
        return STATUS_REFUSED;
    }
    return STATUS_ANSWERED;
}

// An argument that is no option: a band edge, kept in `numbers`, or else a file of bands.
// What is wrong with it, or none.
std::optional<std::string> readOperand(std::string_view argument, CommandLineReading& reading,
                                       std::vector<BandEdge>& numbers) {
    BandEdge edge{};
    const EdgeReading edgeReading = readBandEdge(argument, edge);
    switch (edgeReading) {
    case EdgeReading::EDGE:
        numbers.push_back(edge);
        return std::nullopt;
    case EdgeReading::TEXT_AFTER:
    case EdgeReading::UNIT_ALONE:
        return edgeReadingFault(edgeReading, argument);
    case EdgeReading::NOT_A_NUMBER:
        break;
    }
    // Else a file of bands, for the CSV table, unless it is an option that does not exist.
    if ((argument.size() > 1 && argument[0] == '-' && !reading.optionsEnded) || argument.empty()) {
        return quotedArgument(argument) + " is neither an option nor a number";
    }
    reading.settings.bandFiles.emplace_back(argument);
    return std::nullopt;
}

// The picture over time of the run's windows over its answered bands, read again for it;
// STATUS_REFUSED where it cannot be written.
int writeTimePictureOfRun(const RunSettings& settings, const PictureBands& answered,
                          std::ostream& errors) {
    if (settings.timePicturePath.empty()) {
        return STATUS_ANSWERED;
    }
    RunSettings windows = settings;
    windows.windowedFiles = settings.timeWindowedFiles;
    const std::vector<FrequencyBand> bands = !answered.kept.empty() || answered.count == 0
                                                 ? answered.kept
                                                 : std::vector<FrequencyBand>{answered.first};
    if (bands.empty()) {
        writeMessage(errors, "no band is answered: no picture over time", settings.timePicturePath);
        return STATUS_REFUSED;
    }
    return writeTimePicture(windows, bands, errors) ? STATUS_ANSWERED : STATUS_REFUSED;
}

// What is wrong with the spectrogram's options, or empty. Levels above 0 dB are dB against
// the NLNM, which only the spectrogram draws.
std::string spectrogramFault(const RunSettings& settings) {
    if (settings.spectrogramVersusNlnm && settings.spectrogramPath.empty()) {
        return "--plot-versus nlnm colours the spectrogram: it needs --plot-spectrogram FILE";
    }
    if (!settings.spectrogramPath.empty() && settings.spectrogramPath == settings.picturePath) {
        return "--plot and --plot-spectrogram write two pictures: they need two files";
    }
    if (settings.pictureAxes.upperLevel > 0 &&
        (!settings.spectrogramVersusNlnm || !settings.picturePath.empty())) {
        return "--plot-levels takes DB1,DB2: two different levels in dB from -300 to 0, such as "
               "-200,-100; up to 300 for the spectrogram with --plot-versus nlnm alone";
    }
    return "";
}

// The run that the whole command line asks for, once every argument is read: the mode, and the
// faults of options and numbers that do not go together.
RunSettings settledRun(CommandLineReading reading, std::vector<BandEdge> numbers) {
    RunSettings& settings = reading.settings;
    const bool csv = reading.csv;
    const std::string_view gridOption = reading.gridOption;
    const int numberCount = static_cast<int>(numbers.size());
    // Without --csv, which may come after them, files are not read; nor with --curve.
    if (!settings.bandFiles.empty() && (!csv || reading.curve)) {
        return usageError(quotedArgument(settings.bandFiles.front()) +
                          " is neither an option nor a number");
    }
    if (reading.request) {
        RunSettings asked{};
        asked.mode = *reading.request;
        asked.tables = std::move(settings.tables);
        return asked;
    }
    if (reading.quantityGiven && settings.timePicturePath.empty()) {
        return usageError("--plot-quantity chooses the level of the picture over time: it needs "
                          "--plot-time FILE");
    }
    if (!settings.timePicturePath.empty() &&
        (settings.timePicturePath == settings.picturePath ||
         settings.timePicturePath == settings.spectrogramPath)) {
        return usageError("--plot-time and another picture write two pictures: not to the same "
                          "file");
    }
    if (reading.pictureShaped && settings.picturePath.empty() && settings.timePicturePath.empty() &&
        settings.spectrogramPath.empty()) {
        return usageError("--plot-periods, --plot-levels, --plot-axis and --plot-title shape the "
                          "picture: they need --plot FILE");
    }
    // The picture over time has no period axis: --plot-periods and --plot-axis shape --plot's
    // and the spectrogram's.
    const FigureAxes& axes = settings.pictureAxes;
    if (settings.picturePath.empty() && settings.spectrogramPath.empty() &&
        (axes.periods.shorter != 0 || axes.periods.longer != 0 || axes.frequencyBelow)) {
        return usageError("--plot-periods and --plot-axis shape the period axis of --plot FILE: "
                          "the picture over time has none");
    }
    if (const std::string fault = spectrogramFault(settings); !fault.empty()) {
        return usageError(fault);
    }
    if (settings.levels && (csv || reading.curve)) {
        return usageError(csv ? "--levels adds lines to the answers: the CSV table's columns "
                                "always hold the levels"
                              : "--levels adds lines to the answers: not with --curve");
    }
    if (reading.curve) {
        return curveListing(std::move(settings), csv, gridOption, std::move(numbers));
    }
    if (!settings.bandFiles.empty() && numberCount > 0) {
        return usageError("give a band F1 F2 or files of bands, not both");
    }
    if (numberCount != 0 && numberCount != 2) {
        return usageError("a band is two numbers, f1 and f2; " + countOfNumbers(numberCount) +
                          " given");
    }
    settings.bandGiven = numberCount == 2;
    if (settings.levels && !settings.bandGiven) {
        return usageError("--levels needs the band F1 F2");
    }
    if (settings.request.centred && gridOption.empty()) {
        return usageError("--centred centres a grid: it needs --per-octave N or --per-decade N");
    }
    if (!gridOption.empty()) {
        if (!settings.bandGiven) {
            return usageError(std::string(gridOption) + " needs the band F1 F2 to cut");
        }
        if (const std::optional<std::string_view> fault =
                gridFault(settings.request, numbers[0], numbers[1])) {
            return usageError(std::string(*fault));
        }
    }
    if (settings.bandGiven) {
        settings.request.first = numbers[0];
        settings.request.second = numbers[1];
    }
    settings.mode = csv ? Mode::CSV : settings.bandGiven ? Mode::ONE_BAND : Mode::DIALOGUE;
    // A spectrogram without a band to answer is all the run draws: no conversation.
    settings.spectrogramOnly = settings.mode == Mode::DIALOGUE && !settings.spectrogramPath.empty();
    return std::move(settings);
}

} // namespace

// What is wrong with the options of records, for the usage message; empty where they are sound.
std::string recordsFault(const RunSettings& settings) {
    if (settings.mode == Mode::HELP || settings.mode == Mode::VERSION) {
        return "";
    }
    if (settings.recordFiles.empty()) {
        const std::pair<bool, std::string_view> recordOptions[] = {
            {!settings.responseFile.empty(), "--response"},
            {!settings.recordChannel.empty(), "--channel"},
            {!settings.psdOutPath.empty(), "--psd-out"},
            {!settings.pdfOutPath.empty(), "--pdf-out"},
            {settings.jobs != 0, "--jobs"},
            {settings.quiet, "--quiet"}};
        for (const auto& [given, name] : recordOptions) {
            if (given) {
                return std::string(name) + " works on the records of --records: none given";
            }
        }
        return "";
    }
    if (settings.responseFile.empty()) {
        return "--records needs --response XML, the StationXML of the records' station";
    }
    if (settings.psdOutPath == "-" && settings.pdfOutPath == "-") {
        return "--psd-out - and --pdf-out - cannot both write to standard output";
    }
    if (settings.mode != Mode::DIALOGUE &&
        (settings.psdOutPath == "-" || settings.pdfOutPath == "-")) {
        return std::string(settings.psdOutPath == "-" ? "--psd-out" : "--pdf-out") +
               " - writes to standard output, where the answers go: name a file";
    }
    return "";
}

RunSettings parseCommandLine(int argc, const char* const argv[]) {
    CommandLineReading reading{};
    reading.settings.tables = *modelsNamed("nlnm");
    std::vector<BandEdge> numbers;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const OptionDefinition* option = reading.optionsEnded ? nullptr : optionNamed(argument);
        if (option == nullptr && reading.takingRecords && !argument.empty() && argument[0] != '-') {
            reading.settings.recordFiles.emplace_back(argument);
            continue;
        }
        reading.takingRecords = false;
        if (option == nullptr) {
            if (std::optional<std::string> fault = readOperand(argument, reading, numbers)) {
                return usageError(std::move(*fault));
            }
            continue;
        }
        const OptionValue given = option->valueName.empty() ? OptionValue{false, {}}
                                                            : optionValue(*option, argc, argv, i);
        std::string fault = option->read(*option, given, reading);
        if (!fault.empty()) {
            return usageError(std::move(fault));
        }
    }
    RunSettings settings = settledRun(std::move(reading), std::move(numbers));
    if (settings.usageError.empty()) {
        settings.usageError = recordsFault(settings);
    }
    // With no band and no mode, the tables of records are what the run is for: no dialogue.
    settings.recordsOnly = settings.mode == Mode::DIALOGUE && !settings.recordFiles.empty() &&
                           (!settings.psdOutPath.empty() || !settings.pdfOutPath.empty());
    return settings;
}

int runProgram(int argc, const char* const argv[], ProgramStreams streams) {
    RunSettings settings = parseCommandLine(argc, argv);
    if (!settings.usageError.empty()) {
        writeMessage(streams.errors,
                     settings.usageError + "; see " + std::string(PROGRAM_NAME) + " --help");
        return STATUS_USAGE_ERROR;
    }
    const bool answers = settings.mode != Mode::HELP && settings.mode != Mode::VERSION;
    const std::pair<const std::string*, std::string_view> written[] = {
        {&settings.picturePath, "the picture"},
        {&settings.timePicturePath, "the picture"},
        {&settings.spectrogramPath, "the picture"},
        {&settings.psdOutPath, "the table"},
        {&settings.pdfOutPath, "the table"}};
    for (const auto& [path, what] : written) {
        if (!answers || *path == "-") {
            continue;
        }
        if (pictureIsAnInput(settings, *path, streams)) {
            writeMessage(streams.errors,
                         std::string(what) + " would overwrite an input of this run", *path);
            return STATUS_USAGE_ERROR;
        }
        if (pictureIsTheOutput(*path, streams)) {
            writeMessage(streams.errors,
                         std::string(what) + " would overwrite the output of this run", *path);
            return STATUS_USAGE_ERROR;
        }
    }
    if (answers && !settings.recordFiles.empty()) {
        const int recordStatus = loadRecordPsds(settings, streams);
        if (recordStatus != STATUS_ANSWERED) {
            return recordStatus;
        }
    }
    if (answers && !loadCurves(settings, streams.errors)) {
        return STATUS_USAGE_ERROR;
    }
    int status = STATUS_ANSWERED;
    PictureTarget picture{settings.picturePath, &streams.errors, false, settings.pictureAxes,
                          settings.pictureTitle};
    // The bands answered, for the picture, in room that does not grow with them; none are
    // taken without one.
    // A station's files are drawn as their probability density, with its percentile lines in
    // place of the curves the files made. The files are read again for it, quietly: what is
    // wrong in them is said as their rows are written, and a density that cannot be gathered is
    // left out of the picture.
    NoiseTables pictureTables = settings.tables;
    if (!picture.path.empty() && !settings.stationFiles.empty()) {
        std::ostream quiet(nullptr);
        std::vector<TargetDensity> densities;
        if (addWindowDensities(settings, settings.stationFiles, densities, quiet)) {
            picture.density =
                densityLayer(densities, settings.percentiles.empty() ? defaultPicturePercentiles()
                                                                     : settings.percentiles);
            if (densities.size() > 1) {
                writeMessage(streams.errors,
                             "the picture shows the density of the first target alone, " +
                                 printableText(densities.front().histogram.target) + ", of " +
                                 std::to_string(densities.size()),
                             picture.path);
            }
        } else {
            writeMessage(streams.errors, "the windows give no density: the picture shows none",
                         picture.path);
        }
        const std::vector<std::string>& names = settings.stationCurveNames;
        pictureTables.curves.erase(std::remove_if(pictureTables.curves.begin(),
                                                  pictureTables.curves.end(),
                                                  [&names](const ModelTable& curve) {
                                                      return std::find(names.begin(), names.end(),
                                                                       curve.name) != names.end();
                                                  }),
                                   pictureTables.curves.end());
    }
    PictureBands answered = pictureBands(pictureTables, settings.pictureAxes);
    // The time picture takes its bands from the same record of the answered bands.
    PictureBands* keptBands =
        picture.path.empty() && settings.timePicturePath.empty() ? nullptr : &answered;
    switch (settings.mode) {
    case Mode::HELP:
        streams.output << helpText();
        break;
    case Mode::VERSION:
        streams.output << PROGRAM_NAME
                       << " " NLNM_RMS_VERSION " (line editing: " << lineEditorName() << ")\n";
        break;
    case Mode::ONE_BAND:
        status = answerRequestedBands(settings, streams, keptBands);
        writePicture(picture, answered);
        status = std::max(status, writeTimePictureOfRun(settings, answered, streams.errors));
        break;
    case Mode::CSV:
        status = writeCsvTable(settings, streams, keptBands);
        writePicture(picture, answered);
        status = std::max(status, writeTimePictureOfRun(settings, answered, streams.errors));
        break;
    case Mode::CURVE:
        writeCurveListing(settings.tables, settings.curvePoints, streams.output);
        writePicture(picture, answered);
        break;
    case Mode::DIALOGUE:
        if (settings.spectrogramOnly || settings.recordsOnly) {
            writePicture(picture, answered);
            break;
        }
        status = runDialogueMode(settings, pictureTables, streams, picture);
        break;
    }
    if (!settings.spectrogramPath.empty()) {
        status = std::max(status, writeSpectrogram(settings, streams.errors));
    }
    // A picture that could not be written fails the run; the answers are whole all the same.
    if (picture.failed) {
        status = std::max(status, STATUS_REFUSED);
    }
    streams.output.flush();
    if (!streams.output) {
        // The reason of the write that failed, which the stream kept; not whatever came after.
        const int error = streams.outputError != nullptr ? *streams.outputError : 0;
        writeMessage(streams.errors, std::string("write error: ") +
                                         (error != 0 ? std::strerror(error) : "the output failed"));
        return STATUS_REFUSED;
    }
    return status;
}

} // namespace nlnm
