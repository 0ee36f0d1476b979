"""The package as a user meets it: names documented, notebook tables, the
build tree and the installed package importable."""

import enum
import inspect
import os
import subprocess
import sys
from pathlib import Path

import pytest

import rtxassay as rx


def public_members(obj):
    for name, member in vars(obj).items():
        if name.startswith("_"):
            continue
        yield name, member


def test_every_public_name_has_a_docstring():
    undocumented = []
    for name in rx.__all__:
        obj = getattr(rx, name)
        if not (obj.__doc__ or "").strip():
            undocumented.append(name)
        if inspect.isclass(obj) and not issubclass(obj, (enum.Enum,)):
            for member_name, member in public_members(obj):
                target = member.fget if isinstance(member, property) else member
                if callable(target) and not (target.__doc__ or "").strip():
                    undocumented.append(f"{name}.{member_name}")
    assert undocumented == []


def test_notebook_tables(tmp_path):
    case = rx.load_case(Path(os.environ["RTX_SOURCE_DIR"]) / "examples" / "three-crudes")
    blend = case.blend()
    page = blend._repr_html_()
    # Column names with their units under them, every crude a row.
    for text in ("<th>sg</th>", "<i>60/60 °F</i>", "<i>kg/kmol</i>", "Arab Light", "BLEND", "SULFUR"):
        assert text in page
    assert blend.whole_crude.attrs["units"]["mw"] == "kg/kmol"
    assert blend.pseudocomponents.attrs["units"]["vpct"] == "vol %"
    assert "sg 0.84920" in repr(blend) and "Arab Light 50" in repr(case)
    assert "ARABLT.TBL" in case._repr_html_() and "41 components" in case._repr_html_()
    findings = case.check()
    assert "<table" in findings._repr_html_() and "C020" in findings._repr_html_()


def test_the_documented_line_imports_from_the_build_tree(tmp_path):
    build = Path(os.environ["RTX_BUILD_DIR"])
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(build / "python")
    done = subprocess.run(
        [sys.executable, "-c", "import rtxassay; print(rtxassay.__file__)"], env=env, capture_output=True, text=True, cwd=tmp_path
    )
    assert done.returncode == 0, done.stderr
    assert Path(done.stdout.strip()) == build / "python" / "rtxassay" / "__init__.py"


def test_cmake_install_puts_the_package_where_the_interpreter_looks(tmp_path):
    build = Path(os.environ["RTX_BUILD_DIR"])
    stage = tmp_path / "stage"
    done = subprocess.run(
        ["cmake", "--install", str(build), "--component", "python", "--prefix", "/usr/local"],
        env={**os.environ, "DESTDIR": str(stage)},
        capture_output=True,
        text=True,
    )
    assert done.returncode == 0, done.stderr
    site = Path("/usr/local") / os.environ["RTX_PYTHON_INSTALL_DIR"]
    # The folder is one the interpreter searches by itself ...
    assert str(site) in subprocess.run(
        [sys.executable, "-c", "import sys; print(sys.path)"], capture_output=True, text=True, env={}
    ).stdout
    # ... and the package there runs a blend on its own, module included.
    staged = stage / site.relative_to("/")
    assert sorted(p.name for p in (staged / "rtxassay").iterdir() if not p.name.startswith("_rtxassay")) == [
        "__init__.py",
        "_frames.py",
        "librtxassay.so",
    ]
    case = Path(os.environ["RTX_SOURCE_DIR"]) / "examples" / "two-crudes"
    done = subprocess.run(
        [sys.executable, "-B", "-c", f"import rtxassay; print(rtxassay.__file__, rtxassay.load_case({str(case)!r}).blend().sg)"],
        env={"PYTHONPATH": str(staged)},
        cwd=tmp_path,
        capture_output=True,
        text=True,
    )
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith(str(staged / "rtxassay" / "__init__.py"))
