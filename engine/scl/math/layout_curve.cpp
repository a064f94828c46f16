// Curve evaluation: key search, segment interpolation and the Bezier parameter solve.

#include "engine/scl/math/layout_curve.h"

#include <cmath>
#include <new>

namespace jxgl::scl {

namespace {

/// Coefficients this close to 0 count as 0 (25 x 2^-21).
constexpr double kCurveSmall = 1.1920928955078125e-5;

bool IsSmall(double x) { return std::fabs(x) <= kCurveSmall; }

bool InUnit(double x) { return x >= 0.0 && x <= 1.0; }

/// Of two candidate roots: the smaller of those in [0, 1], else 1.
double ChooseRoot(double r1, double r2) {
    const bool in1 = InUnit(r1);
    const bool in2 = InUnit(r2);
    if (in1 && in2) return r1 < r2 ? r1 : r2;
    if (in1) return r1;
    if (in2) return r2;
    return 1.0;
}

} // namespace

double SolveBezierParameter(double t, double x0, double x1, double x2, double x3) {
    const double a = x3 - 3.0 * x2 + 3.0 * x1 - x0;
    const double b = 3.0 * x2 - 6.0 * x1 + 3.0 * x0;
    const double c = 3.0 * x1 - 3.0 * x0;
    const double d = x0 - t;
    double s = 0.0;
    if (IsSmall(a)) {
        if (IsSmall(b)) {
            s = IsSmall(c) ? 0.0 : -d / c;
        } else {
            const double q = c * c - 4.0 * b * d;
            if (q < 0.0) {
                s = 0.0;
            } else {
                const double root = std::sqrt(q);
                s = ChooseRoot((-c + root) / (2.0 * b), (-c - root) / (2.0 * b));
            }
        }
    } else {
        const double delta = 18.0 * a * b * c * d - 4.0 * b * b * b * d + b * b * c * c - 4.0 * a * c * c * c -
                             27.0 * a * a * d * d;
        const double delta1 = 2.0 * b * b * b - 9.0 * a * b * c + 27.0 * a * a * d;
        if (IsSmall(delta)) {
            const double k = std::cbrt(-4.0 * delta1);
            s = ChooseRoot((2.0 * k - 2.0 * b) / (6.0 * a), (-k - 2.0 * b) / (6.0 * a));
        } else if (delta > kCurveSmall) {
            const double bn = b / a;
            const double cn = c / a;
            const double dn = d / a;
            const double p = cn - bn * bn / 3.0;
            if (-p <= 0.0) {
                s = 0.0;
            } else {
                const double r = 2.0 * std::sqrt(-p / 3.0);
                const double qn = dn - cn * bn / 3.0 + 2.0 * bn * bn * bn / 27.0;
                const double e = 3.0 * qn / (p * r);
                if (e < -1.0 || e > 1.0) {
                    s = 0.0;
                } else {
                    const double phi = std::acos(e) / 3.0;
                    const double shift = bn / 3.0;
                    const double roots[3] = {r * std::cos(phi) - shift,
                                             r * std::cos(phi + 2.0943951023931953) - shift,
                                             r * std::cos(phi + 4.1887902047863905) - shift};
                    bool found = false;
                    for (const double root : roots) {
                        if (InUnit(root) && (!found || root < s)) {
                            s = root;
                            found = true;
                        }
                    }
                    if (!found) s = 0.0;
                }
            }
        } else {
            const double w = 3.0 * a * std::sqrt(-3.0 * delta);
            s = (std::cbrt(4.0 * (w - delta1)) + std::cbrt(4.0 * (-delta1 - w)) - 2.0 * b) / (6.0 * a);
        }
    }
    if (s >= 1.0) return 1.0;
    if (s < 0.0) return 0.0;
    return s;
}

bool InterpolateCurveSegment(double t, const SLayoutCurveKey& left, const SLayoutCurveKey& right,
                             double* parameter, double* value) {
    const double a = left.frame;
    const double b = right.frame;
    if (t <= a) {
        *value = left.leavingValue;
        *parameter = 0.0;
        return true;
    }
    if (t >= b) {
        *value = right.arrivingValue;
        *parameter = 1.0;
        return true;
    }
    switch (left.interpolation) {
    case kCurveStep:
        *value = left.leavingValue;
        *parameter = 0.0;
        return true;
    case kCurveLinear: {
        const double u = (t - a) / (b - a);
        *value = static_cast<double>(left.leavingValue) * (1.0 - u) + static_cast<double>(right.arrivingValue) * u;
        *parameter = u;
        return true;
    }
    case kCurveBezier: {
        const double s = SolveBezierParameter(t, a, a + left.outFrameOffset, b + right.inFrameOffset, b);
        const double y0 = left.leavingValue;
        const double y1 = y0 + left.outValueOffset;
        const double y3 = right.arrivingValue;
        const double y2 = y3 + right.inValueOffset;
        const double r = 1.0 - s;
        *value = y0 * r * r * r + 3.0 * y1 * r * r * s + 3.0 * y2 * r * s * s + y3 * s * s * s;
        *parameter = s;
        return true;
    }
    default:
        return false;
    }
}

CLayoutCurve::~CLayoutCurve() {
    ReleaseKeys();
    FreeKeyBlock();
    m_keys.ReleaseStorage();
    m_keys.BindAllocator(nullptr);
}

void CLayoutCurve::OnFinalRelease() { DestroyCarved(this, m_memory, m_memoryMode); }

double CLayoutCurve::Evaluate(double time) const {
    float t = static_cast<float>(time);
    if (t < 0.0f) {
        t = 0.0f;
    } else if (m_endFrame < t) {
        t = m_endFrame;
    }
    double v = m_defaultValue;
    const uint32_t n = m_keys.Count();
    if (n != 0) {
        const SLayoutCurveKey* keys = m_keys.Data();
        uint32_t c = 0;
        while (c < n && !(static_cast<double>(keys[c].frame) > static_cast<double>(t))) ++c;
        if (c == 0) {
            v = keys[0].leavingValue;
        } else if (c == n) {
            v = keys[n - 1].arrivingValue;
        } else {
            double parameter = 0.0;
            if (!InterpolateCurveSegment(t, keys[c - 1], keys[c], &parameter, &v)) v = 0.0;
        }
    }
    if (v >= m_maximum) return m_maximum;
    if (m_minimum > v) return m_minimum;
    return v;
}

void CLayoutCurve::FreeKeyBlock() {
    if (!m_keyBlock.block) return;
    m_keys.ReleaseStorage();
    m_keyBlock.Free();
}

void CLayoutCurve::ReserveKeys(CAllocatorHandle* handle, uint32_t count) {
    if (m_growableKeys) {
        if (!m_keys.Allocator()) m_keys.BindAllocator(handle);
        m_keys.Reserve(count);
        return;
    }
    if (count == 0) return;
    // A growing key array already in use keeps its storage.
    if (m_keys.Mode() == 0) return;
    // A new fixed block replaces the old one.
    SLayoutFixedBlock fresh;
    void* block = fresh.Take(handle, uint64_t{count} * sizeof(SLayoutCurveKey));
    if (!block) return;
    if (!m_keys.Allocator()) m_keys.BindAllocator(fresh.source);
    FreeKeyBlock();
    m_keys.Wrap(block, count);
    m_keyBlock = fresh;
}

void CLayoutCurve::ReleaseKeys() {
    m_endFrame = 0.0f;
    m_defaultValue = 0.0f;
    m_minimum = 0.0f;
    m_maximum = 0.0f;
    if (m_memory) {
        m_keys.ClearCount();
        FreeKeyBlock();
        m_keys.ReleaseStorage();
    }
    m_growableKeys = 1;
}

void CLayoutCurve::SetRange(float endFrame, float defaultValue, float minimum, float maximum) {
    m_endFrame = endFrame < 0.0f ? 0.0f : endFrame;
    m_defaultValue = defaultValue;
    m_minimum = minimum;
    m_maximum = maximum;
}

CLayoutCurve* CreateCurve(SLayoutMemory* memory, bool growableKeys) {
    if (!memory) return nullptr;
    void* place = memory->AllocateAligned(sizeof(CLayoutCurve), 16, kLayoutTag);
    if (!place) return nullptr;
    auto* curve = new (place) CLayoutCurve(memory, memory->Mode(), growableKeys);
    curve->IncrementRefCount();
    return curve;
}

} // namespace jxgl::scl
