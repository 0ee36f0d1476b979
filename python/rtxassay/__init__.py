"""Crude-oil assay blending from Python.

A case folder (``host.json``, ``assaycfg.ini``, ``blendcfg.ini`` and one
assay file per crude) is read through the module's own readers, blended by
the module's own arithmetic, run, checked and optimised, all in-process::

    import rtxassay as rx

    case = rx.load_case("examples/three-crudes")
    blend = case.blend({"Arab Light": 40, "Brent": 40, "Maya": 20})
    blend.whole_crude          # DataFrame: one row per crude and the blend
    blend.pseudocomponents     # DataFrame: the blend per pseudocomponent
    rx.run("examples/three-crudes").outcome   # Outcome.COMPLETED

Blends release the interpreter lock, so a thread pool of blends runs in
parallel. Errors are Python exceptions (:class:`CaseError`,
:class:`SpecError`) whose text is the command line's.
"""

from __future__ import annotations

import enum
import math
import os
from dataclasses import dataclass, field
from pathlib import Path
from typing import Dict, List, Mapping, Optional, Sequence, Tuple, Union

from . import _rtxassay
from ._frames import frame_html, with_units

__all__ = [
    "Basis",
    "BlendIndex",
    "Outcome",
    "Severity",
    "Error",
    "CaseError",
    "CheckError",
    "Property",
    "Crude",
    "Case",
    "WholeCrude",
    "Blend",
    "RunResult",
    "Finding",
    "CheckResult",
    "SpecError",
    "Diagnostic",
    "Spec",
    "LimitResult",
    "OptimizeResult",
    "load_case",
    "run",
    "check",
    "optimize",
    "AssayError",
    "ImportResult",
    "import_assay",
    "new_case",
]

PathLike = Union[str, "os.PathLike[str]"]


class Error(Exception):
    """Base of every error this package raises."""


class CaseError(Error, ValueError):
    """A case folder that cannot be read.

    The text is the line the command line prints, without its program name:
    it names the file and what is wrong, e.g.
    ``case/host.json: components[1]: not valid JSON (line 34, column 1)``.
    """


def _case_error(error: "_rtxassay.CaseError") -> CaseError:
    return CaseError(str(error))


class Basis(enum.Enum):
    """What a property is blended by: volume, mass or moles."""

    VOLUME = "volume"
    MASS = "mass"
    MOLE = "mole"


class BlendIndex(enum.Enum):
    """The blending index a property is blended in (linear: the value itself)."""

    LINEAR = "linear"
    REFUTAS = "refutas"
    POUR = "pour"
    FLASH = "flash"
    RVP = "rvp"


class Outcome(enum.Enum):
    """How a run of the module ended."""

    COMPLETED = "completed"
    """The run went through to the new-crude script."""
    CONFIGURATION_FAILURE = "configuration_failure"
    """An error in the configuration: nothing read or changed."""
    BLEND_FAILURE = "blend_failure"
    """A missing or unreadable assay file, or a property no assay supplies."""
    NO_CONFIGURATION = "no_configuration"
    """Neither configuration file: the run only lists the properties."""
    UNEXPECTED_FAILURE = "unexpected_failure"
    """The module's unexpected-failure box (e.g. memory ran out)."""
    BEYOND_LIMITS = "beyond_limits"
    """Refused: more components or properties than the module takes."""
    UNKNOWN = "unknown"
    """The run wrote no listing."""


class Severity(enum.Enum):
    """How serious a finding of :func:`check` is."""

    ERROR = "error"
    WARNING = "warning"
    NOTE = "note"


@dataclass(frozen=True)
class Property:
    """A petroleum property of the host, with the rule that blends it."""

    name: str
    basis: Basis
    index: BlendIndex


# Units of the whole-crude and per-component figures.
_UNITS = {
    "flow": "flow unit",
    "volume_share": "fraction",
    "mass_share": "fraction",
    "mole_share": "fraction",
    "vpct": "vol %",
    "sg": "60/60 °F",
    "api": "°API",
    "mw": "kg/kmol",
}


def _nan_to_none(x: float) -> Optional[float]:
    return None if math.isnan(x) else x


@dataclass(frozen=True)
class Crude:
    """One active blend entry of a case, as the module's assay reader read it.

    ``assay`` is a DataFrame with one row per host component (its id as the
    index) and the assay's volume percent, SG, MW and each property; NaN
    where the assay gives no value.
    """

    entry: int
    name: str
    file: str
    flow: float
    read_ok: bool
    assay: "pandas.DataFrame" = field(repr=False, compare=False)  # noqa: F821


