"""Assay import from Python against `assay-host import` and `new-case`."""

import pytest

import rtxassay as rx
from conftest import EXAMPLES, run_cli

RECORDS = sorted((EXAMPLES / "real-crudes" / "records").glob("*.json"))


def files_of(folder):
    return {p.name: p.read_bytes() for p in sorted(folder.iterdir()) if p.is_file()}


def test_an_import_writes_what_the_command_line_writes(case_copy, assay_host):
    ours = case_copy("real-crudes", "py/case")
    theirs = case_copy("real-crudes", "cli/case")
    record = RECORDS[0]
    result = rx.import_assay(record, ours, name="Imported")
    done = run_cli(assay_host, "import", record, "--case", theirs, "--name", "Imported")
    assert done.returncode == 0, done.stderr
    assert result.passed
    assert result.report == done.stdout.replace(str(theirs), str(ours))
    assert result.assay == ours / "imported.tbl"
    assert files_of(ours) == files_of(theirs)
    assert result.crude_list_lines == ["CRUDE NAME n = Imported", "CRUDE FILE n = imported.tbl"]
    assert list(result.closure.columns[:4]) == ["sample", "quantity", "record", "imported"]
    assert result.closure["pass"].all() and len(result.closure) > 3


def test_new_case_from_records_is_the_command_lines_and_blends(tmp_path, assay_host):
    records = RECORDS[:2]
    (tmp_path / "py").mkdir()
    (tmp_path / "cli").mkdir()
    case = rx.new_case(tmp_path / "py" / "case", records, flows=[70, 30])
    done = run_cli(assay_host, "new-case", tmp_path / "cli" / "case", *[a for r in records for a in ("--record", r)],
                   "--flows", 70, "--flows", 30)
    assert done.returncode == 0, done.stderr
    ours, theirs = tmp_path / "py" / "case", tmp_path / "cli" / "case"
    assert files_of(ours).keys() == files_of(theirs).keys()
    for name, data in files_of(ours).items():
        assert data.replace(str(ours).encode(), b"CASE") == files_of(theirs)[name].replace(str(theirs).encode(), b"CASE"), name
    assert list(case.flows.values()) == [70.0, 30.0]
    assert case.blend().whole.sg > 0 and rx.check(ours).ok


@pytest.mark.parametrize(
    "source, case",
    [
        (EXAMPLES / "real-crudes" / "README.md", "real-crudes"),  # not a record, not a sheet
        (EXAMPLES / "real-crudes" / "no-such.json", "real-crudes"),
        (RECORDS[0], "three-crudes"),  # a slate without boiling points
    ],
    ids=["not-an-assay", "missing", "no-slate"],
)
def test_a_source_or_case_that_cannot_be_imported_raises_the_command_lines_text(source, case, case_copy, assay_host):
    folder = case_copy(case)
    before = files_of(folder)
    with pytest.raises(rx.AssayError) as raised:
        rx.import_assay(source, folder)
    done = run_cli(assay_host, "import", source, "--case", folder)
    assert done.returncode == 2
    assert str(raised.value) == done.stderr.strip().split(": ", 1)[1]
    assert files_of(folder) == before
