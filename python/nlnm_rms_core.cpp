// The figures from Python: the extension module under nlnm_rms, on the libraries of the program,
// so that every figure is the double that the CSV table writes. It takes and gives flat float64
// arrays; the package around it (nlnm_rms/__init__.py) gives them their shapes, their scalars and
// their named tuples. The GIL is released while the bands are answered, slice by slice, with
// Python's signal handlers run between slices: Ctrl-C stops a call of millions of bands at once.
#include "answer/band_answer.hpp"
#include "answer/band_columns.hpp"
#include "bands/band_request.hpp"
#include "console/line_input.hpp"
#include "console/plain_text.hpp"
#include "console/text_console.hpp"
#include "noise/model_registry.hpp"
#include "noise/model_table.hpp"
#include "program/command_line.hpp"
#include "program/csv_table.hpp"
#include "program/messages.hpp"
#include "program/record_run.hpp"
#include "records/station_response.hpp"
#include "station/psd_files.hpp"
#include "station/psd_writing.hpp"
#include "station/utc_time.hpp"
#include "station/window_selection.hpp"
#include "station/window_statistics.hpp"
#include "tables/curve_file.hpp"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sstream>
#include <system_error>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace py = pybind11;

namespace nlnm {

namespace {

// A model or a curve, as Python holds it. A model's entry of the registry is kept for the
// comparisons that need it; a curve has none.
struct NoiseTable {
    ModelTable table;
    const BuiltInModel* model = nullptr;
};

using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;
using KindArray = py::array_t<bool, py::array::c_style | py::array::forcecast>;

std::string quotedName(std::string_view name) {
    return "\"" + printableText(name) + "\"";
}

// "nlnm or nhnm": the keys that name one model.
std::string oneModelNames() {
    std::string names;
    const std::vector<BuiltInModel>& models = builtInModels();
    for (std::size_t k = 0; k < models.size(); ++k) {
        names += k == 0 ? "" : k + 1 == models.size() ? " or " : ", ";
        names += models[k].key;
    }
    return names;
}

// The built-in model that `name` names, in any case, as --model takes it; ValueError for
// "both" or any other name.
NoiseTable modelNamed(const std::string& name) {
    const std::optional<NoiseTables> chosen = modelsNamed(name);
    if (!chosen || chosen->models.size() != 1) {
        throw py::value_error(quotedName(name) +
                              (chosen ? " is not one model: " : " is not a model: ") +
                              oneModelNames());
    }
    return {chosen->models.front()->table, chosen->models.front()};
}

// Whether `name` is a built-in model's, in any case: a curve of that name would be taken for
// the model wherever the two are shown together.
bool isModelsName(std::string_view name) {
    const std::vector<BuiltInModel>& models = builtInModels();
    return std::any_of(models.begin(), models.end(), [name](const BuiltInModel& model) {
        return sameName(model.table.name, name);
    });
}

// A curve's table as pickle keeps it: its name, its columns as bytes, and the level and period
// where its last row ends. Every double goes as its bits, so that the curve comes back with the
// same figures to the last digit.
py::tuple curveState(const NoiseTable& curve) {
    if (curve.model != nullptr) {
        throw py::type_error("a model's table is not pickled: its name stands for it");
    }
    const ModelTable& table = curve.table;
    const auto rows = static_cast<std::size_t>(table.rowCount);
    const auto bytesOf = [rows](const auto* column) {
        return py::bytes(reinterpret_cast<const char*>(column), rows * sizeof(*column));
    };
    return py::make_tuple(std::string(table.name), bytesOf(table.period), bytesOf(table.startLevel),
                          bytesOf(table.decades), bytesOf(table.rowMeanSquares), table.endLevel,
                          table.longestPeriod);
}

// A column of `rows` values from the bytes of curveState, or false where they are not that.
template <typename T>
bool columnOfBytes(Column<T>& column, const std::string& bytes, std::size_t rows) {
    if (bytes.size() != rows * sizeof(T)) {
        return false;
    }
    reserveColumn(column, rows);
    std::memcpy(column.values.get(), bytes.data(), bytes.size());
    column.size = rows;
    return true;
}

// The curve that curveState kept, built as a curve's points build it.
NoiseTable curveOfState(const py::tuple& state) {
    const auto fault = [] { return py::value_error("not the state of a curve"); };
    if (state.size() != 7) {
        throw fault();
    }
    auto rows = std::make_shared<TableRows>();
    rows->name = state[0].cast<std::string>();
    const auto periods = state[1].cast<std::string>();
    const std::size_t count = periods.size() / sizeof(double);
    if (count == 0 || !columnOfBytes(rows->period, periods, count) ||
        !columnOfBytes(rows->startLevel, state[2].cast<std::string>(), count) ||
        !columnOfBytes(rows->decades, state[3].cast<std::string>(), count) ||
        !columnOfBytes(rows->rowMeanSquares, state[4].cast<std::string>(), count)) {
        throw fault();
    }
    rows->endLevel = state[5].cast<double>();
    ModelTable table = tableOfRows(std::move(rows), state[6].cast<double>(),
                                   -std::numeric_limits<double>::infinity(), "");
    table.anchoredAtStarts = true;
    return {std::move(table), nullptr};
}

// The message of a fault at element `index` of arrays, or of a scalar where `indexed` is false.
std::string elementMessage(std::string_view word, std::size_t index, bool indexed,
                           std::string_view why) {
    return indexed ? std::string(word) + ' ' + std::to_string(index) + ": " + std::string(why)
                   : std::string(why);
}

// One edge of every band: its values, and where some are periods, their kinds.
struct EdgeArrays {
    DoubleArray values;
    std::vector<EdgeKind> kinds;
    EdgeColumn column() const { return {values.data(), kinds.empty() ? nullptr : kinds.data()}; }
};

EdgeArrays edgeArrays(const DoubleArray& values, const std::optional<KindArray>& periods) {
    EdgeArrays edges{values, {}};
    if (periods) {
        if (periods->size() != values.size()) {
            throw py::value_error("an edge's kinds and values differ in number");
        }
        const bool* period = periods->data();
        edges.kinds.reserve(static_cast<std::size_t>(values.size()));
        for (py::ssize_t i = 0; i < values.size(); ++i) {
            edges.kinds.push_back(period[i] ? EdgeKind::PERIOD : EdgeKind::FREQUENCY);
        }
    }
    return edges;
}

std::size_t bandCount(const EdgeArrays& first, const EdgeArrays& second) {
    if (first.values.size() != second.values.size()) {
        throw py::value_error("f1 and f2 differ in number");
    }
    return static_cast<std::size_t>(first.values.size());
}

// `Count` fresh columns of `rows` doubles each, for the core to write, and the tuple of them.
template <std::size_t Count>
struct ResultColumns {
    std::array<DoubleArray, Count> arrays;
    double* data[Count];
    explicit ResultColumns(std::size_t rows) {
        for (std::size_t k = 0; k < Count; ++k) {
            arrays[k] = DoubleArray(static_cast<py::ssize_t>(rows));
            data[k] = arrays[k].mutable_data();
        }
    }
    // The columns, the first FIGURE_COUNT only for the figures that `writer` shows, then `extra`
    // where one is given.
    py::tuple tuple(FigureWriter writer, const py::object& extra = py::object()) const {
        py::list all;
        for (std::size_t k = 0; k < Count; ++k) {
            if (k >= FIGURE_COUNT || shows(ANSWER_FIGURES[k], writer)) {
                all.append(arrays[k]);
            }
        }
        if (extra) {
            all.append(extra);
        }
        return py::tuple(all);
    }
};

// Runs `work(start, size)` over rows 0 to `count` in slices, each with the GIL released, and
// between slices, with it held, runs Python's signal handlers: a KeyboardInterrupt (Ctrl-C)
// raised by them ends the call there. A band costs from a fraction of a microsecond to
// milliseconds (a wide band over a curve of many points), so each slice is sized from the time
// the last one took, to about SLICE_TIME: an interrupt is answered within a few of them, and
// the slices cost nothing beside the bands. Each row is worked as in one pass; the first fault
// that `work` gives ends the work and is returned.
template <typename Fault, typename Work>
std::optional<Fault> inSlices(std::size_t count, const Work& work) {
    using Clock = std::chrono::steady_clock;
    constexpr Clock::duration SLICE_TIME = std::chrono::milliseconds(20);
    constexpr std::size_t MOST_ROWS = std::size_t{1} << 20;
    std::size_t rows = 64;
    for (std::size_t start = 0; start < count;) {
        const std::size_t size = std::min(rows, count - start);
        std::optional<Fault> fault;
        Clock::duration took{};
        {
            py::gil_scoped_release released;
            const Clock::time_point begun = Clock::now();
            fault = work(start, size);
            took = Clock::now() - begun;
        }
        if (fault) {
            return fault;
        }
        start += size;
        if (PyErr_CheckSignals() != 0) {
            throw py::error_already_set();
        }
        if (took < SLICE_TIME / 2 && rows < MOST_ROWS) {
            rows *= 2;
        } else if (took > SLICE_TIME * 2 && rows > 1) {
            rows /= 2;
        }
    }
    return std::nullopt;
}

// One edge of rows start onwards.
EdgeColumn fromRow(EdgeColumn column, std::size_t start) {
    return {column.values + start, column.kinds != nullptr ? column.kinds + start : nullptr};
}

// A Python text read as the command line reads an edge, into `edge`; false with ValueError set
// where it is none. A text that has no UTF-8 (a lone surrogate) is read with the surrogate
// escaped, which no edge holds: it is refused and shown as it was given.
bool textEdge(PyObject* text, BandEdge& edge) {
    Py_ssize_t size = 0;
    const char* bytes = PyUnicode_AsUTF8AndSize(text, &size);
    std::string escaped;
    if (bytes == nullptr) {
        PyErr_Clear();
        escaped = py::reinterpret_steal<py::bytes>(
            PyUnicode_AsEncodedString(text, "utf-8", "backslashreplace"));
        bytes = escaped.data();
        size = static_cast<Py_ssize_t>(escaped.size());
    }
    const std::string_view edgeText(bytes, static_cast<std::size_t>(size));
    const EdgeReading reading = readBandEdge(edgeText, edge);
    if (reading != EdgeReading::EDGE || !escaped.empty()) {
        PyErr_SetString(PyExc_ValueError, edgeReadingFault(reading, edgeText).c_str());
        return false;
    }
    return true;
}

// The reading of one edge as the command line reads it: its value and whether it is a period.
std::pair<double, bool> edgeOfText(const py::str& text) {
    BandEdge edge{};
    if (!textEdge(text.ptr(), edge)) {
        throw py::error_already_set();
    }
    return {edge.value, edge.kind == EdgeKind::PERIOD};
}

// The rms or band levels of `table` over each band, and each band's note.
py::tuple answerBands(const NoiseTable& table, const DoubleArray& f1,
                      const std::optional<KindArray>& f1Periods, const DoubleArray& f2,
                      const std::optional<KindArray>& f2Periods, bool levels, bool indexed) {
    const EdgeArrays first = edgeArrays(f1, f1Periods);
    const EdgeArrays second = edgeArrays(f2, f2Periods);
    const std::size_t count = bandCount(first, second);
    ResultColumns<FIGURE_COUNT> figures(count);
    NoteColumn notes;
    notes.ofBand.reserve(count);
    const auto answer = table.model != nullptr ? answerBand : answerCurve;
    const BandFigures kind = levels ? BandFigures::LEVELS : BandFigures::RMS;
    const std::optional<BandFault> fault =
        inSlices<BandFault>(count, [&](std::size_t start, std::size_t size) {
            double* columns[FIGURE_COUNT];
            for (std::size_t f = 0; f < FIGURE_COUNT; ++f) {
                columns[f] = figures.data[f] + start;
            }
            std::optional<BandFault> sliceFault =
                answerBandColumns(table.table, answer, fromRow(first.column(), start),
                                  fromRow(second.column(), start), size, kind, columns, notes);
            if (sliceFault) {
                sliceFault->band += start;
            }
            return sliceFault;
        });
    if (fault) {
        throw py::value_error(elementMessage("band", fault->band, indexed, fault->why));
    }
    // One string object for each distinct note, shared by every band that has it, set in the
    // list by the C API: a million bands' notes in a few milliseconds.
    std::vector<py::str> texts(notes.texts.begin(), notes.texts.end());
    py::list noteList(count);
    for (std::size_t i = 0; i < count; ++i) {
        PyObject* text = texts[notes.ofBand[i]].ptr();
        Py_INCREF(text);
        PyList_SET_ITEM(noteList.ptr(), static_cast<py::ssize_t>(i), text);
    }
    // Python's Figures holds the rms figures, whose levels are NaN where they have none.
    return figures.tuple(SHOWN_AS_RMS, noteList);
}

// One edge given alone: a float (numpy's float64 is one), an int (not a bool) or a text, read
// into `edge`. False, with no Python error set, for any other object, which goes the way of
// arrays; false with the error set where the object is one of these but no edge.
bool singleEdge(PyObject* object, BandEdge& edge) {
    if (PyFloat_Check(object) || PyLong_CheckExact(object)) {
        edge = {PyFloat_Check(object) ? PyFloat_AS_DOUBLE(object) : PyLong_AsDouble(object),
                EdgeKind::FREQUENCY};
        return !PyErr_Occurred();
    }
    if (!PyUnicode_CheckExact(object)) {
        return false;
    }
    return textEdge(object, edge);
}

// How many figures Python's Figures holds.
constexpr std::size_t RMS_FIGURE_COUNT = [] {
    std::size_t count = 0;
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        count += shows(figure, SHOWN_AS_RMS) ? 1 : 0;
    }
    return count;
}();

// one_band(Figures, table, f1, f2, levels): the figures and the note of `table` over the band f1
// to f2, each given alone, as a Figures tuple; None where either edge is of another kind (an
// array, a list), for the way of arrays. Through the same code as a row of answerBands, so its
// figures are the same doubles, but with no arrays made and no argument parsed beyond the C
// API's own: a band costs a tenth of a microsecond, and a call alone would otherwise cost ten
// times that. The GIL is kept: one band costs less than releasing it.
PyObject* oneBand(PyObject* /*module*/, PyObject* const* arguments, Py_ssize_t count) {
    py::detail::make_caster<NoiseTable> tableCaster;
    if (count != 5 || !PyType_Check(arguments[0]) ||
        !PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(arguments[0]), &PyTuple_Type) ||
        !tableCaster.load(arguments[1], false)) {
        PyErr_SetString(PyExc_TypeError, "one_band(Figures, table, f1, f2, levels)");
        return nullptr;
    }
    BandEdge first{};
    BandEdge second{};
    if (!singleEdge(arguments[2], first) || !singleEdge(arguments[3], second)) {
        if (PyErr_Occurred()) {
            return nullptr;
        }
        Py_RETURN_NONE;
    }
    try {
        const NoiseTable& table = py::detail::cast_op<const NoiseTable&>(tableCaster);
        const bool levels = PyObject_IsTrue(arguments[4]) == 1;
        double figures[FIGURE_COUNT];
        double* columns[FIGURE_COUNT];
        for (std::size_t f = 0; f < FIGURE_COUNT; ++f) {
            columns[f] = &figures[f];
        }
        NoteColumn notes;
        if (const std::optional<BandFault> fault = answerBandColumns(
                table.table, table.model != nullptr ? answerBand : answerCurve,
                {&first.value, &first.kind}, {&second.value, &second.kind}, 1,
                levels ? BandFigures::LEVELS : BandFigures::RMS, columns, notes)) {
            PyErr_SetString(PyExc_ValueError, std::string(fault->why).c_str());
            return nullptr;
        }
        // Made as tuple.__new__(Figures, fields) makes it, without its copies: a named tuple's
        // own __new__ is Python.
        py::str note(notes.texts[notes.ofBand[0]]);
        // Python's Figures holds the figures shown as rms, then the note.
        auto* type = reinterpret_cast<PyTypeObject*>(arguments[0]);
        PyObject* answer = type->tp_alloc(type, static_cast<Py_ssize_t>(RMS_FIGURE_COUNT + 1));
        if (answer == nullptr) {
            return nullptr;
        }
        Py_ssize_t field = 0;
        for (std::size_t f = 0; f < FIGURE_COUNT; ++f) {
            if (shows(ANSWER_FIGURES[f], SHOWN_AS_RMS)) {
                PyTuple_SET_ITEM(answer, field++, PyFloat_FromDouble(figures[f]));
            }
        }
        PyTuple_SET_ITEM(answer, field, note.release().ptr());
        return answer;
    } catch (py::error_already_set& error) {
        error.restore();
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
    }
    return nullptr;
}