class Case:
    """A case folder read as a run reads it.

    Made by :func:`load_case`. The case is read once; blends of it take no
    further reading and may run in many threads at once.
    """

    def __init__(self, folder: Optional[Path], native: "_rtxassay.Case"):
        self._folder = folder
        self._native = native
        settings = native.settings()
        self._settings = settings
        self._properties = [
            Property(name, Basis(basis), BlendIndex(index)) for name, basis, index in native.properties
        ]
        self._crudes = [self._crude(k) for k in range(native.crude_count)]

    def _crude(self, k: int) -> Crude:
        import pandas as pd

        d = self._native.crude(k)
        columns = {"vpct": d["vpct"], "sg": d["sg"], "mw": d["mw"]}
        for p, values in zip(self._properties, d["properties"]):
            columns[p.name] = values
        assay = with_units(pd.DataFrame(columns, index=self._component_index()), self._units())
        return Crude(d["entry"], d["name"], d["file"], d["flow"], d["read_ok"], assay)

    def _component_index(self):
        import pandas as pd

        return pd.Index(self._native.component_ids, name="component")

    def _units(self) -> Dict[str, str]:
        units = dict(_UNITS)
        for p in self._properties:
            units.setdefault(p.name, "")
        return units

    @classmethod
    def from_values(cls, components, crudes, properties=(), flows=None) -> "Case":
        """A case built from values instead of a folder, blended as a read one.

        ``components``: a DataFrame indexed by component id with columns
        ``pseudo``, ``sg`` and ``mw`` (the host's values before the run),
        e.g. another case's ``components``. ``crudes``: a mapping of crude
        name to a DataFrame indexed by component id with columns ``vpct``,
        ``sg``, ``mw`` and one per property (as ``Crude.assay``); a
        component or column it lacks counts as no value. ``properties``:
        :class:`Property` values, or names (blended by mass, linearly).
        ``flows``: a mapping of crude name to flow (default 1 each).

        Such a case has no folder: :meth:`run`, :meth:`check` and
        :meth:`optimize` need one.
        """
        import numpy as np

        ids = [str(i) for i in components.index]
        props = [p if isinstance(p, Property) else Property(str(p), Basis.MASS, BlendIndex.LINEAR) for p in properties]
        flows = dict(flows or {name: 1.0 for name in crudes})
        unknown = set(flows) - set(crudes)
        if unknown:
            raise KeyError(f"flows of crudes not given: {', '.join(sorted(map(str, unknown)))}")

        def column(frame, name):
            if name not in frame.columns:
                return [math.nan] * len(ids)
            values = frame[name].reindex(ids)
            return [float(x) for x in np.asarray(values, dtype=float)]

        native_crudes = []
        for name, frame in crudes.items():
            native_crudes.append(
                (
                    str(name),
                    float(flows.get(name, 0.0)),
                    column(frame, "vpct"),
                    column(frame, "sg"),
                    column(frame, "mw"),
                    [column(frame, p.name) for p in props],
                )
            )
        native = _rtxassay.case_of_values(
            ids,
            [bool(x) for x in components["pseudo"]],
            [float(x) for x in components["sg"]],
            [float(x) for x in components["mw"]],
            [(p.name, p.basis.value, p.index.value) for p in props],
            native_crudes,
        )
        return cls(None, native)

    @property
    def folder(self) -> Optional[Path]:
        """The case folder (None for a case built from values)."""
        return self._folder

    def _need_folder(self) -> Path:
        if self._folder is None:
            raise Error("a case built from values has no folder to run, check or optimise")
        return self._folder

    @property
    def properties(self) -> List[Property]:
        """The host's petroleum properties, in host order, with their blending rules."""
        return list(self._properties)

    @property
    def crudes(self) -> List[Crude]:
        """The active blend entries, in entry order."""
        return list(self._crudes)

    @property
    def crude_names(self) -> List[str]:
        """The crudes' names, in entry order."""
        return [c.name for c in self._crudes]

    @property
    def flows(self) -> Dict[str, float]:
        """The configured flow of each crude, by name."""
        return {c.name: c.flow for c in self._crudes}

    @property
    def components(self) -> "pandas.DataFrame":  # noqa: F821
        """The host's components: id (index), pseudo, SG and MW before the run."""
        import pandas as pd

        frame = pd.DataFrame(
            {
                "pseudo": self._native.pseudo,
                "sg": self._native.host_sg,
                "mw": self._native.host_mw,
            },
            index=self._component_index(),
        )
        return with_units(frame, _UNITS)

    @property
    def total_flow(self) -> float:
        """TOTAL CRUDE FLOW of the blend configuration."""
        return self._settings["total_flow"]

    @property
    def flow_units(self) -> str:
        """TOTAL CRUDE FLOW UNITS of the blend configuration."""
        return self._settings["flow_units"]

    @property
    def configuration_ok(self) -> bool:
        """True when the configuration reads without errors (a run goes on to the assays)."""
        return bool(self._settings["config_found"] and self._settings["config_ok"])

    def _flow_list(self, flows) -> List[float]:
        values = self._given_flows(flows)
        for c, f in zip(self._crudes, values):
            if not math.isfinite(f) or f < 0:
                raise ValueError(f"flow of {c.name}: {f!r} is not a finite flow of 0 or more")
        if values and not any(f > 0 for f in values):
            raise ValueError("flows: every flow is 0")
        return values

    def _given_flows(self, flows) -> List[float]:
        if flows is None:
            return [c.flow for c in self._crudes]
        if isinstance(flows, Mapping):
            by_name = {_name_key(c.name): i for i, c in enumerate(self._crudes)}
            out = [0.0] * len(self._crudes)
            for name, value in flows.items():
                key = _name_key(str(name))
                if key not in by_name:
                    raise KeyError(f"{name!r} is not a crude of the blend (crudes: {', '.join(self.crude_names)})")
                out[by_name[key]] = float(value)
            return out
        values = [float(v) for v in flows]
        if len(values) != len(self._crudes):
            raise ValueError(f"flows: {len(values)} given for {len(self._crudes)} crudes")
        return values

    def _rule_list(self, rules) -> Optional[List[Tuple[str, str]]]:
        if rules is None:
            return None
        by_name = {p.name.upper(): p for p in self._properties}
        chosen = {p.name: (p.basis, p.index) for p in self._properties}
        for name, rule in rules.items():
            p = by_name.get(str(name).upper())
            if p is None:
                raise KeyError(f"{name!r} is not a property of the host")
            basis, index = chosen[p.name]
            if isinstance(rule, (Basis, BlendIndex, str)):
                rule = (rule,)
            for part in rule:
                if isinstance(part, Basis):
                    basis = part
                elif isinstance(part, BlendIndex):
                    index = part
                else:
                    text = str(part).lower()
                    if text in Basis._value2member_map_:
                        basis = Basis(text)
                    elif text in BlendIndex._value2member_map_:
                        index = BlendIndex(text)
                    else:
                        raise ValueError(f"rule for {p.name}: {part!r} is neither a basis nor an index")
            chosen[p.name] = (basis, index)
        return [(chosen[p.name][0].value, chosen[p.name][1].value) for p in self._properties]

    def blend(self, flows=None, rules=None) -> "Blend":
        """Blends the crudes at the given flows under the case's or the given rules.

        ``flows``: a mapping of crude name to flow (names as the crude list
        gives them, case and runs of blanks ignored; a crude not named has
        flow 0), or a sequence of one flow per crude in entry order, or None
        for the configured flows. Only the flows' ratio counts.

        ``rules``: None for the configuration's blending rules, or a mapping
        of property name to a :class:`Basis`, a :class:`BlendIndex` or a
        pair of them (or their names), e.g. ``{"VISC": ("mass", "refutas")}``.

        The interpreter lock is released while the blend is formed.
        """
        values = self._flow_list(flows)
        unread = [c for c, f in zip(self._crudes, values) if f > 0 and not c.read_ok]
        if not self.configuration_ok or unread:
            self._refuse(unread)
        rule_list = self._rule_list(rules)
        return Blend(self, values, self._native.blend(values, rule_list), rule_list)

    def _refuse(self, unread: List[Crude]):
        # A run of this case stops at these errors; a blend of it would be
        # of misread data. The check names each error as the command line does.
        if not self._settings["config_found"]:
            raise CaseError(f"{self._folder}: neither assaycfg.ini nor blendcfg.ini: no blend to form")
        errors = [str(f) for f in check(self._folder).errors]
        if not errors:
            what = "the configuration has errors" if not self.configuration_ok else "an assay cannot be read"
            files = ", ".join(c.file for c in unread)
            errors = [f"{self._folder}: {what}{': ' + files if files else ''}"]
        raise CaseError("\n".join(errors))

    def run(self, **kwargs) -> "RunResult":
        """Runs the module on this case's folder: see :func:`run`."""
        return run(self._need_folder(), **kwargs)

    def check(self) -> "CheckResult":
        """Checks this case's folder: see :func:`check`."""
        return check(self._need_folder())

    def optimize(self, spec) -> "OptimizeResult":
        """Optimises this case's blend to a SPEC: see :func:`optimize`."""
        return optimize(self._need_folder(), spec)

    def _repr_html_(self) -> str:
        import pandas as pd

        frame = pd.DataFrame(
            [[c.entry, c.file, c.flow, c.read_ok] for c in self._crudes],
            columns=["entry", "file", "flow", "read_ok"],
            index=pd.Index(self.crude_names, name="crude"),
        )
        where = "values" if self._folder is None else str(self._folder)
        return frame_html(frame, f"Case {where}: {len(self._native.component_ids)} components")

    def __repr__(self) -> str:
        crudes = ", ".join(f"{c.name} {c.flow:g}" for c in self._crudes)
        where = "of values" if self._folder is None else repr(str(self._folder))
        return f"<rtxassay.Case {where}: {crudes}>"


