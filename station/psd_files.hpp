// Files of a station's PSDs over time, as the field's PSD services give them: one PSD per time
// window (a long table of rows, or an XML document), or a PDF (hits per frequency and whole-dB
// power bin over many windows). Each is known by its content, read as a stream, window by window,
// so that a channel-year takes no more memory than a day; a fault names the line.
#pragma once

#include "noise/model_table.hpp"
#include "station/utc_time.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nlnm {

enum class PsdFileKind {
    CURVE,      // a curve file as before: none of the kinds below
    LONG_TABLE, // a header naming target, starttime (or start), endtime (or end), frequency, power
    XML, // a PSD XML document: PsdRoot > Psds > Psd (target, start, end) > value (freq, power)
    HISTOGRAM, // a PDF file: "# target: ..." comments, rows of frequency, power, hits
    COMPUTED,  // no file: windows computed from a station's records, held in memory
};

// What the first bytes of the file at `path` say it is, read without moving its position;
// CURVE for a file that cannot be read there (the curve reader then says why).
PsdFileKind psdFileKind(const std::string& path);

// One time window's PSD as the service computed it.
struct PsdWindow {
    std::string target; // "IU.ANMO.00.BHZ"; empty where the file names none
    UtcMicros start = NO_TIME;
    UtcMicros end = NO_TIME;
    std::vector<double> frequencies; // Hz, in the file's order
    std::vector<double> powers;      // dB re 1 (m/s^2)^2/Hz, one for each frequency
    long long firstLine = 0;         // the line where the window starts in its file
};

// Where and why a file is refused: its line (0 for the whole file) and the message.
struct PsdFault {
    long long line = 0;
    std::string why;
};

// A windowed file being read: the long table's text reader or the XML document's stream.
struct PsdReaderState;
void closePsdReader(PsdReaderState* state);
struct PsdReader {
    PsdFileKind kind = PsdFileKind::CURVE;
    std::unique_ptr<PsdReaderState, void (*)(PsdReaderState*)> state{nullptr, closePsdReader};
};

// Opens `path`, a LONG_TABLE or XML file. A fault where it cannot be opened or its header is
// wrong.
std::optional<PsdFault> openPsdReader(const std::string& path, PsdFileKind kind, PsdReader& reader);

enum class WindowRead {
    WINDOW,  // the next window, in `window`
    SKIPPED, // a window of fewer than two frequencies, skipped: `fault` says so, naming it
    END,     // no more windows
    FAULT,   // the file is wrong at `fault.line`: a window whose frequencies repeat, one that
             // comes back after another, a field that is not a number or a time, a read error
};

// Reads the next window. The rows of one window are together in the file; a window is known by
// its target, start and end.
WindowRead readPsdWindow(PsdReader& reader, PsdWindow& window, PsdFault& fault);

// A PDF file: the hits of its windows per frequency and power bin.
struct PsdHistogram {
    std::string target; // from "# target: NAME"; empty where the file names none
    UtcMicros start = NO_TIME;
    UtcMicros end = NO_TIME;
    std::vector<double> frequencies; // Hz, rising
    struct Bin {
        int power; // dB re 1 (m/s^2)^2/Hz, whole
        long long hits;
    };
    std::vector<std::vector<Bin>> bins; // for each frequency, its bins in rising power
};

// Reads the PDF file at `path` whole (it holds a bin per frequency and dB, small however many
// windows went into it).
std::optional<PsdFault> readPsdHistogram(const std::string& path, PsdHistogram& histogram);

// The window's PSD as a curve named `name`: exactly the table that the same points in a curve
// file of their own give, to the bit (frequency_hz, acceleration_db). Empty, with `fault` set,
// where its points make none.
ModelTable windowCurve(const PsdWindow& window, std::string_view name, std::string& fault);

} // namespace nlnm
