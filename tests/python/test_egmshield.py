"""The Python module against the programs: the same bits for the same
inputs, typed errors naming the argument for bad input, Ctrl-C, and the GIL
released."""
import json
import math
import os
import pathlib
import signal
import subprocess
import sys
import threading
import time

import pytest

import egmshield

EXAMPLES = os.environ["EGMSHIELD_EXAMPLES"]
REPORT = os.environ["EGMSHIELD_REPORT"]
LINE = os.environ["EGMSHIELD_LINE"]

BUILT_IN_GEOMETRY = [-4.6, 4.6, -6.1, -8.5, -6.5, 6.1, 8.5, 6.5, -9, -7, -9, 9, 7, 9,
                     75.7, 75.7, 70.7, 61.8, 53.3, 70.7, 61.8, 53.3, 44.4, 35.9, 27, 44.4, 35.9, 27]
BUILT_IN_PARAMETERS = [2.8, 0, 5, 1, 31, 2.8]
SINGLE_CIRCUIT_FILE = os.path.join(EXAMPLES, "single-circuit.toml")
ROUTE_FILE = os.path.join(EXAMPLES, "route", "route.csv")

SINGLE_CIRCUIT = {
    "tower": {"conductors": [
        ("S", "shield", 0.0, 32.0),
        {"name": "A", "role": "phase", "group": "lower", "x": -3.0, "y": 24.0, "radius": 0.0127},
        {"name": "B", "role": "phase", "group": "lower", "x": 3.0, "y": 24.0, "radius": 0.0127},
        {"name": "C", "role": "phase", "group": "upper", "x": 2.0, "y": 28.0, "radius": 0.0127},
    ]},
    "model": {"striking_distance": "ieee-1243", "angles": "vertical", "spacing_m": 0.01},
    "currents": {"lowest_kA": 2.0, "step_kA": 0.25, "count": 160,
                 "distribution": {"kind": "log-logistic", "median_kA": 31.0, "exponent": 2.6}},
    "site": {"ground_flash_density": 4.0},
    "flashover": {"cfo_kV": 650.0},
}


def report_json(tmp_path, study_path):
    out = tmp_path / "r.json"
    subprocess.run([REPORT, "--study", str(study_path), "--json", str(out)], check=True,
                   capture_output=True)
    return json.loads(out.read_text())


def test_fourteen_conductor_gives_the_four_rates_to_the_bit():
    import numpy
    assert egmshield.fourteen_conductor(numpy.array(BUILT_IN_GEOMETRY), tuple(BUILT_IN_PARAMETERS)) == \
        egmshield.fourteen_conductor(BUILT_IN_GEOMETRY, BUILT_IN_PARAMETERS)
    # The former name is the same function.
    assert egmshield.specified(BUILT_IN_GEOMETRY, BUILT_IN_PARAMETERS) == \
        egmshield.fourteen_conductor(BUILT_IN_GEOMETRY, BUILT_IN_PARAMETERS)
    # The figures of the built-in case (an independent reading of the method).
    assert egmshield.fourteen_conductor(BUILT_IN_GEOMETRY, BUILT_IN_PARAMETERS) == {
        "group1_rate": 0.6846621377934794, "group2_rate": 1.339420387403556,
        "group3_rate": 0.057922536027346185, "total_rate": 2.0820050612243817}
    with pytest.raises(ValueError, match="28 geometry numbers"):
        egmshield.fourteen_conductor(BUILT_IN_GEOMETRY[:27], BUILT_IN_PARAMETERS)


def test_study_equals_the_report(tmp_path):
    path = os.path.join(EXAMPLES, "single-circuit.toml")
    result = egmshield.study(path, threads=2)
    expected = report_json(tmp_path, path)
    assert result.to_dict() == expected
    assert result.sfr["total"] == expected["sfr_per_100km_year"]["total"]
    assert result.max_current["conductors"]["C"] == expected["max_shielding_current_kA"]["conductors"]["C"]
    assert len(result.currents) == 160 and result.exposure["upper"].shape == (160,)
    assert list(result.shares["upper"]) == [c["share_upper"] for c in expected["currents"]]


def test_max_current_none_where_shielded_nan_where_still_exposed():
    # The wire and phase of the closed form (Love, h = 12, y = 10, a = 1 m,
    # vertical strokes: I_m = 2.8767 kA) up to 2 kA, and U straight under
    # the wire, 7 m lower, which no vertical stroke reaches.
    study = {
        "tower": {"conductors": [("S", "shield", 0.0, 12.0), ("A", "phase", 1.0, 10.0, "side"),
                                 ("U", "phase", 0.0, 5.0, "low")]},
        "model": {"striking_distance": "love", "angles": "vertical", "construction": "exact"},
        "currents": {"lowest_kA": 1.0, "step_kA": 0.5, "count": 3},
    }
    result = egmshield.study(study)
    assert result.max_current["conductors"]["U"] is None and result.max_current["groups"]["low"] is None
    assert math.isnan(result.max_current["conductors"]["A"]) and math.isnan(result.max_current["total"])
    assert result.warnings == result.to_dict()["warnings"]
    assert len(result.warnings) == 1 and result.warnings[0].startswith('phase "A" is still exposed at 2 kA')


