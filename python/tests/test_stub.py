"""The type stub against the module: each NamedTuple of __init__.pyi has the fields that the core
exports from the figures' entries, in their order, so that a figure added to the core and not to
the stub (or the other way) fails here; each function and method the parameters of the module's
own."""

import ast
import inspect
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


def stub_parameters(function):
    """A stub function's parameters as (name, kind, whether it has a default), as inspect gives
    them for the module's function."""
    arguments = function.args
    positional = arguments.posonlyargs + arguments.args
    undefaulted = len(positional) - len(arguments.defaults)
    defaults = [False] * undefaulted + [True] * len(arguments.defaults)
    kinds = [inspect.Parameter.POSITIONAL_ONLY] * len(arguments.posonlyargs)
    kinds += [inspect.Parameter.POSITIONAL_OR_KEYWORD] * len(arguments.args)
    parameters = [(a.arg, k, d) for a, k, d in zip(positional, kinds, defaults)]
    if arguments.vararg:
        parameters.append((arguments.vararg.arg, inspect.Parameter.VAR_POSITIONAL, False))
    for a, default in zip(arguments.kwonlyargs, arguments.kw_defaults):
        parameters.append((a.arg, inspect.Parameter.KEYWORD_ONLY, default is not None))
    if arguments.kwarg:
        parameters.append((arguments.kwarg.arg, inspect.Parameter.VAR_KEYWORD, False))
    return parameters


def module_parameters(function):
    return [
        (p.name, p.kind, p.default is not inspect.Parameter.empty)
        for p in inspect.signature(function).parameters.values()
    ]


def test_the_stub_gives_each_function_the_modules_parameters():
    tree = ast.parse(STUB.read_text(encoding="utf-8"))
    kinds = (ast.ClassDef, ast.FunctionDef)
    declared = {node.name: node for node in tree.body if isinstance(node, kinds)}
    checked = []
    for name in nlnm_rms.__all__:
        thing = getattr(nlnm_rms, name)
        if inspect.isfunction(thing):
            pairs = [(name, thing, declared[name])]
        elif inspect.isclass(thing) and not hasattr(thing, "_fields"):
            pairs = [
                (f"{name}.{node.name}", getattr(thing, node.name), node)
                for node in declared[name].body
                if isinstance(node, ast.FunctionDef)
                and inspect.isfunction(getattr(thing, node.name, None))
            ]
        else:
            continue
        for qualified, function, node in pairs:
            assert stub_parameters(node) == module_parameters(function), qualified
            checked.append(qualified)
    assert "psds_from_records" in checked and "Psds.plot" in checked
