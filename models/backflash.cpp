/*
 * Finds, for each phase, the stroke current at which a hit on the shield wires flashes over to it,
 * and from the weakest phase the line's backflash rate. couple first reduces the wires to one
 * impedance and one coupling factor for the phase; backflash then iterates between critical
 * current and footing resistance, since each depends on the other. The wires are reduced afresh
 * for each phase because their corona radii follow that phase's CFO. A phase without an answer
 * throws, which abandons the whole calculation rather than returning partial figures.
 */
#include "models/backflash.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <tuple>

#include "numeric/cholesky_solve.h"
#include "numeric/constants.h"
#include "numeric/tolerances.h"

namespace egm {
namespace {

double self_impedance(double height_m, double radius_m, double corona_m) {
  // Both radii must be below 2h for the logarithms to be positive. When the corona is no wider
  // than the wire, the two are equal and this becomes the plain factor times ln(2h/r).
  return surge_impedance_factor_ohm * std::sqrt(std::log(2.0 * height_m / radius_m) * std::log(2.0 * height_m / corona_m));
}

double mutual_impedance(double xi, double yi, double xj, double yj) {
  const double dx = xi - xj;
  // The earth is replaced by a mirror image at -yj, hence the sum of heights. Two wires 30 m up
  // and 10 m apart have an image distance of 60.8 m, giving 60 ln(6.08), about 108 ohm.
  const double to_image = std::sqrt(dx * dx + (yi + yj) * (yi + yj));
  const double direct = std::sqrt(dx * dx + (yi - yj) * (yi - yj));
  return surge_impedance_factor_ohm * std::log(to_image / direct);
}

struct shield_coupling {
  std::vector<double> corona_m;  // of each wire, in the input's order
  double impedance_ohm;          // Z_g
  double coupling;               // C_p
};

// The wires' indices in the order of (x, y, r): the same list whatever
// their order in the input (wires alike in all three stand at one place,
// which the solve refuses).
std::vector<std::size_t> canonical_order(const std::vector<backflash_wire> &w) {
  std::vector<std::size_t> order(w.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::tie(w[a].x_m, w[a].y_m, w[a].radius_m) < std::tie(w[b].x_m, w[b].y_m, w[b].radius_m);
  });
  return order;
}

// Z_g and C_p of phase p (models/backflash.h): one wire and two alike in
// their closed forms, every other set by solving Z u = 1. Throws
// backflash_wires_error when Z has no solution, naming the failed pivot's
// wire and the wire most tightly coupled to it (the greatest
// Z_ij / sqrt(Z_ii Z_jj)).
shield_coupling couple(const backflash_input &in, const backflash_phase_input &p) {
  const auto &w = in.shields;
  const std::size_t n = w.size();
  shield_coupling out{std::vector<double>(n), 0.0, 0.0};
  std::vector<double> self(n);
  for (std::size_t i = 0; i < n; ++i) {
    out.corona_m[i] = corona_radius(w[i].y_m, w[i].radius_m, p.cfo_kV, in.corona_gradient_kV_per_m);
    self[i] = self_impedance(w[i].y_m, w[i].radius_m, out.corona_m[i]);
  }
  const auto to_phase = [&](std::size_t i) { return mutual_impedance(w[i].x_m, w[i].y_m, p.x_m, p.y_m); };
  if (n == 1) {
    out.impedance_ohm = self[0];
    out.coupling = to_phase(0) / self[0];
    return out;
  }
  const std::vector<std::size_t> order = canonical_order(w);
  std::vector<double> z(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const backflash_wire &a = w[order[i]];
      const backflash_wire &b = w[order[j]];
      z[i * n + j] = i == j ? self[order[i]] : mutual_impedance(a.x_m, a.y_m, b.x_m, b.y_m);
    }
  }
  // Goes in as the right-hand side of ones and comes out as the solution: the current each wire
  // carries per volt when all are held at one voltage.
  std::vector<double> u(n, 1.0);
  const int bad = cholesky_solve(z, n, u, wire_matrix_min_pivot);
  if (bad >= 0) {
    const auto k = static_cast<std::size_t>(bad);
    // Starts on an index other than k, so the search below compares real pairs; n is at least 2
    // here.
    std::size_t other = k == 0 ? 1 : 0;
    const auto tightness = [&](std::size_t j) { return z[k * n + j] / std::sqrt(z[k * n + k] * z[j * n + j]); };
    for (std::size_t j = 0; j < n; ++j) {
      if (j != k && tightness(j) > tightness(other)) {
        other = j;
      }
    }
    char text[320];
    std::snprintf(text, sizeof text,
                  "the shield wire and another %g m from it act as one: their mutual surge impedance of "
                  "%g ohm against their self impedances of %g and %g ohm leaves the shield wires' "
                  "impedances no solution",
                  std::hypot(w[order[k]].x_m - w[order[other]].x_m, w[order[k]].y_m - w[order[other]].y_m),
                  z[k * n + other], z[k * n + k], z[other * n + other]);
    // The solve counts in canonical order, so order[] turns both positions back into indices of
    // the caller's shields.
    throw backflash_wires_error(text, order[k], order[other]);
  }
  // Placed after the solve so that a pair too close together is still refused. The comparison is
  // exact; a pair differing in the last bit takes the general sum below. Self impedances of 500
  // ohm and a mutual of 100 give 300 ohm.
  if (n == 2 && self[0] == self[1]) {
    const double z12 = mutual_impedance(w[0].x_m, w[0].y_m, w[1].x_m, w[1].y_m);
    out.impedance_ohm = (self[0] + z12) / 2.0;
    out.coupling = (to_phase(0) + to_phase(1)) / (self[0] + z12);
    return out;
  }
  double all = 0.0;
  double coupled = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    all += u[i];
    // u is in canonical order, so the phase's impedance must be looked up through order[i]; adding
    // in that order also keeps the rounding independent of the input's order.
    coupled += to_phase(order[i]) * u[i];
  }
  out.impedance_ohm = 1.0 / all;
  out.coupling = coupled;
  return out;
}

