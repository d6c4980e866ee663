"""Pictures of every format counted through the loading library, held to
what tintora-cli writes for the same files, and files that fail."""
import io
import json
import os

import numpy as np
import pytest

import tintora

Image = pytest.importorskip("PIL.Image", reason="Pillow (Debian: python3-pil) writes the files")

rng = np.random.default_rng(3)


def _rgba():
    # A few colours in runs, some transparent, one colour at two alphas.
    pool = np.array([[255, 0, 0, 255], [0, 255, 0, 255], [0, 0, 255, 0], [0, 255, 0, 128],
                     [10, 20, 30, 255]], np.uint8)
    return pool[rng.integers(0, len(pool), size=(24, 33))]


@pytest.fixture(scope="session")
def pictures(tmp_path_factory):
    """One small file of each format the tool reads, and an animation."""
    folder = tmp_path_factory.mktemp("pictures")
    rgba = Image.fromarray(_rgba(), "RGBA")
    rgb = rgba.convert("RGB")
    files = {}

    def save(name, image, **options):
        path = str(folder / name)
        image.save(path, **options)
        files[name] = path

    save("rgb.png", rgb)
    save("rgba.png", rgba)
    save("grey.png", rgb.convert("L"))
    save("palette.png", rgb.convert("P", palette=Image.ADAPTIVE, colors=4))
    save("rgb.bmp", rgb)
    save("bits.xbm", rgb.convert("1"))
    save("photo.jpg", rgb, quality=90)
    save("rgb.tif", rgb)
    save("rgba.tif", rgba)
    save("rgba.webp", rgba, lossless=True)
    frames = [Image.fromarray(_rgba()[..., :3], "RGB").convert("P", palette=Image.ADAPTIVE,
                                                                   colors=8)
              for _ in range(3)]
    save("anim.gif", frames[0], save_all=True, append_images=frames[1:], transparency=0,
         disposal=1, duration=40)
    return files


NAMES = ["rgb.png", "rgba.png", "grey.png", "palette.png", "rgb.bmp", "bits.xbm", "photo.jpg",
         "rgb.tif", "rgba.tif", "rgba.webp", "anim.gif"]
OPTIONS = {
    "plain": ({}, []),
    "alpha": ({"alpha": True}, ["--alpha"]),
    "skip transparent": ({"skip_transparent": True}, ["--skip-transparent"]),
    "every frame": ({"frames": "all"}, ["--frames", "all"]),
}


@pytest.mark.parametrize("option", OPTIONS)
@pytest.mark.parametrize("name", NAMES)
def test_every_format_writes_the_tools_json(pictures, cli, name, option):
    kwargs, flags = OPTIONS[option]
    path = pictures[name]
    expected = cli("analyze", "--format", "json", *flags, path).stdout.decode()
    assert tintora.count_file(path, **kwargs).to_json() == expected


# A palette PNG and a GIF's first frame are counted by their indices.
@pytest.mark.parametrize("name", ["rgb.png", "palette.png", "anim.gif"])
def test_a_first_frame_knows_where_each_colour_starts(pictures, name):
    array = np.asarray(Image.open(pictures[name]).convert("RGB"))
    from_file = tintora.count_file(pictures[name])
    from_array = tintora.count(array)
    assert from_file.first_index.tolist() == from_array.first_index.tolist()
    assert from_file.colours.tolist() == from_array.colours.tolist()


def test_bytes_and_file_objects_count_as_the_path(pictures):
    path = pictures["rgba.webp"]
    with open(path, "rb") as f:
        data = f.read()
    by_path = tintora.count_file(path).to_json(name="x")
    assert tintora.count_file(data).to_json(name="x") == by_path
    assert tintora.count_file(memoryview(data)).to_json(name="x") == by_path
    assert tintora.count_file(io.BytesIO(data)).to_json(name="x") == by_path
    with open(path, "rb") as f:
        assert tintora.count_file(f).files == [path]


