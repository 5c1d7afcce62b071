"""Rms ground motion of Peterson's noise models, and of your own noise curves, over bands.

The New Low Noise Model (NLNM) is the quietest seismic background observed, the New High Noise
Model (NHNM) the noisiest. For a band f1 to f2, `band` gives the rms ground acceleration (m/s^2),
velocity (m/s) and displacement (m) of a model, `levels` the band levels in dB, `model_psd` the
models' levels at given frequencies, and `Curve` and `read_curve` take a station's or a sensor's
noise curve to be put against them. Every figure is the double that ``nlnm-rms --csv`` writes
for the same band: this module runs the program's own core.

Edges are floats in Hz, texts with a unit as on the command line ("10mHz", "30 s", "2 kHz"), or
numpy arrays of them; arrays give arrays of the shape of f1 and f2 broadcast together, and a list
of notes. The GIL is released while the core answers arrays, and Ctrl-C stops a long call.
"""

import collections as _collections
import datetime as _datetime
import os as _os
import warnings as _warnings

import numpy as _np

from . import _core

__version__ = _core.__version__

__all__ = [
    "Comparison",
    "Curve",
    "Figures",
    "Pdf",
    "Psd",
    "Psds",
    "Stats",
    "band",
    "grid",
    "levels",
    "model_psd",
    "models",
    "read_curve",
    "read_pdf",
    "read_psds",
    "psds_from_records",
]

Figures = _collections.namedtuple("Figures", list(_core.FIGURES) + ["notes"])
Figures.__doc__ = """A band's figures: rms in m/s^2, m/s and m (or band levels in dB), and notes.

Each figure is NaN where the table has no level over the band (a band level also where the mean
square is 0). `notes` says where the band reaches beyond the table, as the CSV's note column
does ("old LNM above 10 Hz"), "" where nothing is to be said; a list of them for arrays."""

Psd = _collections.namedtuple("Psd", list(_core.DECIBEL_FIGURES))
Psd.__doc__ = """Levels at frequencies, in dB re 1 (m/s^2)^2/Hz, 1 (m/s)^2/Hz and 1 m^2/Hz.

NaN where the table has no level: the NHNM above 10 Hz, a curve outside its points."""

Comparison = _collections.namedtuple("Comparison", list(_core.COMPARISON_FIELDS))
Comparison.__doc__ = """A curve against a model over the part of a band that both cover.

The curve's rms over the model's in dB for each figure; the common part's edges in Hz; and the
shares of it, in percent of its width in log frequency, where the curve lies below and above
the model. NaN where they have nothing in common over the band. `crossings_hz` holds the
frequencies where the curve passes from one side of the model to the other inside that part,
rising, as the CSV's crossings_hz column: a float64 array, empty where there are none; for
arrays of bands, an object array of the bands' shape holding one such array for each."""


def models():
    """The built-in models' names, as `band`, `levels` and `model_psd` take them."""
    return _core.models()


# The tables of the models named so far, by the name as given: a scalar call looks its model up
# here. Only the names that name a model, in one case or another, are kept, and few of them.
_MODEL_TABLES = {}


def _model(name):
    if type(name) is str:
        table = _MODEL_TABLES.get(name)
        if table is not None:
            return table
    if not isinstance(name, str):
        raise TypeError(f"a model is named by a text, not {type(name).__name__}")
    table = _core.model(name)
    if len(_MODEL_TABLES) < 64:
        _MODEL_TABLES[name] = table
    return table


def _unmasked(value, name):
    """`value` as an array, refused where it is masked: asarray would drop the mask unsaid."""
    if isinstance(value, _np.ma.MaskedArray):
        raise TypeError(
            f"{name} is a masked array, whose mask would be ignored: drop it with "
            f"{name}.filled(value) or numpy.asarray({name})"
        )
    return _np.asarray(value)