def test_study_from_values_equals_the_study_file():
    from_file = egmshield.study(os.path.join(EXAMPLES, "single-circuit.toml"))
    from_values = egmshield.study(SINGLE_CIRCUIT)
    for figure in ("sfr", "sffor", "max_current"):
        assert getattr(from_values, figure) == getattr(from_file, figure)
    assert from_values.rates == from_file.rates


def study_with(change):
    study = dict(SINGLE_CIRCUIT)
    study.update(change)
    return study


def one_conductor(c):
    return {"tower": {"conductors": [c] + SINGLE_CIRCUIT["tower"]["conductors"][1:]}}


NESTED = {}
NESTED["x"] = NESTED


@pytest.mark.parametrize("change, error, message", [
    ({"model": {"colour": "red"}}, ValueError, "model.colour: unknown key"),
    ({"site": {"slope_degrees": 95}}, ValueError, "site.slope_degrees: 95 is outside"),
    ({"tower": {"conductors": [{"role": "phase", "x": 0}]}}, ValueError, "tower.conductors\\[0\\].y: missing"),
    # A key is one key, whatever it holds: nothing in it is read as TOML.
    ({"site": {"slope_degrees = 5, ground_flash_density": 7}}, ValueError, "unknown key"),
    ({"site": {"ground_flash_density = 4\n[model]\nangles": "specified"}}, ValueError, "unknown key"),
    ({"model": {'spacing_m" = 1, "x': 1}}, ValueError, "unknown key"),
    ({"currents": {"count": 2 ** 64}}, ValueError, "currents.count.*64 bits"),
    ({"currents": {"count": -2 ** 63 - 1}}, ValueError, "currents.count.*64 bits"),
    (one_conductor(("S", "shield")), ValueError, "tower.conductors\\[0\\].*not 2 values"),
    (one_conductor(("S", "shield", 0.0, 32.0, "g", 1.0)), ValueError, "tower.conductors\\[0\\].*not 6 values"),
    (one_conductor(("S", "phase", 0.0, 32.0, 5)), ValueError, "tower.conductors\\[0\\].group: must be a string"),
    ({"tower": {"conductors": 5}}, ValueError, "tower.conductors: must be an array"),
    ({"model": {"striking_distance": "\udc80"}}, ValueError, "model.striking_distance.*surrogate"),
    ({"model": {"\udc80": 1}}, ValueError, "a key of \"model\".*surrogate"),
    ({"site": {1: 5}}, TypeError, "keys of \"site\" are str, not int"),
    ({"site": {"slope_degrees": object()}}, TypeError, "site.slope_degrees.*not object"),
    ({"site": {"slope_degrees": None}}, TypeError, "site.slope_degrees.*not NoneType"),
    ({"model": NESTED}, ValueError, "nested deeper"),
    ({"tower": {"conductors": [("S", "shield", 0.0, 32.0), ("A", "phase", 3.0, 24.0, "total")]}},
     ValueError, "\"total\" cannot name a phase group"),
    ({"model": {"angles": {"cos_power": 3, "step_degrees": 1e-6}}}, ValueError,
     "the analysis would hold about"),
    ({"backflash": {"footing_ohm": 0}}, ValueError, "backflash.footing_ohm: 0 is outside"),
    ({"backflash": {"footing_ohm": float("nan")}}, ValueError, "backflash.footing_ohm: nan is outside"),
    ({"backflash": {"footing_ohm": 10}, "flashover": {}}, ValueError,
     "tower.conductors\\[1\\].cfo_kV: missing"),
])
def test_bad_studies_raise_typed_errors(change, error, message):
    with pytest.raises(error, match=message):
        egmshield.study(study_with(change))


@pytest.mark.parametrize("source, error, message", [
    ("/no/such/study.toml", ValueError, "cannot open|No such file|could not be opened"),
    (SINGLE_CIRCUIT_FILE + "\0", ValueError, "path_or_dict.*NUL"),
    (5, TypeError, "path_or_dict: a study is a path"),
    (None, TypeError, "path_or_dict: a study is a path"),
])
def test_bad_study_sources(source, error, message):
    with pytest.raises(error, match=message):
        egmshield.study(source)


class FsPath:
    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path