// A curve against a model over each band: the dB per figure, the common part's edges, the
// shares below and above, and the crossings of every band in one array with each band's start.
py::tuple compareBands(const NoiseTable& curve, const std::string& modelName, const DoubleArray& f1,
                       const std::optional<KindArray>& f1Periods, const DoubleArray& f2,
                       const std::optional<KindArray>& f2Periods, bool indexed) {
    const NoiseTable model = modelNamed(modelName);
    const EdgeArrays first = edgeArrays(f1, f1Periods);
    const EdgeArrays second = edgeArrays(f2, f2Periods);
    const std::size_t count = bandCount(first, second);
    ResultColumns<FIGURE_COUNT + 4> fields(count);
    ComparisonColumns columns{};
    std::copy_n(fields.data, FIGURE_COUNT, columns.decibels);
    columns.commonLower = fields.data[FIGURE_COUNT];
    columns.commonUpper = fields.data[FIGURE_COUNT + 1];
    columns.belowPercent = fields.data[FIGURE_COUNT + 2];
    columns.abovePercent = fields.data[FIGURE_COUNT + 3];
    CrossingColumn crossings;
    crossings.starts.reserve(count + 1);
    columns.crossings = &crossings;
    // Every column of the comparison is moved on to the slice's first row; a column added to
    // ComparisonColumns must be moved on here too.
    static_assert(sizeof(ComparisonColumns) == (FIGURE_COUNT + 5) * sizeof(double*));
    const std::optional<BandFault> fault =
        inSlices<BandFault>(count, [&](std::size_t start, std::size_t size) {
            ComparisonColumns slice{};
            for (std::size_t f = 0; f < FIGURE_COUNT; ++f) {
                slice.decibels[f] = columns.decibels[f] + start;
            }
            slice.commonLower = columns.commonLower + start;
            slice.commonUpper = columns.commonUpper + start;
            slice.belowPercent = columns.belowPercent + start;
            slice.abovePercent = columns.abovePercent + start;
            slice.crossings = columns.crossings;
            // Each slice opens with the start of its first band's crossings, which the slice
            // before closed with: one of them is kept.
            if (start > 0) {
                crossings.starts.pop_back();
            }
            std::optional<BandFault> sliceFault =
                compareBandColumns(curve.table, *model.model, fromRow(first.column(), start),
                                   fromRow(second.column(), start), size, slice);
            if (sliceFault) {
                sliceFault->band += start;
            }
            return sliceFault;
        });
    if (fault) {
        throw py::value_error(elementMessage("band", fault->band, indexed, fault->why));
    }
    const std::vector<std::size_t>& starts = crossings.starts;
    py::array_t<std::int64_t> startArray(static_cast<py::ssize_t>(starts.size()));
    std::copy(starts.begin(), starts.end(), startArray.mutable_data());
    return fields.tuple(
        SHOWN_IN_COMPARISONS,
        py::make_tuple(
            DoubleArray(static_cast<py::ssize_t>(crossings.values.size()), crossings.values.data()),
            startArray));
}

