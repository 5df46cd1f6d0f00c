// Where stroke lines land on a ground profile, and how wide their landing
// is across the ground's horizontal: at angle theta (radians, 0 < theta <
// pi) the line named by ground position g (m, where it meets height 0)
// first meets the profile at some x_land(g); the horizontal width of the
// ground that a band of lines dg wide lands on is dg times
//     factor = dx_land / dg = 1 / (1 - s cot(theta))
// with s the slope dz/dx of the piece landed on: 1 on level ground and on
// the rays, 0 on a vertical face. A line always lands on a piece that faces
// it (1 - s cot(theta) > 0). This is the width that sloping ground made
// horizontal (times cos slope) gives for a sloping plane.
//
// The ground line is cut into landing pieces: between the ground positions
// of the profile's points the piece landed on does not change (no two
// pieces of the profile cross), so each stretch is decided once at its
// middle by the highest crossing of the line with the profile, and
// neighbouring stretches of the same factor (to the bit) are joined. A
// level profile is one piece of factor 1 from -infinity to +infinity.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "geometry/ground_profile.h"

namespace egm {

struct landing_piece {
  double from, to;  // ground positions, m: from <= g < to
  double factor;    // dx_land / dg, no unit
};

// The landing pieces of the profile (which must pass profile_fault) at
// angle theta, in rising order, from -infinity to +infinity. Only the
// lines from lo to hi (m) are cut apart: a piece reaching beyond either end
// has the factor of its part within (a line beyond them may get a wrong
// factor; lo = -inf and hi = +inf cut every line).
std::vector<landing_piece> profile_landings(const ground_profile &p, double theta,
                                            double lo = -HUGE_VAL, double hi = HUGE_VAL);

// profile_landings for many lines' ranges, its pieces the same to the bit:
// per angle, the profile's points' ground positions sorted once, and for
// every stretch between two of them the segments whose bands hold it and
// its factor (found, as there, at the stretch's middle); a call works out
// afresh only the stretches that lo and hi cut. hold() selects the angle,
// kept from an earlier call for the same profile (by its points).
class landing_table {
 public:
  void hold(const ground_profile &p, double theta);
  void pieces(double lo, double hi, std::vector<landing_piece> &out) const;
  // pieces() at the angle theta held before for the same profile, leaving
  // the angle selected alone; false (out untouched) for an angle not held.
  // Many threads may ask at once while nothing is held.
  bool pieces_at(double theta, double lo, double hi, std::vector<landing_piece> &out) const;

 private:
  struct angle {
    std::vector<double> at;            // per point: x - z cot(theta), m
    std::vector<double> cut;           // at sorted, without repeats
    std::vector<double> between;       // factor from cut[j] to cut[j + 1]
    // The stretches joined as pieces() joins them (a stretch whose factor
    // equals, by ==, the last piece's is added to it), and each stretch's
    // piece among them.
    std::vector<landing_piece> joined;
    std::vector<std::size_t> joined_at;
    std::vector<std::size_t> holding;  // the segments over each stretch, by number
    std::vector<std::size_t> from;     // stretch j's in holding[from[j]] .. holding[from[j + 1]]
  };
  double factor_at(const angle &a, double g, std::size_t hint = 0) const;
  void pieces_of(const angle &a, double lo, double hi, std::vector<landing_piece> &out) const;
  ground_profile profile_;
  // The angles held, found by == (so -0 and +0 hash alike, through + 0.0):
  // a multiply and a shift in place of the library's hashing of the bytes.
  struct angle_hash {
    std::size_t operator()(double theta) const {
      const double same = theta + 0.0;
      std::uint64_t bits = 0;
      std::memcpy(&bits, &same, sizeof bits);
      return static_cast<std::size_t>((bits ^ (bits >> 32)) * 0x9E3779B97F4A7C15ull >> 16);
    }
  };
  std::unordered_map<double, angle, angle_hash> angles_;
  const angle *now_ = nullptr;
};

// The landing pieces of the lines from lo to hi at theta into out: from
// shared when it holds the angle (held once for a whole analysis, read by
// every thread), else from a table of this thread's holding the profile.
// The same pieces to the bit either way.
void landing_pieces(const ground_profile &p, const landing_table *shared, double theta, double lo,
                    double hi, std::vector<landing_piece> &out);

// The index of the piece holding g (from <= g < to); the last for +infinity
// and NaN.
std::size_t landing_at(const std::vector<landing_piece> &pieces, double g);

}  // namespace egm
