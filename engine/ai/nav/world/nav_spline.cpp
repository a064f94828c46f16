// The spline path curve: a clamped uniform knot vector and the Cox-de Boor basis.

#include "engine/ai/nav/world/nav_spline.h"

#include "engine/ai/nav/world/nav_path.h"
#include "engine/ai/nav/world/nav_world.h"
#include "engine/core/memory/memory_allocator.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace jxgl {

bool NavSplineCurve::Build() {
    if (path == nullptr || allocator == nullptr || path->count == 0) return false;
    const int32_t count = path->count;
    while (count < degree + 1) {
        knotCount = degree + count;
        --degree;
    }
    knots = static_cast<float*>(
        allocator->Allocate(uint64_t(knotCount) * sizeof(float), SAllocTag{kNavAllocRequester, 0, nullptr}));
    if (knots == nullptr) return false;
    const int32_t n = knotCount, p = degree;
    int32_t interior = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (i <= p)
            knots[i] = 0.0f;
        else if (i >= n - p - 1)
            knots[i] = 1.0f;
        else
            knots[i] = float(++interior) / float(n - 2 * p - 1);
    }
    return true;
}

void NavSplineCurve::ReleaseKnots() {
    path = nullptr;
    if (allocator != nullptr && knots != nullptr) allocator->Free(knots);
    knots = nullptr;
    allocator = nullptr;
}

float NavSplineCurve::Basis(int32_t i, int32_t p, float t) const {
    if (p == 0) return knots[i] <= t && t < knots[i + 1] ? 1.0f : 0.0f;
    if (p == 1 && t == knots[i + 1]) return 1.0f;
    float value = 0.0f;
    const float left = knots[i + p] - knots[i];
    if (left != 0.0f) value += Basis(i, p - 1, t) * (t - knots[i]) / left;
    const float right = knots[i + p + 1] - knots[i + 1];
    if (right != 0.0f) value += Basis(i + 1, p - 1, t) * (knots[i + p + 1] - t) / right;
    return value;
}

NavPoint2 NavSplineCurve::Evaluate(float t) const {
    NavPoint2 out{0.0f, 0.0f};
    if (path == nullptr || knots == nullptr) return out;
    t = std::clamp(t, 0.0f, 1.0f);
    int32_t i = 0;
    for (const NavPathPoint* p = path->first; p != nullptr && i < knotCount - degree - 1; p = p->next, ++i) {
        const float weight = Basis(i, degree, t);
        out.x += weight * p->x;
        out.z += weight * p->z;
    }
    return out;
}

NavPoint2 NavSplineCurve::PositionAtStep() const {
    float t = float(step) / float(steps);
    if (std::isnan(t)) t = 1.0f;
    return Evaluate(std::min(t, 1.0f));
}

NavSplineCurve* NavWorld::CreateSpline(const NavPath* path, int32_t steps, int32_t degree) {
    void* block = m_allocator->Allocate(sizeof(NavSplineCurve), SAllocTag{kNavAllocRequester, 0, nullptr});
    if (block == nullptr) return nullptr;
    auto* curve = new (block) NavSplineCurve();
    curve->allocator = m_allocator;
    curve->path = path;
    curve->degree = degree < 2 ? 1 : degree;
    curve->steps = steps;
    curve->knotCount = path == nullptr ? 0 : path->count + curve->degree + 1;
    if (!curve->Build()) {
        curve->ReleaseKnots();
        m_allocator->Free(curve);
        return nullptr;
    }
    return curve;
}

void NavWorld::DestroySpline(NavSplineCurve* curve) {
    if (curve == nullptr) return;
    IMemoryAllocator* allocator = curve->allocator;
    curve->ReleaseKnots();
    if (allocator != nullptr) allocator->Free(curve);
}

} // namespace jxgl
