"""Counting a set too large for one machine with Dask: the map step counts
a shard of files in C++ on a worker (count_files with merge=True), the
reduce step merges the shards' tallies in order, so the result is exactly
that of one count_files(..., merge=True) over all the files.

    from dask.distributed import Client
    import tintora.dask
    client = Client("scheduler:8786")
    tally = tintora.dask.count_files_on(client, paths, shard_size=500)
    open("set.json", "w").write(tally.to_json())

The files must be at the same path on every worker (shared storage).
"""
import tintora


def shards(paths, shard_size):
    """The paths cut into contiguous shards of shard_size, in order: merged
    in order, contiguous shards keep the order of first appearance."""
    if not isinstance(shard_size, int) or shard_size < 1:
        raise ValueError(f"shard_size is a whole number of 1 or more; got {shard_size!r}")
    paths = list(paths)
    return [paths[i:i + shard_size] for i in range(0, len(paths), shard_size)]


def count_shard(paths, threads=1, **options):
    """The map step: one shard counted and merged in C++."""
    return tintora.count_files(paths, threads=threads, merge=True, **options)


def merge_in_order(*tallies):
    """The reduce step: tallies merged in the order given."""
    return tintora.merge(tallies)


def count_files_on(client, paths, *, shard_size=256, threads=1, fan_in=16, **options):
    """Counts the files on the workers of a dask.distributed client and
    returns the merged Tally of the set (its errors list the files left
    out). Each task counts shard_size files on threads threads; the shards'
    tallies are merged on the workers fan_in at a time, in order, so the
    result never waits on one process to take every shard. options go to
    count_files (frames, alpha, skip_transparent, yes, strict)."""
    if not isinstance(fan_in, int) or fan_in < 2:
        raise ValueError(f"fan_in is a whole number of 2 or more; got {fan_in!r}")
    parts = shards(paths, shard_size)
    if not parts:
        return tintora.count_files([], merge=True, **options)
    futures = client.map(count_shard, parts, threads=threads, pure=False, **options)
    while len(futures) > 1:
        futures = [client.submit(merge_in_order, *futures[i:i + fan_in], pure=False)
                   for i in range(0, len(futures), fan_in)]
    return futures[0].result()


def count_files_delayed(paths, *, shard_size=256, threads=1, **options):
    """The same as a dask.delayed graph, for any of Dask's schedulers:
    .compute() gives the merged Tally."""
    import dask
    parts = [dask.delayed(count_shard)(part, threads=threads, **options)
             for part in shards(paths, shard_size)]
    if not parts:
        return dask.delayed(tintora.count_files)([], merge=True, **options)
    return dask.delayed(merge_in_order)(*parts)