def _edges(value, name):
    """An edge argument as float64 values and, where some are texts, whether each is a period."""
    array = _unmasked(value, name)
    if array.dtype.kind in "US":
        # numpy's fixed-width texts drop trailing NUL bytes, which would make "1\x00" the edge
        # 1 Hz: the texts are read as the objects given, and such a text refused as any other.
        array = _np.array(value, dtype=object)
    if array.dtype.kind == "O":
        flat = array.ravel()
        values = _np.empty(flat.shape, dtype=_np.float64)
        periods = _np.zeros(flat.shape, dtype=bool)
        for i, item in enumerate(flat):
            try:
                if isinstance(item, bytes):
                    item = _os.fsdecode(item)
                if isinstance(item, str):
                    values[i], periods[i] = _core.edge(item)
                elif isinstance(item, (int, float, _np.integer, _np.floating)) and not isinstance(
                    item, (bool, _np.bool_)
                ):
                    values[i] = item
                else:
                    raise TypeError(
                        f"{name} holds {type(item).__name__}: an edge is a number or a text"
                    )
            except ValueError as fault:
                if array.ndim == 0:
                    raise
                raise ValueError(f"band {i}: {fault}") from None
        return values.reshape(array.shape), periods.reshape(array.shape)
    if array.dtype.kind not in "iuf":
        raise TypeError(
            f"{name} is a number, a text with a unit, or an array of them, "
            f"not {type(value).__name__}"
        )
    return array.astype(_np.float64, copy=False), None


def _flat(array, shape):
    if array is None:
        return None
    return _np.ascontiguousarray(_np.broadcast_to(array, shape)).ravel()


def _bands(f1, f2):
    """The edges of the bands, flat, and the shape to give the answers (None for a scalar)."""
    values1, periods1 = _edges(f1, "f1")
    values2, periods2 = _edges(f2, "f2")
    if values1.ndim == 0 and values2.ndim == 0:
        shape = None
        broadcast = ()
    else:
        try:
            broadcast = _np.broadcast_shapes(values1.shape, values2.shape)
        except ValueError:
            raise ValueError(
                f"f1 and f2 have the shapes {values1.shape} and {values2.shape}, "
                "which do not broadcast"
            ) from None
        shape = broadcast
    return (
        shape,
        _flat(values1, broadcast),
        _flat(periods1, broadcast),
        _flat(values2, broadcast),
        _flat(periods2, broadcast),
    )


def _shaped(columns, shape):
    if shape is None:
        return [float(column[0]) for column in columns]
    return [column.reshape(shape) for column in columns]


def _shaped_crossings(values, starts, shape):
    parts = _np.split(values, starts[1:-1])
    if shape is None:
        return parts[0]
    # Filled one by one: arrays of one length would otherwise make a second dimension.
    shaped = _np.empty(len(parts), dtype=object)
    for i, part in enumerate(parts):
        shaped[i] = part
    return shaped.reshape(shape)


def _shaped_notes(notes, shape):
    if shape is None:
        return notes[0]
    if len(shape) == 1:
        return notes
    return _np.array(notes, dtype=object).reshape(shape).tolist()


def _answer(table, f1, f2, levels):
    # One band of numbers or texts given alone goes straight to the core, with no arrays made.
    answer = _core.one_band(Figures, table, f1, f2, levels)
    if answer is not None:
        return answer
    shape, values1, periods1, values2, periods2 = _bands(f1, f2)
    *columns, notes = _core.answer_bands(
        table, values1, periods1, values2, periods2, levels, shape is not None
    )
    return Figures(*_shaped(columns, shape), _shaped_notes(notes, shape))


def _psd(table, frequency_hz):
    frequencies = _unmasked(frequency_hz, "frequency_hz")
    if frequencies.dtype.kind not in "iuf":
        raise TypeError("frequency_hz is a number or an array of numbers in Hz")
    shape = None if frequencies.ndim == 0 else frequencies.shape
    flat = _np.ascontiguousarray(frequencies, dtype=_np.float64).ravel()
    return Psd(*_shaped(_core.table_levels(table, flat, shape is not None), shape))


def band(f1, f2, model="nlnm"):
    """The rms ground acceleration, velocity and displacement of a model over the band f1 to f2.

    f1 and f2 are in Hz, or texts with a unit as on the command line ("10mHz", "30 s"), or arrays
    of them. `model` is "nlnm" or "nhnm", in any case. Returns Figures(acceleration, velocity,
    displacement, notes) in m/s^2, m/s and m, NaN where the model has no level over the band.
    A refused band raises ValueError with the program's message, for arrays after the band's
    index: "band 3: f2 must be higher than f1".
    """
    return _answer(_model(model), f1, f2, False)


