#!/usr/bin/env python3
"""Sweeps one crude's share of a case's blend and plots the blend's sulfur
and API gravity against it into a PNG; the table goes to standard output.

    PYTHONPATH=build/default/python /usr/bin/python3 examples/python/sweep_share.py \\
        examples/three-crudes Maya --to 0.5 --steps 11 --out build/maya-sweep.png

The other crudes keep their configured ratio; the blends run in a thread
pool (each releases the interpreter lock).
"""

import argparse
from concurrent.futures import ThreadPoolExecutor

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import pandas as pd  # noqa: E402

import rtxassay as rx  # noqa: E402


def sweep(case: rx.Case, crude: str, shares) -> pd.DataFrame:
    """The blend's whole-crude row at each share of `crude` (0..1 of the flow)."""
    others = {name: flow for name, flow in case.flows.items() if name.upper() != crude.upper()}
    rest = sum(others.values())

    def blend_at(share: float) -> rx.Blend:
        flows = {name: (1 - share) * flow / rest for name, flow in others.items()}
        flows[crude] = share
        return case.blend(flows)

    with ThreadPoolExecutor() as pool:
        blends = list(pool.map(blend_at, shares))
    rows = [b.whole_crude.loc["BLEND"] for b in blends]
    frame = pd.DataFrame(rows, index=pd.Index(shares, name=f"{crude} share"))
    return frame.drop(columns=["entry", "file", "flow"])


def plot(frame: pd.DataFrame, crude: str, prop: str, out: str) -> None:
    """Sulfur (or another property) on the left axis, API on the right."""
    fig, left = plt.subplots(figsize=(7, 4))
    percent = [100 * s for s in frame.index]
    left.plot(percent, frame[prop], marker="o", color="tab:orange", label=prop)
    left.set_xlabel(f"{crude}, % of the blend's flow")
    left.set_ylabel(f"blend {prop}")
    right = left.twinx()
    right.plot(percent, frame["api"], marker="s", color="tab:blue", label="API")
    right.set_ylabel("blend API gravity, °API")
    lines = left.get_lines() + right.get_lines()
    left.legend(lines, [line.get_label() for line in lines], loc="center left")
    fig.tight_layout()
    fig.savefig(out, dpi=120)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("case", help="case folder")
    parser.add_argument("crude", help="the crude whose share is swept")
    parser.add_argument("--from", dest="start", type=float, default=0.0, help="first share (0..1)")
    parser.add_argument("--to", type=float, default=0.5, help="last share (0..1)")
    parser.add_argument("--steps", type=int, default=11, help="shares from first to last")
    parser.add_argument("--property", default="SULFUR", help="property plotted beside API")
    parser.add_argument("--out", default="sweep.png", help="the PNG written")
    args = parser.parse_args()

    case = rx.load_case(args.case)
    step = (args.to - args.start) / max(args.steps - 1, 1)
    shares = [args.start + i * step for i in range(args.steps)]
    frame = sweep(case, args.crude, shares)
    print(frame[["sg", "api", "mw", args.property]].to_string(float_format="%.5f"))
    plot(frame, args.crude, args.property, args.out)
    print(f"plot: {args.out}")


if __name__ == "__main__":
    main()