@pytest.mark.parametrize("as_path", [str, os.fsencode, pathlib.Path, FsPath, lambda p: FsPath(os.fsencode(p))])
def test_paths_as_str_bytes_or_pathlike(as_path):
    assert egmshield.study(as_path(SINGLE_CIRCUIT_FILE)).sfr == egmshield.study(SINGLE_CIRCUIT_FILE).sfr
    assert egmshield.route(as_path(ROUTE_FILE)) == egmshield.route(ROUTE_FILE)


def test_a_dict_study_is_the_file_study_to_the_bit(tmp_path):
    # Names with characters a TOML file writes as escapes.
    names = ["S\t\"1\"", "A\\b\r\n", "B=[x]", "C\u00e9"]
    study = {"tower": {"conductors": [dict(c, name=n) for c, n in zip(
        [{"role": "shield", "x": 0.0, "y": 32.0}] + SINGLE_CIRCUIT["tower"]["conductors"][1:], names)]},
        **{k: v for k, v in SINGLE_CIRCUIT.items() if k != "tower"}}
    text = SINGLE_CIRCUIT_TOML
    for n, name in zip("SABC", names):
        text = text.replace('name = "%s"' % n, "name = " + json.dumps(name))
    path = tmp_path / "study.toml"
    path.write_text(text)
    file_result, dict_result = egmshield.study(str(path)), egmshield.study(study)
    for table in ("exposure", "shares"):
        a, b = getattr(file_result, table), getattr(dict_result, table)
        assert a.keys() == b.keys() and all(a[k].tobytes() == b[k].tobytes() for k in a)
    from_file, from_dict = file_result.to_dict(), dict_result.to_dict()
    assert from_file.pop("source") != from_dict.pop("source")
    assert from_dict == from_file
    assert list(from_dict["sfr_per_100km_year"]["conductors"]) == names[1:]


SINGLE_CIRCUIT_TOML = """
[tower]
conductors = [
  { name = "S", role = "shield", x = 0.0, y = 32.0 },
  { name = "A", role = "phase", group = "lower", x = -3.0, y = 24.0, radius = 0.0127 },
  { name = "B", role = "phase", group = "lower", x = 3.0, y = 24.0, radius = 0.0127 },
  { name = "C", role = "phase", group = "upper", x = 2.0, y = 28.0, radius = 0.0127 },
]
[model]
striking_distance = "ieee-1243"
angles = "vertical"
spacing_m = 0.01
[currents]
lowest_kA = 2.0
step_kA = 0.25
count = 160
distribution = { kind = "log-logistic", median_kA = 31.0, exponent = 2.6 }
[site]
ground_flash_density = 4.0
[flashover]
cfo_kV = 650.0
"""


@pytest.mark.parametrize("call, error, message", [
    (lambda: egmshield.study(SINGLE_CIRCUIT, threads=-1), ValueError, "threads"),
    (lambda: egmshield.study(SINGLE_CIRCUIT, threads=2 ** 70), ValueError, "threads"),
    # A whole number, but more threads than there can be: out of range, with
    # the range.
    (lambda: egmshield.study(SINGLE_CIRCUIT, threads=2 ** 40), ValueError,
     "^threads: 1099511627776 is outside 0 \\(all\\) to 2147483647$"),
    (lambda: egmshield.study(SINGLE_CIRCUIT, threads="2"), TypeError, "threads"),
    (lambda: egmshield.route(ROUTE_FILE, threads=1.5), TypeError, "threads"),
    (lambda: egmshield.route(ROUTE_FILE, target=math.nan), ValueError, "target"),
    (lambda: egmshield.route(ROUTE_FILE, target=-1), ValueError, "target"),
    (lambda: egmshield.route(5), TypeError, "csv_path_or_rows: a route is a path"),
    (lambda: egmshield.route(iter([])), TypeError, "csv_path_or_rows: a route is a path"),
    (lambda: egmshield.route([5]), TypeError, "csv_path_or_rows\\[0\\]: a route row is a dict"),
    (lambda: egmshield.route([{1: "x"}]), TypeError, "csv_path_or_rows\\[0\\]: the keys"),
    (lambda: egmshield.route([{"tower": "\udc80", "study": "a.toml"}]), ValueError, "csv_path_or_rows\\[0\\]\\[\"tower\"\\].*surrogate"),
    (lambda: egmshield.route([{"tower": "X", "study": "a.toml", "span_m": [1]}]), TypeError, "\\[\"span_m\"\\].*not list"),
    (lambda: egmshield.route([{"tower": "X", "study": "a.toml", "span_m": True}]), TypeError, "\\[\"span_m\"\\].*not bool"),
    (lambda: egmshield.route([{"tower": "X", "study": "a.toml\0b"}]), ValueError, "\\[\"study\"\\].*NUL"),
    (lambda: egmshield.fourteen_conductor("abc", BUILT_IN_PARAMETERS), TypeError, "geometry: must be a sequence"),
    (lambda: egmshield.fourteen_conductor(BUILT_IN_GEOMETRY[:3] + ["x"] + BUILT_IN_GEOMETRY[4:], BUILT_IN_PARAMETERS), TypeError, "geometry\\[3\\]: must be a number"),
    (lambda: egmshield.fourteen_conductor(BUILT_IN_GEOMETRY, [10 ** 400] + BUILT_IN_PARAMETERS[1:]), ValueError, "parameters\\[0\\].*range of a double"),
    (lambda: egmshield.fourteen_conductor(BUILT_IN_GEOMETRY[:27], BUILT_IN_PARAMETERS), ValueError, "28 geometry numbers"),
])
def test_bad_arguments_name_the_argument(call, error, message):
    with pytest.raises(error, match=message):
        call()