def levels(f1, f2, model="nlnm"):
    """The band levels of a model over the band f1 to f2, in dB, as ``--levels`` gives them.

    A band level is the level of the flat density with the band's mean square over the part of
    the band where the model has a level: 10 log10(rms^2 / width), re 1 (m/s^2)^2/Hz, 1 (m/s)^2/Hz
    and 1 m^2/Hz. Arguments and result as `band`; NaN where the CSV's cell is empty.
    """
    return _answer(_model(model), f1, f2, True)


def model_psd(model, frequency_hz):
    """A model's level at each frequency (Hz), as ``--curve`` lists it: Psd of dB arrays.

    Returns Psd(acceleration_db, velocity_db, displacement_db), floats for a scalar frequency,
    NaN where the model has no level (the NHNM above 10 Hz). A frequency that is not positive
    and finite raises ValueError.
    """
    return _psd(_model(model), frequency_hz)


def _grid_steps(count, name):
    if isinstance(count, (bool, _np.bool_)) or not isinstance(count, (int, _np.integer)):
        raise TypeError(f"{name} is a whole number from 1 to 1000, not {type(count).__name__}")
    if not 1 <= count <= 1000:
        raise ValueError(f"{name} takes a whole number from 1 to 1000, not {count}")
    return int(count)


def _single_edge(value, name):
    """One edge of a grid: its value, and whether it is a period."""
    values, periods = _edges(value, name)
    if values.ndim != 0:
        raise TypeError("a grid's f1 and f2 are single edges, not arrays")
    return float(values), periods is not None and bool(periods)


def grid(f1, f2, per_octave=None, per_decade=None, centred=False):
    """The edges of a grid of fractional-octave or fractional-decade bands over f1 to f2.

    As ``--per-octave N`` or ``--per-decade N`` cut it, and with `centred` as ``--centred``
    does: bands centred on base^(k/N) Hz (or s, for edges in periods). f1 and f2 are floats in
    Hz or texts with a unit. Returns two arrays, the bands' lower and upper edges in Hz, the
    same doubles as the CSV's f1_hz and f2_hz; ``band(*grid(...))`` answers every band.
    """
    if (per_octave is None) == (per_decade is None):
        raise ValueError("a grid takes per_octave or per_decade, one of them")
    if per_octave is not None:
        steps, base = _grid_steps(per_octave, "per_octave"), 2.0
    else:
        steps, base = _grid_steps(per_decade, "per_decade"), 10.0
    return _core.grid(*_single_edge(f1, "f1"), *_single_edge(f2, "f2"), steps, base, bool(centred))


