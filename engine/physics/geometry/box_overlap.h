#pragma once
// Overlap predicates on boxes: two axis-aligned boxes, two oriented boxes and an oriented box
// against an axis-aligned one. The oriented tests run the fifteen-axis separating-axis test
// in a fixed order (A's faces, B's faces, the nine edge pairs) and stop at the first axis that
// separates; the working record keeps the overlap along every axis tried, which the box-box
// contact queries read. Touching boxes overlap.
//
//   if (jxgl::ObbOverlapsObb(a, b)) { ... }

#include "engine/physics/geometry/primitive_records.h"

namespace jxgl {

/// Working record of the separating-axis test.
struct BoxSatContext {
    const Obb* boxA;
    const Obb* boxB;
    /// R[i][j] = A.axis_i · B.axis_j, stored per B axis j: rotation[j] = (R0j, R1j, R2j, -).
    S_FLOAT_VECTOR4 rotation[3];
    /// (B.centre − A.centre) in A's axes.
    float t[3];
    /// |R[i][j]|, same layout as rotation.
    S_FLOAT_VECTOR4 absRotation[3];
    /// Overlap of the two projections per axis (0..2 A's axes, 3..5 B's, 6 + 3i + j the edge
    /// A.axis_i × B.axis_j, not divided by the cross product's length); FLT_MAX for a skipped
    /// edge axis; negative when the axis separates.
    float margin[15];
    /// Filled by the box-box contact and penetration queries.
    uint64_t bestAxis;
    S_FLOAT_VECTOR4 contactNormal;

    float R(int i, int j) const { return (&rotation[j].x)[i]; }
    float AbsR(int i, int j) const { return (&absRotation[j].x)[i]; }
};

/// True when the boxes overlap or touch.
bool AabbOverlaps(const Aabb& a, const Aabb& b);
/// True when the oriented boxes overlap or touch.
bool ObbOverlapsObb(const Obb& a, const Obb& b);
/// The axis-aligned box as box B, then ObbOverlapsObb.
bool ObbOverlapsAabb(const Obb& obb, const Aabb& aabb);
/// Runs the fifteen tests on a context whose boxes are set; T = B.centre − A.centre. True
/// when no axis separates.
bool ObbSeparatingAxisTest(BoxSatContext& context, const S_FLOAT_VECTOR4& T);

// The per-axis members of the test: each stores its margin and returns true when its axis
// separates the boxes. The face tests of A also fill their row of the rotation terms and t.
bool ObbSatAxisA0(BoxSatContext& c, const S_FLOAT_VECTOR4& T);
bool ObbSatAxisA1(BoxSatContext& c, const S_FLOAT_VECTOR4& T);
bool ObbSatAxisA2(BoxSatContext& c, const S_FLOAT_VECTOR4& T);
bool ObbSatEdgeA0B0(BoxSatContext& c);
bool ObbSatEdgeA0B1(BoxSatContext& c);
bool ObbSatEdgeA0B2(BoxSatContext& c);
bool ObbSatEdgeA1B0(BoxSatContext& c);
bool ObbSatEdgeA1B1(BoxSatContext& c);
bool ObbSatEdgeA1B2(BoxSatContext& c);
bool ObbSatEdgeA2B0(BoxSatContext& c);
bool ObbSatEdgeA2B1(BoxSatContext& c);
bool ObbSatEdgeA2B2(BoxSatContext& c);

} // namespace jxgl
