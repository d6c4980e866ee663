"""count() on arrays: every accepted dtype, shape and layout against numpy's
own unique, the alpha options as the tool takes them, and what is refused."""
import threading

import numpy as np
import pytest
from hypothesis import given, settings, strategies as st
from hypothesis.extra import numpy as hnp

import tintora
from conftest import assert_matches, reference

rng = np.random.default_rng(7)


def few_values(shape, dtype, values=5):
    """Few distinct values, so that runs, repeats and first sightings all occur."""
    info = np.iinfo(dtype)
    pool = rng.integers(info.min, info.max, size=values, dtype=dtype, endpoint=True)
    return pool[rng.integers(0, values, size=shape)]


def many_values(shape, dtype):
    info = np.iinfo(dtype)
    return rng.integers(info.min, info.max, size=shape, dtype=dtype, endpoint=True)


# Views that are not C-contiguous: counted in place, in the order of the
# view as it reads, not of memory.
LAYOUTS = {
    "contiguous": lambda a: a,
    "transposed": lambda a: a.swapaxes(0, 1),
    "reversed rows": lambda a: a[::-1],
    "every other column": lambda a: a[:, ::2],
    "channels reversed": lambda a: a[..., ::-1] if a.ndim == 3 else a[:, ::-1],
    "fortran order": lambda a: np.asfortranarray(a),
    "broadcast row": lambda a: np.broadcast_to(a[:1], a.shape),
}


@pytest.mark.parametrize("layout", LAYOUTS)
@pytest.mark.parametrize("dtype,shape", [
    (np.uint8, (37, 23, 1)), (np.uint8, (37, 23, 3)), (np.uint8, (37, 23, 4)),
    (np.uint16, (37, 23, 1)), (np.uint16, (37, 23, 3)), (np.uint16, (37, 23, 4)),
    (np.uint8, (37, 23)), (np.int8, (37, 23)), (np.uint16, (37, 23)), (np.int16, (37, 23)),
    (np.uint32, (37, 23)), (np.int32, (37, 23)), (np.uint64, (37, 23)), (np.int64, (37, 23)),
])
def test_dtypes_shapes_and_strides_match_numpy(dtype, shape, layout):
    for make in (few_values, many_values):
        array = LAYOUTS[layout](make(shape, dtype))
        assert_matches(tintora.count(array), array)


# Large arrays take other routes: 8-bit colours the tool's red buckets on
# two threads, pixels left out by alpha a table of every colour, other keys
# two bands of rows merged. Regions that span rows and runs are what the
# shortcuts of the walk take; random values what they miss.
LARGE = {
    "8-bit colours in bands": (lambda: rng.integers(0, 40, (700, 600, 3), dtype=np.uint8)
                               [:, ::-1], {}),
    "alpha 0 left out": (lambda: rng.integers(0, 3, (600, 500, 4), dtype=np.uint8) * 120,
                         {"skip_transparent": True}),
    "regions of labels": (lambda: np.repeat(np.repeat(
        rng.integers(-2**31, 2**31, (230, 200), dtype=np.int64).astype(np.int32), 5, axis=0),
        6, axis=1), {}),
    "random labels": (lambda: rng.integers(0, 5000, (1100, 1000), dtype=np.uint32), {}),
    "16-bit colours": (lambda: rng.integers(0, 3, (1030, 1024, 3), dtype=np.uint16) * 999, {}),
}


@pytest.mark.parametrize("case", LARGE)
def test_large_arrays_match_numpy(case):
    make, options = LARGE[case]
    array = make()
    assert_matches(tintora.count(array, **options), array, **options)


def test_signed_labels_come_back_as_their_values():
    labels = np.array([[-1, 5, -1], [np.iinfo(np.int64).min, 5, 0]], np.int64)
    t = tintora.count(labels)
    assert t.colours.dtype == np.int64
    assert t.colours.tolist() == [-1, 5, np.iinfo(np.int64).min, 0]
    assert t.most_common(1) == [(-1, 2)]


@pytest.mark.parametrize("dtype", [np.uint8, np.uint16])
@pytest.mark.parametrize("alpha,skip", [(False, False), (True, False), (False, True),
                                        (True, True)])