@pytest.mark.parametrize("flag", [lambda: True, lambda: __import__("numpy").bool_(True)])
def test_numpy_bool_is_a_bool(flag):
    # In a study a truth value where a number belongs is the reader's
    # ValueError, numpy's bool as Python's; as construction's exact flag it
    # is taken.
    with pytest.raises(ValueError, match="site.slope_degrees: must be a number"):
        egmshield.study(study_with({"site": {"slope_degrees": flag()}}))
    assert egmshield.construction(SINGLE_CIRCUIT, 10.0, 90.0, exact=flag()) == \
        egmshield.construction(SINGLE_CIRCUIT, 10.0, 90.0)


@pytest.mark.parametrize("as_path", [os.fsencode, pathlib.Path, FsPath])
def test_a_dict_study_names_its_files_by_any_path(tmp_path, as_path):
    # ground_profile_file and geometry_file take what a study's path takes,
    # the same study as the str; a path whose bytes are no UTF-8 cannot be
    # a study's text and is refused.
    profile = tmp_path / "hill.csv"
    profile.write_text("x_m,z_m\n-50,-5\n50,5\n")
    sloped = study_with({"site": {"ground_profile_file": as_path(str(profile))}})
    assert egmshield.study(sloped).sfr == \
        egmshield.study(study_with({"site": {"ground_profile_file": str(profile)}})).sfr
    geometry = tmp_path / "tower.txt"
    geometry.write_text(" ".join(str(v) for v in BUILT_IN_GEOMETRY))
    assert egmshield.study({"tower": {"geometry_file": as_path(str(geometry))}}).sfr == \
        egmshield.study({"tower": {"geometry_file": str(geometry)}}).sfr
    with pytest.raises(ValueError, match="site.ground_profile_file.*not UTF-8"):
        egmshield.study(study_with({"site": {"ground_profile_file": as_path(os.fsdecode(b"h\xffl.csv"))}}))


def test_route_ids_keep_their_bytes(tmp_path):
    # A tower id that is no UTF-8 comes back as os.fsdecode gives it.
    (tmp_path / "tangent.toml").write_bytes(pathlib.Path(EXAMPLES, "route", "tangent.toml").read_bytes())
    (tmp_path / "route.csv").write_bytes(b"tower,study\nT\xff1,tangent.toml\n")
    rows, summary = egmshield.route(tmp_path / "route.csv")
    assert os.fsencode(rows[0]["tower"]) == b"T\xff1" and rows[0]["status"] == "ok"


def test_route_rows_take_none_and_numbers_as_the_file_does():
    row = {"tower": "X", "study": pathlib.Path(EXAMPLES, "route", "tangent.toml"), "slope_degrees": 5,
           "ground_flash_density": 5.5, "span_m": 320, "height_offset_m": 3, "shield_sag_m": 3,
           "phase_sag_m": 6}
    # Z: neither its row nor tangent.toml gives a span: the default 300 m,
    # said once.
    with pytest.warns(UserWarning, match=r"^tower Z gives no span_m and its study no \[site\] span_m: it stands for 300 m"):
        rows, _ = egmshield.route([row, dict(row, tower="Y", cfo_kV=None),
                                   {k: v for k, v in dict(row, tower="Z").items() if k != "span_m"}])
    assert dict(rows[0], tower="Y") == rows[1]
    assert rows[2]["span_m"] == 300.0 and rows[2]["sffor_per_100km_year"] == rows[0]["sffor_per_100km_year"]


def test_inputs_that_are_no_files_and_warnings(tmp_path):
    with pytest.raises(ValueError, match="cannot open study file \"/dev/zero\": is not a regular file"):
        egmshield.study("/dev/zero")
    with pytest.raises(ValueError, match="^route file \"/dev/zero\": cannot be read: is not a regular file"):
        egmshield.route("/dev/zero")
    with pytest.raises(ValueError, match="^csv_path_or_rows: line 1: unknown column"):
        egmshield.route([{"tower": "A", "study": "s.toml", "colour": "red"}])
    (tmp_path / "g.txt").write_text("-4.6 4.6 -6.1\n")
    short = tmp_path / "short.toml"
    short.write_text('[tower]\ngeometry_file = "g.txt"\n')
    with pytest.warns(UserWarning, match="read 3 of 28 values"):
        egmshield.study(str(short))
    rows, _ = egmshield.route([{"tower": "A", "study": str(short)}, {"tower": "B", "study": "/dev/zero"}])
    assert rows[0]["status"] == "ok"
    assert "read 3 of 28 values" in rows[0]["warning"]
    assert rows[1]["status"] == "cannot open study file \"/dev/zero\": is not a regular file"


