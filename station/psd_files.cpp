/*
 * Reads seismic PSD data from files: windows from a long table or from an XML document with a
 * PsdRoot element, and hit counts from a PDF file of frequency, power and hits. The start of a
 * file tells its kind; a reader is then opened for that kind and gives one window per call until
 * the end or a fault. Both window formats go through the same steps, startWindow, addPoint for the
 * points and finishWindow, which share PsdReaderState to find repeated windows and frequencies. A
 * histogram is read in one call that passes over the file twice, first for its comments and then
 * for its rows. A window can finally be made into a curve table.
 */
#include "station/psd_files.hpp"

#include "console/line_input.hpp"
#include "console/plain_decimal.hpp"
#include "console/plain_text.hpp"
#include "console/text_console.hpp"
#include "station/xml_stream.hpp"
#include "tables/curve_file.hpp"
#include "tables/text_table.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <tuple>
#include <unistd.h>
#include <unordered_map>

namespace nlnm {

namespace {

constexpr std::string_view TARGET_COLUMN = "target";
constexpr std::string_view STARTTIME_COLUMN = "starttime";
constexpr std::string_view START_COLUMN = "start";
constexpr std::string_view ENDTIME_COLUMN = "endtime";
constexpr std::string_view END_COLUMN = "end";
constexpr std::string_view FREQUENCY_COLUMN = "frequency";
constexpr std::string_view POWER_COLUMN = "power";
constexpr std::string_view HITS_COLUMN = "hits";

// Both spellings of the two time columns are listed, so that a header with either is known as one;
// namesLongTable then asks for one of each pair.
const std::vector<std::string_view> LONG_TABLE_NAMES = {
    TARGET_COLUMN, STARTTIME_COLUMN, START_COLUMN, ENDTIME_COLUMN,
    END_COLUMN,    FREQUENCY_COLUMN, POWER_COLUMN};
const std::vector<std::string_view> HISTOGRAM_NAMES = {FREQUENCY_COLUMN, POWER_COLUMN, HITS_COLUMN};

// How much of a file its kind is told from: a header line or the comments of a PDF file, and
// the start of an XML document up to its first element, fit in far less.
constexpr std::size_t SNIFF_SIZE = 16384;

// Gives a view into the same characters, so the result is valid no longer than the text passed in.
// Line ends are stripped at the back but not at the front.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

bool startsWith(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && text.substr(0, start.size()) == start;
}

// A field that is a number, all of it, as a curve file's fields are read: a plain decimal at
// once, any other form by from_chars.
bool numberField(std::string_view field, double& value) {
    // from_chars takes no leading plus, so one is removed here: "+1.5" is read as 1.5. A second
    // sign after it is refused, or "+-5" would pass as -5.
    if (!field.empty() && field[0] == '+') {
        field.remove_prefix(1);
        if (!field.empty() && (field[0] == '-' || field[0] == '+')) {
            return false;
        }
    }
    if (plainDecimalValue(field, value)) {
        return true;
    }
    const char* end = field.data() + field.size();
    // from_chars also reads "inf" and "nan", which therefore count as numbers here; callers that
    // need a finite value test for it themselves.
    const std::from_chars_result read = std::from_chars(field.data(), end, value);
    if (read.ec == std::errc::result_out_of_range) {
        value = 0; // beyond or below the doubles: no power nor frequency of a PSD
        return false;
    }
    // The whole field must be used up: "1.5x" stops at the x, leaves read.ptr short of the end and
    // is refused.
    return !field.empty() && read.ptr == end && read.ec == std::errc();
}

// The column of the first of `names` that the header has; -1 where it has none.
int columnOf(const TextTable& table, std::initializer_list<std::string_view> names) {
    // The order of `names` is the order of preference: with both starttime and start in a header,
    // the one listed first by the caller is taken, wherever the columns stand.
    for (const std::string_view name : names) {
        const int index = columnIndex(table, name);
        if (index >= 0) {
            return index;
        }
    }
    return -1;
}

// A header may have further columns and any order; what counts is that these five are found.
bool namesLongTable(const TextTable& table) {
    return columnIndex(table, TARGET_COLUMN) >= 0 &&
           columnOf(table, {STARTTIME_COLUMN, START_COLUMN}) >= 0 &&
           columnOf(table, {ENDTIME_COLUMN, END_COLUMN}) >= 0 &&
           columnIndex(table, FREQUENCY_COLUMN) >= 0 && columnIndex(table, POWER_COLUMN) >= 0;
}

bool namesHistogram(const TextTable& table) {
    return columnIndex(table, FREQUENCY_COLUMN) >= 0 && columnIndex(table, POWER_COLUMN) >= 0 &&
           columnIndex(table, HITS_COLUMN) >= 0;
}

// A PDF file's comment of what it holds, "# target: NAME", "# start=TIME", "# end: TIME": the
// key (target, start or end) and its value; false for any other line.
bool histogramComment(std::string_view line, std::string_view& key, std::string_view& value) {
    line = trimmed(line);
    if (line.empty() || line[0] != '#') {
        return false;
    }
    line = trimmed(line.substr(1));
    // The first colon or equals sign ends the key, so the colons inside a time stay in the value:
    // "# start: 2020-01-01T00:00:00" gives "start" and "2020-01-01T00:00:00".
    const std::size_t mark = line.find_first_of(":=");
    if (mark == std::string_view::npos) {
        return false;
    }
    key = trimmed(line.substr(0, mark));
    value = trimmed(line.substr(mark + 1));
    // Key and value are set even where the result is false for an unknown key, so callers must
    // look at the result before using them.
    return sameName(key, "target") || sameName(key, "start") || sameName(key, "end");
}

// The kind of text whose start is `head`: a PDF file's comments or header, a long table's
// header, or a curve.
PsdFileKind textKind(std::string_view head) {
    // Set once a target, start or end comment has been met. It decides below whether three bare
    // columns are a histogram or a curve.
    bool histogramComments = false;
    std::size_t position = 0;
    while (position < head.size()) {
        const std::size_t lineEnd = head.find_first_of("\r\n", position);
        const std::string_view line =
            head.substr(position, lineEnd == std::string_view::npos ? lineEnd : lineEnd - position);
        // Either character ends a line, so a CR LF pair gives an extra empty line between its two
        // halves; the test for empty text passes over it.
        position = lineEnd == std::string_view::npos ? head.size() : lineEnd + 1;
        std::string_view key;
        std::string_view value;
        if (histogramComment(line, key, value)) {
            histogramComments = true;
            continue;
        }
        const std::string_view text = trimmed(line);
        if (text.empty()) {
            continue;
        }
        // The first line that is not a PDF file's comment, read as the file's readers read it;
        // a comment made of column names is its header.
        std::vector<std::string_view> names = LONG_TABLE_NAMES;
        // With hits added, one reading of the line serves both header tests below.
        names.push_back(HITS_COLUMN);
        LineInput input = textInput(line, true);
        TextTable table = textTable(input, names);
        const TableLineKind kind = readTableLine(table);
        if (kind == TableLineKind::HEADER) {
            // The long table is tested first, so a header that has its columns and a hits column
            // too is a long table.
            if (namesLongTable(table)) {
                return PsdFileKind::LONG_TABLE;
            }
            if (namesHistogram(table)) {
                return PsdFileKind::HISTOGRAM;
            }
            return PsdFileKind::CURVE;
        }
        if (kind == TableLineKind::DATA) {
            // Without a header, three numbers could as well be a curve with an extra column; they
            // are taken as frequency, power and hits only after a PDF file's comment.
            return histogramComments && table.fields.size() == 3 ? PsdFileKind::HISTOGRAM
                                                                 : PsdFileKind::CURVE;
        }
        // A line that is neither header nor data ends the search unless it is a comment, in which
        // case the next line is tried.
        if (text[0] != '#') {
            return PsdFileKind::CURVE;
        }
    }
    return PsdFileKind::CURVE;
}

// Whether the XML text `head` starts with the element PsdRoot, after its declaration,
// comments, processing instructions and document type.
bool xmlStartsWithPsdRoot(std::string_view head) {
    std::size_t at = 0;
    for (;;) {
        at = head.find_first_not_of(" \t\r\n", at);
        // Anything but markup before the first element, or a head that runs out, means that the
        // element was not found.
        if (at == std::string_view::npos || head[at] != '<') {
            return false;
        }
        const std::string_view rest = head.substr(at);
        // `close` becomes the length of the construct at hand, counted from its "<", so that
        // adding it to `at` lands just behind it; npos means that its end is not within the head.
        std::size_t close = std::string_view::npos;
        if (startsWith(rest, "<?")) {
            close = rest.find("?>");
            close = close == std::string_view::npos ? close : close + 2;
        } else if (startsWith(rest, "<!--")) {
            // Comments are tested before the document type, since "<!--" also starts with "<!".
            close = rest.find("-->");
            close = close == std::string_view::npos ? close : close + 3;
        } else if (startsWith(rest, "<!")) {
            // A document type, perhaps with an internal subset in brackets.
            const std::size_t bracket = rest.find('[');
            // In <!DOCTYPE PsdRoot [<!ENTITY a "b">]> the first ">" belongs to the entity, not to
            // the document type. A bracket ahead of that ">" shows this, and the end is then
            // looked for behind the "]".
            const std::size_t end = rest.find('>');
            if (bracket != std::string_view::npos && bracket < end) {
                close = rest.find("]", bracket);
                close = close == std::string_view::npos ? close : rest.find('>', close);
            } else {
                close = end;
            }
            close = close == std::string_view::npos ? close : close + 1;
        } else {
            // The first element decides, whatever its name. A name with no end within the head may
            // be cut short, and so is not accepted.
            std::string_view name = rest.substr(1);
            const std::size_t nameEnd = name.find_first_of(" \t\r\n/>");
            if (nameEnd == std::string_view::npos) {
                return false;
            }
            name = name.substr(0, nameEnd);
            // A namespace prefix is dropped: "x:PsdRoot" counts as PsdRoot, in keeping with
            // readXmlWindow, which compares local names.
            const std::size_t colon = name.find(':');
            return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == "PsdRoot";
        }
        if (close == std::string_view::npos) {
            return false;
        }
        at += close;
    }
}

// ---- windows, as both the long table and the XML document give them ----

// A window as it is known: its target, as an index into the targets read, and its times.
struct WindowKey {
    std::size_t target;
    UtcMicros start;
    UtcMicros end;
    // Orders the keys of windowsSeen. Two keys are the same window only where start, end and
    // target are all equal, so windows of two targets at the same time stay apart.
    bool operator<(const WindowKey& other) const {
        return std::tie(start, end, target) < std::tie(other.start, other.end, other.target);
    }
};

// Names a window for fault texts. The target comes from the file and goes through printableText
// before it is put in a message.
std::string windowName(const std::string& target, UtcMicros start) {
    std::string name = target.empty() ? "the window" : "the window of " + printableText(target);
    return name + " from " + (start == NO_TIME ? std::string("no time") : utcTimeText(start));
}

} // namespace

// What is kept between calls of readPsdWindow for one open file. The long table's fields and the
// XML stream lie side by side; `kind` tells which of them is in use. The windows seen and the
// targets last for the whole file, the lines and the order for one window.
struct PsdReaderState {
    PsdFileKind kind = PsdFileKind::CURVE;
    // -1 stands for no open file; closePsdReader closes the descriptor only from 0 up.
    int descriptor = -1;
    // The windows read so far, by target, start and end, with their first lines: a window
    // read again after another is a fault. 64 bytes each, a channel-year's 17 000 about 1 MB.
    std::map<WindowKey, long long> windowsSeen;
    std::unordered_map<std::string, std::size_t> targets; // each target read, and its index
    std::string lastTargetName; // the target of the window before, and its index
    std::size_t lastTarget = 0;
    std::vector<long long> lines; // the line of each point of the window at hand
    // Work space of finishWindow for sorting point indices, kept so that its memory serves later
    // windows.
    std::vector<std::size_t> order;