def _name_key(name: str) -> str:
    # The module's own normal form of a crude name (blanks at the ends
    # dropped, runs of blanks as one, ASCII letters upper-cased).
    return _rtxassay.normal_crude_name(name)


@dataclass(frozen=True)
class WholeCrude:
    """Whole-crude figures of one crude or of the blend (named ``BLEND``).

    Shares are fractions (0..1) of the blend; ``properties`` maps each
    property to its whole-crude value on its basis (None: the crude gives
    the property for no component).
    """

    name: str
    volume_share: float
    mass_share: float
    mole_share: float
    sg: float
    api: float
    mw: float
    properties: Dict[str, Optional[float]]


class Blend:
    """The blend of a case's crudes at given flows.

    ``whole_crude``: a DataFrame with one row per crude and one for the
    blend (``BLEND``); ``pseudocomponents`` and ``components``: the blend
    per component. Units are in each DataFrame's ``attrs["units"]``.
    """

    def __init__(self, case: Case, flows: List[float], d: dict, rules):
        self._case = case
        self._flows = flows
        self._d = d
        names = [p.name for p in case._properties]
        self._names = names

        def whole(w) -> WholeCrude:
            props = {n: _nan_to_none(x) for n, x in zip(names, w["properties"])}
            return WholeCrude(
                w["name"], w["volume_share"], w["mass_share"], w["mole_share"], w["sg"], w["api"], w["mw"], props
            )

        self._crudes = [whole(w) for w in d["crudes"]]
        self._blend = whole(d["blend"])

    @property
    def flows(self) -> Dict[str, float]:
        """The flow of each crude, by name."""
        return {c.name: f for c, f in zip(self._case._crudes, self._flows)}

    @property
    def crudes(self) -> List[WholeCrude]:
        """Each crude's whole-crude figures, in entry order."""
        return list(self._crudes)

    @property
    def whole(self) -> WholeCrude:
        """The blend's whole-crude figures."""
        return self._blend

    @property
    def sg(self) -> float:
        """The blend's whole-crude specific gravity."""
        return self._blend.sg

    @property
    def api(self) -> float:
        """The blend's whole-crude API gravity."""
        return self._blend.api

    @property
    def mw(self) -> float:
        """The blend's whole-crude molecular weight."""
        return self._blend.mw

    def __getitem__(self, name: str) -> Optional[float]:
        """The blend's whole-crude value of a property, e.g. ``blend["SULFUR"]``."""
        for n, v in self._blend.properties.items():
            if n.upper() == name.upper():
                return v
        raise KeyError(name)

    @property
    def whole_crude(self) -> "pandas.DataFrame":  # noqa: F821
        """One row per crude and one for the blend: entry, flow, shares, SG, API, MW, properties."""
        import pandas as pd

        rows = []
        crudes = self._case._crudes
        for c, w, f in zip(crudes, self._crudes, self._flows):
            rows.append(self._row(w, c.entry, c.file, f))
        rows.append(self._row(self._blend, None, None, sum(self._flows)))
        frame = pd.DataFrame(rows).set_index("name")
        frame["entry"] = frame["entry"].astype("Int64")
        return with_units(frame, self._case._units())

    @staticmethod
    def _row(w: WholeCrude, entry, file, flow) -> dict:
        row = {
            "name": w.name,
            "entry": entry,
            "file": file,
            "flow": flow,
            "volume_share": w.volume_share,
            "mass_share": w.mass_share,
            "mole_share": w.mole_share,
            "sg": w.sg,
            "api": w.api,
            "mw": w.mw,
        }
        for n, v in w.properties.items():
            row[n] = math.nan if v is None else v
        return row

    @property
    def components(self) -> "pandas.DataFrame":  # noqa: F821
        """The blend per host component: vpct (volume percent), SG, MW and each
        property; NaN where no crude gives the component volume or the property."""
        import pandas as pd

        d = self._d
        columns = {"pseudo": self._case._native.pseudo, "vpct": d["vpct"], "sg": d["sg"], "mw": d["mw"]}
        for n, values in zip(self._names, d["properties"]):
            columns[n] = values
        frame = pd.DataFrame(columns, index=self._case._component_index())
        return with_units(frame, self._case._units())

    @property
    def pseudocomponents(self) -> "pandas.DataFrame":  # noqa: F821
        """The blend per pseudocomponent: the values a run writes into the host."""
        frame = self.components
        return with_units(frame[frame["pseudo"]].drop(columns="pseudo"), self._case._units())

    def __repr__(self) -> str:
        flows = ", ".join(f"{n} {f:g}" for n, f in self.flows.items())
        return f"<rtxassay.Blend of {flows}: sg {self.sg:.5f}, api {self.api:.2f}, mw {self.mw:.2f}>"

    def _repr_html_(self) -> str:
        return frame_html(self.whole_crude, f"Blend of {len(self._flows)} crudes")