// The table's level in dB at each frequency, per figure.
py::tuple tableLevels(const NoiseTable& table, const DoubleArray& frequencies, bool indexed) {
    const auto count = static_cast<std::size_t>(frequencies.size());
    ResultColumns<FIGURE_COUNT> figures(count);
    const std::optional<std::size_t> fault =
        inSlices<std::size_t>(count, [&](std::size_t start, std::size_t size) {
            double* columns[FIGURE_COUNT];
            for (std::size_t f = 0; f < FIGURE_COUNT; ++f) {
                columns[f] = figures.data[f] + start;
            }
            std::optional<std::size_t> sliceFault =
                levelColumns(table.table, frequencies.data() + start, size, columns);
            if (sliceFault) {
                *sliceFault += start;
            }
            return sliceFault;
        });
    if (fault) {
        throw py::value_error(
            elementMessage("point", *fault, indexed, "a frequency must be positive and finite"));
    }
    return figures.tuple(SHOWN_AS_DENSITY);
}

// The edges of a grid, as the CSV table gives them, in Hz.
py::tuple gridEdges(double f1, bool f1Period, double f2, bool f2Period, int stepsPerBase,
                    double base, bool centred) {
    BandRequest request{};
    request.first = {f1, f1Period ? EdgeKind::PERIOD : EdgeKind::FREQUENCY};
    request.second = {f2, f2Period ? EdgeKind::PERIOD : EdgeKind::FREQUENCY};
    request.stepsPerBase = stepsPerBase;
    request.base = base;
    request.centred = centred;
    if (const std::optional<std::string_view> fault =
            gridFault(request, request.first, request.second)) {
        throw py::value_error(std::string(*fault));
    }
    std::vector<double> lower;
    std::vector<double> upper;
    FrequencyBand band{};
    std::optional<std::string_view> refusal;
    for (long long k = 0; requestedBand(request, k, band, refusal); ++k) {
        if (refusal) {
            throw py::value_error(
                elementMessage("band", static_cast<std::size_t>(k), true, *refusal));
        }
        lower.push_back(band.f1);
        upper.push_back(band.f2);
    }
    const auto size = static_cast<py::ssize_t>(lower.size());
    return py::make_tuple(DoubleArray(size, lower.data()), DoubleArray(size, upper.data()));
}

