"""The Python module against the programs: the same bits for the same
inputs, ValueError for bad input, Ctrl-C, and the GIL released."""
import json
import os
import signal
import subprocess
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


def test_specified_gives_the_four_rates_to_the_bit():
    # The figures of the built-in case (an independent reading of the method).
    assert egmshield.specified(BUILT_IN_GEOMETRY, BUILT_IN_PARAMETERS) == {
        "group1_rate": 0.6846621377934794, "group2_rate": 1.339420387403556,
        "group3_rate": 0.057922536027346185, "total_rate": 2.0820050612243817}
    with pytest.raises(ValueError, match="28 geometry numbers"):
        egmshield.specified(BUILT_IN_GEOMETRY[:27], BUILT_IN_PARAMETERS)


def test_study_equals_the_report(tmp_path):
    path = os.path.join(EXAMPLES, "single-circuit.toml")
    result = egmshield.study(path, threads=2)
    expected = report_json(tmp_path, path)
    assert result.to_dict() == expected
    assert result.sfr["total"] == expected["sfr_per_100km_year"]["total"]
    assert result.max_current["conductors"]["C"] == expected["max_shielding_current_kA"]["conductors"]["C"]
    assert len(result.currents) == 160 and result.exposure["upper"].shape == (160,)
    assert list(result.shares["upper"]) == [c["share_upper"] for c in expected["currents"]]


def test_study_from_values_equals_the_study_file():
    from_file = egmshield.study(os.path.join(EXAMPLES, "single-circuit.toml"))
    from_values = egmshield.study(SINGLE_CIRCUIT)
    for figure in ("sfr", "sffor", "max_current"):
        assert getattr(from_values, figure) == getattr(from_file, figure)
    assert from_values.rates == from_file.rates


@pytest.mark.parametrize("change, message", [
    ({"model": {"colour": "red"}}, "model.colour: unknown key"),
    ({"site": {"slope_degrees": 95}}, "site.slope_degrees: 95 is outside"),
    ({"tower": {"conductors": [{"role": "phase", "x": 0}]}}, "tower.conductors\\[0\\].y: missing"),
    ({"tower": {"conductors": [("S", "shield", 0.0, 32.0), ("A", "phase", 3.0, 24.0, "total")]}},
     "\"total\" cannot name a phase group"),
    ({"model": {"angles": {"cos_power": 3, "step_degrees": 1e-6}}}, "the analysis would hold about"),
])
def test_bad_studies_raise_value_error(change, message):
    study = dict(SINGLE_CIRCUIT)
    study.update(change)
    with pytest.raises(ValueError, match=message):
        egmshield.study(study)
    with pytest.raises(ValueError, match="cannot open|No such file|line"):
        egmshield.study("/no/such/study.toml")


def test_inputs_that_are_no_files_and_warnings(tmp_path):
    with pytest.raises(ValueError, match="cannot open study file \"/dev/zero\": is not a regular file"):
        egmshield.study("/dev/zero")
    (tmp_path / "g.txt").write_text("-4.6 4.6 -6.1\n")
    short = tmp_path / "short.toml"
    short.write_text('[tower]\ngeometry_file = "g.txt"\n')
    with pytest.warns(UserWarning, match="read 3 of 28 values"):
        egmshield.study(str(short))
    rows, _ = egmshield.route([{"tower": "A", "study": str(short)}, {"tower": "B", "study": "/dev/zero"}])
    assert rows[0]["status"] == "ok"
    assert "read 3 of 28 values" in rows[0]["warning"]
    assert rows[1]["status"] == "cannot open study file \"/dev/zero\": is not a regular file"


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
    from_rows, _ = egmshield.route([
        {"tower": "X", "study": os.path.join(EXAMPLES, "route", "tangent.toml"), "slope_degrees": 5,
         "ground_flash_density": 5.5, "span_m": 320, "height_offset_m": 3, "shield_sag_m": 3,
         "phase_sag_m": 6}])
    assert from_rows[0]["sffor_per_100km_year"] == rows[3]["sffor_per_100km_year"]  # T04
    with pytest.raises(ValueError, match="unknown column"):
        egmshield.route([{"tower": "X", "study": "a.toml", "colour": 1}])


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
