"""Runs of the module from Python: the outcome, the status and the outputs
as `assay-host run` gives them on the same case."""

import os

import pytest

import rtxassay as rx
from conftest import run_cli


def unchanged(case):
    pass


def bad_flow(case):
    text = (case / "blendcfg.ini").read_text().replace("CRUDE 1 FLOW RATE = 50", "CRUDE 1 FLOW RATE = abc")
    (case / "blendcfg.ini").write_text(text)


def missing_assay(case):
    (case / "maya.tbl").unlink()


def no_configuration(case):
    (case / "blendcfg.ini").unlink()
    (case / "assaycfg.ini").unlink()


@pytest.mark.parametrize(
    "damage, outcome, status",
    [
        (unchanged, rx.Outcome.COMPLETED, 0),
        (bad_flow, rx.Outcome.CONFIGURATION_FAILURE, 3),
        (missing_assay, rx.Outcome.BLEND_FAILURE, 4),
        (no_configuration, rx.Outcome.NO_CONFIGURATION, 5),
    ],
)
def test_outcome_status_and_outputs_are_the_command_lines(damage, outcome, status, case_copy, assay_host, tmp_path):
    ours = case_copy("three-crudes", "py/case")
    theirs = case_copy("three-crudes", "cli/case")
    damage(ours)
    damage(theirs)
    cwd = os.getcwd()
    result = rx.run(ours, check=False)
    assert os.getcwd() == cwd
    done = run_cli(assay_host, "run", "--no-check", theirs)
    assert (result.outcome, result.status) == (outcome, status)
    assert done.returncode == status
    assert result.summary == done.stdout
    assert result.ok == (status == 0)
    # The same files, byte for byte, and the result names each.
    assert sorted(p.name for p in ours.iterdir()) == sorted(p.name for p in theirs.iterdir())
    for name, path in result.outputs.items():
        assert path == ours / name
        assert path.read_bytes() == (theirs / name).read_bytes(), name
    assert ("blend_summary.json" in result.outputs) == (outcome is rx.Outcome.COMPLETED)


@pytest.mark.parametrize("damage", [bad_flow, missing_assay], ids=["bad-flow", "missing-assay"])
def test_a_run_checks_first_and_errors_stop_it_before_anything_is_written(damage, case_copy, assay_host):
    ours = case_copy("three-crudes", "py/case")
    theirs = case_copy("three-crudes", "cli/case")
    damage(ours)
    damage(theirs)
    before = sorted(p.name for p in ours.iterdir())
    with pytest.raises(rx.CheckError) as raised:
        rx.run(ours)
    done = run_cli(assay_host, "run", theirs)
    assert done.returncode == 1
    errors = [line.replace("cli/case", "py/case") for line in done.stdout.splitlines() if ": error: " in line]
    assert str(raised.value).splitlines() == errors
    assert raised.value.check.errors and isinstance(raised.value, rx.CaseError)
    assert sorted(p.name for p in ours.iterdir()) == before


def test_repeated_runs_and_no_summary(case_copy, assay_host):
    ours = case_copy("two-crudes", "py/case")
    theirs = case_copy("two-crudes", "cli/case")
    result = rx.load_case(ours).run(runs=3, summary=False)
    done = run_cli(assay_host, "run", "--no-check", "--runs", 3, "--no-summary", theirs)
    assert result.outcome is rx.Outcome.COMPLETED and done.returncode == 0
    assert "blend_summary.json" not in result.outputs
    assert result.outputs["host.after.json"].read_bytes() == (theirs / "host.after.json").read_bytes()
    assert result.summary == done.stdout


def test_an_output_that_cannot_be_written_is_status_1_with_its_message(case_copy, assay_host, monkeypatch):
    ours = case_copy("two-crudes", "py/case")
    theirs = case_copy("two-crudes", "cli/case")
    monkeypatch.setenv("ASSAY_HOST_FAULTS", "update_blend.rpt:write:ENOSPC")
    result = rx.run(ours)
    done = run_cli(assay_host, "run", "--no-check", theirs)
    assert result.status == done.returncode == 1
    assert result.outcome is rx.Outcome.COMPLETED
    assert [m.replace("py/case", "cli/case") for m in result.messages] == [
        line.removeprefix("assay-host: ") for line in done.stderr.splitlines()
    ]


def test_runs_reads_and_blends_in_threads_at_once_equal_them_one_after_the_other(case_copy):
    from concurrent.futures import ThreadPoolExecutor

    runs = [case_copy("three-crudes", f"run{i}") for i in range(4)]
    reads = [case_copy(name, f"read-{name}") for name in ("two-crudes", "sectioned")] * 4
    expected_blends = [rx.load_case(c).blend().whole for c in reads]
    reference = case_copy("three-crudes", "reference")
    rx.run(reference)
    expected_host = (reference / "host.after.json").read_bytes()

    def job(i):
        if i < len(runs):
            return rx.run(runs[i]).outcome
        c = reads[i - len(runs)]
        return rx.load_case(c).blend().whole

    with ThreadPoolExecutor(max_workers=6) as pool:
        got = list(pool.map(job, range(len(runs) + len(reads))))
    assert got[: len(runs)] == [rx.Outcome.COMPLETED] * len(runs)
    assert got[len(runs) :] == expected_blends
    assert all((c / "host.after.json").read_bytes() == expected_host for c in runs)