// The columns of a curve given as arrays, named as a file's header names them, in any case.
CurveColumns curveColumnsOf(const std::string& axisKind, const std::string& form) {
    if (const std::optional<CurveColumns> columns = curveColumnsNamed(axisKind + "," + form)) {
        return *columns;
    }
    // Which of the two is wrong: the axis is known where it goes with any level form.
    const std::string anyForm(levelFormName(LevelForm::ACCELERATION_DB));
    if (!curveColumnsNamed(axisKind + "," + anyForm)) {
        throw py::value_error(quotedName(axisKind) +
                              " is not an axis: " + std::string(AXIS_COLUMN_NAMES));
    }
    throw py::value_error(quotedName(form) + " is not a level form: " + levelColumnNames());
}

// A curve from two arrays, and the indices of the points at 0 Hz that were skipped.
py::tuple curveOfPoints(const DoubleArray& axis, const DoubleArray& level,
                        const std::string& axisKind, const std::string& form,
                        const std::string& name) {
    if (axis.size() != level.size()) {
        throw py::value_error("the axis has " + std::to_string(axis.size()) +
                              " points and the level " + std::to_string(level.size()));
    }
    const CurveColumns columns = curveColumnsOf(axisKind, form);
    if (isModelsName(name)) {
        throw py::value_error(quotedName(name) + " is a model's name");
    }
    CurveOfArrays made;
    {
        py::gil_scoped_release released;
        made = curveOfArrays(name, columns, axis.data(), level.data(),
                             static_cast<std::size_t>(axis.size()));
    }
    if (!made.fault.empty()) {
        throw py::value_error(made.faultPoint
                                  ? elementMessage("point", *made.faultPoint, true, made.fault)
                                  : "the curve " + made.fault);
    }
    return py::make_tuple(NoiseTable{std::move(made.curve), nullptr}, made.zeroHertzPoints);
}

// A curve file as --psd reads it: the curve, and the warnings for rows at 0 Hz. An OSError
// where the file cannot be opened or read, a ValueError naming the file and line for what it
// holds.
py::tuple curveOfFile(const std::string& path, const std::optional<std::string>& columnsText) {
    std::optional<CurveColumns> headerless;
    if (columnsText) {
        headerless = curveColumnsNamed(*columnsText);
        if (!headerless) {
            throw py::value_error(
                "columns takes \"AXIS,LEVEL\": " + std::string(AXIS_COLUMN_NAMES) +
                ", then one of " + levelColumnNames() + "; not " + quotedName(*columnsText));
        }
    }
    // open() would read the name only up to its first NUL, and so open another file: refused
    // as Python's own open() refuses it.
    if (path.find('\0') != std::string::npos) {
        throw py::value_error("embedded null byte");
    }
    CurveRead read;
    int error = 0;
    {
        py::gil_scoped_release released;
        const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            error = errno;
        } else {
            LineInput input = descriptorInput(descriptor, nullptr, true);
            read = readCurve(input, headerless, curveName(path));
            error = input.error;
            close(descriptor);
        }
    }
    if (error != 0) {
        errno = error;
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
        throw py::error_already_set();
    }
    if (read.columnsUnnamed) {
        read.fault += ": name them with columns=\"AXIS,LEVEL\", such as "
                      "columns=\"period_s,acceleration_db\"";
    }
    if (!read.fault.empty()) {
        throw py::value_error(messageText(read.fault, path, read.faultLine));
    }
    if (isModelsName(read.curve.name)) {
        throw py::value_error(
            messageText(printableText(read.curve.name) + " is a model's name", path));
    }
    std::vector<std::string> warnings;
    for (const long long line : read.zeroHertzLines) {
        warnings.push_back(messageText("0 Hz skipped", path, line));
    }
    return py::make_tuple(NoiseTable{std::move(read.curve), nullptr}, warnings);
}

// A window of a station's file as Python holds it: its PSD as read, and the curve its points
// make, named by its target as the CSV table names it.
struct StationWindow {
    PsdWindow psd;
    std::string target;
    NoiseTable curve;
};

// The windows of a station's file that a selection took, in the file's order. Windows are
// shared, not copied, by the sets that a subset of windows makes. The percentile curves gather
// the powers of every window taken, as --percentiles does, those whose points make no curve too:
// a file's set keeps them in `gathered`; a subset gathers its own windows.
struct StationWindows {
    std::string path;
    std::vector<std::shared_ptr<const StationWindow>> windows;
    std::vector<std::shared_ptr<const StationWindow>> gathered;
};

// A file's path as the core reads it: refused with a NUL in it, as Python's open() refuses it
// (open() would read the name only up to it); OSError with the path where it cannot be opened.
void checkReadable(const std::string& path) {
    if (path.find('\0') != std::string::npos) {
        throw py::value_error("embedded null byte");
    }
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
        throw py::error_already_set();
    }
    close(descriptor);
}

// A time of a window selection, as --from and --to read it: microseconds since 1970 UTC.
UtcMicros selectionTime(const std::string& text, const std::string& name) {
    std::optional<UtcMicros> time;
    if (const std::optional<std::string> fault = readTimeOption(text, time)) {
        throw py::value_error(name +
                              " takes an ISO 8601 date or time in UTC, such as 2013-01-06 or "
                              "2013-01-06T12:00:00: " +
                              *fault);
    }
    return *time;
}

// One option of the selection read by its reader, refused in the option's words.
void readSelectionText(std::optional<std::string> (*readSelection)(std::string_view,
                                                                   WindowSelection&),
                       const std::optional<std::string>& text, const char* name,
                       WindowSelection& selection) {
    if (!text) {
        return;
    }
    if (const std::optional<std::string> fault = readSelection(*text, selection)) {
        throw py::value_error(std::string(name) + ": " + *fault);
    }
}

// The curves of the windows `taken` from the file at `path`, made on several threads (a
// window's curve costs about as much as reading it), added to `set`; a window whose points make
// no curve is gathered, not kept, with its warning.
void makeWindowCurves(const std::vector<std::shared_ptr<StationWindow>>& taken,
                      const std::string& path, StationWindows& set,
                      std::vector<std::pair<long long, std::string>>& warnings) {
    std::vector<std::string> faults(taken.size());
    const std::size_t runs = runCount(taken.size(), 512);
    makeRuns(runs, [&](std::size_t run) {
        for (std::size_t w = run; w < taken.size(); w += runs) {
            taken[w]->curve.table = windowCurve(taken[w]->psd, taken[w]->target, faults[w]);
        }
    });
    for (std::size_t w = 0; w < taken.size(); ++w) {
        const PsdWindow& window = taken[w]->psd;
        set.gathered.push_back(taken[w]);
        if (!faults[w].empty()) {
            const std::string description =
                printableText(taken[w]->target) +
                (window.start != NO_TIME ? " at " + utcTimeText(window.start) : "");
            warnings.emplace_back(window.firstLine, messageText(description + ": " + faults[w],
                                                                path, window.firstLine));
            continue;
        }
        set.windows.push_back(taken[w]);
    }
}

