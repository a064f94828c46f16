#pragma once
// NavClothoidCurve: each segment of a path replaced by clothoid pieces (heading changing along
// the length by a quadratic polynomial), for agents that steer like vehicles. The curve passes
// through every path point with a heading that is continuous there, keeps its boundary
// curvatures within 1 / minimum radius, and falls back to flatter, then straight, shapes where
// a curved segment would leave the mesh. Port jumps stay straight. A follower walks it segment
// by segment in steps of 25 length units. The curve does not own its path.
//
//   jxgl::NavClothoidCurve* curve = world.CreateClothoid(path, /*minimum radius*/ 50.0f);
//   jxgl::NavPoint2 p = curve->PositionAtCursor();
//   curve->NextStep();            // or NextSegment() once the segment's end is reached
//   jxgl::NavWorld::DestroyClothoid(curve);
//
// Angles are radians in the x-z plane (heading a is the direction (cos a, sin a)); lengths are
// world units. Fits run in double precision and are stored in 32-bit floats.

#include "engine/ai/nav/mesh/nav_geometry.h"

#include <cstdint>

namespace jxgl {

class IMemoryAllocator;
class NavMesh;
struct NavPath;

/// One clothoid piece: from (x0, z0) over `length` with heading angle + b s + c s^2 for s in
/// [0, 1]; its point at s is the start plus length times the integrals of (cos, sin) of the
/// heading from 0 to s. Its curvature at s is (b + 2 c s) / length.
struct NavClothoidSegment {
    float x0 = 0.0f;
    float z0 = 0.0f;
    float length = 0.0f;
    float angle = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
};
static_assert(sizeof(NavClothoidSegment) == 24);

/// Three pieces joined with continuous heading and curvature.
///   first:  from its start (x0, z0) forward, as a NavClothoidSegment;
///   middle: stored by its centre: (x0, z0) the centre, length the half length D, angle the
///           heading E at the centre, b = H, c = K; its forward half runs from the centre with
///           E + H s + K s^2 over D, its backward half from the centre backwards with
///           E - H s + K s^2 over D;
///   last:   stored by its end: (x0, z0) the end, length L2, angle the end heading, b = G,
///           c = J; it runs from the end backwards with (end heading) - G s + J s^2.
struct NavClothoidTriple {
    NavClothoidSegment first;
    NavClothoidSegment middle;
    NavClothoidSegment last;

    /// Total length: first + 2 x half middle + last.
    float Length() const { return first.length + 2.0f * middle.length + last.length; }
};
static_assert(sizeof(NavClothoidTriple) == 72);

/// Start and end unit tangents of one path segment (zero only where both chords around it are).
struct NavClothoidTangents {
    NavPoint2 start;
    NavPoint2 end;
};
static_assert(sizeof(NavClothoidTangents) == 16);

class NavClothoidCurve {
public:
    /// Length of one step along a segment.
    static constexpr float kStepLength = 25.0f;

    /// Path point count; -1 without a path.
    int32_t PointCount() const;
    /// Position `step` steps into `segment`: the path's last point past the last segment, the
    /// segment's end point once the steps cover its length.
    NavPoint2 PositionAt(int32_t segment, int32_t step) const;
    /// PositionAt(segment index, step).
    NavPoint2 PositionAtCursor() const { return PositionAt(segmentIndex, step); }
    /// The segment's curve at t in [0, 1]; the path's last point past the last segment.
    NavPoint2 PositionAtParameter(int32_t segment, float t) const;
    /// Moves to the next segment's first step, unless on the last segment.
    void NextSegment();
    /// One step on.
    void NextStep() { ++step; }
    /// Back to the first step of the first segment.
    void Rewind() { segmentIndex = step = 0; }

    /// Builds tangents, single fits, triples and repairs them against `mesh`; needs a path of
    /// at least two points and an allocator. False when memory runs out (arrays then stay for
    /// ReleaseArrays).
    bool Build(const NavMesh& mesh);
    /// Checks each curved segment against the mesh in 100 straight steps; a segment that
    /// leaves it becomes straight in straight-line mode, else is refitted up to `attempts`
    /// (at most 3) times with tangents pulled towards its chord, then made straight.
    void Repair(const NavMesh& mesh, bool straightOnly, int32_t attempts);
    /// Gives the arrays back to the allocator and forgets the path.
    void ReleaseArrays();

    /// The piece from p0 heading t0 to p1 heading t1 whose heading is quadratic along it; a
    /// zero-length straight piece for coincident points, a straight piece where no finite
    /// forward fit exists.
    static NavClothoidSegment FitSingle(const NavPoint2& p0, float t0, const NavPoint2& p1, float t1);
    /// Three pieces from `start` (heading startAngle, curvature k0) to `end` (endAngle, k1)
    /// with continuous heading and curvature; a straight triple where the fit degenerates.
    static NavClothoidTriple FitTriple(const NavPoint2& start, float startAngle, float k0, const NavPoint2& end,
                                       float endAngle, float k1);
    /// The straight triple from a to b (zero-length for a = b).
    static NavClothoidTriple StraightTriple(const NavPoint2& a, const NavPoint2& b);
    /// The triple's point at t (clamped to [0, 1]) by length.
    static NavPoint2 EvaluateTriple(const NavClothoidTriple& triple, float t);
    /// A piece's point at s (clamped to [0, 1]).
    static NavPoint2 EvaluateSegment(const NavClothoidSegment& segment, float s);

    IMemoryAllocator* allocator = nullptr;
    const NavPath* path = nullptr;
    NavClothoidTangents* tangents = nullptr;   ///< one per segment (point count - 1)
    NavClothoidSegment* segments = nullptr;    ///< single fits, one per segment
    int32_t segmentIndex = 0;
    int32_t step = 0;
    NavClothoidTriple* triples = nullptr;      ///< one per segment, or null
    float minimumRadius = 0.0f;                ///< 0: no curvature limit

private:
    void FitTangents();
    void FitSingles();
    void FitTriples();
    /// Point i + 1 of the path (the last point for the last segment).
    NavPoint2 SegmentEnd(int32_t segment) const;
};

} // namespace jxgl