    // The long table.
    LineInput input{};
    // The five column indices below are set from this table's header by openLongTable and are not
    // changed while rows are read.
    TextTable table{};
    int targetColumn = -1;
    int startColumn = -1;
    int endColumn = -1;
    int frequencyColumn = -1;
    int powerColumn = -1;
    std::string startText; // the times as the row before wrote them, read once for a window
    std::string endText;
    UtcMicros rowStart = NO_TIME;
    UtcMicros rowEnd = NO_TIME;
    bool pending = false; // the row last read starts the next window
    // These four fields take every row that readLongRow accepts, not just one held back; `pending`
    // alone tells whether they still wait to be put in a window.
    std::string pendingTarget;
    double pendingFrequency = 0;
    double pendingPower = 0;
    long long pendingLine = 0;
    // Set at the end of the input and on faults that stop the reading; later calls then give END
    // without touching the input.
    bool ended = false;

    // The XML document.
    XmlStream xml{};
};

// Takes a state opened in part or not at all: null is let through, and a negative descriptor is
// not closed. The XML stream goes first, since it was opened on the descriptor that is closed
// after it.
void closePsdReader(PsdReaderState* state) {
    if (state == nullptr) {
        return;
    }
    closeXmlStream(state->xml);
    if (state->descriptor >= 0) {
        close(state->descriptor);
    }
    delete state;
}

namespace {

WindowRead refuse(PsdFault& fault, long long line, std::string why) {
    fault.line = line;
    fault.why = std::move(why);
    return WindowRead::FAULT;
}

// Whether `values` rise throughout or fall throughout, as a window's frequencies do: then none
// repeats, and they need not be sorted to be sure.
bool strictlyOneWay(const std::vector<double>& values) {
    // Fewer than two values pass, as there is nothing to compare. 1, 2, 4 is rising and 4, 2, 1
    // falling; 1, 2, 2 is neither, as an equal neighbour clears both flags.
    bool rising = true;
    bool falling = true;
    for (std::size_t i = 1; i < values.size(); ++i) {
        rising = rising && values[i] > values[i - 1];
        falling = falling && values[i] < values[i - 1];
    }
    return rising || falling;
}

// The checks of a window once its points are all read: that it is not one read before, that
// its frequencies do not repeat, and that it has two at least.
WindowRead finishWindow(PsdReaderState& state, PsdWindow& window, PsdFault& fault) {
    // Windows of one target mostly follow each other, so the map is asked only when the name
    // changes. The test for an empty map is needed for a first window without a target: its name
    // equals the initial empty lastTargetName, yet it has no entry so far.
    if (state.targets.empty() || state.lastTargetName != window.target) {
        // New targets are numbered 0, 1, 2 in order of appearance, the size before insertion being
        // the next free index. A target already there keeps its entry, and emplace returns the old
        // index.
        state.lastTarget = state.targets.emplace(window.target, state.targets.size()).first->second;
        state.lastTargetName = window.target;
    }
    // The window is entered before its points are checked, so one that is skipped below for too
    // few frequencies still counts as read, and its return later in the file is a fault.
    const auto [seen, added] = state.windowsSeen.emplace(
        WindowKey{state.lastTarget, window.start, window.end}, window.firstLine);
    if (!added) {
        return refuse(fault, window.firstLine,
                      windowName(window.target, window.start) +
                          " comes back after another window: it was read from line " +
                          std::to_string(seen->second) + ", and a window's rows are together");
    }
    const std::size_t count = window.frequencies.size();
    // The usual window rises or falls throughout and needs no sort. For others the indices are
    // sorted, not the values, so that the window keeps the file's order.
    if (!strictlyOneWay(window.frequencies)) {
        state.order.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            state.order[i] = i;
        }
        std::sort(state.order.begin(), state.order.end(), [&window](std::size_t a, std::size_t b) {
            return window.frequencies[a] < window.frequencies[b] ||
                   (window.frequencies[a] == window.frequencies[b] && a < b);
        });
        for (std::size_t i = 1; i < count; ++i) {
            const std::size_t first = state.order[i - 1];
            const std::size_t again = state.order[i];
            if (window.frequencies[first] == window.frequencies[again]) {
                return refuse(fault, state.lines[again],
                              windowName(window.target, window.start) +
                                  " repeats the frequency of line " +
                                  std::to_string(state.lines[first]));
            }
        }
    }
    // A window this short is no fault of the file: SKIPPED carries the reason in `fault`, and the
    // reader stays ready for the next window.
    if (count < 2) {
        fault.line = window.firstLine;
        fault.why = windowName(window.target, window.start) +
                    (count == 0 ? " has no frequencies" : " has one frequency") +
                    ": a PSD needs two at least; skipped";
        return WindowRead::SKIPPED;
    }
    return WindowRead::WINDOW;
}

// Empties the caller's window together with the state's lines, which must match it point for
// point. clear keeps the vectors' memory, so a window reused from call to call soon stops
// allocating.
void startWindow(PsdReaderState& state, PsdWindow& window, long long line) {
    window.frequencies.clear();
    window.powers.clear();
    window.firstLine = line;
    state.lines.clear();
}

// The one place where points are added, which keeps the three vectors in step: lines[i] is the
// line of frequencies[i] and powers[i], as finishWindow needs for its messages.
void addPoint(PsdReaderState& state, PsdWindow& window, double frequency, double power,
              long long line) {
    window.frequencies.push_back(frequency);
    window.powers.push_back(power);
    state.lines.push_back(line);
}

// Why a point is no point of a PSD, where it is none: as a curve file's are refused. A
// frequency of 0, an FFT's DC bin, is left for the curve to skip, as a curve file's is.
const char* pointFault(double frequency, double power) {
    // Written as a negated test so that NaN, for which every comparison is false, is refused along
    // with negative values and infinity.
    if (!(frequency >= 0 && std::isfinite(frequency))) {
        return "a frequency must be positive and finite";
    }
    return std::isfinite(power) ? nullptr : "the power is not finite";
}

// ---- the long table ----

std::string readErrorText(int error) {
    return std::string("read error: ") + std::strerror(error);
}

// Reads the first table line, which must be the header, and notes where the columns are. After
// success the table stands before its first data row, ready for readLongRow.
std::optional<PsdFault> openLongTable(PsdReaderState& state) {
    state.input = descriptorInput(state.descriptor, nullptr, true);
    state.table = textTable(state.input, LONG_TABLE_NAMES);
    TextTable& table = state.table;
    const TableLineKind kind = readTableLine(table);
    const std::string named = "a header naming target, starttime (or start), endtime (or end), "
                              "frequency and power";
    switch (kind) {
    case TableLineKind::READ_ERROR:
        return PsdFault{0, readErrorText(state.input.error)};
    case TableLineKind::TOO_LONG:
        return PsdFault{table.lineNumber, std::string(LINE_TOO_LONG)};
    case TableLineKind::BAD_QUOTES:
        return PsdFault{table.lineNumber, "a quote is not closed where the field ends"};
    case TableLineKind::END:
        return PsdFault{0, "no " + named};
    case TableLineKind::DATA:
        return PsdFault{table.lineNumber, "no header: a PSD table starts with " + named};
    case TableLineKind::HEADER:
        break;
    }
    if (!namesLongTable(table)) {
        return PsdFault{table.lineNumber, "the header does not name every column: " + named};
    }
    state.targetColumn = columnIndex(table, TARGET_COLUMN);
    state.startColumn = columnOf(table, {STARTTIME_COLUMN, START_COLUMN});
    state.endColumn = columnOf(table, {ENDTIME_COLUMN, END_COLUMN});
    state.frequencyColumn = columnIndex(table, FREQUENCY_COLUMN);
    state.powerColumn = columnIndex(table, POWER_COLUMN);
    return std::nullopt;
}

// A time field, read again only where its text differs from the row before's, as the rows of a
// window repeat it.
bool timeField(std::string_view field, std::string& previousText, UtcMicros& time) {
    // The test for NO_TIME covers the first row: previousText starts empty, and an empty time
    // field would otherwise match it and pass as read.
    if (field == previousText && time != NO_TIME) {
        return true;
    }
    const std::optional<UtcMicros> read = parseUtcTime(field);
    if (!read) {
        // Text and time are changed only after a successful read, so the two keep belonging
        // together.
        return false;
    }
    previousText.assign(field);
    time = *read;
    return true;
}

// The outcome of reading one row, kept apart from WindowRead because the end of the rows may still
// leave a window to be finished.
enum class RowRead { ROW, END, FAULT };

// The next row of the long table into the state's row fields.
RowRead readLongRow(PsdReaderState& state, PsdFault& fault) {
    TextTable& table = state.table;
    for (;;) {
        switch (readTableLine(table)) {
        case TableLineKind::END:
            return RowRead::END;
        case TableLineKind::READ_ERROR:
            refuse(fault, 0, readErrorText(state.input.error));
            return RowRead::FAULT;
        case TableLineKind::TOO_LONG:
            refuse(fault, table.lineNumber, std::string(LINE_TOO_LONG));
            return RowRead::FAULT;
        case TableLineKind::BAD_QUOTES:
            refuse(fault, table.lineNumber, "a quote is not closed where the field ends");
            return RowRead::FAULT;
        case TableLineKind::HEADER:
            refuse(fault, table.lineNumber, "a second header");
            return RowRead::FAULT;
        case TableLineKind::DATA:
            break;
        }
        const std::vector<std::string_view>& fields = table.fields;
        // This must come before any use of a column index: the indices come from the header, and
        // are within the row only if it has as many fields.
        if (fields.size() != table.columnNames.size()) {
            refuse(fault, table.lineNumber,
                   std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
                       " where the header has " + std::to_string(table.columnNames.size()));
            return RowRead::FAULT;
        }
        const auto field = [&fields](int column) {
            return fields[static_cast<std::size_t>(column)];
        };
        const auto columnName = [&table](int column) {
            return printableText(table.columnNames[static_cast<std::size_t>(column)]);
        };
        if (!timeField(field(state.startColumn), state.startText, state.rowStart)) {
            refuse(fault, table.lineNumber, columnName(state.startColumn) + " is not a UTC time");
            return RowRead::FAULT;
        }
        if (!timeField(field(state.endColumn), state.endText, state.rowEnd)) {
            refuse(fault, table.lineNumber, columnName(state.endColumn) + " is not a UTC time");
            return RowRead::FAULT;
        }
        // The numbers go straight into the pending fields; they are usable only once the row has
        // passed every test and ROW is returned.
        if (!numberField(field(state.frequencyColumn), state.pendingFrequency)) {
            refuse(fault, table.lineNumber, columnName(state.frequencyColumn) + " is not a number");
            return RowRead::FAULT;
        }
        if (!numberField(field(state.powerColumn), state.pendingPower)) {
            refuse(fault, table.lineNumber, columnName(state.powerColumn) + " is not a number");
            return RowRead::FAULT;
        }
        if (const char* why = pointFault(state.pendingFrequency, state.pendingPower)) {
            refuse(fault, table.lineNumber, why);
            return RowRead::FAULT;
        }
        // The target is copied out of the table, whose fields are views; the comparison with later
        // rows needs it after the table has moved on.
        state.pendingTarget.assign(field(state.targetColumn));
        state.pendingLine = table.lineNumber;
        return RowRead::ROW;
    }
}

// A window's end shows only in the first row of the next one, which is therefore held back. For
// rows A, A, B the first call reads all three and gives A with two points, the second starts from
// the held B, meets the end and gives B, and the third gives END.
WindowRead readLongWindow(PsdReaderState& state, PsdWindow& window, PsdFault& fault) {
    if (!state.pending) {
        if (state.ended) {
            return WindowRead::END;
        }
        const RowRead first = readLongRow(state, fault);
        if (first != RowRead::ROW) {
            state.ended = true;
            return first == RowRead::END ? WindowRead::END : WindowRead::FAULT;
        }
    }
    // The row at hand starts the window; its rows run on while target and times stay.
    startWindow(state, window, state.pendingLine);
    window.target = state.pendingTarget;
    window.start = state.rowStart;
    window.end = state.rowEnd;
    addPoint(state, window, state.pendingFrequency, state.pendingPower, state.pendingLine);
    // The row has been put in the window and is no longer held.
    state.pending = false;
    for (;;) {
        const RowRead row = readLongRow(state, fault);
        if (row == RowRead::FAULT) {
            // The points gathered so far are given up: the call returns the fault and not a
            // shortened window.
            state.ended = true;
            return WindowRead::FAULT;
        }
        // The end of the file also ends the last window, which still goes through the checks
        // below.
        if (row == RowRead::END) {
            state.ended = true;
            break;
        }
        // Times are compared as values, not as text, so two spellings of the same instant do not
        // split a window.
        if (state.rowStart != window.start || state.rowEnd != window.end ||
            state.pendingTarget != window.target) {
            state.pending = true;
            break;
        }
        addPoint(state, window, state.pendingFrequency, state.pendingPower, state.pendingLine);
    }
    const WindowRead finished = finishWindow(state, window, fault);
    if (finished == WindowRead::FAULT) {
        state.ended = true;
        // The row held for the next window is dropped as well; otherwise the next call would start
        // from it, as `pending` is looked at before `ended`.
        state.pending = false;
    }
    return finished;
}

// ---- the XML document ----

std::optional<PsdFault> openXml(PsdReaderState& state, const std::string& path) {
    // Just sets up the stream. The root element is checked later, when readXmlWindow meets it.
    if (!openXmlStream(state.xml, state.descriptor, path)) {
        return PsdFault{0, "cannot read it as XML"};
    }
    return std::nullopt;
}

// For errors of the XML parser itself. The reader cannot go on after one, so `ended` is set and
// further calls give END.
WindowRead xmlFault(PsdReaderState& state, PsdFault& fault) {
    state.ended = true;
    const auto [line, why] = xmlStreamFault(state.xml);
    return refuse(fault, line, why);
}

// Walks the document node by node until one Psd is complete. A Psd is taken at depth 2, two levels
// below the root, and its values at depth 3; other nodes are passed over. The reader keeps its
// place between calls, so the next call goes on behind the window just given.
WindowRead readXmlWindow(PsdReaderState& state, PsdWindow& window, PsdFault& fault) {
    xmlTextReaderPtr reader = state.xml.reader;
    bool inWindow = false;
    while (!state.ended) {
        const int status = xmlTextReaderRead(reader);
        // xmlTextReaderRead gives 1 for a node, 0 at the end of the document and a negative number
        // on an error.
        if (status < 0) {
            return xmlFault(state, fault);
        }
        if (status == 0) {
            state.ended = true;
            break;
        }
        const int type = xmlTextReaderNodeType(reader);
        const int depth = xmlTextReaderDepth(reader);
        const std::string_view name = xmlText(xmlTextReaderConstLocalName(reader));
        // Taken before the attributes are walked, while the reader still stands on the node
        // itself.
        const long long line = xmlStreamLine(state.xml, type, depth);
        if (type == XML_READER_TYPE_ELEMENT && depth == 0 && name != "PsdRoot") {
            return refuse(fault, line,
                          "the document's element is " + printableText(name) + ", not PsdRoot");
        }
        if (type == XML_READER_TYPE_ELEMENT && depth == 2 && name == "Psd") {
            startWindow(state, window, line);
            const std::optional<std::string> target = xmlStreamAttribute(reader, "target");
            // A missing target is allowed and becomes an empty name; a missing start or end is
            // refused below.
            window.target = target ? *target : "";
            window.start = NO_TIME;
            // Both times are cleared first, so that a fault at the start attribute names the
            // window's own data and not times left from the caller's previous window.
            window.end = NO_TIME;
            for (const char* attribute : {"start", "end"}) {
                const std::optional<std::string> text = xmlStreamAttribute(reader, attribute);
                const std::optional<UtcMicros> time = text ? parseUtcTime(*text) : std::nullopt;
                if (!time) {
                    return refuse(fault, line,
                                  std::string("the Psd's ") + attribute +
                                      (text ? " is not a UTC time" : " is missing"));
                }
                (attribute[0] == 's' ? window.start : window.end) = *time;
            }
            inWindow = true;
            // An empty element, <Psd .../>, has no end node of its own, so it must be finished
            // here: it goes on to finishWindow with no points and is skipped. Any other Psd waits
            // for its end node.
            if (!xmlTextReaderIsEmptyElement(reader)) {
                continue;
            }
        } else if (inWindow && type == XML_READER_TYPE_ELEMENT && depth == 3 && name == "value") {
            // Its attributes as the reader holds them, not copied: a channel-year has millions.
            double point[2] = {0, 0};
            // Two flags per attribute, so that the message can tell a missing one from one that is
            // not a number. Index 0 is freq and 1 is power.
            bool given[2] = {false, false};
            bool numbers[2] = {false, false};
            while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
                const std::string_view attribute = xmlText(xmlTextReaderConstLocalName(reader));
                const int i = attribute == "freq" ? 0 : attribute == "power" ? 1 : -1;
                if (i >= 0) {
                    given[i] = true;
                    numbers[i] =
                        numberField(trimmed(xmlText(xmlTextReaderConstValue(reader))), point[i]);
                }
            }
            // Puts the reader back from the last attribute onto the element that holds it, before
            // anything else is done with the reader.
            xmlTextReaderMoveToElement(reader);
            for (int i = 0; i < 2; ++i) {
                if (!numbers[i]) {
                    return refuse(fault, line,
                                  std::string("the value's ") + (i == 0 ? "freq" : "power") +
                                      (given[i] ? " is not a number" : " is missing"));
                }
            }
            if (const char* why = pointFault(point[0], point[1])) {
                return refuse(fault, line, why);
            }
            addPoint(state, window, point[0], point[1], line);
            // The window goes on; its end is left to the end node of the Psd.
            continue;
        } else if (!(inWindow && type == XML_READER_TYPE_END_ELEMENT && depth == 2 &&
                     name == "Psd")) {
            // Whatever is not the end of the open Psd is ignored: white space, comments, the
            // values' own end nodes and elements of other names.
            continue;
        }
        // The end of the window.
        const WindowRead finished = finishWindow(state, window, fault);
        // A window skipped for having too few frequencies does not stop the reading; the next call
        // looks for the next Psd.
        state.ended = finished == WindowRead::FAULT;
        return finished;
    }
    return WindowRead::END;
}