// I_c (kA) of a phase for the impulse footing resistance r_i (ohm).
double critical_at(double r_i, double zg, double coupling, double cfo, double v_pf, double span_m) {
  // Surges travel at about 300 m per microsecond, so a 300 m span gives 1 microsecond. With zg =
  // 300 and r_i = 20 ohm, tau is 15 and the CFO is raised by a factor of 1.165.
  const double ts = span_m / 300.0;
  const double tau = zg / r_i * ts;
  const double cfo_ns = (0.977 + 2.82 / tau) * (1.0 - 0.2 * v_pf / cfo) * cfo;
  // The footing in parallel with zg / 2, as the wires lead away from the tower in both directions:
  // 20 ohm beside 150 gives 17.6.
  const double r_e = r_i * zg / (zg + 2.0 * r_i);
  return (cfo_ns - v_pf) / ((1.0 - coupling) * r_e);
}

}  // namespace

double strokes_to_line(const std::vector<backflash_wire> &shields, double ground_flash_density) {
  double h = 0.0;
  // Needs at least one wire. With exactly one, lo and hi stay equal and the width term is 0.
  double lo = shields.front().x_m;
  double hi = lo;
  for (const backflash_wire &w : shields) {
    h += w.y_m;
    lo = std::fmin(lo, w.x_m);
    hi = std::fmax(hi, w.x_m);
  }
  h /= static_cast<double>(shields.size());
  return ground_flash_density * (28.0 * std::pow(h, 0.6) + (hi - lo)) / 10.0;
}

double corona_radius(double height_m, double radius_m, double cfo_kV, double gradient_kV_per_m) {
  const double target = 1.8 * cfo_kV / gradient_kV_per_m;
  const double two_h = 2.0 * height_m;
  // R ln(2h/R) rises from 0 to its greatest value 2h/e at R = 2h/e.
  double hi = two_h / std::exp(1.0);
  // The product peaks at this hi, so a peak below the target means no root exists. Otherwise the
  // root lies between 0 and hi, where the product only rises and bisection can find it.
  if (hi * std::log(two_h / hi) < target) {
    char text[240];
    std::snprintf(text, sizeof text,
                  "no corona radius for %g kV at a height of %g m and a corona gradient of %g kV/m: "
                  "the shield wire is too low for the insulation, or the gradient too small",
                  cfo_kV, height_m, gradient_kV_per_m);
    throw backflash_error(text);
  }
  double lo = 0.0;
  for (int k = 0; k < 200; ++k) {
    const double mid = 0.5 * (lo + hi);
    // Once the midpoint equals an end, no double lies between them and further halving would
    // change nothing.
    if (mid == lo || mid == hi) {
      break;
    }
    (mid * std::log(two_h / mid) < target ? lo : hi) = mid;
  }
  return std::fmax(hi, radius_m);
}