def load_case(folder: PathLike) -> Case:
    """Reads a case folder as a run reads it: host.json, the configuration and
    every active entry's assay, through the module's own readers.

    Raises :class:`CaseError` when the case cannot be read (host.json
    missing or malformed, more components than the module takes). An assay
    that cannot be read is no error here: its crude has ``read_ok`` False
    (:func:`check` tells why).
    """
    path = Path(folder)
    try:
        native = _rtxassay.load_case(os.fsencode(path))
    except _rtxassay.CaseError as e:
        raise _case_error(e) from None
    return Case(path, native)


# The files a run writes into the case folder.
_RUN_OUTPUTS = (
    "newcrude.ebs",
    "update_blend.rpt",
    "host.after.json",
    "outcome.json",
    "listing.log",
    "history.log",
    "unit6.log",
    "stdout.log",
    "unit95.log",
    "blend_summary.json",
    "blend_summary.csv",
)


@dataclass(frozen=True)
class RunResult:
    """What a run of the module left.

    ``status`` is the exit status ``assay-host run`` gives (0 completed
    with every output written, 1 an output could not be written, 2 the
    module refused the case, 3..6 the failures); ``outputs`` maps each
    output file's name to its path; ``summary`` is the text the command
    line prints; ``messages`` the lines it prints on standard error;
    ``warnings`` the check's warnings (the check before the run).
    """

    outcome: Outcome
    status: int
    outputs: Dict[str, Path]
    summary: str
    messages: List[str]
    warnings: List["Finding"] = field(default_factory=list)

    @property
    def ok(self) -> bool:
        """True when the run completed and wrote every output."""
        return self.status == 0

    def _repr_html_(self) -> str:
        import html

        rows = "".join(f"<tr><td>{html.escape(n)}</td><td>{html.escape(str(p))}</td></tr>" for n, p in self.outputs.items())
        return (
            f"<p>outcome: <b>{self.outcome.value.replace('_', ' ')}</b> (status {self.status})</p>"
            f"<table><tr><th>output</th><th>path</th></tr>{rows}</table>"
        )


