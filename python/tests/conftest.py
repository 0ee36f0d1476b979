"""Fixtures of the binding's tests: the source tree, the runner, case copies."""

import json
import os
import shutil
import subprocess
from pathlib import Path

import pytest

SOURCE_DIR = Path(os.environ.get("RTX_SOURCE_DIR", Path(__file__).resolve().parents[2]))
EXAMPLES = SOURCE_DIR / "examples"
# Every example case folder (a folder holding host.json).
EXAMPLE_CASES = sorted(p.parent.name for p in EXAMPLES.glob("*/host.json"))


@pytest.fixture(scope="session")
def assay_host() -> str:
    """The runner built with the binding (ctest passes its path)."""
    path = os.environ.get("RTX_ASSAY_HOST")
    if not path or not os.access(path, os.X_OK):
        pytest.fail("RTX_ASSAY_HOST names no runner: run the tests through ctest")
    return path


@pytest.fixture
def case_copy(tmp_path):
    """Copies an example case (by name) into a fresh folder and gives its path."""

    def copy(name: str, into: str = "") -> Path:
        target = tmp_path / (into or name)
        shutil.copytree(EXAMPLES / name, target)
        return target

    return copy


def run_cli(assay_host: str, *args, cwd=None) -> subprocess.CompletedProcess:
    """Runs `assay-host ARGS...`; its status, standard output and error."""
    return subprocess.run([assay_host, *map(str, args)], capture_output=True, text=True, errors="surrogateescape", cwd=cwd)


def summary_of_cli_run(assay_host: str, case: Path, *options: str) -> dict:
    """`assay-host run CASE [OPTIONS]` on the folder, then its blend_summary.json."""
    done = run_cli(assay_host, "run", case, *options)
    assert done.returncode == 0, done.stderr
    return json.loads((case / "blend_summary.json").read_text())
