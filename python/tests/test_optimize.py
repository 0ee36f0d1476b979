"""Optimising from Python against `assay-host optimize` on the same case and SPEC."""

import re

import pytest

import rtxassay as rx
from conftest import EXAMPLES, run_cli

SPEC = EXAMPLES / "three-crudes.spec"

# The same specification as Python values.
SPEC_VALUES = rx.Spec(
    total_flow=100,
    prices={"Arab Light": 69.0, "Brent": 73.0, "Maya": 57.0},
    min_share={"Arab Light": 0.1},
    max_share={"Maya": 0.5},
    limits=[("SULFUR", "<=", 1.1), ("API", ">=", 36)],
)


def cli_optimize(assay_host, case, spec, tmp_path):
    out = tmp_path / "blendcfg.out"
    done = run_cli(assay_host, "optimize", case, "--spec", spec, "--out", out)
    return done, (out.read_text() if out.exists() else None)


def report_limits(report: str):
    """The report's limit rows: line, blend value, binding, shadow price (as printed)."""
    rows = re.findall(r"^\s+(\d+)\s+\S.*? [<>=]+ \S+\s+(\S+)\s+(yes|no)\s+(\S+)$", report, re.M)
    return [(int(line), value, binding == "yes", price) for line, value, binding, price in rows]


def write_spec(tmp_path, text):
    path = tmp_path / "case.spec"
    path.write_text(text)
    return path


@pytest.mark.parametrize(
    "spec_text",
    [
        SPEC.read_text(),
        # The most Maya that the sulfur and API limits allow.
        "TOTAL FLOW = 100\nOBJECTIVE = MOST Maya\nLIMIT = SULFUR <= 1.3\nLIMIT = API >= 33\n"
        "CUT LIMIT = PC640F SULFUR <= 2.5\n",
    ],
    ids=["lowest-cost", "most-maya"],
)
def test_optimum_equals_the_command_lines(spec_text, case_copy, assay_host, tmp_path):
    case = case_copy("three-crudes")
    spec = write_spec(tmp_path, spec_text)
    ours = rx.optimize(case, spec)
    done, blendcfg = cli_optimize(assay_host, case, spec, tmp_path)
    assert done.returncode == 0, done.stderr
    assert ours.feasible
    # Flows, bit for bit: the configuration written with them is the same file.
    assert ours.blendcfg == blendcfg
    assert done.stdout.splitlines()[0].endswith(f" {ours.objective:.10g}")
    ours_rows = [(lim.line, f"{lim.value:.6g}", lim.binding, f"{lim.shadow_price:.6g}") for lim in ours.limits]
    assert ours_rows == report_limits(done.stdout)
    assert ours.binding_limits and all(lim.binding for lim in ours.binding_limits)
    # The optimal blend meets every limit.
    for lim in ours.limits:
        if lim.relation == "<=":
            assert lim.value <= lim.limit * (1 + 1e-9)
        elif lim.relation == ">=":
            assert lim.value >= lim.limit * (1 - 1e-9)
    assert sum(ours.flows.values()) == pytest.approx(100)
    # A run of the written configuration completes.
    ours.write_blendcfg(case / "blendcfg.ini")
    assert rx.run(case).outcome is rx.Outcome.COMPLETED


def test_a_spec_of_python_values_is_the_spec_file(case_copy):
    case = case_copy("three-crudes")
    from_file = rx.optimize(case, SPEC)
    from_values = rx.load_case(case).optimize(SPEC_VALUES)
    assert from_values.flows == from_file.flows
    assert from_values.objective == from_file.objective
    assert [(lim.name, lim.value, lim.binding, lim.shadow_price) for lim in from_values.limits] == [
        (lim.name, lim.value, lim.binding, lim.shadow_price) for lim in from_file.limits
    ]
    assert from_values.blend.whole == rx.load_case(case).blend(list(from_file.flows.values())).whole
    assert set(from_values.shadow_prices) == {"SULFUR", "API"}
    assert list(from_values.limits_frame().columns)[:3] == ["line", "name", "relation"]


def test_an_infeasible_spec_reports_the_conflict_as_the_command_line(case_copy, assay_host, tmp_path):
    case = case_copy("three-crudes")
    spec = write_spec(tmp_path, SPEC.read_text() + "LIMIT = SULFUR <= 0.3\n")
    ours = rx.optimize(case, spec)
    done, _ = cli_optimize(assay_host, case, spec, tmp_path)
    assert done.returncode == 1
    assert not ours.feasible and ours.flows == {} and ours.blend is None
    assert ours.report == done.stdout
    assert "conflicting limits" in ours.report


@pytest.mark.parametrize(
    "spec_text",
    [
        "TOTAL FLOW = abc\n",
        "TOTAL FLOW = 100\nLIMIT = DENSITY <= 1\nCRUDE PRICE = Arab 1\n",
        "TOTAL FLOW = 100\nOBJECTIVE = MOST Merey\n",
        "TOTAL FLOW = 100\nCUT LIMIT = PC999F SULFUR <= 1\n",
        "TOTAL = 100\n\x00\xff\n",
    ],
)
def test_a_bad_spec_raises_the_command_lines_diagnostics(spec_text, case_copy, assay_host, tmp_path):
    case = case_copy("three-crudes")
    spec = write_spec(tmp_path, spec_text)
    with pytest.raises(rx.SpecError) as raised:
        rx.optimize(case, spec)
    done, _ = cli_optimize(assay_host, case, spec, tmp_path)
    assert done.returncode == 2
    assert str(raised.value).splitlines() == done.stderr.splitlines()
    assert [str(d) for d in raised.value.diagnostics] == done.stderr.splitlines()
    assert all(d.file == str(spec) for d in raised.value.diagnostics)


def test_a_case_that_cannot_be_blended_raises_the_command_lines_text(case_copy, assay_host, tmp_path):
    case = case_copy("three-crudes")
    (case / "maya.tbl").unlink()
    with pytest.raises(rx.CaseError) as raised:
        rx.optimize(case, SPEC)
    done, _ = cli_optimize(assay_host, case, SPEC, tmp_path)
    assert done.returncode == 2
    assert str(raised.value).splitlines() == [
        line.removeprefix("assay-host: ") for line in done.stderr.splitlines()
    ]


@pytest.mark.parametrize(
    "spec, message",
    [
        (rx.Spec(total_flow=100, objective="cheapest"), "neither 'cost' nor"),
        (rx.Spec(total_flow=100, limits=[("SULFUR", "<", 1)]), "none of <=, >=, ="),
        (rx.Spec(total_flow=float("nan")), "not a finite number"),
        (rx.Spec(total_flow=100, prices={"it's": 1}), "cannot quote it"),
        (rx.Spec(total_flow=100, cut_limits=[("PC 650F", "SULFUR", "<=", 1)]), "is not one word"),
    ],
)
def test_spec_values_that_no_spec_file_can_say(spec, message, case_copy):
    with pytest.raises(ValueError, match=message):
        rx.optimize(case_copy("three-crudes"), spec)
