"""DataFrame helpers: units kept with a frame, and a notebook table of it."""

from __future__ import annotations

import html
from typing import Mapping


def with_units(frame, units: Mapping[str, str]):
    """The frame with ``attrs["units"]``: the unit of each of its columns that has one."""
    frame.attrs["units"] = {c: units[c] for c in frame.columns if units.get(c)}
    return frame


def frame_html(frame, caption: str) -> str:
    """An HTML table of the frame with a row of units under the column names."""
    units = frame.attrs.get("units", {})
    head = "".join(f"<th>{html.escape(str(c))}</th>" for c in frame.columns)
    unit_row = "".join(f"<td><i>{html.escape(units.get(c, ''))}</i></td>" for c in frame.columns)
    body = frame.to_html(header=False, na_rep="-", float_format=lambda x: f"{x:.6g}")
    # pandas' own table body, under our header with units.
    start = body.index("<tbody>")
    end = body.index("</tbody>") + len("</tbody>")
    index_name = html.escape(str(frame.index.name or ""))
    return (
        f'<table class="dataframe"><caption>{html.escape(caption)}</caption>'
        f"<thead><tr><th>{index_name}</th>{head}</tr><tr><td></td>{unit_row}</tr></thead>"
        f"{body[start:end]}</table>"
    )
