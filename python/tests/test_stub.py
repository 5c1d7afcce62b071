"""The type stub against the module: each NamedTuple of __init__.pyi has the fields that the core
exports from the figures' entries, in their order, so that a figure added to the core and not to
the stub (or the other way) fails here."""

import ast
import pathlib

import nlnm_rms
from nlnm_rms import _core

STUB = pathlib.Path(__file__).resolve().parents[1] / "nlnm_rms" / "__init__.pyi"


def stub_fields():
    """The annotated fields of each NamedTuple class of the stub, by class name."""
    tree = ast.parse(STUB.read_text(encoding="utf-8"))
    fields = {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef) and any(
            isinstance(base, ast.Name) and base.id == "NamedTuple" for base in node.bases
        ):
            fields[node.name] = [
                item.target.id
                for item in node.body
                if isinstance(item, ast.AnnAssign) and isinstance(item.target, ast.Name)
            ]
    return fields


def test_the_stub_names_the_fields_the_core_exports():
    expected = {
        "Figures": list(_core.FIGURES) + ["notes"],
        "Psd": list(_core.DECIBEL_FIGURES),
        "Comparison": list(_core.COMPARISON_FIELDS),
        "Stats": ["statistic"]
        + [column for column, _, _ in _core.STATISTICS_COLUMNS]
        + ["windows"],
    }
    assert stub_fields() == expected
    # The tuples the module returns are the ones the stub describes.
    for name, fields in expected.items():
        assert list(getattr(nlnm_rms, name)._fields) == fields


def test_the_core_gives_a_column_for_each_field():
    figures = nlnm_rms.band([1, 2], [10, 20])
    assert all(len(figures[k]) == 2 for k in range(len(_core.FIGURES)))
    assert len(nlnm_rms.levels(1, 10)) == len(_core.FIGURES) + 1
    assert len(nlnm_rms.model_psd("nlnm", [1, 2])) == len(_core.DECIBEL_FIGURES)
    curve = nlnm_rms.Curve([0.1, 100], [-150, -140], axis_kind="frequency_hz")
    assert len(curve.compare("nlnm", 1, 10)) == len(_core.COMPARISON_FIELDS)