_PROGRAMS = ("assay-host: ", "assay-host import: ", "assay-host new-case: ")


def _message_lines(text: str) -> List[str]:
    lines = []
    for line in text.splitlines():
        for program in _PROGRAMS:
            if line.startswith(program):
                line = line[len(program) :]
                break
        lines.append(line)
    return lines


class CheckError(CaseError):
    """A run not started because the check found errors; ``check`` holds
    the :class:`CheckResult`, the text its error lines."""

    def __init__(self, result: "CheckResult"):
        super().__init__("\n".join(str(f) for f in result.errors))
        self.check = result


def run(folder: PathLike, *, runs: int = 1, summary: bool = True, check: bool = True) -> RunResult:
    """Runs the module on a case folder, as ``assay-host run`` does.

    With ``check`` (the default, as on the command line) the case is checked
    first: errors raise :class:`CheckError` (a :class:`CaseError`) before
    anything is called or written, and the warnings are kept in the
    result's ``warnings``; ``check=False`` is ``--no-check``. The outputs
    are written into the folder (with ``summary``, also blend_summary.json
    and blend_summary.csv after a completed run). The outcome is an
    :class:`Outcome`; a case that cannot be loaded raises
    :class:`CaseError`. Runs go one at a time (the emulated host is one per
    process); the interpreter lock is released during a run.
    """
    path = Path(folder)
    if runs < 1:
        raise ValueError("runs: must be at least 1")
    warnings: List[Finding] = []
    if check:
        checked = globals()["check"](path)
        if checked.errors:
            raise CheckError(checked)
        warnings = [f for f in checked.findings if f.severity is Severity.WARNING]
    d = _rtxassay.run_case(os.fsencode(path), runs, summary)
    messages = _message_lines(d["stderr"])
    if d["outcome"] is None:
        raise CaseError("\n".join(messages) or f"{path}: the run did not start")
    outputs = {name: path / name for name in _RUN_OUTPUTS if (path / name).is_file()}
    return RunResult(Outcome(d["outcome"]), d["status"], outputs, d["stdout"], messages, warnings)


@dataclass(frozen=True)
class _Place:
    """A place in a file (line and column from 1, 0 for the whole file)
    that a message of the command line names; ``str()`` is that message's
    line, the last field ``text`` of each kind."""

    file: str
    line: int
    column: int

    def __str__(self) -> str:
        return self.text  # every kind ends with its field text


