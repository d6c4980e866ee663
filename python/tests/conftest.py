import os
import subprocess

import numpy as np
import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


@pytest.fixture(scope="session")
def cli():
    """Runs tintora-cli; its output is the reference the module is held to."""
    path = os.environ.get("TINTORA_CLI") or os.path.join(ROOT, "build", "cli", "tintora-cli")
    if not os.access(path, os.X_OK):
        pytest.fail(f"tintora-cli not found at {path}: build it or set TINTORA_CLI")

    def run(*args, status=0):
        done = subprocess.run([path, *args], capture_output=True, timeout=120)
        assert done.returncode == status, done.stderr.decode(errors="replace")
        return done
    return run


def reference(array, *, alpha=False, skip_transparent=False):
    """The tally by numpy alone: keys packed from a copy, np.unique, then
    ordered by first index. Returns (keys, counts, first)."""
    a = np.ascontiguousarray(array)
    if a.ndim == 2:
        keys = a.reshape(-1).astype(np.int64)
    else:
        h, w, c = a.shape
        px = a.reshape(h * w, c).astype(np.uint64)
        if c == 1:
            px = np.repeat(px, 3, axis=1)
        bits = 16 if a.dtype == np.uint16 else 8
        full = (1 << bits) - 1
        alpha_channel = px[:, 3] if c == 4 else np.full(h * w, full, np.uint64)
        keys = px[:, 0] << np.uint64(2 * bits) | px[:, 1] << np.uint64(bits) | px[:, 2]
        if alpha:
            keys = keys | alpha_channel << np.uint64(3 * bits)
        if skip_transparent:
            kept = np.flatnonzero(alpha_channel != 0)
            keys_kept = keys[kept]
            u, idx, counts = np.unique(keys_kept, return_index=True, return_counts=True)
            order = np.argsort(idx, kind="stable")
            return u[order], counts[order], kept[idx[order]]
    u, idx, counts = np.unique(keys, return_index=True, return_counts=True)
    order = np.argsort(idx, kind="stable")
    return u[order], counts[order], idx[order]


def packed(tally):
    """The tally's colours packed as reference() packs them."""
    c = tally.colours
    if c.ndim == 1:
        return c.astype(np.int64)
    bits = 16 if c.dtype == np.uint16 else 8
    c = c.astype(np.uint64)
    keys = c[:, 0] << np.uint64(2 * bits) | c[:, 1] << np.uint64(bits) | c[:, 2]
    if c.shape[1] == 4:
        keys |= c[:, 3] << np.uint64(3 * bits)
    return keys


def assert_matches(tally, array, **options):
    keys, counts, first = reference(array, **options)
    np.testing.assert_array_equal(packed(tally), keys)
    np.testing.assert_array_equal(tally.counts, counts)
    np.testing.assert_array_equal(tally.first_index, first)
    assert tally.distinct == len(keys)
    assert tally.total == int(counts.sum())