def test_a_former_name_is_read_with_a_warning():
    for key in ("striking_distance", "angles"):
        study = dict(SINGLE_CIRCUIT, model={"striking_distance": "egmshield", key: "specified"})
        with pytest.warns(UserWarning, match='^study dict: model.%s: "specified" is now called '
                                             '"egmshield"; read as that$' % key):
            former = egmshield.study(study)
        assert former.to_dict() == egmshield.study(dict(study, model={"striking_distance": "egmshield"})).to_dict()


def test_construction_exact_and_sweep():
    exact = egmshield.construction(SINGLE_CIRCUIT, 10.0, 90.0)
    sweep = egmshield.construction(SINGLE_CIRCUIT, 10.0, 90.0, exact=False)
    widths = {}
    for name, start, end in exact:
        assert end > start
        widths[name] = widths.get(name, 0.0) + end - start
    runs = {name: end - start for name, start, end in sweep}
    # Lines 1 cm apart: each run within two lines of the exact width.
    for name in ("A", "C"):
        assert abs(runs[name] - widths[name]) < 0.03


HILLSIDE_FILE = os.path.join(EXAMPLES, "hillside.toml")


@pytest.mark.parametrize("model", ["ieee-1243", "love"])
def test_the_views_of_a_cell_over_a_profile_are_the_rates_cell(tmp_path, model):
    # The hillside with its tree line, one current and vertical strokes:
    # the study's exposure at 10 kA is that cell's width times the angle's
    # weight 1 and factor 180 over 180, the same float operations as the
    # analysis, so exposed_widths() must give its bits; construction()'s
    # intervals and runs are the same cell's, A's beginning at its circle's
    # reach x = -3 - r (r = 10 * 10 ** 0.65 m) for IEEE 1243, where the
    # offset line of the slope lies below A's centre (see the engine's
    # closed-form test of the same hillside).
    text = pathlib.Path(HILLSIDE_FILE).read_text().replace('"ieee-1243"', '"%s"' % model)
    text = text.replace("lowest_kA = 2.0", "lowest_kA = 10.0").replace("count = 160", "count = 1")
    r = 10.0 * 10.0 ** 0.65
    for exact in (True, False):
        path = tmp_path / ("hill-%s.toml" % exact)
        path.write_text(text.replace("[model]", '[model]\nconstruction = "%s"' % ("exact" if exact else "sweep")))
        result = egmshield.study(path)
        widths = egmshield.exposed_widths(path, 10.0, 90.0, exact=exact)
        assert list(widths) == ["S", "A", "B", "C", "trees"]
        for name, width in widths.items():
            assert result.exposure["conductor " + name][0] == width * 1.0 * 180.0 / 180.0, (exact, name)
        assert widths["A"] > 4.0 and widths["trees"] > 20.0
        found = egmshield.construction(path, 10.0, 90.0, exact=exact)
        spans = {}
        for name, start, end in found:
            spans.setdefault(name, []).append((start, end))
        assert set(spans) == {"S", "A", "trees"}
        if exact:
            # Vertical strokes land where they are: the intervals' lengths
            # are the widths, to rounding.
            for name, parts in spans.items():
                assert abs(sum(b - a for a, b in parts) - widths[name]) < 1e-9
        else:
            # A run from its first line to its last, one line fewer than
            # it takes.
            for name, [(a, b)] in spans.items():
                assert abs(b - a + 0.01 - widths[name]) < 1e-9
        if model == "ieee-1243":
            assert abs(spans["A"][0][0] - (-3.0 - r)) < (1e-9 if exact else 0.01)


@pytest.mark.parametrize("current, angle, message", [
    (31.0, 420.0, "angle_degrees"),
    (31.0, 0.0, "angle_degrees"),
    (31.0, 0.5, "angle_degrees"),
    (31.0, -60.0, "angle_degrees"),
    (31.0, math.nan, "angle_degrees"),
    (math.nan, 60.0, "current_kA"),
    (math.inf, 60.0, "current_kA"),
    (-5.0, 60.0, "current_kA"),
    (0.0, 60.0, "current_kA"),
    (1e308, 60.0, "current_kA"),  # striking distances beyond any number
])
def test_construction_refuses_what_the_report_refuses(tmp_path, current, angle, message):
    with pytest.raises(ValueError, match=message):
        egmshield.construction(SINGLE_CIRCUIT, current, angle)
    report = subprocess.run([REPORT, "--study", SINGLE_CIRCUIT_FILE, "--diagram", str(tmp_path / "d.png"),
                             "--current", repr(current), "--angle", repr(angle)], capture_output=True)
    assert report.returncode != 0 and not (tmp_path / "d.png").exists()


