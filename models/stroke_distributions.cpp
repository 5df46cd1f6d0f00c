/*
 * Supplies the weights that spread strokes over angles and currents. The kind in an angle or
 * current model picks an entry of a constant registry, whose functions build the angle grid, count
 * it, weigh a current or give its probability of exceedance. Each grid angle carries a weight and
 * a step factor, which the caller applies before dividing by 180. Angles and currents are handled
 * independently, and no state is kept between calls.
 */
#include "models/stroke_distributions.h"

#include <cmath>

#include "numeric/constants.h"
#include "numeric/guarded_pow.h"

namespace egm {

// The cosine of the angle from the vertical equals sin(theta), so the weight peaks at 0.75 for a
// vertical stroke and fades towards the ground line: at 30 degrees it is 0.75 times 0.5 cubed,
// about 0.094.
double egm_angle_weight(double theta) {
  return 0.75 * guarded_pow(std::cos(half_pi - theta), 3.0);
}

// This is minus the derivative of 1 / (1 + (I/median)^p), so it matches log_logistic_exceedance.
// At the median the ratio is 1 and q is 2, leaving p / (4 median): 2.8 / 124, about 0.0226 per kA.
// The median must not be 0.
double egm_current_weight(double current, double median_current, double current_exponent) {
  const double q = guarded_pow(current / median_current, current_exponent) + 1.0;
  return guarded_pow(current / median_current, current_exponent - 1.0) * current_exponent /
         (q * q * median_current);
}

double cos_power_constant(double m) {
  // For odd whole m the constant is m!! / (2 (m - 1)!!), a ratio of whole
  // numbers computed exactly.
  if (m >= 1.0 && m <= 31.0 && m == std::floor(m) && std::fmod(m, 2.0) == 1.0) {
    double odd = 1.0;
    double even = 1.0;
    // For m = 3 one pass gives odd = 3 and even = 2, hence 3 / 4 = 0.75. For m = 1 the loop does
    // not run and the result is 1 / 2.
    for (double k = m; k > 1.0; k -= 2.0) {
      odd *= k;
      even *= k - 1.0;
    }
    return odd / (2.0 * even);
  }
  // Even and fractional powers come here: m = 0 gives 1 / pi, an even spread over the half circle,
  // and m = 2 gives 2 / pi.
  return std::tgamma(m / 2.0 + 1.0) / (std::sqrt(pi) * std::tgamma((m + 1.0) / 2.0));
}

namespace {

// Stroke angles.

std::string angles_as_named(const angle_model &m, number_writer) { return angle_distribution(m.kind).json; }

std::string cos_power_text(const angle_model &m, number_writer number) {
  return "cos^" + number(m.cos_power) + " every " + number(m.step_degrees) + " degrees";
}

// 1 to 179 degrees in steps of 1, weighed by the step pi (of x pi / 180).
std::vector<stroke_angle> egmshield_angles(const angle_model &) {
  std::vector<stroke_angle> grid;
  // 0 and 180 degrees are left out, where cos^3 would be zero anyway. egmshield_count repeats this
  // number of angles by hand, so change both together.
  for (int l = 1; l <= 179; ++l) {
    const double theta = static_cast<double>(l) / 180.0 * pi;
    grid.push_back({theta, egm_angle_weight(theta), pi});
  }
  return grid;
}

double egmshield_count(const angle_model &) { return 179.0; }

// l s degrees for l s < 180, K_m cos^m(psi), weighed by the step pi s.
std::vector<stroke_angle> cos_power_angles(const angle_model &m) {
  std::vector<stroke_angle> grid;
  const double k = cos_power_constant(m.cos_power);
  const double s = m.step_degrees;
  // The step must be above 0 or the loop would not end; the range of step_degrees ensures this for
  // values read through the keys. Each angle is l times s rather than a running sum, so rounding
  // does not build up.
  for (int l = 1; static_cast<double>(l) * s < 180.0; ++l) {
    const double theta = static_cast<double>(l) * s / 180.0 * pi;
    grid.push_back({theta, k * guarded_pow(std::cos(half_pi - theta), m.cos_power), pi * s});
  }
  return grid;
}

// Subtracting 1 after rounding up drops the angle at 180 degrees itself: a step of 45 gives 4 - 1
// = 3 (45, 90, 135), and a step of 7 gives 26 - 1 = 25, the last at 175.
double cos_power_count(const angle_model &m) { return std::ceil(180.0 / m.step_degrees) - 1.0; }

// The factor 180 cancels the caller's division by 180, so the single vertical stroke counts with
// its exposure unchanged.
std::vector<stroke_angle> vertical_angles(const angle_model &) { return {{half_pi, 1.0, 180.0}}; }

double vertical_count(const angle_model &) { return 1.0; }

// m in [0, 30], s in (0, 45] degrees.
constexpr std::array<model_key<angle_model>, 2> cos_power_keys{{
    number_key("cos_power", cos_power_exponent, {0.0, 30.0, false}, &angle_model::cos_power, "cos_power"),
    number_key("step_degrees", cos_power_step_degrees, {0.0, 45.0, true}, &angle_model::step_degrees, "angle_step_degrees"),
}};

// Currents.

std::string log_logistic_text(const current_model &m, number_writer number) {
  return "log-logistic, median " + number(m.median_kA) + " kA, exponent " + number(m.exponent);
}

std::string log_normal_text(const current_model &m, number_writer number) {
  return "log-normal, median " + number(m.median_kA) + " kA, sigma " + number(m.sigma);
}

double log_logistic_weight(const current_model &m, double current, double step_kA) {
  return egm_current_weight(current, m.median_kA, m.exponent) * step_kA;
}

// exp(-z^2 / 2) / (I sigma sqrt(2 pi)), z = (ln I - ln median) / sigma.
double log_normal_weight(const current_model &m, double current, double step_kA) {
  // z is 0 at the median, where the default parameters give a density of about 0.0265 per kA. The
  // current must be above 0, for both the logarithm and the division below.
  const double z = (std::log(current) - std::log(m.median_kA)) / m.sigma;
  return std::exp(-0.5 * z * z) / (current * m.sigma * std::sqrt(2.0 * pi)) * step_kA;
}

// Gives one half at the median; at twice the median with exponent 2.8 it gives 1 / (1 + 2^2.8),
// about 0.126.
double log_logistic_exceedance(const current_model &m, double current) {
  return 1.0 / (1.0 + guarded_pow(current / m.median_kA, m.exponent));
}

double log_normal_exceedance(const current_model &m, double current) {
  return 0.5 * std::erfc(std::log(current / m.median_kA) / (m.sigma * std::sqrt(2.0)));
}

// The median in (0, 1e4] kA, the exponent in (0, 20], sigma in (0, 5].
constexpr key_range median_range{0.0, 1e4, true};
constexpr std::array<model_key<current_model>, 2> log_logistic_keys{{
    number_key("median_kA", log_logistic_median_kA, median_range, &current_model::median_kA, "median_kA"),
    number_key("exponent", log_logistic_exponent, {0.0, 20.0, true}, &current_model::exponent, "exponent"),
}};
// Both distributions store their median in the same field, whose default in current_model is the
// log-logistic 31.0; the fallback here is what brings in 31.1 when the key is left out.
constexpr std::array<model_key<current_model>, 2> log_normal_keys{{
    number_key("median_kA", log_normal_median_kA, median_range, &current_model::median_kA, "median_kA"),
    number_key("sigma", log_normal_sigma, {0.0, 5.0, true}, &current_model::sigma, "sigma"),
}};

}  // namespace

constexpr std::array<angle_distribution_entry, 3> angle_distributions = {{
    {angle_kind::egmshield, "egmshield", false, "specified", {}, nullptr,
     "egmshield (0.75 cos^3, 1 to 179 degrees)", "Brown and Whitehead 1969; the egmshield program",
     angles_as_named, egmshield_angles, egmshield_count},
    {angle_kind::cos_power, "cos_power", true, nullptr, keys_of(cos_power_keys), nullptr, "cos^m",
     "Brown and Whitehead 1969", cos_power_text, cos_power_angles, cos_power_count},
    {angle_kind::vertical, "vertical", false, nullptr, {}, nullptr, "vertical", "IEEE Std 1243",
     angles_as_named, vertical_angles, vertical_count},
}};
// The lookups below index by kind, so an entry out of order would pair a kind with another's grid
// and text.
static_assert(in_kind_order(angle_distributions, angle_kind::vertical),
              "angle_distributions holds one entry per angle_kind, in its order");

constexpr std::array<current_distribution_entry, 2> current_distributions = {{
    {current_kind::log_logistic, "log-logistic", false, nullptr, keys_of(log_logistic_keys), nullptr,
     "log-logistic", "Anderson and Eriksson 1980; IEEE Std 1243", log_logistic_text,
     log_logistic_weight, log_logistic_exceedance},
    {current_kind::log_normal, "log-normal", false, nullptr, keys_of(log_normal_keys), nullptr,
     "log-normal", "Anderson and Eriksson 1980 (CIGRE, first strokes)", log_normal_text,
     log_normal_weight, log_normal_exceedance},
}};
static_assert(in_kind_order(current_distributions, current_kind::log_normal),
              "current_distributions holds one entry per current_kind, in its order");

const angle_distribution_entry &angle_distribution(angle_kind kind) {
  return angle_distributions[static_cast<std::size_t>(kind)];
}

const current_distribution_entry &current_distribution(current_kind kind) {
  return current_distributions[static_cast<std::size_t>(kind)];
}

std::vector<stroke_angle> angle_grid(const angle_model &model) {
  return angle_distribution(model.kind).grid(model);
}

double angle_grid_count(const angle_model &model) { return angle_distribution(model.kind).count(model); }

// Unlike current_exceedance, this does not handle currents of 0 or below, so the current grid
// should start above 0 kA.
double current_weight(const current_model &model, double current, double step_kA) {
  return current_distribution(model.kind).weight(model, current, step_kA);
}

double current_exceedance(const current_model &model, double current) {
  // Answers before the ratio or logarithm of a current that is not positive is taken. A NaN
  // current fails this test and goes on to the distribution.
  if (current <= 0.0) {
    return 1.0;
  }
  return current_distribution(model.kind).exceedance(model, current);
}

}  // namespace egm
