// What a run does, as the command line settles it once: the mode, the bands, the models and
// curves, the picture; and the streams it runs on. Every mode reads these and nothing else.
#pragma once

#include "answer/band_answer.hpp"
#include "bands/band_entry.hpp"
#include "bands/band_request.hpp"
#include "console/line_input.hpp"
#include "figure/noise_figure.hpp"
#include "station/psd_files.hpp"
#include "station/window_selection.hpp"
#include "station/window_statistics.hpp"
#include "tables/curve_file.hpp"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nlnm {

// Exit statuses that a shell can trust.
constexpr int STATUS_ANSWERED = 0;    // every band answered
constexpr int STATUS_REFUSED = 1;     // a band refused, an input unread, or the output failed
constexpr int STATUS_USAGE_ERROR = 2; // the command line is wrong

enum class Mode {
    DIALOGUE, // no band, no mode: the conversation
    ONE_BAND, // nlnm-rms F1 F2, or a grid over it
    CSV,      // nlnm-rms --csv [F1 F2 | FILE...]
    CURVE,    // nlnm-rms --curve [POINT...]: the levels as data
    HELP,
    VERSION,
};

// A --psd file of a station's windows, a PSD per time window: answered window by window, each a
// curve named by its target, or gathered into percentile curves.
struct WindowedFile {
    std::string path;
    PsdFileKind kind;
    std::string name; // the curve name of the file, for windows without a target
    // The windows computed from records, read in place of a file's (kind COMPUTED); their
    // `path` is the first records file, for messages.
    std::shared_ptr<const std::vector<PsdWindow>> computed = nullptr;
};

struct RunSettings {
    Mode mode;
    bool bandGiven;                     // F1 F2 were given (ONE_BAND, or CSV for that band or grid)
    BandRequest request;                // the band F1 F2, with units, or a grid over it
    std::vector<std::string> bandFiles; // CSV: files of bands, "-" for standard input
    // The chosen models (--model: the NLNM unless another is named), and the curves read from
    // `curveFiles` before the first band.
    NoiseTables tables;
    std::vector<std::string> curveFiles;      // --psd, in the order given
    std::optional<CurveColumns> curveColumns; // --psd-columns, for files without a header
    std::vector<BandEdge> curvePoints;        // --curve: frequencies or periods as typed
    std::string picturePath;                  // --plot FILE; empty for no picture
    FigureAxes pictureAxes;                   // --plot-periods, --plot-levels, --plot-axis
    std::string pictureTitle;                 // --plot-title; empty for the run's own title
    std::string timePicturePath;              // --plot-time FILE; empty for none
    std::size_t timeQuantity = 0;             // --plot-quantity: its place in ANSWER_FIGURES
    bool levels = false;                      // --levels: each table's band levels as a line
    // The --psd files of windows, in the order given; their windows are not in `tables`.
    std::vector<WindowedFile> windowedFiles;
    // Every --psd file of windows, for --plot-time, whether they are answered or made curves.
    std::vector<WindowedFile> timeWindowedFiles;
    WindowSelection windowSelection;          // --from, --to, --hours, --weekdays, --utc-offset
    std::vector<PercentileEntry> percentiles; // --percentiles; empty where not given
    bool windowStatistics = false;            // --stats
    // The first option given that chooses or sums up a station's windows, for the message
    // where no file has windows.
    std::string_view windowOption;
    // Every --psd file of a station (windows or a PDF file), in the order given, for the
    // picture of its density; and the names of the curves made of them, which it replaces.
    std::vector<WindowedFile> stationFiles;
    std::vector<std::string> stationCurveNames;
    // --plot-spectrogram FILE, empty for none; the run's files of windows that it draws,
    // whatever the mode; --plot-versus nlnm.
    std::string spectrogramPath;
    std::vector<WindowedFile> spectrogramFiles;
    bool spectrogramVersusNlnm = false;
    bool spectrogramOnly = false;       // no band and no mode: the spectrogram alone, no dialogue
    bool spectrogramSaysFaults = false; // its files are read for nothing else
    // --records FILE...: the PSDs computed from miniSEED records with the --response
    // StationXML, of --channel where they hold several; the windows written to --psd-out and
    // their PDF to --pdf-out ("-" for standard output), on --jobs threads (0: one a core), with
    // progress at a terminal unless --quiet.
    std::vector<std::string> recordFiles;
    std::string responseFile;
    std::string recordChannel;
    std::string psdOutPath;
    std::string pdfOutPath;
    unsigned jobs = 0;
    bool quiet = false;
    // No band and no mode: the tables of --psd-out and --pdf-out (and the pictures) are all
    // the run writes, no dialogue.
    bool recordsOnly = false;
    // The windows computed from the records, a file of them, taken before the --psd files.
    std::vector<WindowedFile> computedFiles;
    // What is wrong with the command line, for its message; empty for a sound one.
    std::string usageError;
};

// Where the program reads and writes, and whether a person is at either end.
struct ProgramStreams {
    LineInput& input;
    std::ostream& output;
    std::ostream& errors;
    bool inputIsTerminal;
    bool outputIsTerminal;
    // errno of the write that failed on `output`, where the stream can tell it (standard output
    // can); null where it cannot.
    const int* outputError = nullptr;
    // The descriptor behind `output` (standard output's), so that a picture is never written
    // over it; -1 where there is none.
    int outputDescriptor = -1;
    // Whether standard error is a terminal, where a long run shows how far it has come.
    bool errorsIsTerminal = false;
};

} // namespace nlnm
