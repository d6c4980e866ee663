"""The Tally: merging in first-appearance order, pickling, the tool's JSON
both ways, most_common."""
import pickle

import numpy as np
import pytest

import tintora

a = np.array([[[1, 1, 1], [2, 2, 2], [1, 1, 1]]], np.uint8)
b = np.array([[[3, 3, 3], [2, 2, 2], [3, 3, 3], [3, 3, 3]]], np.uint8)


def test_merge_sums_counts_in_order_of_first_appearance():
    merged = tintora.count(a) + tintora.count(b)
    assert merged.colours.tolist() == [[1, 1, 1], [2, 2, 2], [3, 3, 3]]
    assert merged.counts.tolist() == [2, 2, 3]
    assert (merged.total, merged.merged, merged.first_index) == (7, True, None)
    assert sum([tintora.count(a), tintora.count(b)]) == merged
    assert tintora.merge([tintora.count(a), tintora.count(b)]) == merged
    # The other order meets colour 2 before 1.
    assert (tintora.count(b) + tintora.count(a)).colours[:, 0].tolist() == [3, 2, 1]


def test_merge_refuses_tallies_of_other_kinds():
    with pytest.raises(ValueError, match="kinds"):
        tintora.count(a) + tintora.count(a, alpha=True)
    with pytest.raises(ValueError, match="kinds"):
        tintora.count(np.zeros((2, 2), np.int32)) + tintora.count(np.zeros((2, 2), np.int64))
    with pytest.raises(TypeError):
        tintora.count(a) + 1
    with pytest.raises(TypeError):
        tintora.merge([tintora.count(a), "b"])


def test_merged_json_is_what_the_tool_merges(tmp_path, cli):
    # The tool's merge of two saved results, against the module's.
    first, second = tintora.count(a), tintora.count(b)
    paths = []
    for name, t in [("a.json", first), ("b.json", second)]:
        (tmp_path / name).write_text(t.to_json(name=name))
        paths.append(str(tmp_path / name))
    expected = cli("merge", "--format", "json", *paths).stdout.decode()
    merged = tintora.Tally.from_json(paths[0]) + tintora.Tally.from_json(paths[1])
    assert merged.to_json() == expected
    assert merged.counts.tolist() == (first + second).counts.tolist()
    assert tintora.Tally.from_json(expected).to_json() == expected
    assert tintora.Tally.from_json(paths[0]).files == ["a.json"]
    with open(paths[1], "rb") as f:
        assert tintora.Tally.from_json(f).counts.tolist() == [3, 1]


@pytest.mark.parametrize("text,words", [
    ('{"file": "a", "distinct_colours": 2, "colours": [\n'
     '{"red": 1, "green": 1, "blue": 1, "hex": "#010101", "count": 2}\n]}\n', "distinct"),
    ('{"file": "a", "distinct_colours": 1, "colours": [\n'
     '{"red": 1, "green": 1, "blue": 1, "hex": "#010101", "count": -2}\n]}\n', "count"),
    ('{"file": "a", "distinct_colours": 1', "line"),
    ('{"files": ["a"], "distinct_colours": 1, "colours": [\n'
     '{"red": 1, "green": 1, "blue": 1, "hex": "#010101", "count": 18446744073709551615}\n]}\n'
     '{"files": ["b"], "distinct_colours": 1, "colours": [\n'
     '{"red": 1, "green": 1, "blue": 1, "hex": "#010101", "count": 1}\n]}\n', "exceed|fit"),
])
def test_from_json_refuses_what_merge_refuses(text, words):
    with pytest.raises(ValueError, match=words):
        tintora.Tally.from_json(text)


@pytest.mark.parametrize("make", [
    lambda: tintora.count(a),
    lambda: tintora.count(np.dstack([b, b[..., :1]]), alpha=True),
    lambda: tintora.count(np.arange(6, dtype=np.uint16).reshape(1, 2, 3)),
    lambda: tintora.count(np.array([[-3, 7, -3]], np.int16)),
    lambda: tintora.count(a) + tintora.count(b),
])
def test_a_tally_pickles_whole(make):
    tally = make()
    again = pickle.loads(pickle.dumps(tally))
    assert again == tally
    assert again.colours.tolist() == tally.colours.tolist()
    assert again.colours.dtype == tally.colours.dtype
    assert repr(again) == repr(tally)


def _damaged(state, **changes):
    fields = list(state)
    for index, value in changes.items():
        fields[int(index[1:])] = value
    return tuple(fields)


@pytest.mark.parametrize("changes", [
    {"f3": b"\0" * 5},                                   # keys cut short
    {"f4": np.array([1], np.uint64).tobytes()},         # fewer counts than keys
    {"f3": np.array([1 << 40, 2], np.uint64).tobytes()},  # an 8-bit colour of 40 bits
    {"f6": 99},                                         # a total that is not the sum
    {"f1": 17},                                         # no kind
    {"f0": 0},                                          # another version
])
def test_a_damaged_state_is_refused(changes):
    state = tintora.count(b).__getstate__()
    with pytest.raises(ValueError):
        tintora.Tally.__new__(tintora.Tally).__setstate__(_damaged(state, **changes))


def test_most_common_breaks_ties_by_first_appearance():
    labels = np.array([[5, 9, 9, 5, 2]], np.uint8)
    assert tintora.count(labels).most_common() == [(5, 2), (9, 2), (2, 1)]
    assert tintora.count(a).most_common(1) == [((1, 1, 1), 2)]


def test_only_8_bit_colours_have_the_tools_json():
    with pytest.raises(ValueError, match="labels"):
        tintora.count(np.zeros((2, 2), np.int32)).to_json()
    with pytest.raises(ValueError, match="16-bit"):
        tintora.count(np.zeros((2, 2, 3), np.uint16)).to_json()