// ---- the PDF file ----

// Whole dB of power, and the hits of a bin.
bool wholeField(std::string_view field, long long lowest, long long highest, long long& value) {
    double number = 0;
    // The range is tested before the conversion, since a double outside a long long's range may
    // not be converted. NaN fails the range test, too. "12" and "1.2e1" both give 12, while 12.5
    // differs from its floor and is refused.
    if (!numberField(field, number) || !(number >= static_cast<double>(lowest)) ||
        !(number <= static_cast<double>(highest)) || number != std::floor(number)) {
        return false;
    }
    value = static_cast<long long>(number);
    return true;
}

// The comments at the head of the file: its target and times.
std::optional<PsdFault> readHistogramComments(int descriptor, PsdHistogram& histogram) {
    LineInput input = descriptorInput(descriptor, nullptr, true);
    std::string spill;
    std::string_view line;
    // Counts every line, blank ones included, so that a fault names the line as an editor would
    // show it.
    for (long long number = 1;; ++number) {
        const LineRead read = readLineView(input, spill, line);
        if (read == LineRead::END) {
            // A file of nothing but comments is no fault at this stage; readPsdHistogram refuses
            // it later for having no rows.
            return std::nullopt;
        }
        if (read == LineRead::READ_ERROR) {
            return PsdFault{0, readErrorText(input.error)};
        }
        if (read == LineRead::TOO_LONG) {
            return PsdFault{number, std::string(LINE_TOO_LONG)};
        }
        std::string_view key;
        std::string_view value;
        if (histogramComment(line, key, value)) {
            if (sameName(key, "target")) {
                // Where a key comes twice, the later value replaces the earlier one.
                histogram.target.assign(value);
                continue;
            }
            const std::optional<UtcMicros> time = parseUtcTime(value);
            if (!time) {
                return PsdFault{number, "the " +
                                            std::string(sameName(key, "start") ? "start" : "end") +
                                            " is not a UTC time"};
            }
            (sameName(key, "start") ? histogram.start : histogram.end) = *time;
            continue;
        }
        const std::string_view text = trimmed(line);
        // The first line that is neither blank nor a comment ends the search, so comments among
        // the rows set neither target nor times. Other comments, a commented header among them,
        // are passed over.
        if (!text.empty() && text[0] != '#') {
            return std::nullopt;
        }
    }
}

