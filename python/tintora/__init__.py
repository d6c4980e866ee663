"""Counts the colours of pictures and arrays, as tintora-cli counts them.

    >>> import numpy, tintora
    >>> t = tintora.count(numpy.zeros((4, 4, 3), numpy.uint8))
    >>> t.distinct, t.total
    (1, 16)

count() takes numpy arrays in place (any strides, no copy); count_file() and
count_files() read pictures (BMP, PNG, XBM, JPEG, GIF, WebP, TIFF) through the
tool's own readers. A Tally lists the colours in order of first appearance,
merges with + and sum(), pickles, and writes and reads the tool's JSON.
check() finds the colours of a picture outside an allowed set.
"""
import collections
import os
import string

from . import _tintora
from ._tintora import Tally

__all__ = ["count", "count_file", "count_files", "merge", "check", "Tally", "LoadError",
           "StrayColour"]


class LoadError(Exception):
    """A picture that could not be counted.

    str() is tintora-cli's message without its "tintora-cli: " prefix, e.g.
    "a.png: Cannot open the file. No such file or directory"; file is the
    name and status the tool's exit status for it (3 refused by a question
    or notice, 4 unreadable, 5 any other error).
    """

    def __init__(self, message, file, status):
        super().__init__(message, file, status)
        self.message = message
        self.file = file
        self.status = status

    def __str__(self):
        return self.message


StrayColour = collections.namedtuple("StrayColour", "red green blue hex count x y x0 y0 x1 y1")
StrayColour.__doc__ = """A colour outside the allowed set: its pixel count, its first pixel
(x, y; row 0 at the top) and the box that holds all its pixels (x0, y0, x1, y1,
inclusive), as `tintora-cli check --allowed` reports it."""


def count(array, *, alpha=False, skip_transparent=False):
    """Counts the distinct colours (or labels) of a numpy array, in place.

    array: uint8 or uint16 of shape (H, W, 1) grey, (H, W, 3) RGB or
    (H, W, 4) RGBA, counted as tintora-cli counts pictures: grey as
    red = green = blue, colours told apart by red, green and blue; or a 2-D
    integer array (uint8 ... int64, signed too) of labels, counted by value.
    Any strides (views, slices, transposes) are walked in place: nothing is
    copied, and the order is that of first appearance in row-major order of
    the array as it reads, whatever its layout in memory.

    alpha: tell apart colours that differ only in alpha (RGB and grey are
    opaque, alpha 255 or 65535). skip_transparent: leave pixels of alpha 0
    out. Both as the tool's --alpha and --skip-transparent.

    Runs without the GIL. Raises TypeError or ValueError for any other
    object, dtype or shape, saying what is taken.
    """
    return _tintora._count(array, alpha=alpha, skip_transparent=skip_transparent)


def _frames_all(frames):
    if frames not in ("first", "all"):
        raise ValueError(f'frames is "first" or "all"; got {frames!r}')
    return frames == "all"


def _raise_or_return(result):
    if isinstance(result, LoadError):
        raise result
    for warning in result.warnings:
        import warnings
        warnings.warn(warning, stacklevel=3)
    return result


def _path(path):
    # The library would open the name cut at a NUL byte, another file; os
    # refuses such a name, and so does this module.
    path = os.fspath(path)
    if ("\0" if isinstance(path, str) else b"\0") in path:
        raise ValueError(f"embedded null byte in the path {path!r}")
    return path


def count_file(source, *, frames="first", alpha=False, skip_transparent=False, yes=False,
               strict=False):
    """Counts a picture from a path, from bytes, or from a binary file object.

    The content decides the reader (BMP, PNG, XBM, JPEG, GIF, WebP, TIFF),
    under the tool's limits. frames: "first" (the default) or "all" (every
    frame of an animation or page of a TIFF, summed). alpha and
    skip_transparent as for count(). yes answers the importer's questions
    yes (--yes); strict makes a file cut short an error (--strict).

    Raises LoadError with the tool's message when the picture cannot be
    counted; a file cut short is counted with a warning.
    """
    all_frames = _frames_all(frames)
    if isinstance(source, (str, bytes, os.PathLike)) and not isinstance(source, bytes):
        return _raise_or_return(_tintora._count_file(
            _path(source), None, all_frames, alpha, skip_transparent, yes, strict))
    if isinstance(source, (bytes, bytearray, memoryview)):
        name, data = "-", source
    elif hasattr(source, "read"):
        data = source.read()
        if not isinstance(data, (bytes, bytearray)):
            raise TypeError("count_file reads a binary file; this one gave "
                            f"{type(data).__name__}")
        name = getattr(source, "name", "-")
        if not isinstance(name, (str, bytes)):
            name = "-"
    else:
        raise TypeError("count_file takes a path, bytes or a binary file object; got "
                        f"{type(source).__name__}")
    return _raise_or_return(_tintora._count_file(
        name, data, all_frames, alpha, skip_transparent, yes, strict))


