#!/usr/bin/env python3
"""Benchmarks of the Python binding (wall clock; read the figures on a quiet
machine). Each checks its results before it prints a figure.

1. A thread pool against one thread: the same 20 blends of a case at the
   module's limits (bench/make_case: 650 components, 97 properties, 50
   entries), in a pool of threads and one after the other; equal results
   required; the ratio of the medians of --rounds rounds.
2. 1,000 blends of examples/three-crudes with changed flows from Python
   against 1,000 `assay-host run` processes of the same flows (each writing
   blendcfg.ini, running, reading blend_summary.json); every blend's
   whole-crude figures must equal its run's, bit for bit; the ratio.

    PYTHONPATH=build/default/python /usr/bin/python3 bench/python_blends.py \\
        [--build build/default] [--blends 1000] [--rounds 5] [--threads N]
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import rtxassay as rx

ROOT = Path(__file__).resolve().parents[1]
FIGURES = ("volume_share", "mass_share", "mole_share", "sg", "api", "mw")


def fail(text: str) -> None:
    print(f"python_blends: {text}", file=sys.stderr)
    sys.exit(1)


def slates(n: int, crudes: int):
    """n different flow sets, one flow per crude."""
    return [[1.0 + ((i * 7 + k * 13) % 17) + i / n for k in range(crudes)] for i in range(n)]


def thread_pool(work: Path, rounds: int, threads: int) -> None:
    case_dir = work / "limits"
    if not case_dir.exists():
        subprocess.run([sys.executable, str(ROOT / "bench" / "make_case"), str(case_dir), "--seed", "1"], check=True)
    case = rx.load_case(case_dir)
    flows = slates(20, len(case.crudes))

    def one(f):
        return case.blend(f).whole

    sequential, pooled = [], []
    expected = [one(f) for f in flows]
    with ThreadPoolExecutor(max_workers=threads) as pool:
        for _ in range(rounds):
            t = time.perf_counter()
            got = [one(f) for f in flows]
            sequential.append(time.perf_counter() - t)
            if got != expected:
                fail("sequential blends differ between rounds")
            t = time.perf_counter()
            got = list(pool.map(one, flows))
            pooled.append(time.perf_counter() - t)
            if got != expected:
                fail("the thread pool's blends differ from the sequential ones")
    s, p = statistics.median(sequential), statistics.median(pooled)
    print(
        f"thread pool: 20 blends of a case at the limits ({len(case.crudes)} crudes): "
        f"sequential {s * 1e3:.1f} ms, {threads} threads {p * 1e3:.1f} ms, ratio {s / p:.2f}x "
        f"(median of {rounds} rounds; results equal)"
    )


def with_flows(blendcfg: str, flows) -> str:
    for k, f in enumerate(flows, start=1):
        blendcfg, n = re.subn(rf"(?m)^CRUDE {k} FLOW RATE = .*$", f"CRUDE {k} FLOW RATE = {f!r}", blendcfg)
        if n != 1:
            fail(f"blendcfg.ini: no single line for entry {k}")
    return blendcfg


def blends_against_runs(work: Path, assay_host: str, n: int) -> None:
    case_dir = work / "three-crudes"
    shutil.rmtree(case_dir, ignore_errors=True)
    shutil.copytree(ROOT / "examples" / "three-crudes", case_dir)
    flows = slates(n, 3)

    t = time.perf_counter()
    case = rx.load_case(case_dir)
    ours = [case.blend(f).whole for f in flows]
    python_s = time.perf_counter() - t

    t = time.perf_counter()
    for f in flows[: min(n, 100)]:
        rx.load_case(case_dir).blend(f).whole
    load_each_s = (time.perf_counter() - t) / min(n, 100) * n

    original = (case_dir / "blendcfg.ini").read_text()
    theirs = []
    t = time.perf_counter()
    for f in flows:
        (case_dir / "blendcfg.ini").write_text(with_flows(original, f))
        done = subprocess.run([assay_host, "run", str(case_dir)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if done.returncode != 0:
            fail(f"assay-host run: status {done.returncode}: {done.stderr.decode(errors='replace')}")
        theirs.append(json.loads((case_dir / "blend_summary.json").read_text())["blend"])
    runs_s = time.perf_counter() - t

    for i, (w, b) in enumerate(zip(ours, theirs)):
        if any(getattr(w, k) != b[k] for k in FIGURES) or w.properties != b["properties"]:
            fail(f"blend {i}: Python's whole-crude figures differ from its run's")
    print(
        f"{n} blends of examples/three-crudes: Python {python_s * 1e3:.1f} ms "
        f"({python_s / n * 1e6:.1f} us a blend; read once), {n} assay-host run processes "
        f"{runs_s:.2f} s; ratio {runs_s / python_s:.0f}x (every blend equal to its run's summary)"
    )
    print(f"  with the case read again for every blend: {load_each_s * 1e3:.0f} ms, ratio {runs_s / load_each_s:.0f}x")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(ROOT / "build" / "default"), help="the build with assay-host")
    parser.add_argument("--blends", type=int, default=1000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--threads", type=int, default=min(20, os.cpu_count() or 1))
    args = parser.parse_args()
    work = Path(args.build) / "bench-python"
    work.mkdir(parents=True, exist_ok=True)
    thread_pool(work, args.rounds, args.threads)
    blends_against_runs(work, str(Path(args.build) / "assay-host"), args.blends)


if __name__ == "__main__":
    main()
