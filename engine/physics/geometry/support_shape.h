#pragma once
// Support-mapped shapes: the view of one convex primitive through which the portal solver
// (portal_solver.h) sees a pair. Each gives a point inside the primitive, its farthest point
// along a direction and its point nearest a given point. A shape holds only a pointer to the
// record it reads; it lives on the stack of the query that builds it.
//
//   jxgl::CObbSupport a(&box);
//   jxgl::CSphereSupport b(&sphere);
//   jxgl::CPortalSolver solver;
//   solver.Begin(&a, &b);
//   const bool touching = solver.Overlaps();
//
// `SupportMapping` and the `...SupportMapping` names are the same classes under the names
// the primitive records use (InteriorPoint, Support and ClosestPoint are GetCenter,
// GetSupport and GetClosestPoint).

#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_records.h"

#include <cstdint>

namespace jxgl {

/// Base of support-mapped shapes; its three operations do nothing.
class CSupportShape {
public:
    CSupportShape() = default;
    CSupportShape(const CSupportShape&) = delete;
    CSupportShape& operator=(const CSupportShape&) = delete;
    virtual ~CSupportShape() = default;
    /// Destroys a heap-made shape when freeMemory is set; stack shapes pass false.
    void Release(bool freeMemory) {
        if (freeMemory) delete this;
    }
    /// Writes a point inside the shape.
    virtual void GetCenter(S_FLOAT_VECTOR4& out) const { (void)out; }
    /// Writes the shape's farthest point along dir; hull-backed shapes also write the
    /// index of the chosen vertex to vertexIndexOut when it is not null.
    virtual void GetSupport(S_FLOAT_VECTOR4& out, const S_FLOAT_VECTOR4& dir, int32_t* vertexIndexOut) const {
        (void)out, (void)dir, (void)vertexIndexOut;
    }
    /// Writes the shape's point nearest p.
    virtual void GetClosestPoint(S_FLOAT_VECTOR4& out, const S_FLOAT_VECTOR4& p) const { (void)out, (void)p; }
};

/// The centre field of a record that has one.
template <typename Record>
S_FLOAT_VECTOR4 RecordCentre(const Record& record) {
    return record.centre;
}

/// A support shape over one primitive record, reading it through three free functions.
template <typename Record, S_FLOAT_VECTOR4 (*Centre)(const Record&),
          S_FLOAT_VECTOR4 (*Support)(const Record&, const S_FLOAT_VECTOR4&),
          S_FLOAT_VECTOR4 (*Closest)(const Record&, const S_FLOAT_VECTOR4&)>
class CPrimitiveSupport final : public CSupportShape {
public:
    explicit CPrimitiveSupport(const Record* record) : m_record(record) {}
    void GetCenter(S_FLOAT_VECTOR4& out) const override { out = Centre(*m_record); }
    void GetSupport(S_FLOAT_VECTOR4& out, const S_FLOAT_VECTOR4& dir, int32_t*) const override {
        out = Support(*m_record, dir);
    }
    void GetClosestPoint(S_FLOAT_VECTOR4& out, const S_FLOAT_VECTOR4& p) const override {
        out = Closest(*m_record, p);
    }

private:
    const Record* m_record;
};

/// Oriented box: centre, ObbSupport, ObbClosestPoint.
using CObbSupport = CPrimitiveSupport<Obb, RecordCentre<Obb>, ObbSupport, ObbClosestPoint>;
/// Sphere: centre, SphereSupport, SphereClosestSurfacePoint.
using CSphereSupport = CPrimitiveSupport<Sphere, RecordCentre<Sphere>, SphereSupport, SphereClosestSurfacePoint>;
/// Cylinder: centre, CylinderSupport, CylinderClosestSurfacePoint.
using CCylinderSupport =
    CPrimitiveSupport<AxisShape, RecordCentre<AxisShape>, CylinderSupport, CylinderClosestSurfacePoint>;
/// Capsule: centre, CapsuleSupport, CapsuleClosestSurfacePoint.
using CCapsuleSupport =
    CPrimitiveSupport<AxisShape, RecordCentre<AxisShape>, CapsuleSupport, CapsuleClosestSurfacePoint>;
/// Segment: midpoint, SegmentSupport, SegmentClosestPoint.
using CSegmentSupport = CPrimitiveSupport<Segment, SegmentMidpoint, SegmentSupport, SegmentClosestPoint>;
/// Triangle: vertex mean, TriangleSupport, TriangleClosestPoint.
using CTriangleSupport = CPrimitiveSupport<Triangle, TriangleCentroid, TriangleSupport, TriangleClosestPoint>;

/// The names the primitive records use for the same classes.
using SupportMapping = CSupportShape;
using CylinderSupportMapping = CCylinderSupport;
using SegmentSupportMapping = CSegmentSupport;
using CapsuleSupportMapping = CCapsuleSupport;
using TriangleSupportMapping = CTriangleSupport;

} // namespace jxgl