@dataclass(frozen=True)
class Finding(_Place):
    """One finding of :func:`check`: where a run would drop, skip or misread data.

    ``str(finding)`` is the line the command line prints:
    ``FILE:LINE:COLUMN: error: MESSAGE [CODE]``.
    """

    severity: Severity
    code: str
    message: str
    hint: str
    text: str = field(repr=False)


@dataclass(frozen=True)
class CheckResult:
    """The findings of a check, in file order; ``text`` is the command line's report."""

    findings: List[Finding]
    text: str

    @property
    def errors(self) -> List[Finding]:
        """The findings of severity error."""
        return [f for f in self.findings if f.severity is Severity.ERROR]

    @property
    def ok(self) -> bool:
        """True when no finding is an error (a run would read the data as given)."""
        return not self.errors

    def to_frame(self) -> "pandas.DataFrame":  # noqa: F821
        """The findings as a DataFrame: file, line, column, severity, code, message, hint."""
        import pandas as pd

        columns = ["file", "line", "column", "severity", "code", "message", "hint"]
        return pd.DataFrame(
            [[f.file, f.line, f.column, f.severity.value, f.code, f.message, f.hint] for f in self.findings],
            columns=columns,
        )

    def __str__(self) -> str:
        return self.text

    def _repr_html_(self) -> str:
        return frame_html(self.to_frame(), self.text.splitlines()[-1])


def check(folder: PathLike) -> CheckResult:
    """Checks a case folder, as ``assay-host check`` does.

    Raises :class:`CaseError` when the case cannot be loaded.
    """
    path = Path(folder)
    d = _rtxassay.check_case(os.fsencode(path))
    if not d["loaded"]:
        raise CaseError(d["error"])
    findings = [
        Finding(file, line, column, Severity(severity), code, message, hint, text)
        for file, line, column, severity, code, message, hint, text in d["findings"]
    ]
    return CheckResult(findings, d["text"])


@dataclass(frozen=True)
class Diagnostic(_Place):
    """A fault of a SPEC; ``str()`` is the command line's ``FILE:LINE:COL: error: MESSAGE [CODE]``."""

    code: str
    message: str
    text: str = field(repr=False)


class SpecError(Error, ValueError):
    """A SPEC that cannot be used: its faults in ``diagnostics``, one line of
    the text for each, as the command line prints them."""

    def __init__(self, diagnostics: List[Diagnostic]):
        super().__init__("\n".join(d.text for d in diagnostics))
        self.diagnostics = diagnostics


_RELATIONS = {"<=": "<=", ">=": ">=", "=": "=", "==": "="}


def _spec_name(name: str) -> str:
    if "'" in name or "\n" in name:
        raise ValueError(f"crude name {name!r}: a SPEC cannot quote it")
    return f"'{name}'"


def _spec_number(x: float) -> str:
    x = float(x)
    if not math.isfinite(x):
        raise ValueError(f"{x!r} is not a finite number")
    return repr(x)


@dataclass
class Spec:
    """A blend specification as Python values, the same as a SPEC file says.

    ``objective``: ``"cost"`` (the lowest cost, the default) or ``("most",
    CRUDE)``. ``prices`` maps a crude to its price per unit of flow;
    ``min_flow``, ``max_flow``, ``min_share``, ``max_share`` map a crude to
    its bound (shares 0..1). ``limits`` are whole-blend limits as
    ``(quantity, relation, value)``, e.g. ``("SULFUR", "<=", 1.1)`` (SG,
    API, MW or a property); ``cut_limits`` one pseudocomponent's, as
    ``(component, quantity, relation, value)``.

    ``text()`` is the SPEC file; :func:`optimize` reads it with the same
    reader as a file.
    """

    total_flow: float
    objective: Union[str, Tuple[str, str]] = "cost"
    prices: Dict[str, float] = field(default_factory=dict)
    min_flow: Dict[str, float] = field(default_factory=dict)
    max_flow: Dict[str, float] = field(default_factory=dict)
    min_share: Dict[str, float] = field(default_factory=dict)
    max_share: Dict[str, float] = field(default_factory=dict)
    limits: List[Tuple[str, str, float]] = field(default_factory=list)
    cut_limits: List[Tuple[str, str, str, float]] = field(default_factory=list)

    def text(self) -> str:
        """The SPEC file of these values."""
        lines = [f"TOTAL FLOW = {_spec_number(self.total_flow)}"]
        if self.objective == "cost":
            lines.append("OBJECTIVE = LOWEST COST")
        elif isinstance(self.objective, (tuple, list)) and len(self.objective) == 2 and self.objective[0] == "most":
            lines.append(f"OBJECTIVE = MOST {_spec_name(self.objective[1])}")
        else:
            raise ValueError(f"objective: {self.objective!r} is neither 'cost' nor ('most', CRUDE)")
        for crude, price in self.prices.items():
            lines.append(f"CRUDE PRICE = {_spec_name(crude)} {_spec_number(price)}")
        for keyword, bounds in (
            ("MIN FLOW", self.min_flow),
            ("MAX FLOW", self.max_flow),
            ("MIN SHARE", self.min_share),
            ("MAX SHARE", self.max_share),
        ):
            for crude, value in bounds.items():
                lines.append(f"CRUDE {keyword} = {_spec_name(crude)} {_spec_number(value)}")
        for quantity, relation, value in self.limits:
            lines.append(f"LIMIT = {self._word(quantity)} {self._relation(relation)} {_spec_number(value)}")
        for component, quantity, relation, value in self.cut_limits:
            lines.append(
                f"CUT LIMIT = {self._word(component)} {self._word(quantity)} "
                f"{self._relation(relation)} {_spec_number(value)}"
            )
        return "".join(line + "\n" for line in lines)

    @staticmethod
    def _relation(relation: str) -> str:
        if relation not in _RELATIONS:
            raise ValueError(f"relation {relation!r}: none of <=, >=, =")
        return _RELATIONS[relation]

    @staticmethod
    def _word(word: str) -> str:
        if not word or any(c.isspace() for c in word):
            raise ValueError(f"{word!r} is not one word")
        return word


