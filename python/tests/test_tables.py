"""The tool's tables of a set of masks held to numpy: analyze --format
matrix against a count per file, and classes' weights against the
median-frequency rule computed here."""
import csv
import io
import json

import numpy as np
import pytest

Image = pytest.importorskip("PIL.Image", reason="Pillow (Debian: python3-pil) writes the masks")

LABELS = np.array([[0, 0, 0], [128, 64, 128], [244, 35, 232], [70, 70, 70], [102, 102, 156],
                   [190, 153, 153], [153, 153, 153], [250, 170, 30]], np.uint8)


@pytest.fixture(scope="module")
def masks(tmp_path_factory):
    """Palette masks of 2 to 8 labels (Pillow packs them at 1, 2, 4 or 8
    bits) and RGB ones; a label first met in the last mask; a stray pixel."""
    folder = tmp_path_factory.mktemp("masks")
    rng = np.random.default_rng(29)
    arrays, paths = [], []
    for i in range(12):
        labels = 2 + i % 6
        index = rng.integers(0, labels, size=(37 + i, 41))
        index[:, : 5 + i] = i % labels  # a band, so that runs are met too
        rgb = LABELS[index]
        if i == 11:
            rgb[-1, -1] = [255, 0, 255]
        path = str(folder / ("mask-%02d.png" % i))
        if i % 3 == 2:
            Image.fromarray(rgb, "RGB").save(path)
        else:
            image = Image.fromarray(index.astype(np.uint8), "P")
            palette = LABELS[:labels].reshape(-1).tolist()
            if i == 11:
                palette += [255, 0, 255]
                index[-1, -1] = labels
                image = Image.fromarray(index.astype(np.uint8), "P")
            image.putpalette(palette)
            image.save(path)
        arrays.append(rgb)
        paths.append(path)
    return arrays, paths


def first_appearance(arrays):
    """The colours of the set in order of first appearance, as packed keys."""
    order, seen = [], set()
    for rgb in arrays:
        keys = (rgb[..., 0].astype(np.int64) << 16 | rgb[..., 1].astype(np.int64) << 8
                | rgb[..., 2]).reshape(-1)
        unique, first = np.unique(keys, return_index=True)
        for key in unique[np.argsort(first)]:
            if key not in seen:
                seen.add(key)
                order.append(int(key))
    return order


def test_matrix_is_a_numpy_count_per_file(cli, masks):
    arrays, paths = masks
    table = list(csv.reader(io.StringIO(
        cli("analyze", "--format", "matrix", "-j", "2", *paths).stdout.decode())))
    colours = first_appearance(arrays)
    assert table[0] == ["file"] + ["#%06X" % key for key in colours]
    assert [row[0] for row in table[1:]] == paths
    for rgb, row in zip(arrays, table[1:]):
        keys = (rgb[..., 0].astype(np.int64) << 16 | rgb[..., 1].astype(np.int64) << 8
                | rgb[..., 2]).reshape(-1)
        expected = [int(np.count_nonzero(keys == key)) for key in colours]
        assert [int(cell) for cell in row[1:]] == expected


def test_classes_weights_follow_the_median_frequency_rule(cli, masks):
    arrays, paths = masks
    result = json.loads(cli("classes", "--format", "json", *paths).stdout)
    colours = first_appearance(arrays)
    pixels, holding, files = [], [], []
    for key in colours:
        counts = [int(np.count_nonzero(
            (rgb[..., 0].astype(np.int64) << 16 | rgb[..., 1].astype(np.int64) << 8
             | rgb[..., 2]) == key)) for rgb in arrays]
        pixels.append(sum(counts))
        held = [rgb.shape[0] * rgb.shape[1] for rgb, n in zip(arrays, counts) if n]
        holding.append(sum(held))
        files.append(len(held))
    frequency = np.array(pixels) / np.array(holding)
    weights = np.median(frequency) / frequency
    total = sum(rgb.shape[0] * rgb.shape[1] for rgb in arrays)
    assert result["file_count"] == len(paths)
    assert result["pixels"] == total
    assert [c["hex"] for c in result["classes"]] == ["#%06X" % key for key in colours]
    assert [c["pixels"] for c in result["classes"]] == pixels
    assert [c["in_files"] for c in result["classes"]] == files
    np.testing.assert_allclose([c["weight"] for c in result["classes"]], weights, atol=5e-7)
    np.testing.assert_allclose([c["share"] for c in result["classes"]],
                               np.array(pixels) / total, atol=5e-7)
