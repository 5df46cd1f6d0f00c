// The bounds that prove a run of lines of a sweep for one conductor (or
// for the ground) without deciding its lines one by one, as
// sweep/sweep_runs.h states them, for the lines i * step + start (m) of the
// sweep prepared in a sweep_setup.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "numeric/constants.h"
#include "numeric/tolerances.h"
#include "sweep/sweep_capture.h"

namespace egm {

class run_bounds {
 public:
  run_bounds(const sweep_setup &s, double start, double step);

  double line(long long i) const { return static_cast<double>(i) * step_ + start_; }

  // The first line of a..b at or after x, b + 1 for none; the last line at
  // or before x, a - 1 for none. A NaN x gives a (b): every line is looked at.
  long long first_from(long long a, long long b, double x) const;
  long long last_to(long long a, long long b, double x) const;

  // Whether every line of a..b goes to conductor c (1-based; 0 for the
  // ground) by sweep_capture's decision, as far as the bounds can show it.
  bool proved(long long a, long long b, int c) const;

  // For lines a..b that all meet conductor c's circle (1-based): a lower
  // bound of its literal height on every one of them (the run proof's
  // floor), NaN when the bounds cannot tell (near a tangent, c not in the
  // sweep); and an upper bound of that height (cy + r at worst).
  double lowest_height(long long a, long long b, int c) const;
  double highest_height(long long a, long long b, int c) const;
  // Both at once, from the same end crossings: the same values.
  void height_range(long long a, long long b, int c, double &low, double &high) const;
  // For the one line i, which meets c's circle: its computed height less
  // and plus the margin, bounds of the literal height (the higher crossing
  // of circle_line_crossing); both NaN when the bounds cannot tell.
  void line_height(long long i, int c, double &low, double &high) const;

  // A circle's upper crossing on one line as sweep_capture computes it: the
  // height e (m), its slope de/dg = (-cos(theta) - sin(theta) d / q) sin(theta),
  // q = sqrt(r^2 - d^2) and the signed distance d (m); ok false near a
  // tangent, off the circle or for a conductor not in the sweep, where
  // the other fields mean nothing.
  struct crossing {
    double e, slope, q, d;
  };
  struct end_crossing {
    crossing x;
    bool ok;
  };
  // Conductor c's (1-based) crossing on line i, kept by a caller that
  // splits a run so that each end line's crossing is found once.
  end_crossing end_of(long long i, int c) const;
  // height_range's low and high from the end lines' crossings end_of gave:
  // the same values, to the bit. The floor costs no square root; the top
  // may cost two (the lines next to the circle's top).
  double floor_from(long long a, long long b, int c, const end_crossing &xa,
                    const end_crossing &xb) const;
  double top_from(long long a, long long b, int c, const end_crossing &xa,
                  const end_crossing &xb) const;
  // The highest any line can meet conductor c (cy + r as the setup
  // computes it, at or above every literal height); HUGE_VAL for a
  // conductor not in the sweep.
  double top_of(int c) const {
    const std::size_t p = position_of(c);
    return p >= static_cast<std::size_t>(s_.count) ? HUGE_VAL : s_.bound[p];
  }
  // line_height from line i's crossing end_of gave: the same values.
  void line_height(long long i, int c, const end_crossing &x, double &low, double &high) const;

 private:
  // The winner of a run as the bounds see it: its position, heights at the
  // end lines, margin, and the lowest it can be on any line of the run.
  struct winner_ends {
    std::size_t position;
    double ga, gb;  // the end lines' positions, m
    crossing a, b;
    double margin, floor;
  };

  // Conductor c's position in the setup (1-based c); s_.count or more when
  // it is not in the sweep.
  std::size_t position_of(int c) const {
    return c >= 1 && c <= max_conductors ? position_[static_cast<std::size_t>(c) - 1]
                                         : static_cast<std::size_t>(s_.count);
  }
  bool crossing_at(std::size_t p, double g, crossing &c) const;
  double error_over(std::size_t p, const crossing &c1, const crossing &c2, double g1, double g2) const;
  double ceiling(std::size_t p, double ga, double gb) const;
  double highest(std::size_t p, long long i1, long long i2) const;
  double highest_from(std::size_t p, long long i1, long long i2, const crossing &c1,
                      const crossing &c2) const;
  bool chord_clears(std::size_t p, double ga, double gb, const winner_ends &w) const;
  double near_radii(std::size_t p, std::size_t w, const crossing &p1, const crossing &p2,
                    const crossing &w1, const crossing &w2) const;
  bool below_winner(std::size_t p, long long a, long long b, const winner_ends &w) const;

  const sweep_setup &s_;
  double start_, step_, k_, sin3_;
  std::array<std::size_t, max_conductors> position_;  // in the setup, by conductor number - 1
  mutable std::size_t failed_ = max_conductors;     // tried first: it tends to fail again
};

}  // namespace egm
