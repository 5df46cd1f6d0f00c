"""Move the two shield wires of a single-circuit tower outward in 0.25 m
steps and find from which position the line meets an SFFOR target of 0.05
per 100 km and year. Plots SFFOR and I_m against the position.

Run from the source folder, with the module built in build/ and the
interpreter it was built for (Debian's, with python3-matplotlib):

    PYTHONPATH=build/python /usr/bin/python3 examples/python/shield_position.py

The plot goes to shield-position.png in the working folder, or to the file
that EGMSHIELD_PLOT names.
"""
import math
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import egmshield  # noqa: E402

TARGET = 0.05  # per 100 km and year


def tower(shield_x):
    """A 138 kV single-circuit tower, three phases in a row 24 m high, with
    its shield wires 30 m high at -shield_x and +shield_x (m)."""
    return {
        "tower": {"conductors": [
            ("S1", "shield", -shield_x, 30.0),
            ("S2", "shield", shield_x, 30.0),
            {"name": "A", "role": "phase", "group": "outer", "x": -5.0, "y": 24.0, "radius": 0.0127},
            {"name": "B", "role": "phase", "group": "middle", "x": 0.0, "y": 24.0, "radius": 0.0127},
            {"name": "C", "role": "phase", "group": "outer", "x": 5.0, "y": 24.0, "radius": 0.0127},
        ]},
        "model": {"striking_distance": "ieee-1243", "angles": "vertical",
                  "construction": "exact"},
        "currents": {"lowest_kA": 2.0, "step_kA": 0.25, "count": 160},
        "site": {"ground_flash_density": 4.0},
        "flashover": {"cfo_kV": 650.0},
    }


positions = [1.0 + 0.25 * k for k in range(0, 17)]  # 1 to 5 m from the axis
sffor, im = [], []
for x in positions:
    result = egmshield.study(tower(x))
    sffor.append(result.sffor["total"])
    im.append(result.max_current["total"])  # None: no current of the grid reaches a phase

meets = next((x for x, f in zip(positions, sffor) if f <= TARGET), None)
print("shield wire position (m), SFFOR (per 100 km and year), I_m (kA)")
for x, f, m in zip(positions, sffor, im):
    print(f"{x:5.2f}  {f:9.5f}  " + ("shielded" if m is None else f"{m:7.3f}"))
print("meets the target from x =", meets, "m" if meets is not None else "(not in this range)")

fig, left = plt.subplots(figsize=(8, 4.5))
left.plot(positions, sffor, "o-", color="tab:red", label="SFFOR")
left.axhline(TARGET, color="black", linestyle="--", label=f"target {TARGET}")
left.set_xlabel("shield wire position x (m)")
left.set_ylabel("SFFOR per 100 km and year")
right = left.twinx()
right.plot(positions, [math.nan if m is None else m for m in im], "s-", color="tab:blue", label="I_m")
right.set_ylabel("I_m (kA)")
# One legend for the curves of both axes.
lines = left.get_lines() + right.get_lines()
left.legend(lines, [line.get_label() for line in lines], loc="upper right")
left.set_title("Single-circuit tower: moving the shield wires outward")
fig.tight_layout()
out = os.environ.get("EGMSHIELD_PLOT", "shield-position.png")
fig.savefig(out, dpi=100)
print("plot:", out)
