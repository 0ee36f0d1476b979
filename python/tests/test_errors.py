"""Bad input from Python: an exception whose text is the command line's, and
never a crash of the interpreter."""

import math
import os
import subprocess
import sys

import pytest

import rtxassay as rx
from conftest import run_cli


def replace_in(case, name, old, new):
    path = case / name
    text = path.read_bytes()
    assert old in text
    path.write_bytes(text.replace(old, new))


# name, damage of a copy of examples/three-crudes, the command whose
# standard error (or, for `check`, the error lines of its report) the
# exception's text equals.
CASE_ERRORS = [
    ("no host.json", lambda c: (c / "host.json").unlink(), "run"),
    ("host.json not JSON", lambda c: (c / "host.json").write_text("{\n"), "run"),
    ("host.json wrong type", lambda c: replace_in(c, "host.json", b'"id": "N2"', b'"id": 5'), "run"),
    ("too many components", lambda c: replace_in(
        c, "host.json", b'"components": [',
        b'"components": [' + b"".join(b'{"id": "X%d", "pseudo": false, "sg": 1, "mw": 1},' % i for i in range(700)),
    ), "run"),
    ("flow not a number", lambda c: replace_in(c, "blendcfg.ini", b"RATE = 50", b"RATE = abc"), "check"),
    ("assay file missing", lambda c: (c / "maya.tbl").unlink(), "check"),
    ("crude not in the list", lambda c: replace_in(c, "blendcfg.ini", b"= maya", b"= Merey"), "check"),
    ("non-UTF-8 crude name", lambda c: replace_in(c, "blendcfg.ini", b"= maya", b"= M\xe9rey"), "check"),
]


@pytest.mark.parametrize("damage, command", [row[1:] for row in CASE_ERRORS], ids=[row[0] for row in CASE_ERRORS])
def test_a_case_that_cannot_be_blended_raises_the_command_lines_text(
    damage, command, case_copy, assay_host, tmp_path, monkeypatch
):
    case = case_copy("three-crudes")
    damage(case)
    monkeypatch.chdir(tmp_path)  # paths as given, relative, as a user types them
    with pytest.raises(rx.CaseError) as raised:
        rx.load_case("three-crudes").blend()
    done = run_cli(assay_host, command, "three-crudes", cwd=tmp_path)
    if command == "run":
        expected = [line.removeprefix("assay-host: ") for line in done.stderr.splitlines()]
    else:
        expected = [line for line in done.stdout.splitlines() if ": error: " in line]
    assert expected, done
    assert str(raised.value).split("\n") == expected
    assert isinstance(raised.value, ValueError)


def test_a_case_without_configuration_has_nothing_to_blend(case_copy):
    case = case_copy("three-crudes")
    (case / "blendcfg.ini").unlink()
    (case / "assaycfg.ini").unlink()
    loaded = rx.load_case(case)
    assert loaded.crudes == [] and not loaded.configuration_ok
    with pytest.raises(rx.CaseError, match="neither assaycfg.ini nor blendcfg.ini"):
        loaded.blend()


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda c: c.blend([1, 2]), ValueError, "flows: 2 given for 3 crudes"),
        (lambda c: c.blend([1, -2, 3]), ValueError, "flow of Brent: -2.0 is not a finite flow"),
        (lambda c: c.blend([1, math.nan, 3]), ValueError, "flow of Brent: nan"),
        (lambda c: c.blend([1, math.inf, 3]), ValueError, "flow of Brent: inf"),
        (lambda c: c.blend([0, 0, 0]), ValueError, "every flow is 0"),
        (lambda c: c.blend({"Merey": 1}), KeyError, "'Merey' is not a crude of the blend"),
        (lambda c: c.blend(["a", 1, 1]), ValueError, "could not convert"),
        (lambda c: c.blend(rules={"DENSITY": "mass"}), KeyError, "'DENSITY' is not a property"),
        (lambda c: c.blend(rules={"VISC": "cubic"}), ValueError, "'cubic' is neither a basis nor an index"),
        (lambda c: rx.run(c.folder, runs=0), ValueError, "runs: must be at least 1"),
    ],
)
def test_bad_arguments_raise(call, error, message, case_copy):
    case = rx.load_case(case_copy("three-crudes"))
    with pytest.raises(error, match=message.replace("(", r"\(")):
        call(case)


@pytest.mark.parametrize("call", ["load_case", "run", "check"])
def test_a_missing_folder_raises_for_every_entry(call, tmp_path):
    with pytest.raises(rx.CaseError, match="host.json: cannot be read"):
        getattr(rx, call)(tmp_path / "none")


def test_garbage_in_every_input_file_never_ends_the_interpreter(case_copy, tmp_path):
    # Each input file replaced by bytes of every value; a fresh interpreter
    # does every entry on each, so a crash shows as its exit status.
    case = case_copy("three-crudes")
    names = ["host.json", "assaycfg.ini", "blendcfg.ini", "brent.tbl"]
    script = f"""
import shutil, sys, rtxassay as rx
for name in {names!r}:
    for n, garbage in enumerate([bytes(range(256)) * 4, b"\\xff" * 70000, b"", b"\\x00\\n" * 500]):
        c = shutil.copytree({str(case)!r}, {str(tmp_path)!r} + f"/g{{name}}{{n}}")
        open(c + "/" + name, "wb").write(garbage)
        for step in (lambda: rx.load_case(c).blend(), lambda: rx.run(c), lambda: rx.run(c, check=False),
                     lambda: rx.check(c)):
            try:
                step()
            except (rx.Error, ValueError, KeyError):
                pass
print("survived")
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert done.returncode == 0 and done.stdout == "survived\n", done.stderr[-2000:]