def test_construction_takes_the_report_range_and_checks_types():
    for angle in (1, 179.0):
        assert egmshield.construction(SINGLE_CIRCUIT, 31, angle) == egmshield.construction(SINGLE_CIRCUIT, 31.0, float(angle))
    with pytest.raises(TypeError, match="current_kA"):
        egmshield.construction(SINGLE_CIRCUIT, "31", 60.0)
    with pytest.raises(TypeError, match="exact"):
        egmshield.construction(SINGLE_CIRCUIT, 31.0, 60.0, exact=1)
    with pytest.raises(ValueError, match="current_kA: the sweep .* stroke lines"):
        egmshield.construction(dict(SINGLE_CIRCUIT, model={"spacing_m": 1e-4}), 5000.0, 60.0, exact=False)


def test_route_equals_the_line_program(tmp_path):
    route = os.path.join(EXAMPLES, "route", "route.csv")
    rows, summary = egmshield.route(route)
    out = tmp_path / "r.csv"
    subprocess.run([LINE, route, "--out", str(out), "--quiet"], check=True, capture_output=True)
    lines = out.read_text().splitlines()
    header = lines[0].split(",")
    for row, line in zip(rows, lines[1:]):
        fields = dict(zip(header, line.split(",")))
        assert row["tower"] == fields["tower"]
        assert row["sffor_per_100km_year"] == float(fields["sffor_per_100km_year"])
    assert summary["towers_above_target"][0] == "T02"
    for row, line in zip(rows, lines[1:]):
        fields = dict(zip(header, line.split(",")))
        assert row["bfr_per_100km_year"] == float(fields["bfr_per_100km_year"])
        assert row["footing_ohm"] == float(fields["footing_ohm"])
    above = [r["tower"] for r in rows if r["tfr_per_100km_year"] > 5.0]
    assert egmshield.route(route, tfr_target=5.0)[1]["towers_above_tfr_target"] == above
    assert summary["coverage"]["bfr_per_100km_year"]["towers"] == 12
    with pytest.raises(ValueError, match="tfr_target: .* is not a TFR"):
        egmshield.route(route, tfr_target=-1.0)
    from_rows, _ = egmshield.route([
        {"tower": "X", "study": os.path.join(EXAMPLES, "route", "tangent.toml"), "slope_degrees": 5,
         "ground_flash_density": 5.5, "span_m": 320, "height_offset_m": 3, "shield_sag_m": 3,
         "phase_sag_m": 6}])
    assert from_rows[0]["sffor_per_100km_year"] == rows[3]["sffor_per_100km_year"]  # T04
    with pytest.raises(ValueError, match="unknown column"):
        egmshield.route([{"tower": "X", "study": "a.toml", "colour": 1}])
    with pytest.raises(ValueError, match="unknown column"):
        egmshield.route([{"tower": "X", "study": "a.toml", "span_m,colour": 1}])


def test_backflash_equals_the_report(tmp_path):
    path = os.path.join(EXAMPLES, "backflash.toml")
    result = egmshield.study(path)
    expected = report_json(tmp_path, path)
    assert result.to_dict() == expected
    assert result.bfr == expected["bfr_per_100km_year"]
    assert result.tfr == expected["tfr_per_100km_year"]
    b = result.backflash
    assert b["first_phase"] == "A"
    assert b["critical_current"]["conductors"]["B"] == expected["backflash_critical_current_kA"]["conductors"]["B"]
    # The method worked at 40 digits with mpmath apart from the code (as the
    # report's test): BFR 0.41711734933173849, C_p of B 0.45687285459115569.
    assert abs(result.bfr - 0.41711734933173849) < 1e-11
    assert abs(b["coupling"]["B"] - 0.45687285459115569) < 1e-13
    # Without [backflash]: not available, nan here and None in the dict.
    plain = egmshield.study(SINGLE_CIRCUIT)
    assert math.isnan(plain.bfr) and math.isnan(plain.tfr) and plain.backflash["first_phase"] is None
    assert plain.to_dict()["bfr_per_100km_year"] is None


SLOW = dict(SINGLE_CIRCUIT, model={"striking_distance": "ieee-1243", "spacing_m": 0.05})
# Some seconds on one thread even on a fast machine: 8000 currents x 179 angles.
LONG = dict(SLOW, currents={"lowest_kA": 2.0, "step_kA": 0.025, "count": 8000,
                            "distribution": {"kind": "log-logistic", "median_kA": 31.0, "exponent": 2.6}})


