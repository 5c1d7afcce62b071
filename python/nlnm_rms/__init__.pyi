# The types of nlnm_rms.
import os
from typing import List, NamedTuple, Optional, Sequence, Tuple, Union, overload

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