@dataclass(frozen=True)
class LimitResult:
    """A limit of the SPEC at the optimum: its SPEC line, the blend's value,
    whether it binds, and its shadow price (what relaxing it by one unit of
    its value is worth: cost saved, or the crude's flow gained)."""

    line: int
    name: str
    relation: str
    limit: float
    value: float
    binding: bool
    shadow_price: float


@dataclass(frozen=True)
class OptimizeResult:
    """The answer of :func:`optimize`.

    ``feasible`` False: no blend meets the SPEC, and ``report`` names the
    conflicting bounds and limits as the command line does. Otherwise
    ``flows`` (by crude name), ``objective`` (the lowest cost, or the
    crude's most flow), ``limits`` (each a :class:`LimitResult`),
    ``bounds`` (where each crude's flow stands), ``blend`` (the optimal
    blend, a :class:`Blend`) and ``blendcfg`` (the configuration with
    these flows, as ``assay-host optimize --out`` writes it).
    """

    feasible: bool
    objective: Optional[float]
    flows: Dict[str, float]
    limits: List[LimitResult]
    bounds: Dict[str, str]
    blend: Optional[Blend]
    blendcfg: str
    report: str

    @property
    def binding_limits(self) -> List[LimitResult]:
        """The limits that hold the optimum where it is."""
        return [lim for lim in self.limits if lim.binding]

    @property
    def shadow_prices(self) -> Dict[str, float]:
        """Each limit's shadow price, by its name."""
        return {lim.name: lim.shadow_price for lim in self.limits}

    def limits_frame(self) -> "pandas.DataFrame":  # noqa: F821
        """The limits as a DataFrame: line, name, relation, limit, value, binding, shadow_price."""
        import pandas as pd

        return pd.DataFrame([vars(lim) for lim in self.limits], columns=list(LimitResult.__dataclass_fields__))

    def write_blendcfg(self, path: PathLike) -> None:
        """Writes ``blendcfg`` to a file (e.g. the case's blendcfg.ini)."""
        Path(path).write_text(self.blendcfg)

    def _repr_html_(self) -> str:
        import html

        if not self.feasible:
            return f"<pre>{html.escape(self.report)}</pre>"
        flows = "".join(
            f"<tr><td>{html.escape(n)}</td><td>{f:.4f}</td><td>{html.escape(self.bounds[n])}</td></tr>"
            for n, f in self.flows.items()
        )
        return (
            f"<p>optimal: objective <b>{self.objective:.10g}</b></p>"
            f"<table><tr><th>crude</th><th>flow</th><th>bound</th></tr>{flows}</table>"
            + frame_html(self.limits_frame().set_index("line"), "limits")
        )


