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

CurveRead readCurve(LineInput& input, const std::optional<CurveColumns>& headerless,
                    std::string_view name) {
    CurveRead read;
    CurveBuilder builder = curveBuilder(name);
    TextTable table = textTable(input, curveColumnNames());
    bool named = false;       // the columns are known, from a header or from `headerless`
    long long headerLine = 0; // the line of the header that named them
    HeaderColumns columns;
    std::size_t fieldCount = 2;
    std::string_view axisName;
    std::string_view levelName;
    int direction = 0; // +1 for a rising axis, -1 for a falling one, 0 before two points
    double previousAxis = 0;
    long long previousLine = 0;
    const auto fail = [&read](std::string why, long long line) {
        read.faultLine = line;
        read.fault = std::move(why);
        return std::move(read);
    };
    const auto failHere = [&fail, &table](std::string why) {
        return fail(std::move(why), table.lineNumber);
    };
    // Why the field of `column` is no number, as readNumberField found.
    const auto numberFault = [&table, &headerLine](NumberField kind, std::string_view columnName) {
        if (kind == NumberField::BELOW_NORMAL) {
            return std::string(columnName) + " is below the smallest normal double, 2.2e-308";
        }
        if (headerLine > 0 && areColumnNames(table.fields)) {
            return "a second header: the columns are named on line " + std::to_string(headerLine);
        }
        return std::string(columnName) + " is not a number";
    };
    // Takes the point of a line's axis value and value, or says in `pointFault` why not. A line
    // at 0 Hz, an FFT's DC bin, is skipped with a word.
    std::string pointFault;
    const auto takePoint = [&](double axis, double value) {
        const bool periodAxis = columns.columns.periodAxis;
        if (!periodAxis && axis == 0) {
            read.zeroHertzLines.push_back(table.lineNumber);
            return true;
        }
        const double period = periodAxis ? axis : 1 / axis;
        if (!(axis > 0 && std::isfinite(axis) && std::isfinite(period))) {
            pointFault = periodAxis ? "a period must be positive and finite"
                                    : "a frequency must be positive and finite";
            return false;
        }
        if (!std::isfinite(value)) {
            pointFault = "the level is not finite";
            return false;
        }
        if (!isDecibels(columns.columns.form) && !(value > 0)) {
            pointFault = "a density must be positive";
            return false;
        }
        if (builder.pointCount > 0) {
            if (axis == previousAxis) {
                pointFault =
                    "the point repeats the " + std::string(axisName) + " of the point before";
                return false;
            }
            const int step = axis > previousAxis ? 1 : -1;
            if (direction != 0 && step != direction) {
                pointFault = "out of order: " + std::string(axisName) +
                             " must rise throughout or fall throughout";
                return false;
            }
            direction = step;
        }
        const double level = accelerationDecibels(columns.columns.form, value, period);
        if (!(std::fabs(level) <= CURVE_LEVEL_LIMIT)) {
            pointFault =
                "the level is beyond 3000 dB either way, a density outside 1e-300 to 1e300";
            return false;
        }
        if (!addCurvePoint(builder, {period, level, periodAxis ? 0.0 : axis})) {
            pointFault = "the stretch from line " + std::to_string(previousLine) +
                         " has a slope beyond the doubles";
            return false;
        }
        previousAxis = axis;
        previousLine = table.lineNumber;
        return true;
    };
    // The numbers of a plain row, read straight from the input; room for a few columns, such as
    // an index that pandas adds.
    constexpr std::size_t MOST_ROW_NUMBERS = 8;
    double row[MOST_ROW_NUMBERS];
    for (;;) {
        if (named && fieldCount <= MOST_ROW_NUMBERS && readNumberRow(table, row, fieldCount)) {
            if (!takePoint(row[columns.axis], row[columns.level])) {
                return failHere(std::move(pointFault));
            }
            continue;
        }
        const TableLineKind kind = readTableLine(table);
        if (kind == TableLineKind::END) {
            break;
        }
        switch (kind) {
        case TableLineKind::END:
        case TableLineKind::DATA:
            break;
        case TableLineKind::READ_ERROR:
            return fail(std::string("read error: ") + std::strerror(input.error), 0);
        case TableLineKind::TOO_LONG:
            return failHere(std::string(LINE_TOO_LONG));
        case TableLineKind::BAD_QUOTES:
            return failHere("a quote is not closed where the field ends");
        case TableLineKind::HEADER: {
            if (headerLine > 0) {
                return failHere("a second header: the columns are named on line " +
                                std::to_string(headerLine));
            }
            HeaderColumns header = headerColumns(table);
            if (!header.fault.empty()) {
                // A comment that happens to be made of column names stays a comment.
                if (table.headerInComment) {
                    table.hasHeader = false;
                    continue;
                }
                return failHere(header.fault);
            }
            columns = header;
            named = true;
            headerLine = table.lineNumber;
            fieldCount = table.columnNames.size();
            axisName = columns.columns.periodAxis ? PERIOD_COLUMN : FREQUENCY_COLUMN;
            levelName = levelFormName(columns.columns.form);
            continue;
        }
        }
        // A line of fields.
        if (!named) {
            if (!headerless) {
                return fail("no header names its columns: name them with --psd-columns "
                            "AXIS,LEVEL, such as period_s,acceleration_db",
                            0);
            }
            columns.axis = 0;
            columns.level = 1;
            columns.columns = *headerless;
            named = true;
            axisName = columns.columns.periodAxis ? PERIOD_COLUMN : FREQUENCY_COLUMN;
            levelName = levelFormName(columns.columns.form);
        }
        if (table.fields.size() != fieldCount) {
            return failHere(fieldCountFault(table.fields.size(), fieldCount, table.hasHeader));
        }
        double axis = 0;
        double value = 0;
        const NumberField axisField =
            readNumberField(table.fields[static_cast<std::size_t>(columns.axis)], axis);
        if (axisField != NumberField::NUMBER) {
            return failHere(numberFault(axisField, axisName));
        }
        const NumberField levelField =
            readNumberField(table.fields[static_cast<std::size_t>(columns.level)], value);
        if (levelField != NumberField::NUMBER) {
            return failHere(numberFault(levelField, levelName));
        }
        if (!takePoint(axis, value)) {
            return failHere(std::move(pointFault));
        }
    }
    if (builder.pointCount < 2) {
        return fail(builder.pointCount == 0 ? "holds no points"
                                            : "holds one point: a curve needs two at least",
                    0);
    }
    read.curve = finishCurve(builder);
    return read;
}

} // namespace nlnm