def test_alpha_told_apart_and_transparent_left_out(dtype, alpha, skip):
    full = np.iinfo(dtype).max
    array = np.array([[[1, 2, 3, full], [1, 2, 3, 0], [1, 2, 3, 7], [9, 9, 9, 0]]], dtype)
    t = tintora.count(array, alpha=alpha, skip_transparent=skip)
    assert_matches(t, array, alpha=alpha, skip_transparent=skip)
    assert t.colours.shape[1] == (4 if alpha else 3)


@pytest.mark.parametrize("channels", [1, 3])
def test_pixels_without_alpha_are_opaque(channels):
    array = np.full((2, 2, channels), 9, np.uint8)
    t = tintora.count(array, alpha=True, skip_transparent=True)
    assert t.colours.tolist() == [[9, 9, 9, 255]]
    assert t.total == 4


def test_grey_is_counted_as_red_green_and_blue_alike():
    grey = np.array([[[0], [200], [0]]], np.uint8)
    assert tintora.count(grey).colours.tolist() == [[0, 0, 0], [200, 200, 200]]


@pytest.mark.parametrize("shape", [(0, 5, 3), (5, 0, 3), (0, 0)])
def test_empty_arrays_have_no_colours(shape):
    t = tintora.count(np.zeros(shape, np.uint8))
    assert (t.distinct, t.total, len(t.first_index)) == (0, 0, 0)


@pytest.mark.parametrize("value,error", [
    ([[1, 2], [3, 4]], TypeError),
    (np.zeros((4, 4, 3), np.float32), TypeError),
    (np.zeros((4, 4), bool), TypeError),
    (np.zeros((4, 4, 3), np.int32), TypeError),
    (np.zeros((4, 4, 3), np.dtype(">u2")), TypeError),
    (np.zeros((4, 4, 2), np.uint8), ValueError),
    (np.zeros((2, 4, 4, 3), np.uint8), ValueError),
    (np.zeros(5, np.uint8), ValueError),
    ("picture.png", TypeError),
])
def test_what_is_refused_says_what_is_taken(value, error):
    with pytest.raises(error, match="uint8|uint16|channels"):
        tintora.count(value)


def test_labels_refuse_the_alpha_options():
    with pytest.raises(ValueError, match="alpha"):
        tintora.count(np.zeros((3, 3), np.int32), skip_transparent=True)


def test_threads_count_side_by_side():
    arrays = [rng.integers(0, 1 << 20, size=(400, 500), dtype=np.uint32) for _ in range(4)]
    expected = [tintora.count(a) for a in arrays]
    results = [None] * 8
    start = threading.Barrier(len(results))

    def work(i):
        start.wait()
        results[i] = tintora.count(arrays[i % 4])

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(results))]
    for t in threads:
        t.start()
    for t in threads:
        t.join(60)
    assert [r == expected[i % 4] for i, r in enumerate(results)] == [True] * 8


pixel_arrays = st.sampled_from([(np.uint8, 1), (np.uint8, 3), (np.uint8, 4), (np.uint16, 3),
                                (np.uint16, 4)]).flatmap(
    lambda kind: hnp.arrays(kind[0], st.tuples(st.integers(0, 9), st.integers(0, 9),
                                               st.just(kind[1])),
                            elements=st.integers(0, 3)))
label_arrays = st.sampled_from([np.int8, np.uint16, np.int32, np.int64]).flatmap(
    lambda dtype: hnp.arrays(dtype, st.tuples(st.integers(0, 12), st.integers(0, 12))))


@settings(max_examples=150, deadline=None)
@given(array=st.one_of(pixel_arrays, label_arrays), step=st.sampled_from([1, -1, 2]),
       transpose=st.booleans(), alpha=st.booleans(), skip=st.booleans())
def test_any_array_matches_numpy(array, step, transpose, alpha, skip):
    view = array[::step]
    if transpose:
        view = view.swapaxes(0, 1)
    if array.ndim == 2:
        alpha = skip = False
    assert_matches(tintora.count(view, alpha=alpha, skip_transparent=skip), view,
                   alpha=alpha, skip_transparent=skip)