def test_ctrl_c_stops_a_long_call():
    timer = threading.Timer(0.3, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    started = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        egmshield.study(LONG, threads=1)
    assert time.monotonic() - started < 10.0


# Long calls for a child process, heavier by the factor `heavy`: a study on
# one thread, a route of one tower (its analysis must be cancelled, not only
# the towers after it), a sweep of 64 conductors over some 1e7 stroke lines.
LONG_CALLS = {
    "study": """
study = dict(LONG, currents=dict(LONG["currents"], count=min(100000, 8000 * heavy)))
egmshield.study(study, threads=1)
""",
    "route": """
with open(os.path.join(folder, "long.toml"), "w") as f:
    f.write(LONG_TOML % min(100000, 40000 * heavy))
egmshield.route([{"tower": "T", "study": os.path.join(folder, "long.toml")}], threads=1)
""",
    "construction": """
phases = [("P%d" % k, "phase", 3.0 * (k % 8) - 10.0, 20.0 + 2 * (k // 8)) for k in range(63)]
wide = {"tower": {"conductors": [("S", "shield", 0.0, 40.0)] + phases}, "model": {"spacing_m": 1e-4}}
egmshield.construction(wide, 100.0 * heavy, 60.0, exact=False)
""",
}

LONG_TOML = SINGLE_CIRCUIT_TOML.replace('angles = "vertical"\nspacing_m = 0.01', "spacing_m = 0.05").replace(
    "step_kA = 0.25\ncount = 160", "step_kA = 0.002\ncount = %d")

CHILD = """
import os, sys, egmshield
LONG, LONG_TOML, heavy, folder = {args}
print("ready", flush=True)
try:
{call}
except KeyboardInterrupt:
    print("interrupted", flush=True)
    sys.exit(0)
print("finished", flush=True)
"""


@pytest.mark.parametrize("kind", sorted(LONG_CALLS))
def test_ctrl_c_stops_a_long_call_in_a_child(tmp_path, kind):
    for heavy in (1, 2, 4):
        call = "".join("    " + line + "\n" for line in LONG_CALLS[kind].strip().splitlines())
        child = subprocess.Popen(
            [sys.executable, "-c", CHILD.format(args=repr((LONG, LONG_TOML, heavy, str(tmp_path))), call=call)],
            stdout=subprocess.PIPE, text=True)
        try:
            assert child.stdout.readline() == "ready\n"
            time.sleep(0.5)
            child.send_signal(signal.SIGINT)
            signalled = time.monotonic()
            out, _ = child.communicate(timeout=60)
        finally:
            child.kill()
            child.wait()
        if out == "finished\n":
            continue  # the call ended before the signal: once more, heavier
        assert out == "interrupted\n" and child.returncode == 0
        # Within a few seconds of the signal, not at the end of the call.
        assert time.monotonic() - signalled < 5.0
        return
    pytest.fail("even the heaviest call ended before the signal")


def test_exhausted_memory_is_a_memory_error():
    # A table of some 10 GB in a child held to 3 GB of address space: an
    # ordinary exception, never an abort (a reader estimating the memory
    # first may refuse the study as a bad value instead).
    code = """
import resource, egmshield
resource.setrlimit(resource.RLIMIT_AS, (3 << 30, 3 << 30))
phases = [("P%d" % k, "phase", 3.0 * (k % 8) - 10.0, 20.0 + 2 * (k // 8)) for k in range(63)]
study = {"tower": {"conductors": [("S", "shield", 0.0, 40.0)] + phases},
         "currents": {"lowest_kA": 2.0, "step_kA": 0.01, "count": 100000}}
try:
    egmshield.study(study, threads=1)
except (MemoryError, ValueError) as e:
    print(type(e).__name__)
"""
    child = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)
    assert child.returncode == 0 and child.stdout.strip() in ("MemoryError", "ValueError"), child.stderr