def _cores():
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def count_files(paths, *, threads=None, merge=False, raise_errors=False, frames="first",
                alpha=False, skip_transparent=False, yes=False, strict=False):
    """Counts many pictures, side by side on threads (default: the cores
    this process may run on), results in the order given.

    Without merge: a list with a Tally for each file, or a LoadError (not
    raised) for a file that could not be counted. With merge=True: one
    Tally of the set, as `tintora-cli analyze --merge` counts it, its
    errors listing the files left out. raise_errors raises the first
    LoadError instead. A file cut short is counted with a warning. Other
    arguments as for count_file().
    """
    names = [_path(p) for p in paths]
    if threads is None:
        threads = _cores()
    if not isinstance(threads, int) or threads < 1:
        raise ValueError(f"threads is a whole number of 1 or more; got {threads!r}")
    result = _tintora._count_files(names, threads, merge, _frames_all(frames), alpha,
                                   skip_transparent, yes, strict)
    errors = result.errors if merge else [r for r in result if isinstance(r, LoadError)]
    if raise_errors and errors:
        raise errors[0]
    # A file cut short is counted with its missing pixels black, as
    # count_file warns of it.
    import warnings
    for counted in [result] if merge else [r for r in result if not isinstance(r, LoadError)]:
        for warning in counted.warnings:
            warnings.warn(warning, stacklevel=2)
    return result


def merge(tallies):
    """Merges tallies in order (as sum() does, faster for many): counts of
    equal colours summed in 64 bits, colours in order of first appearance
    over the tallies as given, as `tintora-cli merge` merges results."""
    return _tintora._merge(tallies)


def _from_json(cls, source):
    """Reads results of `tintora-cli analyze --format json` (one object, JSON
    Lines of several, merged objects, or any of these one after another)
    into one merged Tally, as `tintora-cli merge` reads them. source: the
    text (str or bytes starting with "{"), a path, or a file object.
    Raises ValueError with the tool's words when a result is not whole."""
    if hasattr(source, "read"):
        text = source.read()
        name = getattr(source, "name", "-")
        if isinstance(text, str):
            text = text.encode("utf-8")
        return cls._from_json_text(text, os.fsdecode(name) if isinstance(name, (str, bytes))
                                   else "-")
    if isinstance(source, (str, bytes)) and source.lstrip()[:1] in ("{", b"{"):
        text = source.encode("utf-8") if isinstance(source, str) else source
        return cls._from_json_text(text, "-")
    with open(source, "rb") as f:
        return cls._from_json_text(f.read(), os.fsdecode(source))


Tally.from_json = classmethod(_from_json)


def check(source, allowed, *, yes=False, strict=False):
    """The colours of a picture outside an allowed set, as `tintora-cli check
    --allowed` finds them: a list of StrayColour (red, green, blue, hex,
    count, x, y, x0, y0, x1, y1), in order of first appearance; empty when
    the picture keeps to the set.

    source: a uint8 array of shape (H, W, 1|3|4), or a path of a picture (its
    first frame). allowed: a path of a palette (GIMP palette, #RRGGBB lines,
    or a result of analyze --format json), a Tally (its colours), or an
    iterable of colours, each "#RRGGBB", (r, g, b) or a row of an N x 3
    array. Colours are told apart by red, green and blue; alpha plays no
    part. Raises LoadError when the picture cannot be read, OSError when the
    palette cannot be, ValueError for a palette that is no palette or allows
    no colour. A file cut short is checked with a warning (strict makes it
    a LoadError), its missing pixels black as the tool reads them.
    """
    allowed = _allowed_words(allowed)
    if isinstance(source, (str, bytes, os.PathLike)):
        result = _tintora._check_file(_path(source), allowed, yes, strict)
        if isinstance(result, LoadError):
            raise result
        result, warned = result
        # A file cut short is checked with its missing pixels black.
        import warnings
        for warning in warned:
            warnings.warn(warning, stacklevel=2)
    else:
        result = _tintora._check_array(source, allowed)
    return [StrayColour(r, g, b, f"#{r:02X}{g:02X}{b:02X}", n, *place)
            for r, g, b, n, *place in result]


def _allowed_words(allowed):
    if isinstance(allowed, (str, bytes, os.PathLike)):
        return os.fsencode(_path(allowed))
    if isinstance(allowed, Tally):
        allowed = allowed.colours[:, :3] if allowed.colours.ndim == 2 else None
        if allowed is None:
            raise TypeError("a Tally of labels has no colours to allow")
    words = []
    for colour in allowed:
        if isinstance(colour, str):
            text = colour[1:] if colour.startswith("#") else colour
            if len(text) != 6 or not all(c in string.hexdigits for c in text):
                raise ValueError(f"a colour is #RRGGBB; got {colour!r}")
            words.append(int(text, 16))
            continue
        r, g, b = (int(c) for c in colour)
        if not all(0 <= c <= 255 for c in (r, g, b)):
            raise ValueError(f"red, green and blue are 0 to 255; got {tuple(colour)!r}")
        words.append(r << 16 | g << 8 | b)
    # As the tool refuses a palette that allows no colour: every pixel
    # would be a stray, which says nothing of the picture.
    if not words:
        raise ValueError("the allowed colours are none, so every colour would be a stray")
    return words