class Curve:
    """A noise curve: a one-sided acceleration power spectral density through points.

    `axis` and `level` are arrays of one dimension and the same length. `axis_kind` is
    "frequency_hz" or "period_s", rising throughout or falling throughout; `form` is the
    level's: "acceleration_db", "velocity_db", "displacement_db" (dB re 1 (m/s^2)^2/Hz,
    1 (m/s)^2/Hz, 1 m^2/Hz), "acceleration_psd", ... in those units squared per Hz, or
    "acceleration_asd", ... their square roots. Between points the curve is straight in dB over
    log frequency, as a file's curve is: the same points give the same curve as ``--psd``
    reads. A point at 0 Hz (an FFT's DC bin) is skipped with a warning; a point that cannot be
    taken raises ValueError naming its index. `name` may not be a model's ("NLNM", in any case),
    for which the curve would be taken. Curves of the same name and points compare equal; they
    can be pickled and copied.
    """

    def __init__(self, axis, level, axis_kind="frequency_hz", form="acceleration_db", name="curve"):
        for text, what in ((axis_kind, "axis_kind"), (form, "form"), (name, "name")):
            if not isinstance(text, str):
                raise TypeError(f"{what} is a text, not {type(text).__name__}")
        axis = _unmasked(axis, "axis")
        level = _unmasked(level, "level")
        for array, what in ((axis, "axis"), (level, "level")):
            if array.ndim != 1:
                raise ValueError(f"{what} is an array of one dimension, not {array.ndim}")
            if array.dtype.kind not in "iuf":
                raise TypeError(f"{what} is an array of numbers")
        table, zero_hertz = _core.curve_of_points(
            _np.ascontiguousarray(axis, dtype=_np.float64),
            _np.ascontiguousarray(level, dtype=_np.float64),
            axis_kind,
            form,
            name,
        )
        for index in zero_hertz:
            _warnings.warn(f"point {index}: 0 Hz skipped", stacklevel=2)
        self._table = table

    @classmethod
    def _of_table(cls, table):
        curve = cls.__new__(cls)
        curve._table = table
        return curve

    @property
    def name(self):
        """The curve's name: as given, or its file's name without folder and extension."""
        return self._table.name

    @property
    def frequency_range_hz(self):
        """The frequencies where the curve has a level: (lowest, highest) in Hz."""
        return (self._table.lowest_hz, self._table.highest_hz)

    # A curve is a value: equal to another of the same name and the same points to the bit,
    # pickled and copied as its table's columns (see _core's NoiseTable).
    def __eq__(self, other):
        if not isinstance(other, Curve):
            return NotImplemented
        return self._table.__getstate__() == other._table.__getstate__()

    def __hash__(self):
        return hash(self._table.__getstate__())

    def __repr__(self):
        lowest, highest = self.frequency_range_hz
        return f"<Curve {self.name!r}: {self._table.rows + 1} points, {lowest:g} to {highest:g} Hz>"

    def rms(self, f1, f2):
        """The curve's rms acceleration, velocity and displacement over f1 to f2, as `band`.

        Integrated exactly, stretch by stretch, over the part of the band that the curve covers;
        the notes say what it leaves out ("ignored below 0.001 Hz").
        """
        return _answer(self._table, f1, f2, False)

    def levels(self, f1, f2):
        """The curve's band levels in dB over f1 to f2, as `levels`."""
        return _answer(self._table, f1, f2, True)

    def psd(self, frequency_hz):
        """The curve's level at each frequency (Hz), as `model_psd`: NaN outside its points."""
        return _psd(self._table, frequency_hz)

    def compare(self, model, f1, f2):
        """The curve against a model over f1 to f2, as the CSV's comparison columns: Comparison.

        Over the part of the band that both cover: the curve's rms over the model's in dB, that
        part's edges (Hz), the shares of it where the curve lies below and above the model
        (percent), and where it crosses the model (Hz). NaN where they have nothing in common.
        """
        if not isinstance(model, str):
            raise TypeError(f"a model is named by a text, not {type(model).__name__}")
        shape, values1, periods1, values2, periods2 = _bands(f1, f2)
        *columns, (crossings, starts) = _core.compare_bands(
            self._table, model, values1, periods1, values2, periods2, shape is not None
        )
        return Comparison(*_shaped(columns, shape), _shaped_crossings(crossings, starts, shape))


def read_curve(path, columns=None):
    """A noise curve read from a file, as ``nlnm-rms --psd`` reads it: a Curve.

    The file names its columns in a header (frequency_hz or period_s, and one level form), or
    `columns` names them for a file without one, as ``--psd-columns`` does:
    "period_s,acceleration_db". A file that cannot be opened or read raises OSError
    (FileNotFoundError, PermissionError, ...) with its path; one whose content gives no curve,
    ValueError naming the file and the line. Rows at 0 Hz are skipped with a warning each. The
    curve is named after the file, which therefore may not be a model's (nlnm.csv), as on the
    command line.
    """
    # The path goes to the core as the bytes that name the file, whatever their encoding.
    path = _os.fsencode(_os.fspath(path))
    if columns is not None and not isinstance(columns, str):
        raise TypeError(f"columns is a text, AXIS,LEVEL, not {type(columns).__name__}")
    table, skipped = _core.read_curve(path, columns)
    for warning in skipped:
        _warnings.warn(warning, stacklevel=2)
    return Curve._of_table(table)


Stats = _collections.namedtuple(
    "Stats", ["statistic"] + [column for column, _, _ in _core.STATISTICS_COLUMNS] + ["windows"]
)
Stats.__doc__ = """A band's statistics over a station's windows, as the rows of ``--stats``.

`statistic` names the rows ("min", "p5", ..., "p50", ..., "max"); each other field but `windows`
is named as the CSV's column and holds, row by row, that percentile of the windows' values
(linear between closest ranks, numpy's default), windows with no value left out: an array of
the statistics, or of the statistics by bands for arrays of bands; NaN where no window has a
value. The comparison's fields (``*_ratio_db``, below_percent, above_percent) are None unless
a model is given. `windows` counts the windows that have a level over the band."""