backflash_figures backflash(const backflash_input &in, const current_model &currents) {
  backflash_figures out;
  out.strokes_to_line = strokes_to_line(in.shields, in.ground_flash_density);
  // Turns a line-to-line rms voltage into the peak to earth, scaled by the factor: 230 kV at 0.7
  // gives about 131 kV.
  const double v_pf = in.power_frequency_factor * in.nominal_kV * std::sqrt(2.0) / std::sqrt(3.0);
  const double r0 = in.footing_ohm;
  // The current scale on which soil ionisation lowers the footing resistance: 100 ohm*m, 400 kV/m
  // and 20 ohm give 15.9 kA. A footing current of three times this halves the resistance.
  const double i_g = in.soil_resistivity_ohm_m * in.soil_ionisation_kV_per_m / (2.0 * pi * r0 * r0);
  out.first_phase = 0;
  for (std::size_t p = 0; p < in.phases.size(); ++p) {
    const backflash_phase_input &ph = in.phases[p];
    const shield_coupling c = couple(in, ph);
    // Written as a negation so that NaN is refused too; critical_at divides by 1 - coupling, which
    // must stay positive.
    if (!(c.coupling < 1.0)) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "the phase's coupling factor to the shield wires is %g, not below 1: it stands "
                    "too close to them", c.coupling);
      throw backflash_coupling_error(text);
    }
    backflash_phase f{c.corona_m, c.impedance_ohm, c.coupling, r0, 0.0, 0};
    for (;;) {
      if (f.iterations == 1000) {
        throw backflash_error("the impulse footing resistance has not settled after 1000 steps");
      }
      ++f.iterations;
      const double i_c = critical_at(f.impulse_footing_ohm, c.impedance_ohm, c.coupling, ph.cfo_kV, v_pf,
                                     in.span_m);
      // Must precede the next test, which NaN would also fail, with a message blaming the voltage.
      if (std::isnan(i_c)) {
        throw backflash_error("the critical current is no number: the span, footing resistance "
                              "or soil lie beyond the method's reach");
      }
      if (!(i_c > 0.0)) {
        throw backflash_error(
            "the power-frequency voltage leaves the insulation no strength against a "
            "backflashover (a critical current of 0 or less): check nominal_kV and the CFO");
      }
      const double r_i = f.impulse_footing_ohm;
      const double r_e = r_i * c.impedance_ohm / (c.impedance_ohm + 2.0 * r_i);
      const double i_r = r_e / r_i * i_c;
      // Computed from r0, not from the last estimate, so the steps do not compound. With no
      // power-frequency voltage, a CFO of 1000 kV, a coupling of 0.3 and the 20 ohm footing above,
      // 83 kA reaches the footing and the first step gives about 8 ohm.
      const double next = r0 / std::sqrt(1.0 + i_r / i_g);
      const bool settled = std::fabs(next - r_i) < settled_change * r0;
      f.impulse_footing_ohm = next;
      if (settled) {
        break;
      }
    }
    // Evaluated again because the loop's last i_c belongs to the resistance before the final step.
    f.backflash_critical_kA = critical_at(f.impulse_footing_ohm, c.impedance_ohm, c.coupling, ph.cfo_kV, v_pf, in.span_m);
    out.phases.push_back(f);
    // The phase is already stored, so the first one compares with itself and stays. The strict
    // comparison keeps the earlier of two equals.
    if (f.backflash_critical_kA < out.phases[out.first_phase].backflash_critical_kA) {
      out.first_phase = p;
    }
  }
  // Without phases there is no critical current to look up, so the rate is marked as not given.
  out.bfr = out.phases.empty()
                ? not_given
                : 0.6 * out.strokes_to_line * current_exceedance(currents, out.phases[out.first_phase].backflash_critical_kA);
  return out;
}

}  // namespace egm