// A row as read, before sorting. It keeps its line, since after the sort its position no longer
// tells where it stood in the file.
struct HistogramRow {
    double frequency;
    int power;
    long long hits;
    long long line;
};

} // namespace

// Works from the file's first bytes and gives no faults of its own: a file that cannot be opened
// or read, or is empty, counts as CURVE, as does anything not recognised.
PsdFileKind psdFileKind(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return PsdFileKind::CURVE;
    }
    std::string head(SNIFF_SIZE, '\0');
    const ssize_t count = pread(descriptor, head.data(), head.size(), 0);
    close(descriptor);
    if (count <= 0) {
        return PsdFileKind::CURVE;
    }
    head.resize(static_cast<std::size_t>(count));
    std::string_view text = head;
    // These three bytes are the UTF-8 byte order mark; left in place, it would hide a leading "<"
    // or become part of the first column's name.
    if (startsWith(text, "\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // A leading "<" means markup, so the text tests are not tried on it, even where the root is
    // not PsdRoot.
    if (first != std::string_view::npos && text[first] == '<') {
        return xmlStartsWithPsdRoot(text) ? PsdFileKind::XML : PsdFileKind::CURVE;
    }
    // A line cut where the bytes read end is left out.
    if (head.size() == SNIFF_SIZE) {
        // A full buffer may end in the middle of a line, and half a header could be taken for the
        // wrong kind. If the buffer holds no line end at all, nothing is left to judge, and the
        // answer is CURVE. A shorter file keeps its last line even without a line end.
        const std::size_t lastEnd = text.find_last_of("\r\n");
        text = lastEnd == std::string_view::npos ? std::string_view() : text.substr(0, lastEnd);
    }
    return textKind(text);
}

// On success the reader holds a state from which readPsdWindow can read; on a fault it holds none.
// Curves and histograms are refused, as they are not made of windows.
std::optional<PsdFault> openPsdReader(const std::string& path, PsdFileKind kind,
                                      PsdReader& reader) {
    if (kind != PsdFileKind::LONG_TABLE && kind != PsdFileKind::XML) {
        return PsdFault{0, "not a file of PSD windows"};
    }
    reader.kind = kind;
    reader.state.reset(new PsdReaderState);
    PsdReaderState& state = *reader.state;
    state.kind = kind;
    state.descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (state.descriptor < 0) {
        // errno is saved first, since releasing the state may change it.
        const int error = errno;
        reader.state.reset();
        return PsdFault{0, std::string("cannot open it: ") + std::strerror(error)};
    }
    std::optional<PsdFault> fault =
        kind == PsdFileKind::LONG_TABLE ? openLongTable(state) : openXml(state, path);
    if (fault) {
        // The fault is already a value of its own here, so the state it came from can be released.
        reader.state.reset();
    }
    return fault;
}

// A reader without a state, because it was not opened or its opening failed, gives END at once.
WindowRead readPsdWindow(PsdReader& reader, PsdWindow& window, PsdFault& fault) {
    if (!reader.state) {
        return WindowRead::END;
    }
    PsdReaderState& state = *reader.state;
    return state.kind == PsdFileKind::XML ? readXmlWindow(state, window, fault)
                                          : readLongWindow(state, window, fault);
}

// On success the frequencies rise without repeats, and bins[i] holds the powers and hits of
// frequencies[i] with the powers rising. The result is cleared first; after a fault it may be
// filled in part and is not to be used.
std::optional<PsdFault> readPsdHistogram(const std::string& path, PsdHistogram& histogram) {
    histogram = PsdHistogram{};
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return PsdFault{0, std::string("cannot open it: ") + std::strerror(errno)};
    }
    // Closes the descriptor on every way out, of which there are many below.
    struct Closer {
        int descriptor;
        ~Closer() { close(descriptor); }
    } closer{descriptor};
    if (std::optional<PsdFault> fault = readHistogramComments(descriptor, histogram)) {
        return fault;
    }
    // The first pass has moved the file's position past the comments and perhaps well into the
    // rows, so the second must start from the beginning, with a new input. A source that cannot
    // seek, such as a pipe, is refused here.
    if (lseek(descriptor, 0, SEEK_SET) != 0) {
        return PsdFault{0, std::string("cannot read it again from its start: ") +
                               std::strerror(errno)};
    }
    LineInput input = descriptorInput(descriptor, nullptr, true);
    TextTable table = textTable(input, HISTOGRAM_NAMES);
    // The order of a file without a header; a header replaces it with its own.
    int columns[3] = {0, 1, 2}; // frequency, power, hits
    std::vector<HistogramRow> rows;
    for (;;) {
        const TableLineKind kind = readTableLine(table);
        if (kind == TableLineKind::END) {
            break;
        }
        switch (kind) {
        case TableLineKind::READ_ERROR:
            return PsdFault{0, readErrorText(input.error)};
        case TableLineKind::TOO_LONG:
            return PsdFault{table.lineNumber, std::string(LINE_TOO_LONG)};
        case TableLineKind::BAD_QUOTES:
            return PsdFault{table.lineNumber, "a quote is not closed where the field ends"};
        case TableLineKind::HEADER:
            // A header is accepted only before the first row, since a change of columns halfway
            // would give the rows two meanings.
            if (!rows.empty() || !namesHistogram(table)) {
                return PsdFault{table.lineNumber,
                                rows.empty() ? "the header does not name frequency, power and hits"
                                             : "a second header"};
            }
            columns[0] = columnIndex(table, FREQUENCY_COLUMN);
            columns[1] = columnIndex(table, POWER_COLUMN);
            columns[2] = columnIndex(table, HITS_COLUMN);
            continue;
        default:
            break;
        }
        // With a header, a row needs as many fields as the header has names, which may be more
        // than three; without one, exactly three. This also keeps the column indices below within
        // the row.
        const std::size_t expected = table.hasHeader ? table.columnNames.size() : 3;
        if (table.fields.size() != expected) {
            return PsdFault{table.lineNumber, std::to_string(table.fields.size()) +
                                                  " fields, not " + std::to_string(expected) +
                                                  " (frequency, power, hits)"};
        }
        const auto field = [&table, &columns](int i) {
            return table.fields[static_cast<std::size_t>(columns[i])];
        };
        HistogramRow row{0, 0, 0, table.lineNumber};
        long long power = 0;
        // Zero is refused here, unlike in a window's points, where it is left for the curve to
        // skip.
        if (!numberField(field(0), row.frequency) ||
            !(row.frequency > 0 && std::isfinite(row.frequency))) {
            return PsdFault{table.lineNumber, "the frequency is not a positive finite number"};
        }
        // These bounds fit an int, which makes the cast below exact. They also give the sum of
        // hits its limit: 200001 powers times 2^40 is about 2.2e17, well below a long long's
        // 9.2e18.
        if (!wholeField(field(1), -100000, 100000, power)) {
            return PsdFault{table.lineNumber, "the power is not a whole number of dB"};
        }
        row.power = static_cast<int>(power);
        // At most 2^40 hits a bin (a million years of windows), so that a frequency's hits,
        // over every whole dB a power may have, add up within a long long.
        if (!wholeField(field(2), 0, 1LL << 40, row.hits)) {
            return PsdFault{table.lineNumber,
                            "the hits are not a whole number from 0 to 1099511627776"};
        }
        rows.push_back(row);
    }
    if (rows.empty()) {
        return PsdFault{0, "holds no rows of frequency, power and hits"};
    }
    // Rows may come in any order. Sorting by frequency and then power brings the rows of a
    // frequency together and puts repeats next to each other, which the loop below relies on.
    std::stable_sort(rows.begin(), rows.end(), [](const HistogramRow& a, const HistogramRow& b) {
        return a.frequency < b.frequency || (a.frequency == b.frequency && a.power < b.power);
    });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HistogramRow& row = rows[i];
        // Comparing neighbours is enough after the sort. Two rows for one bin are refused rather
        // than added up.
        if (i > 0 && rows[i - 1].frequency == row.frequency && rows[i - 1].power == row.power) {
            const long long later = std::max(rows[i - 1].line, row.line);
            const long long earlier = std::min(rows[i - 1].line, row.line);
            return PsdFault{later,
                            "repeats the frequency and power of line " + std::to_string(earlier)};
        }
        // A new frequency opens a new list of bins. Rows (1, -120, 5), (0.1, -130, 2), (1, -121,
        // 3) give frequencies 0.1 and 1, the first with the bin (-130, 2), the second with (-121,
        // 3) and (-120, 5).
        if (histogram.frequencies.empty() || histogram.frequencies.back() != row.frequency) {
            histogram.frequencies.push_back(row.frequency);
            histogram.bins.emplace_back();
        }
        histogram.bins.back().push_back({row.power, row.hits});
    }
    return std::nullopt;
}