def _selection_time(value, name):
    """A start or end bound as microseconds since 1970 UTC, or None."""
    if value is None:
        return None
    if isinstance(value, str):
        return _core.selection_time(value, name)
    if isinstance(value, _datetime.datetime):
        if value.tzinfo is not None:
            value = value.astimezone(_datetime.timezone.utc).replace(tzinfo=None)
        value = _np.datetime64(value, "us")
    elif isinstance(value, _datetime.date):
        value = _np.datetime64(value, "D")
    if isinstance(value, _np.datetime64):
        if _np.isnat(value):
            raise ValueError(f"{name} is NaT, no time")
        return int(value.astype("datetime64[us]").astype(_np.int64))
    raise TypeError(
        f"{name} is an ISO 8601 text, a datetime or a numpy.datetime64, "
        f"not {type(value).__name__}"
    )


def _selection_text(value, name, joined):
    """hours, weekdays or utc_offset as the command line's text, or None."""
    if value is None or isinstance(value, str):
        return value
    if joined is not None and isinstance(value, (list, tuple)):
        kinds = (int, _np.integer) if joined is int else (str,)
        for item in value:
            if not isinstance(item, kinds) or isinstance(item, (bool, _np.bool_)):
                raise TypeError(f"{name} holds {type(item).__name__}")
        return ("-" if joined is int else ",").join(str(item) for item in value)
    raise TypeError(f"{name} is a text or a list, not {type(value).__name__}")


def _utc_offset_text(value):
    if isinstance(value, _datetime.timedelta):
        minutes, rest = divmod(value, _datetime.timedelta(minutes=1))
        if rest:
            raise ValueError("utc_offset is a whole number of minutes")
        sign = "-" if minutes < 0 else "+"
        hours, minutes = divmod(abs(minutes), 60)
        return f"{sign}{hours:02d}:{minutes:02d}"
    return _selection_text(value, "utc_offset", None)


def _selection_options(start, end, hours, weekdays, utc_offset):
    """read_psds' choice of windows as the command line's options."""
    options = []
    for option, value, name in (("--from", start, "start"), ("--to", end, "end")):
        micros = _selection_time(value, name)
        if micros is not None:
            options += [option, str(_np.datetime64(micros, "us")) + "Z"]
    for option, text in (
        ("--hours", _selection_text(hours, "hours", int)),
        ("--weekdays", _selection_text(weekdays, "weekdays", str)),
        ("--utc-offset", _utc_offset_text(utc_offset)),
    ):
        if text is not None:
            options += [option, text]
    return options


def _percentiles_text(entries):
    """A list of percentiles and "mode" as --percentiles takes it."""
    if isinstance(entries, (str, int, float)):
        entries = [entries]
    texts = []
    for entry in entries:
        if isinstance(entry, str):
            if "," in entry:
                raise ValueError(f"{entry!r} is not a percentile: give each in the list alone")
            texts.append(entry)
        elif isinstance(entry, (int, _np.integer)) and not isinstance(entry, (bool, _np.bool_)):
            texts.append(str(int(entry)))
        elif isinstance(entry, (float, _np.floating)):
            texts.append(repr(float(entry)))
        else:
            raise TypeError(f"a percentile is a number or \"mode\", not {type(entry).__name__}")
    return ",".join(texts)


def _curves(tables):
    return [Curve._of_table(table) for table in tables]


