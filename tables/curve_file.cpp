#include "tables/curve_file.hpp"

#include "console/number_reader.hpp"
#include "console/plain_decimal.hpp"
#include "console/text_console.hpp"
#include "tables/text_table.hpp"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace nlnm {

namespace {

constexpr std::string_view FREQUENCY_COLUMN = "frequency_hz";
constexpr std::string_view PERIOD_COLUMN = "period_s";

constexpr LevelForm LEVEL_FORMS[] = {
    LevelForm::ACCELERATION_DB,  LevelForm::VELOCITY_DB,  LevelForm::DISPLACEMENT_DB,
    LevelForm::ACCELERATION_PSD, LevelForm::VELOCITY_PSD, LevelForm::DISPLACEMENT_PSD,
    LevelForm::ACCELERATION_ASD, LevelForm::VELOCITY_ASD, LevelForm::DISPLACEMENT_ASD,
};

bool isDecibels(LevelForm form) {
    return form == LevelForm::ACCELERATION_DB || form == LevelForm::VELOCITY_DB ||
           form == LevelForm::DISPLACEMENT_DB;
}

std::optional<LevelForm> levelFormInAnyCase(std::string_view name) {
    for (const LevelForm form : LEVEL_FORMS) {
        if (sameName(levelFormName(form), name)) {
            return form;
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> curveColumnNames() {
    std::vector<std::string_view> names{FREQUENCY_COLUMN, PERIOD_COLUMN};
    for (const LevelForm form : LEVEL_FORMS) {
        names.push_back(levelFormName(form));
    }
    return names;
}

enum class NumberField {
    NUMBER,
    NOT_A_NUMBER,
    BELOW_NORMAL, // nonzero, but below the smallest normal double: too few digits to be a level
};

// A field that is a number, all of it: an optional sign, digits with an optional point and
// exponent, or inf or nan in any case (which the checks then refuse by name rather than as
// text). Read by from_chars straight away, since a curve may hold millions of them; a number
// beyond the double range is read as the dialogue reads it, as infinity; one below the normal
// range, subnormal or too small for any double, is said to be so.
NumberField readNumberField(std::string_view field, double& value) {
    std::string_view digits = field;
    if (!digits.empty() && digits[0] == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits[0] == '-') {
            return NumberField::NOT_A_NUMBER;
        }
    }
    // Plain decimals, nearly every field of a curve, exactly and at once; the rest by from_chars.
    if (plainDecimalValue(digits, value)) {
        return NumberField::NUMBER;
    }
    const char* end = digits.data() + digits.size();
    const std::from_chars_result read = std::from_chars(digits.data(), end, value);
    if (read.ptr != end || digits.empty()) {
        return NumberField::NOT_A_NUMBER;
    }
    if (read.ec == std::errc::result_out_of_range) {
        value = numberPrefixValue(field);
    } else if (read.ec != std::errc()) {
        return NumberField::NOT_A_NUMBER;
    }
    const bool underflow = read.ec == std::errc::result_out_of_range && value == 0;
    const bool subnormal = value != 0 && std::fabs(value) < DBL_MIN;
    return underflow || subnormal ? NumberField::BELOW_NORMAL : NumberField::NUMBER;
}

// Whether every field names a column of a curve file: a header where points should be.
bool areColumnNames(const std::vector<std::string_view>& fields) {
    const std::vector<std::string_view> names = curveColumnNames();
    return std::all_of(fields.begin(), fields.end(), [&names](std::string_view field) {
        return std::any_of(names.begin(), names.end(),
                           [field](std::string_view name) { return sameName(name, field); });
    });
}

// The columns a header names, or why it names no curve.
struct HeaderColumns {
    int axis = -1;
    int level = -1;
    CurveColumns columns{};
    std::string fault;
};

HeaderColumns headerColumns(const TextTable& table) {
    HeaderColumns found;
    std::string axisNames;
    std::string levelNames;
    for (std::size_t i = 0; i < table.columnNames.size(); ++i) {
        const std::string& name = table.columnNames[i];
        const bool frequency = sameName(name, FREQUENCY_COLUMN);
        if (frequency || sameName(name, PERIOD_COLUMN)) {
            if (found.axis >= 0) {
                found.fault = "two axis columns, " + axisNames + " and " + name + ": one only";
                return found;
            }
            found.axis = static_cast<int>(i);
            found.columns.periodAxis = !frequency;
            axisNames = name;
        } else if (const std::optional<LevelForm> form = levelFormInAnyCase(name)) {
            if (found.level >= 0) {
                found.fault = "two level columns, " + levelNames + " and " + name + ": one only";
                return found;
            }
            found.level = static_cast<int>(i);
            found.columns.form = *form;
            levelNames = name;
        }
    }
    // What a header may name, as both faults list it.
    const std::string known = "the axis, " + std::string(AXIS_COLUMN_NAMES) +
                              ", and the level, one of " + levelColumnNames();
    if (found.axis < 0) {
        found.fault = "no axis column: a header names " + known;
    } else if (found.level < 0) {
        found.fault = "no level column: a header names " + known;
    }
    return found;
}

std::string fieldCountFault(std::size_t count, std::size_t expected, bool header) {
    return std::to_string(count) + (count == 1 ? " field" : " fields") +
           (header ? " where the header has " + std::to_string(expected) : ", not two");
}

// A curve file as it is read: its table, its columns once they are named (by its header, or
// for a file without one by the caller), and the points taken so far.
struct CurveReading {
    TextTable table;
    CurveIntake intake;
    CurveRead read{};
    bool named = false;       // the columns are known, from a header or from the caller
    long long headerLine = 0; // the line of the header that named them
    HeaderColumns columns{};
    std::size_t fieldCount = 2;
    std::string_view axisName{};
    std::string_view levelName{};
    std::string pointFault{}; // why takeCurvePoint refused a point
};

// Ends the reading with the fault `why` on `line` (0 for one of the whole file). False, which
// a stage gives for a fault.
bool refuseCurve(CurveReading& reading, std::string why, long long line) {
    reading.read.faultLine = line;
    reading.read.fault = std::move(why);
    return false;
}

// The same on the line last read.
bool refuseLine(CurveReading& reading, std::string why) {
    return refuseCurve(reading, std::move(why), reading.table.lineNumber);
}

void nameColumns(CurveReading& reading, const HeaderColumns& columns) {
    reading.columns = columns;
    reading.named = true;
    reading.axisName = columns.columns.periodAxis ? PERIOD_COLUMN : FREQUENCY_COLUMN;
    reading.levelName = levelFormName(columns.columns.form);
    reading.intake.columns = columns.columns;
}

// The header stage: the columns that the header just read names. A comment that happens to be
// made of column names, but names no curve, stays a comment.
bool takeCurveHeader(CurveReading& reading) {
    TextTable& table = reading.table;
    if (reading.headerLine > 0) {
        return refuseLine(reading, "a second header: the columns are named on line " +
                                       std::to_string(reading.headerLine));
    }
    const HeaderColumns header = headerColumns(table);
    if (!header.fault.empty()) {
        if (table.headerInComment) {
            table.hasHeader = false;
            return true;
        }
        return refuseLine(reading, header.fault);
    }
    nameColumns(reading, header);
    reading.headerLine = table.lineNumber;
    reading.fieldCount = table.columnNames.size();
    return true;
}

// Takes the point of the line's axis value and value. A line at 0 Hz, an FFT's DC bin, is
// skipped with a word. Inline, as it is asked for every point of a long file.
inline bool takeLinePoint(CurveReading& reading, double axis, double value) {
    const PointTaking taking = takeCurvePoint(reading.intake, axis, value, reading.table.lineNumber,
                                              "line", reading.pointFault);
    if (taking == PointTaking::ZERO_HERTZ) {
        reading.read.zeroHertzLines.push_back(reading.table.lineNumber);
    }
    return taking != PointTaking::REFUSED || refuseLine(reading, std::move(reading.pointFault));
}

// Why the field of the column `columnName` is no number, as readNumberField found.
std::string numberFault(const CurveReading& reading, NumberField kind,
                        std::string_view columnName) {
    if (kind == NumberField::BELOW_NORMAL) {
        return std::string(columnName) + " is below the smallest normal double, 2.2e-308";
    }
    if (reading.headerLine > 0 && areColumnNames(reading.table.fields)) {
        return "a second header: the columns are named on line " +
               std::to_string(reading.headerLine);
    }
    return std::string(columnName) + " is not a number";
}

// The row stage: the point of a line of fields. A file without a header has its columns named
// by `headerless` at its first line of fields, or is refused.
bool takeCurveRow(CurveReading& reading, const std::optional<CurveColumns>& headerless) {
    const TextTable& table = reading.table;
    if (!reading.named) {
        if (!headerless) {
            reading.read.columnsUnnamed = true;
            return refuseCurve(reading, std::string(COLUMNS_UNNAMED), 0);
        }
        HeaderColumns given;
        given.axis = 0;
        given.level = 1;
        given.columns = *headerless;
        nameColumns(reading, given);
    }
    if (table.fields.size() != reading.fieldCount) {
        return refuseLine(
            reading, fieldCountFault(table.fields.size(), reading.fieldCount, table.hasHeader));
    }
    double axis = 0;
    double value = 0;
    const NumberField axisField =
        readNumberField(table.fields[static_cast<std::size_t>(reading.columns.axis)], axis);
    if (axisField != NumberField::NUMBER) {
        return refuseLine(reading, numberFault(reading, axisField, reading.axisName));
    }
    const NumberField levelField =
        readNumberField(table.fields[static_cast<std::size_t>(reading.columns.level)], value);
    if (levelField != NumberField::NUMBER) {
        return refuseLine(reading, numberFault(reading, levelField, reading.levelName));
    }
    return takeLinePoint(reading, axis, value);
}

// Reads every line of the file, each a plain row of numbers straight from the input where it
// is one, else as readTableLine gives it. False where a line is refused.
bool readCurveLines(CurveReading& reading, const std::optional<CurveColumns>& headerless) {
    TextTable& table = reading.table;
    // The numbers of a plain row; room for a few columns, such as an index that pandas adds.
    constexpr std::size_t MOST_ROW_NUMBERS = 8;
    double row[MOST_ROW_NUMBERS];
    for (;;) {
        if (reading.named && reading.fieldCount <= MOST_ROW_NUMBERS &&
            readNumberRow(table, row, reading.fieldCount)) {
            if (!takeLinePoint(reading, row[reading.columns.axis], row[reading.columns.level])) {
                return false;
            }
            continue;
        }
        bool goOn = true;
        switch (readTableLine(table)) {
        case TableLineKind::END:
            return true;
        case TableLineKind::READ_ERROR:
            return refuseCurve(reading,
                               std::string("read error: ") + std::strerror(table.input->error), 0);
        case TableLineKind::TOO_LONG:
            return refuseLine(reading, std::string(LINE_TOO_LONG));
        case TableLineKind::BAD_QUOTES:
            return refuseLine(reading, "a quote is not closed where the field ends");
        case TableLineKind::HEADER:
            goOn = takeCurveHeader(reading);
            break;
        case TableLineKind::DATA:
            goOn = takeCurveRow(reading, headerless);
            break;
        }
        if (!goOn) {
            return false;
        }
    }
}

// The finish stage: the table of the points, which must be two at least.
void finishCurveReading(CurveReading& reading) {
    if (const std::optional<std::string_view> few = tooFewPoints(reading.intake)) {
        refuseCurve(reading, std::string(*few), 0);
        return;
    }
    reading.read.curve = finishCurve(reading.intake.builder);
}

} // namespace

std::string levelColumnNames() {
    std::string names;
    for (const LevelForm form : LEVEL_FORMS) {
        names += names.empty() ? "" : ", ";
        names += levelFormName(form);
    }
    return names;
}

std::optional<CurveColumns> curveColumnsNamed(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view axis = text.substr(0, comma);
    const std::optional<LevelForm> form = levelFormInAnyCase(text.substr(comma + 1));
    const bool period = sameName(axis, PERIOD_COLUMN);
    if (!form || !(period || sameName(axis, FREQUENCY_COLUMN))) {
        return std::nullopt;
    }
    return CurveColumns{period, *form};
}

std::string curveName(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // A dot at the start is part of the name (.noise), not an extension.
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0) {
        name = name.substr(0, dot);
    }
    return printableText(name.empty() ? path : name);
}

CurveIntake curveIntake(std::string_view name, CurveColumns columns) {
    return CurveIntake{curveBuilder(name), columns};
}

PointTaking takeCurvePoint(CurveIntake& intake, double axis, double value, long long place,
                           std::string_view placeWord, std::string& fault) {
    const bool periodAxis = intake.columns.periodAxis;
    if (!periodAxis && axis == 0) {
        return PointTaking::ZERO_HERTZ;
    }
    const double period = periodAxis ? axis : 1 / axis;
    if (!(axis > 0 && std::isfinite(axis) && std::isfinite(period))) {
        fault = periodAxis ? "a period must be positive and finite"
                           : "a frequency must be positive and finite";
        return PointTaking::REFUSED;
    }
    if (!std::isfinite(value)) {
        fault = "the level is not finite";
        return PointTaking::REFUSED;
    }
    if (!isDecibels(intake.columns.form) && !(value > 0)) {
        fault = "a density must be positive";
        return PointTaking::REFUSED;
    }
    const std::string_view axisName = periodAxis ? PERIOD_COLUMN : FREQUENCY_COLUMN;
    if (intake.builder.pointCount > 0) {
        if (axis == intake.previousAxis) {
            fault = "the point repeats the " + std::string(axisName) + " of the point before";
            return PointTaking::REFUSED;
        }
        const int step = axis > intake.previousAxis ? 1 : -1;
        if (intake.direction != 0 && step != intake.direction) {
            fault = "out of order: " + std::string(axisName) +
                    " must rise throughout or fall throughout";
            return PointTaking::REFUSED;
        }
        intake.direction = step;
    }
    const double level = accelerationDecibels(intake.columns.form, value, period);
    if (!(std::fabs(level) <= CURVE_LEVEL_LIMIT)) {
        fault = "the level is beyond 3000 dB either way, a density outside 1e-300 to 1e300";
        return PointTaking::REFUSED;
    }
    if (!addCurvePoint(intake.builder, {period, level, periodAxis ? 0.0 : axis})) {
        fault = "the stretch from " + std::string(placeWord) + ' ' +
                std::to_string(intake.previousPlace) + " has a slope beyond the doubles";
        return PointTaking::REFUSED;
    }
    intake.previousAxis = axis;
    intake.previousPlace = place;
    return PointTaking::TAKEN;
}

std::optional<std::string_view> tooFewPoints(const CurveIntake& intake) {
    if (intake.builder.pointCount >= 2) {
        return std::nullopt;
    }
    return intake.builder.pointCount == 0 ? "holds no points"
                                          : "holds one point: a curve needs two at least";
}

CurveOfArrays curveOfArrays(std::string_view name, CurveColumns columns, const double* axis,
                            const double* values, std::size_t count) {
    CurveOfArrays made;
    CurveIntake intake = curveIntake(name, columns);
    for (std::size_t i = 0; i < count; ++i) {
        const auto place = static_cast<long long>(i);
        switch (takeCurvePoint(intake, axis[i], values[i], place, "point", made.fault)) {
        case PointTaking::TAKEN:
            break;
        case PointTaking::ZERO_HERTZ:
            made.zeroHertzPoints.push_back(i);
            break;
        case PointTaking::REFUSED:
            made.faultPoint = i;
            return made;
        }
    }
    if (const std::optional<std::string_view> few = tooFewPoints(intake)) {
        made.fault = *few;
        return made;
    }
    made.curve = finishCurve(intake.builder);
    return made;
}

CurveRead readCurve(LineInput& input, const std::optional<CurveColumns>& headerless,
                    std::string_view name) {
    CurveReading reading{textTable(input, curveColumnNames()), curveIntake(name, {})};
    if (readCurveLines(reading, headerless)) {
        finishCurveReading(reading);
    }
    return std::move(reading.read);
}

} // namespace nlnm
