"""Blends from Python against the runner's whole-crude summary, bit for bit."""

import math
from concurrent.futures import ThreadPoolExecutor

import pytest

import rtxassay as rx
from conftest import EXAMPLE_CASES, summary_of_cli_run

WHOLE_FIGURES = ("volume_share", "mass_share", "mole_share", "sg", "api", "mw")


def same(ours: float, theirs) -> bool:
    """Equal as doubles; the summary's null is our NaN."""
    if theirs is None:
        return math.isnan(ours)
    return ours == theirs


def assert_whole_equal(ours: rx.WholeCrude, theirs: dict):
    for figure in WHOLE_FIGURES:
        assert getattr(ours, figure) == theirs[figure], (ours.name, figure)
    assert list(ours.properties) == list(theirs["properties"])
    for name, value in ours.properties.items():
        assert value == theirs["properties"][name], (ours.name, name)


@pytest.mark.parametrize("example", EXAMPLE_CASES)
def test_whole_crude_equals_the_runs_summary(example, case_copy, assay_host):
    case = case_copy(example)
    summary = summary_of_cli_run(assay_host, case)
    blend = rx.load_case(case).blend()
    assert len(blend.crudes) == len(summary["crudes"])
    for ours, theirs in zip(blend.crudes, summary["crudes"]):
        assert_whole_equal(ours, theirs)
    assert_whole_equal(blend.whole, summary["blend"])
    # The frame holds the same numbers.
    frame = blend.whole_crude
    assert list(frame.index) == [c["name"] for c in summary["crudes"]] + ["BLEND"]
    assert frame.loc["BLEND", "sg"] == summary["blend"]["sg"]
    assert list(frame["entry"].dropna()) == [c["entry"] for c in summary["crudes"]]


@pytest.mark.parametrize("example", EXAMPLE_CASES)
def test_crude_assays_are_the_readers_values(example, case_copy, assay_host):
    case = case_copy(example)
    summary = summary_of_cli_run(assay_host, case, "--crude-columns")
    loaded = rx.load_case(case)
    for crude, theirs in zip(loaded.crudes, summary["crudes"]):
        assert (crude.entry, crude.name, crude.flow) == (theirs["entry"], theirs["name"], theirs["flow"])
        pseudo = crude.assay.loc[summary["components"]]
        for column, values in theirs["per_component"].items():
            assert all(same(a, t) for a, t in zip(pseudo[column], values)), (crude.name, column)


@pytest.mark.parametrize("example", EXAMPLE_CASES)
def test_per_pseudocomponent_blend_is_what_the_run_wrote(example, case_copy, assay_host):
    case = case_copy(example)
    summary = summary_of_cli_run(assay_host, case)
    frame = rx.load_case(case).blend().pseudocomponents
    assert list(frame.index) == summary["components"]
    # The library blends through the module's own kernel: bit for bit.
    for column, values in summary["blend"]["per_component"].items():
        assert all(same(a, t) for a, t in zip(frame[column], values)), column
        assert len(frame[column]) == len(values), column


def test_flows_by_name_by_list_and_zero(case_copy):
    case = rx.load_case(case_copy("three-crudes"))
    by_list = case.blend([40, 40, 20])
    # Names as the crude list gives them, case and blanks ignored.
    by_name = case.blend({"arab  light": 40, "BRENT": 40, "Maya": 20})
    assert by_name.whole == by_list.whole
    # A crude not named has flow 0: the blend is the other two.
    two = case.blend({"Arab Light": 1, "Brent": 1})
    assert two.crudes[2].volume_share == 0.0
    assert two.flows == {"Arab Light": 1.0, "Brent": 1.0, "Maya": 0.0}


@pytest.mark.parametrize(
    "rule_lines, rules",
    [
        (["BLEND INDEX = VISC REFUTAS"], {"VISC": "refutas"}),
        (["BLEND INDEX = POUR POUR", "BLEND BASIS = POUR VOLUME"], {"POUR": (rx.BlendIndex.POUR, rx.Basis.VOLUME)}),
        (["BLEND BASIS = SULFUR MOLE"], {"sulfur": "mole"}),
    ],
)
def test_given_rules_blend_as_the_configured_rules_run(rule_lines, rules, case_copy, assay_host):
    configured = case_copy("three-crudes", "configured")
    with open(configured / "blendcfg.ini", "a") as f:
        f.write("".join(line + "\n" for line in rule_lines))
    summary = summary_of_cli_run(assay_host, configured)
    given = rx.load_case(case_copy("three-crudes")).blend(rules=rules)
    assert_whole_equal(given.whole, summary["blend"])
    # And the configured rules are what the case reports.
    assert rx.load_case(configured).blend().whole == given.whole


def test_a_thread_pool_of_blends_equals_the_same_blends_one_after_the_other(case_copy):
    case = rx.load_case(case_copy("three-crudes"))
    slates = [[50 - i, 30 + i / 2, 20 + i / 2] for i in range(20)]
    sequential = [case.blend(s).whole for s in slates]
    with ThreadPoolExecutor(max_workers=8) as pool:
        parallel = list(pool.map(lambda s: case.blend(s).whole, slates))
    assert parallel == sequential
    assert len(set(b.sg for b in sequential)) == 20


@pytest.mark.parametrize("example", EXAMPLE_CASES)
def test_a_case_built_from_its_values_blends_as_the_case_read(example):
    from conftest import EXAMPLES

    read = rx.load_case(EXAMPLES / example)
    built = rx.Case.from_values(
        read.components, {c.name: c.assay for c in read.crudes}, read.properties, read.flows
    )
    assert built.folder is None and built.crude_names == read.crude_names
    assert built.blend().whole == read.blend().whole
    rules = {p.name: "volume" for p in read.properties}
    assert built.blend(rules=rules).whole == read.blend(rules=rules).whole
    # Without the rows of the conventional components, they count as no value.
    pseudo_only = {c.name: c.assay[read.components["pseudo"]] for c in read.crudes}
    assert rx.Case.from_values(read.components, pseudo_only, read.properties).blend().whole.sg > 0
    with pytest.raises(rx.Error, match="has no folder"):
        built.run()


def test_values_of_the_wrong_shape_raise(case_copy):
    read = rx.load_case(case_copy("two-crudes"))
    assays = {c.name: c.assay for c in read.crudes}
    big = read.components.iloc[[0] * 651]
    big.index = [f"C{i}" for i in range(651)]
    for call, message in [
        (lambda: rx.Case.from_values(big, assays), "components: 651; the module takes 1 to 650"),
        (lambda: rx.Case.from_values(read.components, {}), "crudes: 0; a blend takes 1 to 50"),
        (lambda: rx.Case.from_values(read.components, assays, flows={"Merey": 1}), "flows of crudes not given: Merey"),
        (lambda: rx.Case.from_values(read.components.drop(columns="sg"), assays), "sg"),
    ]:
        with pytest.raises((ValueError, KeyError), match=message):
            call()