class Psds:
    """A station's windows: one PSD per time window, as `read_psds` reads them from a file.

    ``len(psds)`` windows in the file's order; ``psds[i]`` is window i's Curve, named by its
    target, the same curve as its points in a curve file of their own; ``psds[mask]`` or
    ``psds[2:5]`` the windows chosen, as a Psds. `target`, `start` and `end` are arrays over the
    windows. `rms`, `levels` and `compare` answer every window as a Curve's do, arrays of the
    windows by the bands' shape: the CSV's per-window rows, to the bit.
    """

    def __init__(self):
        raise TypeError("a Psds is made by read_psds")

    @classmethod
    def _of(cls, windows):
        psds = cls.__new__(cls)
        psds._options = None  # the command line's choice of windows, where read_psds made it
        psds._source = ["--psd", _os.fsdecode(windows.path)]  # where the command line reads them
        psds._windows = windows
        psds._target = _np.array(windows.targets(), dtype=str)
        psds._start = windows.starts().view("datetime64[us]")
        psds._end = windows.ends().view("datetime64[us]")
        return psds

    def __len__(self):
        return len(self._windows)

    def __repr__(self):
        targets = ", ".join(sorted(set(self._target.tolist())))
        return f"<Psds: {len(self)} windows of {targets or 'no target'}>"

    def __getitem__(self, index):
        if isinstance(index, (int, _np.integer)) and not isinstance(index, (bool, _np.bool_)):
            count = len(self)
            if not -count <= index < count:
                raise IndexError(f"window {index} of {count}")
            return Curve._of_table(self._windows.curve(int(index) % count))
        indices = _np.arange(len(self))[index]
        if indices.ndim != 1:
            raise IndexError("windows are chosen by an index, a slice, or a mask or indices")
        return Psds._of(self._windows.subset(indices.astype(_np.int64)))

    @property
    def path(self):
        """The file the windows were read from."""
        return _os.fsdecode(self._windows.path)

    @property
    def target(self):
        """Each window's target ("IU.ANMO.00.BHZ"), or its file's name where it has none."""
        return self._target

    @property
    def start(self):
        """Each window's start, UTC, as numpy.datetime64[us]."""
        return self._start

    @property
    def end(self):
        """Each window's end, UTC, as numpy.datetime64[us]."""
        return self._end

    def _answer(self, f1, f2, levels):
        shape, values1, periods1, values2, periods2 = _bands(f1, f2)
        *columns, notes = self._windows.answer(
            values1, periods1, values2, periods2, levels, shape is not None
        )
        shape = (len(self),) + (shape or ())
        if len(shape) == 1:
            return Figures(*[column.reshape(shape) for column in columns], notes)
        return Figures(
            *[column.reshape(shape) for column in columns],
            _np.array(notes, dtype=object).reshape(shape).tolist(),
        )

    def rms(self, f1, f2):
        """Each window's rms acceleration, velocity and displacement over f1 to f2: Figures of
        arrays of the windows (by bands, where f1 and f2 are arrays), notes in lists alike."""
        return self._answer(f1, f2, False)

    def levels(self, f1, f2):
        """Each window's band levels in dB over f1 to f2, as `rms`."""
        return self._answer(f1, f2, True)

    def compare(self, model, f1, f2):
        """Each window against a model over f1 to f2, as Curve.compare: Comparison of arrays of
        the windows (by bands); `crossings_hz` an object array of that shape."""
        if not isinstance(model, str):
            raise TypeError(f"a model is named by a text, not {type(model).__name__}")
        shape, values1, periods1, values2, periods2 = _bands(f1, f2)
        *columns, (crossings, starts) = self._windows.compare(
            model, values1, periods1, values2, periods2, shape is not None
        )
        shape = (len(self),) + (shape or ())
        parts = _np.empty(len(starts) - 1 if len(starts) else 0, dtype=object)
        for i in range(len(parts)):
            parts[i] = crossings[starts[i] : starts[i + 1]]
        return Comparison(*[column.reshape(shape) for column in columns], parts.reshape(shape))

    def stats(self, f1, f2, model=None):
        """The statistics of each band over the windows, as ``--stats`` gives them: Stats.

        The windows must be of one target (choose them with ``psds[psds.target == NAME]``).
        With `model`, the comparison's columns against it too, as the CSV's rows versus it.
        """
        targets = set(self._target.tolist())
        if len(targets) > 1:
            raise ValueError(
                f"the windows are of {len(targets)} targets, {', '.join(sorted(targets))}: "
                "choose one with psds[psds.target == NAME]"
            )
        answers = {"rms": self.rms(f1, f2), "levels": self.levels(f1, f2)}
        if model is not None:
            answers["compare"] = self.compare(model, f1, f2)
        band_shape = answers["rms"].acceleration.shape[1:]
        fields = {}
        for column, source, index in _core.STATISTICS_COLUMNS:
            answer = answers.get(source)
            if answer is None:
                fields[column] = None
                continue
            values = _np.ascontiguousarray(answer[index], dtype=_np.float64)
            bands = int(_np.prod(band_shape, dtype=_np.int64))
            statistics = _core.band_statistics(values.reshape(len(self), bands))
            fields[column] = statistics.reshape((len(_core.STATISTICS),) + band_shape)
        windows = _np.count_nonzero(~_np.isnan(answers["rms"].acceleration), axis=0)
        return Stats(
            statistic=_np.array(_core.STATISTICS, dtype=str),
            windows=int(windows) if windows.ndim == 0 else windows,
            **fields,
        )

    def percentiles(self, entries):
        """The windows' percentile curves, as ``--percentiles``: a list of Curves.

        `entries` lists percentiles from 0 to 100 and "mode": [10, 50, 90, "mode"]. For each
        target in turn, a curve per entry named "TARGET p10", ..., "TARGET mode": at each
        frequency the percentile (linear between closest ranks) or the 1-dB mode of the powers
        of the windows that have that frequency. As on the command line, the windows read
        include those skipped for points that make no curve; a subset (``psds[mask]``) holds
        only its own windows.
        """
        return _curves(self._windows.percentiles(_percentiles_text(entries)))

    def plot(self, path, kind="pdf", f1=None, f2=None, *, models="nlnm", percentiles=None,
             quantity=None, versus=None, title=None, periods=None, levels=None, axis=None):
        """Writes a picture of the windows to `path`, as SVG: the very picture of the command line.

        `kind` is "pdf" (--plot: the probability density, with the percentile lines of
        `percentiles`, 10, 50, 90 and the mode by default, over the band f1 to f2 where given),
        "time" (--plot-time: each band's level over the windows' start times, `quantity`
        "acceleration", "velocity" or "displacement"; f1 and f2 are needed, arrays for several
        bands) or "spectrogram" (--plot-spectrogram, `versus="nlnm"` for dB against the NLNM).
        `models`, `title`, `periods` (T1, T2 in s), `levels` (DB1, DB2) and `axis` ("frequency"
        or "period") as their options. The file is read again with read_psds' choice of windows:
        a Psds chosen from another by index or mask has no file of its own to picture, and is
        refused. ValueError with the program's message where the picture cannot be made.
        """
        if self._options is None:
            raise ValueError(
                "a Psds chosen from another has no file of its own: plot the one read_psds gave, "
                "with its start, end, hours or weekdays"
            )
        kinds = {"pdf": "--plot", "time": "--plot-time", "spectrogram": "--plot-spectrogram"}
        if kind not in kinds:
            raise ValueError(f"kind is pdf, time or spectrogram, not {kind!r}")
        arguments = ["nlnm-rms", "--model", str(models)] + self._source + self._options
        arguments += [kinds[kind], _os.fsdecode(_os.fspath(path))]
        if percentiles is not None:
            arguments += ["--percentiles", _percentiles_text(percentiles)]
        for option, value in (("--plot-quantity", quantity), ("--plot-versus", versus),
                              ("--plot-title", title), ("--plot-axis", axis)):
            if value is not None:
                arguments += [option, str(value)]
        for option, pair in (("--plot-periods", periods), ("--plot-levels", levels)):
            if pair is not None:
                low, high = pair
                arguments += [option, f"{float(low)!r},{float(high)!r}"]
        bands = ""
        if f1 is not None or f2 is not None:
            if f1 is None or f2 is None:
                raise ValueError("a band is f1 and f2: both, or neither")
            lower = _np.atleast_1d(_np.asarray(f1, dtype=float))
            upper = _np.atleast_1d(_np.asarray(f2, dtype=float))
            if lower.shape != upper.shape or lower.ndim != 1:
                raise ValueError("f1 and f2 are numbers, or arrays of one shape")
            bands = "".join(f"{a!r} {b!r}\n" for a, b in zip(lower.tolist(), upper.tolist()))
        if bands:
            arguments.append("--csv")  # the bands come as a bands file on standard input
        elif kind == "pdf":
            arguments.append("--curve")  # the density and its lines, with no band
        elif kind == "time":
            raise ValueError("the bands over time need the band f1 to f2")
        status, errors = _core.run_program(arguments, bands)
        if status != 0:
            raise ValueError(errors.strip() or f"the picture could not be made (status {status})")