@pytest.mark.parametrize("source,error", [(3.5, TypeError), (io.StringIO("text"), TypeError)])
def test_count_file_refuses_what_is_no_picture_source(source, error):
    with pytest.raises(error):
        tintora.count_file(source)


@pytest.mark.parametrize("call", [
    lambda path: tintora.count_file(path),
    lambda path: tintora.count_files([path]),
    lambda path: tintora.check(path, ["#FF0000"]),
    lambda path: tintora.check(np.zeros((1, 1, 3), np.uint8), path),
], ids=["count_file", "count_files", "check picture", "check palette"])
def test_a_path_with_a_nul_byte_is_refused_not_cut_there(pictures, call):
    # Cut at the NUL, the path names a picture that would be read instead.
    with pytest.raises(ValueError, match="null byte"):
        call(pictures["rgb.png"] + "\0.png")


def test_count_file_refuses_an_unknown_frames_word(pictures):
    with pytest.raises(ValueError, match="first"):
        tintora.count_file(pictures["rgb.png"], frames="some")


def _bad_files(folder):
    cut = folder / "cut.gif"
    cut.write_bytes(b"GIF89a\x10\x00")
    text = folder / "text.png"
    text.write_bytes(b"no picture here at all")
    return [str(folder / "missing.png"), str(cut), str(text), str(folder)]


def test_failures_have_the_tools_words_and_status(tmp_path, cli):
    for path in _bad_files(tmp_path):
        with pytest.raises(tintora.LoadError) as raised:
            tintora.count_file(path)
        done = cli("analyze", path, status=raised.value.status)
        assert done.stderr.decode() == f"tintora-cli: {raised.value}\n"
        assert raised.value.file == path


def test_a_failed_file_loses_none_of_the_others(pictures, tmp_path, cli):
    bad = _bad_files(tmp_path)
    paths = [pictures["rgb.png"], bad[0], pictures["anim.gif"], bad[1], pictures["rgb.bmp"]]
    results = tintora.count_files(paths, threads=2)
    assert [type(r).__name__ for r in results] == ["Tally", "LoadError", "Tally", "LoadError",
                                                   "Tally"]
    assert [r.files[0] if isinstance(r, tintora.Tally) else r.file for r in results] == paths
    merged = tintora.count_files(paths, threads=2, merge=True)
    assert [e.file for e in merged.errors] == [bad[0], bad[1]]
    good = [p for p in paths if p not in bad]
    assert merged.to_json() == cli("analyze", "--merge", "--format", "json",
                                   *good).stdout.decode()
    with pytest.raises(tintora.LoadError, match="missing.png"):
        tintora.count_files(paths, raise_errors=True)


# count_files kept the warning in each Tally's warnings alone, and check
# dropped it, so that a mask cut short was counted or checked, its missing
# pixels black, without a word.
@pytest.mark.parametrize("count", [
    lambda paths: tintora.count_file(paths[0]),
    lambda paths: tintora.count_files(paths, threads=2),
    lambda paths: tintora.count_files(paths, threads=2, merge=True),
    lambda paths: tintora.check(paths[0], ["#000000"]),
], ids=["count_file", "count_files", "merged", "check"])
def test_a_file_cut_short_is_counted_with_a_warning(pictures, tmp_path, count):
    with open(pictures["rgb.bmp"], "rb") as f:
        data = f.read()
    cut = tmp_path / "cut.bmp"
    cut.write_bytes(data[:len(data) - 40])
    with pytest.warns(UserWarning, match="cut.bmp: warning: the file ends after"):
        count([str(cut), pictures["rgb.png"]])


@pytest.mark.parametrize("threads", [1, 2, 7])
def test_count_files_keeps_the_order_given(pictures, cli, threads):
    paths = [pictures[n] for n in NAMES if n != "anim.gif"] * 3
    merged = tintora.count_files(paths, threads=threads, merge=True)
    assert merged.to_json() == cli("analyze", "--merge", "--format", "json",
                                   *paths).stdout.decode()
    assert [t.files[0] for t in tintora.count_files(paths, threads=threads)] == paths


