// Fuzz target for the exposure construction: the input's bytes give a
// current, a stroke angle in whole degrees, a slope and the 28 coordinates;
// the fast construction must equal the literal one to the bit. Sweeps of
// more than 4,000 lines are passed over to keep each run short.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fourteen_conductor/Dqtrans_initialize.h"
#include "fourteen_conductor/get_EGM_expose_arc_section.h"
#include "fourteen_conductor/sweep_plan.h"
#include "geometry/constants.h"
#include "io/load_inputs.h"
#include "tests/reference/reference_section.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const bool ready = (egm::Dqtrans_initialize(), true);
  (void)ready;
  // Start from the built-in tower; each 9 bytes after the first 3 replace
  // one value: a byte naming it, then the double's 8 bytes.
  egm::conductor_xy xy = egm::default_inputs().xy;
  if (size < 3) {
    return 0;
  }
  const double current = 1.0 + data[0];              // 1 .. 256 kA
  const double theta = (1 + data[1] % 179) / 180.0 * egm::pi;
  const double slope = static_cast<double>(static_cast<std::int8_t>(data[2]));
  for (std::size_t at = 3; at + 9 <= size; at += 9) {
    double v = 0.0;
    std::memcpy(&v, data + at + 1, sizeof v);
    xy[data[at] % 28] = v;
  }
  if (egm::sweep_plan(current, theta, slope, xy).window.count > 4000) {
    return 0;
  }
  egm::exposure_bounds fast{};
  egm::exposure_bounds literal{};
  if (egm_reference::section_mismatch(current, theta, slope, xy, fast, literal) >= 0) {
    std::abort();
  }
  return 0;
}
