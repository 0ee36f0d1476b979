"""The README's worked example and examples/python, run as written."""

import os
import re
import subprocess
import sys
from pathlib import Path

from conftest import SOURCE_DIR

PNG_MAGIC = b"\x89PNG\r\n\x1a\n"


def repository_like(tmp_path: Path) -> Path:
    """A folder laid out as the repository after the set-up: examples/ and
    build/default/ (this build), so that the README's paths hold."""
    (tmp_path / "build").mkdir()
    (tmp_path / "build" / "default").symlink_to(os.environ["RTX_BUILD_DIR"])
    (tmp_path / "examples").symlink_to(SOURCE_DIR / "examples")
    return tmp_path


def readme_block(marker: str) -> str:
    """The README's shell block that holds `marker`."""
    blocks = re.findall(r"```sh\n(.*?)```", (SOURCE_DIR / "README.md").read_text(), re.S)
    found = [b for b in blocks if marker in b]
    assert len(found) == 1, marker
    return found[0]


def run_shell(script: str, cwd: Path) -> subprocess.CompletedProcess:
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    return subprocess.run(["bash", "-euo", "pipefail", "-c", script], cwd=cwd, env=env, capture_output=True, text=True)


def test_the_readme_sweep_plots_a_png(tmp_path):
    repo = repository_like(tmp_path)
    done = run_shell(readme_block("matplotlib.use"), repo)
    assert done.returncode == 0, done.stderr
    assert (repo / "build" / "maya-sweep.png").read_bytes().startswith(PNG_MAGIC)
    # The printed blend is the configured one (50:30:20 is Maya at 20 %).
    assert re.search(r"BLEND\s+1\.0+\s+0\.849199", done.stdout), done.stdout


def test_the_example_script_prints_the_table_and_plots(tmp_path):
    repo = repository_like(tmp_path)
    done = run_shell(readme_block("examples/python/sweep_share.py"), repo)
    assert done.returncode == 0, done.stderr
    assert (repo / "build" / "maya-sweep.png").read_bytes().startswith(PNG_MAGIC)
    rows = [line.split() for line in done.stdout.splitlines() if re.match(r"0\.\d\d ", line)]
    assert [r[0] for r in rows] == [f"{i / 20:.2f}" for i in range(11)]
    # Sulfur rises and API falls with the share of the heavy, sour crude.
    sulfur = [float(r[4]) for r in rows]
    api = [float(r[2]) for r in rows]
    assert sulfur == sorted(sulfur) and api == sorted(api, reverse=True)
    assert rows[4][1:] == ["0.84920", "35.12756", "239.34775", "1.15933"]
