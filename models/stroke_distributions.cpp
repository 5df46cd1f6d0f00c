#include "models/stroke_distributions.h"

#include <cmath>

#include "numeric/constants.h"
#include "numeric/guarded_pow.h"

namespace egm {

double egm_angle_weight(double theta) {
  return 0.75 * guarded_pow(std::cos(half_pi - theta), 3.0);
}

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
    for (double k = m; k > 1.0; k -= 2.0) {
      odd *= k;
      even *= k - 1.0;
    }
    return odd / (2.0 * even);
  }
  return std::tgamma(m / 2.0 + 1.0) / (std::sqrt(pi) * std::tgamma((m + 1.0) / 2.0));
}

std::vector<stroke_angle> angle_grid(const angle_model &model) {
  std::vector<stroke_angle> grid;
  switch (model.kind) {
    case angle_kind::egmshield:
      for (int l = 1; l <= 179; ++l) {
        const double theta = static_cast<double>(l) / 180.0 * pi;
        grid.push_back({theta, egm_angle_weight(theta), pi});
      }
      break;
    case angle_kind::cos_power: {
      const double k = cos_power_constant(model.cos_power);
      const double s = model.step_degrees;
      for (int l = 1; static_cast<double>(l) * s < 180.0; ++l) {
        const double theta = static_cast<double>(l) * s / 180.0 * pi;
        grid.push_back(
            {theta, k * guarded_pow(std::cos(half_pi - theta), model.cos_power), pi * s});
      }
      break;
    }
    case angle_kind::vertical:
      grid.push_back({half_pi, 1.0, 180.0});
      break;
  }
  return grid;
}

double current_weight(const current_model &model, double current, double step_kA) {
  if (model.kind == current_kind::log_logistic) {
    return egm_current_weight(current, model.median_kA, model.exponent) * step_kA;
  }
  const double z = (std::log(current) - std::log(model.median_kA)) / model.sigma;
  return std::exp(-0.5 * z * z) / (current * model.sigma * std::sqrt(2.0 * pi)) * step_kA;
}

double current_exceedance(const current_model &model, double current) {
  if (current <= 0.0) {
    return 1.0;
  }
  if (model.kind == current_kind::log_logistic) {
    return 1.0 / (1.0 + guarded_pow(current / model.median_kA, model.exponent));
  }
  return 0.5 * std::erfc(std::log(current / model.median_kA) / (model.sigma * std::sqrt(2.0)));
}

}  // namespace egm
