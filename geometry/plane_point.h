// A point of the cross-section: horizontal position, height (m), in
// whatever frame its user names (the tower's, the turned one, pixels).
#pragma once

#include <array>

namespace egm {

using plane_point = std::array<double, 2>;

}  // namespace egm
