// A picture of quantities against the lightning current: one curve per
// phase group and one for all phases, with the current weight on a second
// axis and the current from which the shield wires take every stroke
// marked. For egmshield's towers the curves are the angle-weighted shares
// of the exposed width; for a study, the exposed widths D(I) in metres.
#pragma once

#include <string>
#include <vector>

#include "pictures/picture.h"
#include "report/study_report.h"

namespace egm {

struct plot_curve {
  std::string label;
  rgb colour;
  std::vector<double> y;  // one value per current
  double line_width;
};

struct plot_data {
  std::vector<double> current;  // kA
  std::vector<double> weight;   // current weight, right axis
  std::vector<plot_curve> curves;
  std::string title, subtitle, axis;  // axis: what the left axis shows
  double full_shielding;              // kA, NaN when none
};

// The angle-weighted shares of the fourteen-conductor program's tower (its
// report), or the exposed widths of a study.
plot_data share_plot_of(const study_report &report);
plot_data exposure_plot_of(const study_report &report);

// Draw to path (.png or .svg). Returns 0, or 1 after a message.
int draw_plot(const std::string &path, const plot_data &data, int width, int height);

}  // namespace egm