// Gives an empty table and sets `fault` where no curve can be made; on success `fault` is left as
// it was, so the caller should pass it in empty.
ModelTable windowCurve(const PsdWindow& window, std::string_view name, std::string& fault) {
    // curveOfArrays is given two pointers and a single count, so vectors of unequal length would
    // have it read past the end of the shorter one.
    if (window.frequencies.size() != window.powers.size()) {
        fault = "the window has " + std::to_string(window.frequencies.size()) +
                " frequencies and " + std::to_string(window.powers.size()) + " powers";
        return {};
    }
    CurveOfArrays made =
        curveOfArrays(name, {false /*frequency axis*/, LevelForm::ACCELERATION_DB},
                      window.frequencies.data(), window.powers.data(), window.frequencies.size());
    if (!made.fault.empty()) {
        // faultPoint, where set, is the index of the point at fault; it is turned into that
        // point's frequency, which says more to a reader than a position in the arrays.
        fault = made.faultPoint
                    ? "at " +
                          std::string(shortestText(window.frequencies[*made.faultPoint]).view()) +
                          " Hz: " + made.fault
                    : made.fault;
        return {};
    }
    // The curve is a member of a local object, which a plain return would copy; the move avoids
    // that.
    return std::move(made.curve);
}

} // namespace nlnm