class Pdf:
    """A PDF file: the hits of a station's windows per frequency and whole-dB power bin, as
    `read_pdf` reads it. It has no windows of its own; `percentiles` gives its curves."""

    def __init__(self):
        raise TypeError("a Pdf is made by read_pdf")

    @classmethod
    def _of(cls, histogram):
        pdf = cls.__new__(cls)
        pdf._histogram = histogram
        return pdf

    def __repr__(self):
        return f"<Pdf of {self.target}>"

    @property
    def path(self):
        """The file read."""
        return _os.fsdecode(self._histogram.path)

    @property
    def target(self):
        """The target its comment names, or the file's name where it names none."""
        return self._histogram.target

    @property
    def start(self):
        """The start its comment gives, UTC, as numpy.datetime64[us]; NaT where none."""
        return _np.int64(self._histogram.start).view("datetime64[us]")

    @property
    def end(self):
        """The end its comment gives, as `start`."""
        return _np.int64(self._histogram.end).view("datetime64[us]")

    def percentiles(self, entries):
        """The file's percentile curves, as ``--percentiles``: a list of Curves "TARGET p10",
        ..., each at each frequency the lowest power bin where the hits so far reach the
        percentage of that frequency's hits; the mode the bin with most hits (the lowest on a
        tie)."""
        return _curves(self._histogram.percentiles(_percentiles_text(entries)))


