// A picture of the electrogeometric model at one current and one
// stroke angle, in the tower's own frame (metres, the ground sloping by the
// slope angle): the ground line, the line at the ground striking distance,
// every conductor with its capture circle (shield wires and each phase group
// in their own colours), the stroke lines of the sweep coloured by what
// takes them (ground in grey) and each conductor's exposure run marked on
// the ground line (at an angle along the ground, lines parallel to it and
// each run a band across them: diagram_runs_of), with axes, a legend and a
// title. A study's diagram
// draws its ground profile instead of the ground line (filled below), the
// capture surface at the diagram's ground striking distance instead of its
// dashed line, and its objects in their own colour.
#pragma once

#include <string>
#include <vector>

#include "study/study_picture.h"
#include "geometry/ground_profile.h"
#include "geometry/plane_point.h"
#include "study/study.h"

namespace egm {

// Where the tower frame lands on the picture: pixel = (left + (x - x0) *
// scale, top + (y0 - y) * scale), the same scale on both axes.
struct diagram_view {
  double x0, y0;  // tower-frame point at the plot area's top-left corner, m
  double scale;   // pixels per metre
  double left, top, right, bottom;  // plot area, pixels
};

// What a study's diagram shows beyond its sweep: the ground profile (no
// points for level or sloping ground) and, per conductor of the sweep,
// whether it is an object.
struct diagram_ground {
  ground_profile profile;
  std::vector<bool> object;
};
diagram_ground diagram_ground_of(const study &s);

// The view holds every capture circle, every exposure run and the ground
// under them: level ground at 0, or the profile's points and its heights
// at the ends of the circles' span.
diagram_view diagram_view_of(const sweep_picture &sweep, int width, int height,
                             const diagram_ground &ground = diagram_ground{});

plane_point diagram_pixel(const diagram_view &view, double x, double y);

// What the diagram draws of a ground profile, in the tower frame (m),
// clipped to the world the view's plot area shows widened by margin pixels
// on every side, so that no drawn point lies far beyond it whatever the
// profile's reach (points at 1e5 m included): the profile's line and its
// capture surface at rho as polylines (the surface's arcs as chords of at
// most 2 pixels' sagitta, each end at rho from its corner; pieces that meet
// in one polyline, so that its dashes run on), and the region
// below the profile as one polygon (empty when the ground lies wholly
// above or below the world shown). A profile of fewer than two points
// gives nothing.
struct diagram_outline {
  std::vector<std::vector<plane_point>> profile, surface;
  std::vector<plane_point> below;
};
diagram_outline diagram_outline_of(const diagram_view &view, const ground_profile &profile,
                                   double rho, double margin = 10.0);

// Each conductor's run of taken lines as the diagram marks it, in the
// tower frame (m), in the conductors' order, for those that took a line:
// a bar from..to and where its name goes. Stroke lines that meet the
// ground line: a bar along it from the run's start to its end, 7 pixels
// below it and 7 pixels more for each bar before it. Lines along the
// ground line (sweep.along): a band across the lines, at right angles to
// the ground line, from the height above it where the run starts to where
// it ends, upstream of every capture circle (7 pixels before the first
// circle the lines meet, 7 pixels more for each band before it), so that
// it spans the lines before any is taken; its name at its top.
struct diagram_run {
  std::size_t conductor;  // 0-based
  plane_point from, to, label;
};
std::vector<diagram_run> diagram_runs_of(const diagram_view &view, const sweep_picture &sweep);

// Draw the sweep to path (.png or .svg), width x height pixels. Returns 0,
// or 1 after a message.
int draw_diagram(const std::string &path, const sweep_picture &sweep, int width, int height,
                 const diagram_ground &ground = diagram_ground{});

}  // namespace egm