// The windows of the long table or PSD XML document at `path` that the selection takes, and
// the warnings for windows skipped (fewer than two frequencies, points that make no curve), as
// the CSV table says them. OSError where the file cannot be opened, ValueError naming the file
// and line where it is wrong or is no file of windows.
py::tuple windowsOfFile(const std::string& path, std::optional<UtcMicros> from,
                        std::optional<UtcMicros> to, const std::optional<std::string>& hours,
                        const std::optional<std::string>& weekdays,
                        const std::optional<std::string>& utcOffset) {
    WindowSelection selection;
    selection.from = from;
    selection.to = to;
    if (from && to && !(*from < *to)) {
        throw py::value_error("start must come before end: no window could start in between");
    }
    readSelectionText(readHoursOption, hours, "hours", selection);
    readSelectionText(readWeekdaysOption, weekdays, "weekdays", selection);
    readSelectionText(readUtcOffsetOption, utcOffset, "utc_offset", selection);
    checkReadable(path);
    const PsdFileKind kind = psdFileKind(path);
    if (kind == PsdFileKind::CURVE) {
        throw py::value_error(messageText("not a file of a station's windows (a long table of "
                                          "PSDs or a PSD XML document): read_curve reads a curve",
                                          path));
    }
    if (kind == PsdFileKind::HISTOGRAM) {
        throw py::value_error(messageText("a PDF file has no windows, only the hits of all of "
                                          "them: read_pdf gives its percentile curves",
                                          path));
    }
    StationWindows set{path, {}, {}};
    // The warnings by the line they name, put in the file's order once the curves are made.
    std::vector<std::pair<long long, std::string>> warnings;
    std::optional<PsdFault> refusal;
    {
        py::gil_scoped_release released;
        const std::string fileName = curveName(path);
        PsdReader reader;
        refusal = openPsdReader(path, kind, reader);
        PsdFault fault;
        std::vector<std::shared_ptr<StationWindow>> taken;
        bool anyWindow = false;
        while (!refusal) {
            auto window = std::make_shared<StationWindow>();
            const WindowRead read = readPsdWindow(reader, window->psd, fault);
            if (read == WindowRead::END) {
                // A file of no window is wrong, as it is on the command line.
                if (!anyWindow) {
                    refusal = PsdFault{0, "holds no window of PSDs"};
                }
                break;
            }
            if (read == WindowRead::FAULT) {
                refusal = fault;
                break;
            }
            if (read == WindowRead::SKIPPED) {
                warnings.emplace_back(fault.line, messageText(fault.why, path, fault.line));
                continue;
            }
            anyWindow = true;
            if (windowTaken(selection, window->psd.start)) {
                window->target = window->psd.target.empty() ? fileName : window->psd.target;
                taken.push_back(std::move(window));
            }
        }
        makeWindowCurves(taken, path, set, warnings);
        std::stable_sort(warnings.begin(), warnings.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    if (refusal) {
        throw py::value_error(messageText(refusal->why, path, refusal->line));
    }
    std::vector<std::string> messages;
    for (auto& warning : warnings) {
        messages.push_back(std::move(warning.second));
    }
    return py::make_tuple(std::move(set), messages);
}

// A fault of the records or the StationXML as the command line says it: the file, and its
// record or line.
std::string recordFaultMessage(const RecordFault& fault) {
    return messageText(recordFaultText(fault), fault.path, fault.line);
}

// The windows computed from the miniSEED records at `paths` with the StationXML at `response`,
// of `channel` where the records hold several, on `jobs` threads (0: one a core), and the notes
// of what was left out, as the command line says them. ValueError naming the file (and its
// record or line) where the records or the StationXML are wrong, or no window is computed.
py::tuple windowsOfRecords(const std::vector<std::string>& paths, const std::string& response,
                           const std::string& channel, unsigned jobs) {
    if (paths.empty()) {
        throw py::value_error("no records: give the miniSEED files to read");
    }
    for (const std::string& path : paths) {
        checkReadable(path);
    }
    checkReadable(response);
    RecordPsdRequest request{paths, response, channel,
                             jobs != 0 ? jobs : std::max(1u, std::thread::hardware_concurrency())};
    RecordPsds psds;
    std::optional<RecordFault> fault;
    StationWindows set{paths.front(), {}, {}};
    std::vector<std::pair<long long, std::string>> warnings;
    {
        py::gil_scoped_release released;
        fault = computeRecordPsds(request, psds);
        if (!fault && !psds.windows.empty()) {
            std::vector<std::shared_ptr<StationWindow>> taken;
            for (PsdWindow& psd : psds.windows) {
                auto window = std::make_shared<StationWindow>();
                window->psd = std::move(psd);
                window->target = psds.target;
                taken.push_back(std::move(window));
            }
            makeWindowCurves(taken, paths.front(), set, warnings);
        }
    }
    if (fault) {
        throw py::value_error(recordFaultMessage(*fault));
    }
    if (psds.windows.empty()) {
        throw py::value_error(messageText(noWindowText(psds), paths.front()));
    }
    std::vector<std::string> messages;
    for (const auto& [file, note] : recordNotes(psds, response, paths.front())) {
        messages.push_back(messageText(note, file));
    }
    for (auto& warning : warnings) {
        messages.push_back(std::move(warning.second));
    }
    return py::make_tuple(std::move(set), messages, psds.target);
}

// The pieces of a network's run, each a task that a cluster's worker runs on the files at the
// paths it is given (python/nlnm_rms/network.py): small answers, faults in the program's words
// rather than raised, so that a bad file fails its own task alone.

// A path that the C library would read only up to its NUL, said as open() says it.
std::optional<std::string> nulFault(const std::string& path) {
    if (path.find('\0') != std::string::npos) {
        return messageText("embedded null byte", path);
    }
    return std::nullopt;
}

// The channels of one miniSEED file and the UTC days each touches (their starts, rising), from
// the records' headers alone; or, with no channels, the file's fault.
py::tuple recordDays(const std::string& path) {
    if (const std::optional<std::string> fault = nulFault(path)) {
        return py::make_tuple(py::list(), *fault);
    }
    std::vector<std::pair<std::string, std::vector<UtcMicros>>> channels;
    std::optional<RecordFault> fault;
    {
        py::gil_scoped_release released;
        RecordIndex index;
        fault = indexRecords({path}, index);
        if (fault) {
            index.channels.clear();
        }
        for (const auto& [channel, records] : index.channels) {
            std::vector<UtcMicros> days;
            for (const RecordPlace& record : records) {
                const UtcMicros last = sampleTime(record.start, record.rate, record.samples) - 1;
                for (UtcMicros day = record.start - timeOfDay(record.start, 0); day <= last;
                     day += MICROS_PER_DAY) {
                    days.push_back(day);
                }
            }
            std::sort(days.begin(), days.end());
            days.erase(std::unique(days.begin(), days.end()), days.end());
            channels.emplace_back(channel, std::move(days));
        }
    }
    if (fault) {
        return py::make_tuple(py::list(), recordFaultMessage(*fault));
    }
    return py::make_tuple(channels, std::string());
}

// The channels that the StationXML at `path` gives a response for, in its order; or, with none,
// the file's fault.
py::tuple responseChannels(const std::string& path) {
    if (const std::optional<std::string> fault = nulFault(path)) {
        return py::make_tuple(py::list(), *fault);
    }
    std::vector<std::string> ids;
    std::optional<ResponseFault> fault;
    {
        py::gil_scoped_release released;
        std::vector<ChannelResponse> channels;
        fault = readStationXml(path, channels);
        for (const ChannelResponse& channel : channels) {
            if (!channel.epochs.empty()) {
                ids.push_back(channel.id);
            }
        }
    }
    if (fault) {
        return py::make_tuple(py::list(), messageText(fault->why, path, fault->line));
    }
    return py::make_tuple(ids, std::string());
}

// One channel's PSDs of the UTC day that starts at `day`, from `paths` (the files that hold its
// records of that day), on one thread: the windows that day has in a run of all the channel's
// files. Gives the day's rows of the long table, exactly as --psd-out writes them and without
// the header; the count of windows; what was left out (windows in no epoch, across the edge of
// one, of a dead channel, and whether the response was a sensitivity alone); and the fault,
// empty where there is none.
py::tuple channelDayPsds(const std::vector<std::string>& paths, const std::string& response,
                         const std::string& channel, UtcMicros day) {
    std::string fault;
    for (const std::string& path : paths) {
        if (fault.empty()) {
            fault = nulFault(path).value_or("");
        }
    }
    if (fault.empty()) {
        fault = nulFault(response).value_or("");
    }
    std::string rows;
    RecordPsds psds;
    if (fault.empty()) {
        py::gil_scoped_release released;
        const RecordPsdRequest request{paths, response, channel, 1, day, day + MICROS_PER_DAY};
        if (const std::optional<RecordFault> computed = computeRecordPsds(request, psds)) {
            fault = recordFaultMessage(*computed);
            psds.windows.clear();
        }
        for (const PsdWindow& window : psds.windows) {
            appendLongTableRows(window, rows);
        }
    }
    const RecordPsdNotes& notes = psds.notes;
    return py::make_tuple(py::bytes(rows), psds.windows.size(),
                          py::make_tuple(notes.windowsOutsideEpochs, notes.windowsAcrossEpochs,
                                         notes.deadWindows, notes.sensitivityOnly),
                          fault);
}

// What a channel's days left out, summed as channelDayPsds gives them (`left`), said as
// --records says it of the StationXML `response` and the first records file `records`; and
// where the channel has no window at all, why, as a fault.
py::tuple channelNotes(const std::string& channel, const std::string& response,
                       const std::string& records,
                       const std::tuple<long long, long long, long long, bool>& left,
                       std::size_t windows) {
    RecordPsds psds;
    psds.target = channel;
    std::tie(psds.notes.windowsOutsideEpochs, psds.notes.windowsAcrossEpochs,
             psds.notes.deadWindows, psds.notes.sensitivityOnly) = left;
    std::vector<std::string> messages;
    for (const auto& [file, note] : recordNotes(psds, response, records)) {
        messages.push_back(messageText(note, file));
    }
    return py::make_tuple(messages, windows == 0 ? messageText(noWindowText(psds), records) : "");
}

// The windows at `indices` (each within the set) as a set of their own.
StationWindows
windowSubset(const StationWindows& set,
             const py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>& indices) {
    StationWindows subset{set.path, {}, {}};
    subset.windows.reserve(static_cast<std::size_t>(indices.size()));
    const std::int64_t* index = indices.data();
    for (py::ssize_t k = 0; k < indices.size(); ++k) {
        if (index[k] < 0 || static_cast<std::size_t>(index[k]) >= set.windows.size()) {
            throw py::index_error("window " + std::to_string(index[k]) + " is not in the set");
        }
        subset.windows.push_back(set.windows[static_cast<std::size_t>(index[k])]);
    }
    subset.gathered = subset.windows;
    return subset;
}

// Each window's times, NO_TIME (numpy's NaT) where it has none.
py::array_t<std::int64_t> windowTimes(const StationWindows& set, bool ends) {
    py::array_t<std::int64_t> times(static_cast<py::ssize_t>(set.windows.size()));
    std::int64_t* time = times.mutable_data();
    for (const auto& window : set.windows) {
        *time++ = ends ? window->psd.end : window->psd.start;
    }
    return times;
}

// The rms or band levels of each window over each band: window w's band b at w * bands + b,
// and the notes in the same order, as answerBands gives them for one curve.
py::tuple answerWindows(const StationWindows& set, const DoubleArray& f1,
                        const std::optional<KindArray>& f1Periods, const DoubleArray& f2,
                        const std::optional<KindArray>& f2Periods, bool levels, bool indexed) {
    const EdgeArrays first = edgeArrays(f1, f1Periods);
    const EdgeArrays second = edgeArrays(f2, f2Periods);
    const std::size_t bands = bandCount(first, second);
    const std::size_t windows = set.windows.size();
    ResultColumns<FIGURE_COUNT> figures(windows * bands);
    NoteColumn notes;
    notes.ofBand.reserve(windows * bands);
    const BandFigures kind = levels ? BandFigures::LEVELS : BandFigures::RMS;
    const std::optional<BandFault> fault =
        inSlices<BandFault>(windows, [&](std::size_t start, std::size_t size) {
            for (std::size_t w = start; w < start + size; ++w) {
                double* columns[FIGURE_COUNT];
                for (std::size_t f = 0; f < FIGURE_COUNT; ++f) {
                    columns[f] = figures.data[f] + w * bands;
                }
                if (std::optional<BandFault> windowFault =
                        answerBandColumns(set.windows[w]->curve.table, answerCurve, first.column(),
                                          second.column(), bands, kind, columns, notes)) {
                    return windowFault;
                }
            }
            return std::optional<BandFault>();
        });
    if (fault) {
        throw py::value_error(elementMessage("band", fault->band, indexed, fault->why));
    }
    std::vector<py::str> texts(notes.texts.begin(), notes.texts.end());
    py::list noteList(notes.ofBand.size());
    for (std::size_t i = 0; i < notes.ofBand.size(); ++i) {
        PyObject* text = texts[notes.ofBand[i]].ptr();
        Py_INCREF(text);
        PyList_SET_ITEM(noteList.ptr(), static_cast<py::ssize_t>(i), text);
    }
    return figures.tuple(SHOWN_AS_RMS, noteList);
}

// Each window against a model over each band, as compareBands gives it for one curve, window
// w's band b at w * bands + b; the crossings of every window's bands in one array with the start
// of each.
py::tuple compareWindows(const StationWindows& set, const std::string& modelName,
                         const DoubleArray& f1, const std::optional<KindArray>& f1Periods,
                         const DoubleArray& f2, const std::optional<KindArray>& f2Periods,
                         bool indexed) {
    const NoiseTable model = modelNamed(modelName);
    const EdgeArrays first = edgeArrays(f1, f1Periods);
    const EdgeArrays second = edgeArrays(f2, f2Periods);
    const std::size_t bands = bandCount(first, second);
    const std::size_t windows = set.windows.size();
    ResultColumns<FIGURE_COUNT + 4> fields(windows * bands);
    CrossingColumn crossings;
    crossings.starts.reserve(windows * bands + 1);
    const std::optional<BandFault> fault =
        inSlices<BandFault>(windows, [&](std::size_t start, std::size_t size) {
            for (std::size_t w = start; w < start + size; ++w) {
                const std::size_t at = w * bands;
                ComparisonColumns columns{};
                for (std::size_t f = 0; f < FIGURE_COUNT; ++f) {
                    columns.decibels[f] = fields.data[f] + at;
                }
                columns.commonLower = fields.data[FIGURE_COUNT] + at;
                columns.commonUpper = fields.data[FIGURE_COUNT + 1] + at;
                columns.belowPercent = fields.data[FIGURE_COUNT + 2] + at;
                columns.abovePercent = fields.data[FIGURE_COUNT + 3] + at;
                columns.crossings = &crossings;
                // Each window's bands open with the start of its first band's crossings, which
                // the window before closed with: one of them is kept.
                if (w > 0) {
                    crossings.starts.pop_back();
                }
                if (std::optional<BandFault> windowFault =
                        compareBandColumns(set.windows[w]->curve.table, *model.model,
                                           first.column(), second.column(), bands, columns)) {
                    return windowFault;
                }
            }
            return std::optional<BandFault>();
        });
    static_assert(sizeof(ComparisonColumns) == (FIGURE_COUNT + 5) * sizeof(double*));
    if (fault) {
        throw py::value_error(elementMessage("band", fault->band, indexed, fault->why));
    }
    const std::vector<std::size_t>& starts = crossings.starts;
    py::array_t<std::int64_t> startArray(static_cast<py::ssize_t>(starts.size()));
    std::copy(starts.begin(), starts.end(), startArray.mutable_data());
    return fields.tuple(
        SHOWN_IN_COMPARISONS,
        py::make_tuple(
            DoubleArray(static_cast<py::ssize_t>(crossings.values.size()), crossings.values.data()),
            startArray));
}

// The statistics of --stats of each column of `values` (windows by bands): at row s, column b
// the statistic BAND_STATISTICS[s] of column b's values that are numbers, sorted rising as the
// CSV table sorts them; NaN where the column has none.
DoubleArray bandStatistics(const DoubleArray& values) {
    if (values.ndim() != 2) {
        throw py::value_error("the values are an array of windows by bands");
    }
    const auto windows = static_cast<std::size_t>(values.shape(0));
    const auto bands = static_cast<std::size_t>(values.shape(1));
    constexpr std::size_t STATISTIC_COUNT = std::size(BAND_STATISTICS);
    DoubleArray statistics(
        {static_cast<py::ssize_t>(STATISTIC_COUNT), static_cast<py::ssize_t>(bands)});
    double* out = statistics.mutable_data();
    const double* in = values.data();
    {
        py::gil_scoped_release released;
        std::vector<double> column;
        column.reserve(windows);
        for (std::size_t b = 0; b < bands; ++b) {
            column.clear();
            for (std::size_t w = 0; w < windows; ++w) {
                const double value = in[w * bands + b];
                if (!std::isnan(value)) {
                    column.push_back(value);
                }
            }
            std::sort(column.begin(), column.end());
            for (std::size_t s = 0; s < STATISTIC_COUNT; ++s) {
                out[s * bands + b] = column.empty()
                                         ? std::numeric_limits<double>::quiet_NaN()
                                         : percentileOfSorted(column.data(), column.size(),
                                                              BAND_STATISTICS[s].percent);
            }
        }
    }
    return statistics;
}

// The entries of a list of percentiles given as --percentiles takes them, "10,50,90,mode".
std::vector<PercentileEntry> percentileEntries(const std::string& text) {
    std::vector<PercentileEntry> entries;
    if (const std::optional<std::string> fault = readPercentilesOption(text, entries)) {
        throw py::value_error("percentiles are numbers from 0 to 100 and \"mode\", such as "
                              "[10, 50, 90, \"mode\"]: " +
                              *fault);
    }
    return entries;
}

// The curves of percentile curves, as the program makes them for --percentiles.
std::vector<NoiseTable> curvesOfPercentiles(const std::vector<PercentileCurve>& made,
                                            const std::string& path) {
    std::vector<NoiseTable> curves;
    for (const PercentileCurve& curve : made) {
        CurveOfArrays read =
            curveOfArrays(curve.name, {false, LevelForm::ACCELERATION_DB}, curve.frequencies.data(),
                          curve.levels.data(), curve.frequencies.size());
        if (!read.fault.empty()) {
            throw py::value_error(messageText(printableText(curve.name) + ": " + read.fault, path));
        }
        curves.push_back({std::move(read.curve), nullptr});
    }
    return curves;
}

// The windows' percentile curves for each target, as --percentiles gives them.
std::vector<NoiseTable> windowPercentiles(const StationWindows& set, const std::string& text) {
    const std::vector<PercentileEntry> entries = percentileEntries(text);
    if (set.gathered.empty()) {
        throw py::value_error(messageText("no window is taken", set.path));
    }
    std::vector<PercentileCurve> made;
    {
        py::gil_scoped_release released;
        WindowPowers gathered;
        for (const auto& window : set.gathered) {
            addWindowPowers(gathered, window->psd, window->target);
        }
        made = percentileCurves(gathered, entries);
    }
    return curvesOfPercentiles(made, set.path);
}

// A PDF file as Python holds it: its hits, and the name of its curves.
struct StationHistogram {
    std::string path;
    std::string target;
    PsdHistogram histogram;
};

StationHistogram histogramOfFile(const std::string& path) {
    checkReadable(path);
    if (psdFileKind(path) != PsdFileKind::HISTOGRAM) {
        throw py::value_error(
            messageText("not a PDF file (rows of frequency, power and hits): read_psds reads "
                        "a file of windows, read_curve a curve",
                        path));
    }
    StationHistogram pdf{path, {}, {}};
    std::optional<PsdFault> fault;
    {
        py::gil_scoped_release released;
        fault = readPsdHistogram(path, pdf.histogram);
    }
    if (fault) {
        throw py::value_error(messageText(fault->why, path, fault->line));
    }
    pdf.target = pdf.histogram.target.empty() ? curveName(path) : pdf.histogram.target;
    return pdf;
}

std::vector<NoiseTable> histogramPercentiles(const StationHistogram& pdf, const std::string& text) {
    const std::vector<PercentileEntry> entries = percentileEntries(text);
    return curvesOfPercentiles(histogramCurves(pdf.histogram, pdf.target, entries), pdf.path);
}

// The figure columns of --stats in the CSV's order, each with where its values come from:
// ("rms", k) the Figures of rms, ("levels", k) those of band levels, ("compare", k) the
// Comparison, k the field.
py::tuple statisticsColumns() {
    std::vector<std::pair<std::string, py::tuple>> sources;
    std::size_t rms = 0;
    std::size_t compared = 0;
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (shows(figure, SHOWN_AS_RMS)) {
            sources.emplace_back(rmsColumn(figure), py::make_tuple("rms", rms));
            if (shows(figure, SHOWN_AS_LEVEL)) {
                sources.emplace_back(levelColumn(figure), py::make_tuple("levels", rms));
            }
            ++rms;
        }
        if (shows(figure, SHOWN_IN_COMPARISONS)) {
            sources.emplace_back(ratioColumn(figure), py::make_tuple("compare", compared++));
        }
    }
    sources.emplace_back("below_percent", py::make_tuple("compare", compared + 2));
    sources.emplace_back("above_percent", py::make_tuple("compare", compared + 3));
    py::list columns;
    for (const std::string& column : csvColumns(true, "")) {
        for (const auto& [name, source] : sources) {
            if (name == column) {
                columns.append(py::make_tuple(name, source[0], source[1]));
            }
        }
    }
    return py::tuple(columns);
}

} // namespace

} // namespace nlnm

