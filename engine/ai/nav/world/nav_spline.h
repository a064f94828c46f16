#pragma once
// NavSplineCurve: a uniform clamped B-spline laid over a path's points as control points,
// from the first point to the last, walked by a step counter. It does not check the mesh:
// it is a display and steering aid over a path already found.
//
//   jxgl::NavSplineCurve* curve = world.CreateSpline(path, 40, 3);
//   jxgl::NavPoint2 p = curve->PositionAtStep();
//   curve->Advance();
//   world.DestroySpline(curve);

#include "engine/ai/nav/mesh/nav_geometry.h"

#include <cstdint>

namespace jxgl {

class IMemoryAllocator;
struct NavPath;

class NavSplineCurve {
public:
    /// The curve point at t (clamped to [0, 1]); (0, 0) for an empty path.
    NavPoint2 Evaluate(float t) const;
    /// Evaluate(min(step / steps, 1)); 0 steps gives the last point.
    NavPoint2 PositionAtStep() const;
    /// One step on, up to the number of steps.
    void Advance() {
        if (step < steps) ++step;
    }
    /// Builds the knots; false when they cannot be allocated or the path has no point.
    bool Build();
    /// Forgets the path and gives the knots back.
    void ReleaseKnots();

    IMemoryAllocator* allocator = nullptr;
    const NavPath* path = nullptr;
    float* knots = nullptr;
    int32_t knotCount = 0;
    int32_t degree = 1;
    int32_t step = 0;
    int32_t steps = 0;

private:
    float Basis(int32_t i, int32_t p, float t) const;
};

} // namespace jxgl
