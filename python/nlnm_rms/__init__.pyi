# The types of nlnm_rms.
import datetime
import os
from typing import Iterable, List, NamedTuple, Optional, Sequence, Tuple, Union, overload

import numpy as np
import numpy.typing as npt

__version__: str

# An edge: Hz as a float, or a text with a unit ("10mHz", "30 s").
Edge = Union[float, str]
Edges = Union[Edge, Sequence[Edge], npt.NDArray[np.generic]]
Floats = npt.NDArray[np.float64]

class Figures(NamedTuple):
    acceleration: Union[float, Floats]
    velocity: Union[float, Floats]
    displacement: Union[float, Floats]
    notes: Union[str, List[str]]

class Psd(NamedTuple):
    acceleration_db: Union[float, Floats]
    velocity_db: Union[float, Floats]
    displacement_db: Union[float, Floats]

class Comparison(NamedTuple):
    acceleration_db: Union[float, Floats]
    velocity_db: Union[float, Floats]
    displacement_db: Union[float, Floats]
    common_f1_hz: Union[float, Floats]
    common_f2_hz: Union[float, Floats]
    below_percent: Union[float, Floats]
    above_percent: Union[float, Floats]
    crossings_hz: Union[Floats, npt.NDArray[np.object_]]

def models() -> List[str]: ...
def band(f1: Edges, f2: Edges, model: str = ...) -> Figures: ...
def levels(f1: Edges, f2: Edges, model: str = ...) -> Figures: ...
def model_psd(model: str, frequency_hz: Union[float, npt.ArrayLike]) -> Psd: ...
def grid(
    f1: Edge,
    f2: Edge,
    per_octave: Optional[int] = ...,
    per_decade: Optional[int] = ...,
    centred: bool = ...,
) -> Tuple[Floats, Floats]: ...

class Curve:
    def __init__(
        self,
        axis: npt.ArrayLike,
        level: npt.ArrayLike,
        axis_kind: str = ...,
        form: str = ...,
        name: str = ...,
    ) -> None: ...
    @property
    def name(self) -> str: ...
    @property
    def frequency_range_hz(self) -> Tuple[float, float]: ...
    def rms(self, f1: Edges, f2: Edges) -> Figures: ...
    def levels(self, f1: Edges, f2: Edges) -> Figures: ...
    def psd(self, frequency_hz: Union[float, npt.ArrayLike]) -> Psd: ...
    def compare(self, model: str, f1: Edges, f2: Edges) -> Comparison: ...

def read_curve(
    path: Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"], columns: Optional[str] = ...
) -> Curve: ...

# A bound of a window selection: ISO 8601 in UTC, a datetime (UTC where it has no zone), a date.
Time = Union[str, datetime.date, np.datetime64]
Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
Percentiles = Iterable[Union[float, str]]
Times = npt.NDArray[np.datetime64]

class Stats(NamedTuple):
    statistic: npt.NDArray[np.str_]
    acceleration_m_s2: Floats
    velocity_m_s: Floats
    displacement_m: Floats
    acceleration_ratio_db: Optional[Floats]
    velocity_ratio_db: Optional[Floats]
    displacement_ratio_db: Optional[Floats]
    below_percent: Optional[Floats]
    above_percent: Optional[Floats]
    acceleration_level_db: Floats
    velocity_level_db: Floats
    displacement_level_db: Floats
    windows: Union[int, npt.NDArray[np.int64]]

class Psds:
    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: int) -> Curve: ...
    @overload
    def __getitem__(
        self, index: Union[slice, Sequence[int], npt.NDArray[np.generic]]
    ) -> "Psds": ...
    @property
    def path(self) -> str: ...
    @property
    def target(self) -> npt.NDArray[np.str_]: ...
    @property
    def start(self) -> Times: ...
    @property
    def end(self) -> Times: ...
    def rms(self, f1: Edges, f2: Edges) -> Figures: ...
    def levels(self, f1: Edges, f2: Edges) -> Figures: ...
    def compare(self, model: str, f1: Edges, f2: Edges) -> Comparison: ...
    def stats(self, f1: Edges, f2: Edges, model: Optional[str] = ...) -> Stats: ...
    def percentiles(self, entries: Percentiles) -> List[Curve]: ...
    def plot(
        self,
        path: Path,
        kind: str = ...,
        f1: Optional[Edges] = ...,
        f2: Optional[Edges] = ...,
        *,
        models: str = ...,
        percentiles: Optional[Percentiles] = ...,
        quantity: Optional[str] = ...,
        versus: Optional[str] = ...,
        title: Optional[str] = ...,
        periods: Optional[Tuple[float, float]] = ...,
        levels: Optional[Tuple[float, float]] = ...,
        axis: Optional[str] = ...,
    ) -> None: ...

class Pdf:
    @property
    def path(self) -> str: ...
    @property
    def target(self) -> str: ...
    @property
    def start(self) -> np.datetime64: ...
    @property
    def end(self) -> np.datetime64: ...
    def percentiles(self, entries: Percentiles) -> List[Curve]: ...

def read_psds(
    path: Path,
    *,
    start: Optional[Time] = ...,
    end: Optional[Time] = ...,
    hours: Union[None, str, Tuple[int, int]] = ...,
    weekdays: Union[None, str, Sequence[str]] = ...,
    utc_offset: Union[None, str, datetime.timedelta] = ...,
) -> Psds: ...
def psds_from_records(
    paths: Union[Path, Sequence[Path]],
    response: Path,
    channel: Optional[str] = ...,
    jobs: Optional[int] = ...,
) -> Psds: ...
def read_pdf(path: Path) -> Pdf: ...
