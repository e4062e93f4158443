#pragma once
// The text form of trajectory files, for the content pipeline: one path per
// line, a name, then points "x,y", each optionally followed by
// ":scale:angle:angleBlend:scaleBlend" (missing fields keep 1, 0, 1, 1).
// Empty lines and lines beginning with ';' or '#' are skipped. Segment lengths
// are computed here with the game's own measure.
#include <string>

#include "effects/Trajectory.h"

namespace Kavo {

// Adds the paths of text to set. False with a message naming the line for a
// name over 19 bytes, a name given twice, a point that is not two integers
// (with valid fields after it), or a path without points.
bool ParseTrajectorySource(const std::string& text, TrajectorySet& set, std::string& error);
// A readable listing: every path with its points and segment lengths.
std::string DumpTrajectories(const TrajectorySet& set);

}  // namespace Kavo
