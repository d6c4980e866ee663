# The types of the tintora package, for editors and type checkers.
import os
from typing import IO, Iterable, Literal, NamedTuple, Sequence, overload

import numpy as np
import numpy.typing as npt

_Path = str | os.PathLike[str] | bytes
_Colour = str | Sequence[int]

class LoadError(Exception):
    message: str
    file: str
    status: int
    def __init__(self, message: str, file: str, status: int) -> None: ...

class StrayColour(NamedTuple):
    red: int
    green: int
    blue: int
    hex: str
    count: int
    x: int
    y: int
    x0: int
    y0: int
    x1: int
    y1: int

class Tally:
    @property
    def colours(self) -> npt.NDArray[np.integer]: ...
    @property
    def counts(self) -> npt.NDArray[np.uint64]: ...
    @property
    def first_index(self) -> npt.NDArray[np.int64] | None: ...
    @property
    def distinct(self) -> int: ...
    @property
    def total(self) -> int: ...
    @property
    def files(self) -> list[str]: ...
    @property
    def merged(self) -> bool: ...
    @property
    def frames(self) -> int | None: ...
    @property
    def errors(self) -> list[LoadError]: ...
    @property
    def warnings(self) -> list[str]: ...
    def most_common(self, n: int | None = None) -> list[tuple[tuple[int, ...] | int, int]]: ...
    def to_json(self, name: _Path | None = None) -> str: ...
    @classmethod
    def from_json(cls, source: str | bytes | os.PathLike[str] | IO[bytes] | IO[str]) -> Tally: ...
    def __add__(self, other: Tally) -> Tally: ...
    def __radd__(self, other: Literal[0]) -> Tally: ...
    def __len__(self) -> int: ...

def count(array: npt.NDArray[np.integer], *, alpha: bool = False,
          skip_transparent: bool = False) -> Tally: ...
def count_file(source: _Path | bytes | bytearray | memoryview | IO[bytes], *,
               frames: Literal["first", "all"] = "first", alpha: bool = False,
               skip_transparent: bool = False, yes: bool = False, strict: bool = False) -> Tally: ...
@overload
def count_files(paths: Iterable[_Path], *, threads: int | None = None,
                merge: Literal[False] = False, raise_errors: bool = False,
                frames: Literal["first", "all"] = "first", alpha: bool = False,
                skip_transparent: bool = False, yes: bool = False,
                strict: bool = False) -> list[Tally | LoadError]: ...
@overload
def count_files(paths: Iterable[_Path], *, threads: int | None = None,
                merge: Literal[True], raise_errors: bool = False,
                frames: Literal["first", "all"] = "first", alpha: bool = False,
                skip_transparent: bool = False, yes: bool = False,
                strict: bool = False) -> Tally: ...
def merge(tallies: Iterable[Tally]) -> Tally: ...
def check(source: npt.NDArray[np.uint8] | _Path,
          allowed: _Path | Tally | Iterable[_Colour] | npt.NDArray[np.uint8], *,
          yes: bool = False, strict: bool = False) -> list[StrayColour]: ...
