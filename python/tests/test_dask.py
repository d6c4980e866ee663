"""The recipe across machines on one: a LocalCluster of two worker
processes on 127.0.0.1, its merged result byte for byte that of one process."""
import numpy as np
import pytest

import tintora

distributed = pytest.importorskip("dask.distributed")
Image = pytest.importorskip("PIL.Image")
import tintora.dask as td  # noqa: E402


@pytest.fixture(scope="module")
def tiles(tmp_path_factory):
    folder = tmp_path_factory.mktemp("tiles")
    rng = np.random.default_rng(11)
    paths = []
    for i in range(40):
        pixels = rng.integers(0, 6, size=(12, 16, 3), dtype=np.uint8) * 40
        path = folder / f"tile-{i:02d}.png"
        Image.fromarray(pixels, "RGB").save(path)
        paths.append(str(path))
    paths.insert(7, str(folder / "missing.png"))
    return paths


def test_shards_on_a_local_cluster_merge_as_one_process(tiles):
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None,
                                  scheduler_port=0, worker_dashboard_address=None) as cluster, \
            distributed.Client(cluster, timeout=60) as client:
        merged = td.count_files_on(client, tiles, shard_size=6, fan_in=3)
    whole = tintora.count_files(tiles, merge=True)
    assert merged.to_json() == whole.to_json()
    assert [e.file for e in merged.errors] == [tiles[7]]


def test_the_delayed_graph_gives_the_same(tiles):
    tally = td.count_files_delayed(tiles, shard_size=5).compute(scheduler="sync")
    assert tally.to_json() == tintora.count_files(tiles, merge=True).to_json()


@pytest.mark.parametrize("size", [0, -1, 2.5])
def test_a_shard_holds_at_least_one_file(size):
    with pytest.raises(ValueError):
        td.shards(["a"], size)