def read_psds(path, *, start=None, end=None, hours=None, weekdays=None, utc_offset=None):
    """A station's windows read from a long table of PSDs or a PSD XML document: Psds.

    The windows taken are those the command line's options take: `start` and `end` as --from
    and --to (windows that start at `start` or later and before `end`; ISO 8601 texts in UTC,
    datetimes, a datetime without a zone taken as UTC, or numpy.datetime64), `hours` as --hours
    ("22-4" or (22, 4): starting from 22:00 to before 04:00), `weekdays` as --weekdays ("mon-fri"
    or ["sat", "sun"]), in local time with `utc_offset` ("+01:00" or a timedelta). A window of
    fewer than two frequencies, or whose points make no curve, is skipped with a warning. A file
    that cannot be opened raises OSError; one that is wrong, ValueError naming the file and the
    line; a PDF file, which has no windows, ValueError (read it with `read_pdf`).
    """
    path = _os.fsencode(_os.fspath(path))
    windows, skipped = _core.read_psds(
        path,
        _selection_time(start, "start"),
        _selection_time(end, "end"),
        _selection_text(hours, "hours", int),
        _selection_text(weekdays, "weekdays", str),
        _utc_offset_text(utc_offset),
    )
    for warning in skipped:
        _warnings.warn(warning, stacklevel=2)
    psds = Psds._of(windows)
    psds._options = _selection_options(start, end, hours, weekdays, utc_offset)
    return psds


def psds_from_records(paths, response, channel=None, jobs=None):
    """A station's windows computed from its miniSEED records: Psds, as ``--records``.

    `paths` is a miniSEED file or a list of them, in any order; `response` the station's
    StationXML; `channel` ("IU.ANMO.00.BHZ") where the records hold several; `jobs` the threads
    (one a core by default). The PSDs are those the command line writes with ``--psd-out``, to
    the bit; what is left out (windows in no epoch of the response, a response of the
    sensitivity alone) is warned of. OSError where a file cannot be opened; ValueError with the
    program's message (the file, and its record or line) where a file is wrong or the records
    give no window.
    """
    if isinstance(paths, (str, bytes, _os.PathLike)):
        paths = [paths]
    paths = [_os.fsdecode(_os.fspath(path)) for path in paths]
    response = _os.fsdecode(_os.fspath(response))
    if channel is not None and not isinstance(channel, str):
        raise TypeError("channel is a text, NET.STA.LOC.CHA")
    if jobs is not None and (isinstance(jobs, bool) or int(jobs) != jobs or not 1 <= jobs <= 1000):
        raise ValueError(f"jobs is a whole number of threads from 1 to 1000, not {jobs!r}")
    windows, notes, target = _core.psds_from_records(
        paths, response, channel or "", 0 if jobs is None else int(jobs)
    )
    for note in notes:
        _warnings.warn(note, stacklevel=2)
    psds = Psds._of(windows)
    psds._options = []
    # The command line computes the same windows again for a picture; absolute paths, so that
    # none is taken for an option.
    psds._source = ["--records"] + [_os.path.abspath(path) for path in paths]
    psds._source += ["--response", _os.path.abspath(response), "--channel", target, "--quiet"]
    return psds


def read_pdf(path):
    """A PDF file (hits per frequency and whole-dB power bin, "# target: ..." comments): Pdf.

    OSError where it cannot be opened, ValueError naming the file and the line where it is
    wrong or is no PDF file.
    """
    return Pdf._of(_core.read_pdf(_os.fsencode(_os.fspath(path))))