def test_merged_frames_as_the_tool_merges_them(pictures, cli):
    paths = [pictures["anim.gif"], pictures["rgba.png"]]
    merged = tintora.count_files(paths, merge=True, frames="all", alpha=True)
    assert merged.to_json() == cli("analyze", "--merge", "--format", "json", "--frames", "all",
                                   "--alpha", *paths).stdout.decode()


@pytest.fixture
def palette(tmp_path):
    path = tmp_path / "allowed.gpl"
    path.write_text("GIMP Palette\nName: t\n#\n255 0 0 red\n0 255 0 green\n")
    return str(path)


@pytest.mark.parametrize("name", ["rgba.png", "rgb.bmp", "anim.gif"])
def test_check_reports_the_strays_of_check(pictures, cli, palette, name):
    done = cli("check", "--allowed", palette, "--format", "json", pictures[name], status=1)
    expected = json.loads(done.stdout)["stray_colours"]
    strays = tintora.check(pictures[name], palette)
    assert [s._asdict() for s in strays] == expected
    array = np.asarray(Image.open(pictures[name]).convert("RGB"))
    assert tintora.check(array, ["#FF0000", (0, 255, 0)]) == strays


def test_check_of_a_picture_that_keeps_to_the_set_is_empty():
    array = np.zeros((3, 4, 4), np.uint8)
    assert tintora.check(array, np.array([[0, 0, 0]])) == []
    assert tintora.check(array, tintora.count(array)) == []


# Hexadecimal digits only: int() would also take a sign, a 0x prefix,
# underscores and blanks inside six characters.
@pytest.mark.parametrize("allowed,error", [(["#12345"], ValueError), ([(1, 2, 300)], ValueError),
                                           (["#0x00FF"], ValueError), (["#00_0FF"], ValueError),
                                           (["# 0000F"], ValueError), (["#-0000F"], ValueError),
                                           (["+00FF0"], ValueError),
                                           # As the tool refuses a palette
                                           # that allows no colour.
                                           ([], ValueError),
                                           (np.zeros((0, 3), np.uint8), ValueError),
                                           (tintora.count(np.zeros((0, 4, 3), np.uint8)),
                                            ValueError)])
def test_check_refuses_colours_that_are_none(allowed, error):
    with pytest.raises(error):
        tintora.check(np.zeros((1, 1, 3), np.uint8), allowed)


def test_names_that_are_no_utf8_pass_as_the_system_gives_them(pictures, tmp_path, cli):
    folder = os.fsencode(str(tmp_path))
    name = os.path.join(folder, b"bad\xff.bmp")
    with open(pictures["rgb.bmp"], "rb") as src, open(name, "wb") as dst:
        dst.write(src.read())
    # Bytes are a picture's content: a name of the system goes as str.
    tally = tintora.count_file(os.fsdecode(name))
    assert tally.files == [os.fsdecode(name)]
    assert tally.to_json() == cli("analyze", "--format", "json", name).stdout.decode()
    missing = os.path.join(folder, b"gone\xfe.png")
    with pytest.raises(tintora.LoadError) as raised:
        tintora.count_file(os.fsdecode(missing))
    assert raised.value.file == os.fsdecode(missing)
    # The tool escapes the byte for a terminal; Python keeps it.
    tool = cli("analyze", missing, status=4).stderr.replace(b"\\xFE", b"\xfe")
    assert b"tintora-cli: " + os.fsencode(str(raised.value)) + b"\n" == tool


def test_a_palette_that_cannot_be_read_or_is_none(tmp_path):
    with pytest.raises(OSError):
        tintora.check(np.zeros((1, 1, 3), np.uint8), str(tmp_path / "gone.gpl"))
    broken = tmp_path / "broken.gpl"
    broken.write_text("GIMP Palette\n1 2\n")
    with pytest.raises(ValueError, match="line"):
        tintora.check(np.zeros((1, 1, 3), np.uint8), str(broken))