def optimize(folder: PathLike, spec: Union[PathLike, Spec]) -> OptimizeResult:
    """Blends a case to a specification, as ``assay-host optimize`` does: the
    cheapest blend (or the most of one crude) that meets the SPEC.

    ``spec``: a SPEC file's path, or a :class:`Spec`. Raises
    :class:`SpecError` for a SPEC that cannot be read or names what the
    case lacks, and :class:`CaseError` for a case that cannot be blended.
    The answer is the optimiser's; ``assay-host optimize`` also runs the
    module on a copy of the case with these flows, which
    ``rtxassay.run`` of a copy with ``blendcfg`` does here.
    """
    path = Path(folder)
    if isinstance(spec, Spec):
        d = _rtxassay.optimize_case(os.fsencode(path), spec.text().encode(), True, b"<spec>")
    else:
        d = _rtxassay.optimize_case(os.fsencode(path), os.fsencode(spec), False, os.fsencode(spec))
    if d["diagnostics"]:
        raise SpecError([Diagnostic(*row) for row in d["diagnostics"]])
    if d["error"]:
        raise CaseError("\n".join(_message_lines(d["error"])))
    if d["status"] == "failed":
        raise Error(f"the LP solver failed: {d['message']}")
    if d["status"] == "infeasible":
        return OptimizeResult(False, None, {}, [], {}, None, "", d["conflict"])
    case = load_case(path)
    names = case.crude_names
    flows = dict(zip(names, d["flows"]))
    return OptimizeResult(
        True,
        d["objective"],
        flows,
        [LimitResult(*row) for row in d["limits"]],
        dict(zip(names, d["bound_notes"])),
        case.blend(d["flows"]),
        d["blendcfg"],
        "",
    )


class AssayError(Error, ValueError):
    """A record or sheet that cannot be imported (or a case that cannot take
    it); the text is the command line's, naming the file and the JSON path,
    or the line and the column, of what is wrong."""


@dataclass(frozen=True)
class ImportResult:
    """What :func:`import_assay` wrote and found.

    ``passed``: the closure holds (every judged row within its tolerance);
    otherwise no assay is written and ``assay`` is None. ``closure`` is the
    closure table as a DataFrame (sample, quantity, record, imported,
    tolerance, relative, judged, pass), ``closure_file`` its JSON file,
    ``crude_list_lines`` the lines to add to assaycfg.ini (``n``: a free
    crude-list number), ``report`` the command line's text.
    """

    passed: bool
    assay: Optional[Path]
    closure_file: Optional[Path]
    closure: "pandas.DataFrame"  # noqa: F821
    crude_list_lines: List[str]
    report: str

    def _repr_html_(self) -> str:
        state = "closure passed" if self.passed else "closure FAILED"
        return frame_html(self.closure, f"{self.assay or 'no assay written'}: {state}")


def _written(report: str) -> List[Path]:
    return [Path(line[len("written: ") :]) for line in report.splitlines() if line.startswith("written: ")]


def _closure_frame(path: Optional[Path]):
    import json

    import pandas as pd

    columns = ["sample", "quantity", "record", "imported", "tolerance", "relative", "judged", "pass"]
    if path is None or not path.is_file():
        return pd.DataFrame(columns=columns)
    rows = json.loads(path.read_text())["rows"]
    return pd.DataFrame(rows, columns=columns)


def import_assay(
    source: PathLike, case: PathLike, *, name: Optional[str] = None, out: Optional[PathLike] = None, normalize: bool = False
) -> ImportResult:
    """Imports a public crude record (JSON) or an assay sheet (CSV) for a
    case's slate, as ``assay-host import`` does: writes the property-table
    assay (``out``, default ``CASE/<name>.tbl``) and its closure JSON.

    ``name``: the crude's name (default: the record's). ``normalize``:
    scale cut yields that do not add to 100 % (said in the notes). Raises
    :class:`AssayError` for a source or case that cannot be imported;
    a closure that fails gives ``passed`` False and writes no assay.
    """
    d = _rtxassay.import_source(
        os.fsencode(source), os.fsencode(case), (name or "").encode("utf-8", "surrogateescape"),
        os.fsencode(out) if out is not None else b"", normalize,
    )
    if d["status"] not in (0, 1):
        raise AssayError("\n".join(_message_lines(d["stderr"])) or f"{source}: cannot be imported")
    written = _written(d["stdout"])
    closure_file = next((p for p in written if p.name.endswith(".closure.json")), None)
    assay = next((p for p in written if not p.name.endswith(".closure.json")), None)
    lines = [line for line in d["stdout"].splitlines() if line.startswith("CRUDE ") and " n = " in line]
    return ImportResult(d["status"] == 0, assay, closure_file, _closure_frame(closure_file), lines, d["stdout"])


def new_case(folder: PathLike, records: Sequence[PathLike], *, flows: Optional[Sequence[float]] = None, normalize: bool = False) -> Case:
    """Writes a complete case from public records, as ``assay-host new-case``
    does (the standard slate, host.json, both configuration files with
    blending rules, one assay per record), and reads it.

    ``flows``: one per record (default: equal shares of 100). Raises
    :class:`AssayError` when a record cannot be imported.
    """
    d = _rtxassay.new_case(
        os.fsencode(folder), [os.fsencode(r) for r in records], [float(f) for f in (flows or [])], normalize
    )
    if d["status"] != 0:
        raise AssayError("\n".join(_message_lines(d["stderr"])) or f"{folder}: the case could not be made")
    return load_case(folder)
