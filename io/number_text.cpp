#include "io/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace egm {

namespace {

// The shortest digits of a finite v and its decimal point's place: v =
// 0.d1 d2 ... dk * 10^point, by to_chars in scientific form ("d.ddde±x").
struct shortest {
  bool negative = false;
  std::string digits;
  int point = 0;
};

shortest shortest_of(double v) {
  char text[64];  // "-d.dddddddddddddddde-308" at the most
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, v, std::chars_format::scientific);
  *r.ptr = '\0';
  shortest s;
  const char *at = text;
  if (*at == '-') {
    s.negative = true;
    ++at;
  }
  for (; at < r.ptr && *at != 'e'; ++at) {
    if (*at != '.') {
      s.digits += *at;
    }
  }
  s.point = std::atoi(at + 1) + 1;  // "e" then the exponent, always written
  return s;
}

// s laid out: fixed when the decimal exponent point - 1 lies in [-4, most],
// else d.ddde±XX (at least two exponent digits); whole ends ".0" a whole
// number in fixed notation.
std::string laid_out(const shortest &s, int most, bool whole_ends_in_point_zero) {
  std::string out = s.negative ? "-" : "";
  const int k = static_cast<int>(s.digits.size());
  const int n = s.point;
  if (n - 1 >= -4 && n - 1 <= most) {
    if (n <= 0) {
      out += "0." + std::string(static_cast<std::size_t>(-n), '0') + s.digits;
    } else if (n >= k) {
      out += s.digits + std::string(static_cast<std::size_t>(n - k), '0');
      out += whole_ends_in_point_zero ? ".0" : "";
    } else {
      out += s.digits.substr(0, static_cast<std::size_t>(n)) + "." +
             s.digits.substr(static_cast<std::size_t>(n));
    }
    return out;
  }
  out += s.digits.substr(0, 1);
  if (k > 1) {
    out += "." + s.digits.substr(1);
  }
  const int e = n - 1;
  const int magnitude = e < 0 ? -e : e;
  out += e < 0 ? "e-" : "e+";
  out += (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
  return out;
}

std::string not_finite(double v) {
  if (std::isnan(v)) {
    return std::signbit(v) ? "-nan" : "nan";
  }
  return v < 0 ? "-inf" : "inf";
}

}  // namespace

double without_negative_zero(double v) { return v == 0.0 ? 0.0 : v; }

std::string number_text(double v) {
  return std::isfinite(v) ? laid_out(shortest_of(without_negative_zero(v)), 16, false)
                          : not_finite(v);
}

std::string json_number_text(double v) {
  return std::isfinite(v) ? laid_out(shortest_of(without_negative_zero(v)), 14, true)
                          : not_finite(v);
}

std::string outside_text(double v, double low, double high, bool open_low) {
  char bounds[64];
  std::snprintf(bounds, sizeof bounds, "%s%g, %g]", open_low ? "(" : "[", low, high);
  return number_text(v) + " is outside " + bounds;
}

}  // namespace egm
