// A picture of the angle-weighted exposed share of each phase group and of
// all phase conductors against the lightning current, with the current
// weight on a second axis; the current from which the shield wires take
// every stroke is marked.
#pragma once

#include <string>

#include "apps/report/report_data.h"

namespace egm {

// Draw to path (.png or .svg). Returns 0, or 1 after a message.
int draw_plot(const std::string &path, const report_data &data, int width, int height);

}  // namespace egm
