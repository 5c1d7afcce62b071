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
import os as _os
import warnings as _warnings

import numpy as _np

from . import _core

__version__ = _core.__version__

__all__ = [
    "Comparison",
    "Curve",
    "Figures",
    "Psd",
    "band",
    "grid",
    "levels",
    "model_psd",
    "models",
    "read_curve",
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