def test_two_threads_run_at_once():
    results = []
    threads = [threading.Thread(target=lambda: results.append(egmshield.study(SLOW, threads=1).sfr["total"]))
               for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert len(results) == 2 and results[0] == results[1]
    assert egmshield._peak_concurrency() >= 2


def test_a_ground_profile_as_pairs_or_an_array_is_the_file_profile(tmp_path):
    import numpy
    # The same three points (m) as a profile file, as pairs, as lists and as
    # a numpy array of shape (3, 2): the same study, the points as given.
    points = [(-200.0, -72.79), (0.0, 0.0), (200.0, 72.79)]
    (tmp_path / "hill.csv").write_text("x_m,z_m\n" + "".join("%r,%r\n" % p for p in points))
    (tmp_path / "s.toml").write_text(
        SINGLE_CIRCUIT_TOML.replace("[site]\n", '[site]\nground_profile_file = "hill.csv"\n'))
    expected = egmshield.study(str(tmp_path / "s.toml")).to_dict()
    expected.pop("source")
    assert expected["model"]["ground_profile"] == [list(p) for p in points]
    for given in (points, [list(p) for p in points], numpy.array(points)):
        got = egmshield.study(dict(SINGLE_CIRCUIT, site={"ground_flash_density": 4.0,
                                                         "ground_profile": given})).to_dict()
        got.pop("source")
        assert got == expected
    for given, message in ((numpy.zeros((3, 3)), "ground_profile\\[0\\]: must be a point"),
                           ([(0.0, 0.0)], "fewer than two points"),
                           (numpy.array([(0.0, 0.0), (-1.0, 0.0)]), "x decreases at point 2"),
                           (numpy.array([(0.0, 0.0), (1.0, numpy.nan)]), "ground_profile\\[1\\]\\[1\\]")):
        with pytest.raises(ValueError, match=message):
            egmshield.study(dict(SINGLE_CIRCUIT, site={"ground_profile": given}))
    rows, _ = egmshield.route([
        {"tower": "X", "study": str(tmp_path / "s.toml"), "ground_profile": tmp_path / "hill.csv"},
        {"tower": "Y", "study": SINGLE_CIRCUIT_FILE, "ground_profile": tmp_path / "none.csv"}])
    assert rows[0]["status"] == "ok"
    assert rows[1]["status"] == ('ground_profile: profile file "%s": cannot be read: No such file or '
                                 'directory' % (tmp_path / "none.csv"))


def test_route_rows_and_summary_hold_what_the_line_program_writes(tmp_path):
    # Every cell of RESULTS.csv is in the row (numbers to the bit, an empty
    # cell NaN, or None for an I_m of phases no current of the grid exposes:
    # T01's middle phase), and the summary holds the JSON summary's keys and
    # values.
    import csv
    import struct
    route = os.path.join(EXAMPLES, "route", "route.csv")
    rows, summary = egmshield.route(route)
    subprocess.run([LINE, route, "--out", str(tmp_path / "r.csv"), "--json", str(tmp_path / "r.json"),
                    "--quiet"], check=True, capture_output=True)
    with open(tmp_path / "r.csv", newline="") as f:
        table = list(csv.DictReader(f))
    assert len(table) == len(rows)
    bits = lambda x: struct.pack("<d", x)
    for row, cells in zip(rows, table):
        for name, cell in cells.items():
            if name in ("tower", "status", "study", "ground_profile"):
                assert row[name] == cell
            elif name.startswith("max_shielding_current_case"):
                assert row.get(name) == (cell or None), name
            elif name == "warning":
                assert row.get(name, "") == cell
            elif cell == "" and row.get(name, 0.0) is None:
                assert name.startswith("max_shielding_current_kA"), name
            elif cell == "":
                assert name not in row or math.isnan(row[name]), name
            else:
                assert bits(row[name]) == bits(float(cell)), name
    assert "longitude" in rows[1] and "sfr_per_100km_year.lower" in rows[1]  # T02, a tangent tower
    assert rows[0]["max_shielding_current_kA.middle"] is None and rows[0]["sfr_per_100km_year.middle"] == 0.0
    assert rows[0]["max_shielding_current_case.middle"] == "shielded"
    assert rows[0]["max_shielding_current_case"] == "current" and "max_shielding_current_case.lower" not in rows[0]
    expected = json.loads((tmp_path / "r.json").read_text())["summary"]
    assert set(summary) == set(expected)
    for key, value in expected.items():
        assert summary[key] == value, key


def test_route_summary_over_the_towers_with_insulation(tmp_path):
    # T1 has no insulation: the SFFOR and the flashovers are T2's alone
    # (rate * span / 100 km over its 300 m), and T1 is named.
    tangent = pathlib.Path(EXAMPLES, "route", "tangent.toml").read_text()
    (tmp_path / "tangent.toml").write_text(tangent)
    # (without insulation there is no backflashover rate either)
    (tmp_path / "bare.toml").write_text(
        tangent.split("# The backflashover")[0].replace("cfo_kV = 650.0", ""))
    (tmp_path / "route.csv").write_text("tower,study,span_m\nT1,bare.toml,200\nT2,tangent.toml,300\n")
    rows, summary = egmshield.route(tmp_path / "route.csv")
    assert math.isnan(rows[0]["sffor_per_100km_year"])
    assert summary["flashovers_per_year"] == rows[1]["sffor_per_100km_year"] * 300 / 1e5
    assert summary["coverage"]["sffor_per_100km_year"] == {
        "towers": 1, "length_m": 300.0, "reason": "no insulation given", "lacking": ["T1"]}
    assert summary["coverage"]["sfr_per_100km_year"]["lacking"] == []