PYBIND11_MODULE(_core, module) {
    using namespace nlnm;
    module.doc() = "The core of nlnm_rms: flat float64 arrays in and out. Use nlnm_rms itself.";
    module.attr("__version__") = NLNM_RMS_VERSION;
    loadModelTable();

    py::class_<NoiseTable>(module, "NoiseTable", "A built-in model's table or a curve's.")
        .def_property_readonly(
            "name", [](const NoiseTable& table) { return std::string(table.table.name); })
        .def_property_readonly("lowest_hz",
                               [](const NoiseTable& table) { return lowestFrequency(table.table); })
        .def_property_readonly(
            "highest_hz", [](const NoiseTable& table) { return highestFrequency(table.table); })
        .def_property_readonly("rows", [](const NoiseTable& table) { return table.table.rowCount; })
        .def(py::pickle(&curveState, &curveOfState));

    // The fields of Python's tuples, from the figures' entries: Figures' (FIGURES, then
    // "notes"), Psd's and Comparison's, in the order of the columns the functions return.
    py::list rmsNames;
    py::list densityNames;
    py::list comparisonNames;
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        if (shows(figure, SHOWN_AS_RMS)) {
            rmsNames.append(std::string(figure.identifier));
        }
        if (shows(figure, SHOWN_AS_DENSITY)) {
            densityNames.append(densityColumn(figure));
        }
        if (shows(figure, SHOWN_IN_COMPARISONS)) {
            comparisonNames.append(std::string(figure.identifier) + "_db");
        }
    }
    for (const char* field :
         {"common_f1_hz", "common_f2_hz", "below_percent", "above_percent", "crossings_hz"}) {
        comparisonNames.append(field);
    }
    module.attr("FIGURES") = py::tuple(rmsNames);
    module.attr("DECIBEL_FIGURES") = py::tuple(densityNames);
    module.attr("COMPARISON_FIELDS") = py::tuple(comparisonNames);

    module.def("models", [] {
        std::vector<std::string> keys;
        for (const BuiltInModel& model : builtInModels()) {
            keys.emplace_back(model.key);
        }
        return keys;
    });
    module.def("model", &modelNamed, py::arg("name"));
    module.def("edge", &edgeOfText, py::arg("text"));
    module.def("answer_bands", &answerBands, py::arg("table"), py::arg("f1"), py::arg("f1_periods"),
               py::arg("f2"), py::arg("f2_periods"), py::arg("levels"), py::arg("indexed"));
    static PyMethodDef oneBandMethod = {
        "one_band", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&oneBand)),
        METH_FASTCALL, nullptr};
    module.attr("one_band") = py::reinterpret_steal<py::object>(
        PyCFunction_NewEx(&oneBandMethod, nullptr, module.attr("__name__").ptr()));
    module.def("compare_bands", &compareBands, py::arg("curve"), py::arg("model"), py::arg("f1"),
               py::arg("f1_periods"), py::arg("f2"), py::arg("f2_periods"), py::arg("indexed"));
    module.def("table_levels", &tableLevels, py::arg("table"), py::arg("frequency_hz"),
               py::arg("indexed"));
    module.def("grid", &gridEdges, py::arg("f1"), py::arg("f1_period"), py::arg("f2"),
               py::arg("f2_period"), py::arg("steps_per_base"), py::arg("base"),
               py::arg("centred"));
    module.def("curve_of_points", &curveOfPoints, py::arg("axis"), py::arg("level"),
               py::arg("axis_kind"), py::arg("form"), py::arg("name"));
    module.def("read_curve", &curveOfFile, py::arg("path"), py::arg("columns"));
    py::class_<StationWindows>(module, "StationWindows", "The windows of a station's file.")
        .def("__len__", [](const StationWindows& set) { return set.windows.size(); })
        .def_property_readonly("path",
                               [](const StationWindows& set) { return py::bytes(set.path); })
        .def("targets",
             [](const StationWindows& set) {
                 std::vector<std::string> targets;
                 targets.reserve(set.windows.size());
                 for (const auto& window : set.windows) {
                     targets.push_back(window->target);
                 }
                 return targets;
             })
        .def("starts", [](const StationWindows& set) { return windowTimes(set, false); })
        .def("ends", [](const StationWindows& set) { return windowTimes(set, true); })
        .def("curve", [](const StationWindows& set,
                         std::size_t index) { return set.windows.at(index)->curve; })
        .def("subset", &windowSubset, py::arg("indices"))
        .def("answer", &answerWindows, py::arg("f1"), py::arg("f1_periods"), py::arg("f2"),
             py::arg("f2_periods"), py::arg("levels"), py::arg("indexed"))
        .def("compare", &compareWindows, py::arg("model"), py::arg("f1"), py::arg("f1_periods"),
             py::arg("f2"), py::arg("f2_periods"), py::arg("indexed"))
        .def("percentiles", &windowPercentiles, py::arg("entries"));
    py::class_<StationHistogram>(module, "StationHistogram", "A PDF file's hits.")
        .def_property_readonly("path",
                               [](const StationHistogram& pdf) { return py::bytes(pdf.path); })
        .def_property_readonly("target", [](const StationHistogram& pdf) { return pdf.target; })
        .def_property_readonly("start",
                               [](const StationHistogram& pdf) { return pdf.histogram.start; })
        .def_property_readonly("end", [](const StationHistogram& pdf) { return pdf.histogram.end; })
        .def("percentiles", &histogramPercentiles, py::arg("entries"));
    std::vector<std::string> statisticNames;
    for (const BandStatistic& statistic : BAND_STATISTICS) {
        statisticNames.emplace_back(statistic.name);
    }
    module.attr("STATISTICS") = py::tuple(py::cast(statisticNames));
    module.attr("STATISTICS_COLUMNS") = statisticsColumns();
    module.attr("NO_TIME") = NO_TIME;
    module.def("selection_time", &selectionTime, py::arg("text"), py::arg("name"));
    // The program's own run of `arguments` (its name first), with `input` as its standard input:
    // the pictures that Psds.plot writes are those of the command line, byte for byte. Gives
    // the status and what the run said on standard error; its standard output is let go.
    module.def(
        "run_program",
        [](const std::vector<std::string>& arguments, const std::string& input) {
            std::ostringstream errors;
            int status = 0;
            {
                py::gil_scoped_release released;
                std::vector<const char*> argv;
                for (const std::string& argument : arguments) {
                    argv.push_back(argument.c_str());
                }
                LineInput in = textInput(input, true);
                std::ostringstream output;
                status = runProgram(static_cast<int>(argv.size()), argv.data(),
                                    {in, output, errors, false, false});
            }
            return py::make_tuple(status, errors.str());
        },
        py::arg("arguments"), py::arg("input"));
    module.def("read_psds", &windowsOfFile, py::arg("path"), py::arg("start"), py::arg("end"),
               py::arg("hours"), py::arg("weekdays"), py::arg("utc_offset"));
    module.def("read_pdf", &histogramOfFile, py::arg("path"));
    module.def("psds_from_records", &windowsOfRecords, py::arg("paths"), py::arg("response"),
               py::arg("channel"), py::arg("jobs"));
    module.def("band_statistics", &bandStatistics, py::arg("values"));
    module.attr("LONG_TABLE_HEADER") = py::bytes(std::string(LONG_TABLE_HEADER));
    module.def("record_days", &recordDays, py::arg("path"));
    module.def("response_channels", &responseChannels, py::arg("path"));
    module.def("channel_day_psds", &channelDayPsds, py::arg("paths"), py::arg("response"),
               py::arg("channel"), py::arg("day"));
    module.def("channel_notes", &channelNotes, py::arg("channel"), py::arg("response"),
               py::arg("records"), py::arg("left"), py::arg("windows"));
}
