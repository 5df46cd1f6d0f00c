// The engine's tolerances, each written once with what it bounds and in
// what unit. A bound loosened by one of them holds in spite of the rounding
// of the values it is made of; none decides a figure on its own but where a
// line lies within it of a tangent, an end or a parallel, where the
// rounding alone would decide.
#pragma once

namespace egm {

// Relative slack of magnitudes: a bound of a value made by a few roundings
// of magnitudes (positions and heights in m, a line's index in lines) is
// loosened by rounding_slack times their sum, in their unit. The operations
// err by a few parts in 1e16 of it; a tower's geometry differs by far more
// than 1e-9 of it. Also the relative widening of a square, r^2 (1 +- it).
inline constexpr double rounding_slack = 1e-9;

// Relative slack of magnitudes for values known to a few parts in 1e16 of
// them (a crossing's height from one root, a distance to a profile, a tie of
// two distances), where 1e-9 would take in differences that are real.
inline constexpr double fine_rounding_slack = 1e-12;

// Relative slack of values made through a square root near a tangent or a
// difference of slopes (slopes, curvatures r^2 / q^3 with q >= 1e-4 r),
// which carry a relative error below 1e-7: their bounds are moved by this
// part of them (or of the slopes times a width, in m).
inline constexpr double derived_slack = 1e-6;

// A length (m) added to a distance bound that rounding_slack scales, so that
// a bound of a distance near 0 m keeps a room of its own.
inline constexpr double length_slack = 1e-9;

// An angle (rad) by which an angle is compared with an arc's end or with a
// half turn from a stroke's direction: an angle from atan or atan2 of
// rounded values lies within a few parts in 1e16 of its exact value.
inline constexpr double angle_slack = 1e-9;

// How far below -1 a cosine made of rounded distances (law of cosines) must
// come to be taken as below -1 (dimensionless).
inline constexpr double cosine_slack = 1e-9;

// An angle (rad) beyond an arc's end within which a crossing is still taken
// as on the arc: a crossing's angle within a few parts in 1e16 of an end
// lies far inside it; one farther off is clearly outside the arc.
inline constexpr double arc_end_slack = 1e-6;

// Relative room (m per m of the magnitudes) of a reach bound round a
// capture surface's piece, for the rounding and for the near-tangent
// crossings let in.
inline constexpr double reach_room = 1e-6;

// A relative threshold of a discriminant b^2 - a c: one below 0 by less
// than this part of b^2 + |a c| is a line near a tangent, left undecided.
inline constexpr double tangent_discriminant = 1e-6;

// The depth (m) of one circle inside another, relative to the largest
// |x| + |y| + r of the circles, beyond which an arc lies inside for certain;
// also the room (rad) of the angle such a depth makes.
inline constexpr double clear_depth = 1e-6;

// Stroke lines within this angle (radians) of the ground line run along
// it: they meet it nowhere, and every crossing of such a line with a
// circle lies at one height but for rounding, which alone would decide it.
// A whole-degree slope and the grid's angle that makes 180 degrees with it
// come out about 4e-16 from parallel; the nearest angles that are not
// parallel, a thousandth of a degree off, are 1.7e-5 from it.
inline constexpr double parallel_angle = 1e-9;

// A fixed-point iteration (the impulse footing resistance, ohm) has settled
// when a step changes its value by less than this part of its start.
inline constexpr double settled_change = 1e-12;

}  // namespace egm
