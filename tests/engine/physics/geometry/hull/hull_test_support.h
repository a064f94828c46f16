#pragma once
// Shared helpers of the convex hull tests: a heap, hulls written by the data builder and
// loaded, convex primitive records placing them, and point sets.

#include "engine/core/memory/memory_allocator.h"
#include "engine/physics/geometry/hull/convex_hull.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "tests/engine/physics/geometry/geometry_test_support.h"
#include "tests/engine/physics/geometry/support_reference.h"
#include "tools/physics/hull_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace hull_test {

class HullFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(heap.Initialize(block.data(), block.size() * 8, 4, 4, 16));
        empty = heap.GetUsedSize();
    }
    void TearDown() override {
        for (jxgl::HullData* hull : loaded) hull->Release();
    }

    /// The points' hull, loaded (released at the end of the test).
    jxgl::HullData* LoadHull(const std::vector<std::array<float, 3>>& points, bool directories) {
        tools::HullSpec spec;
        spec.points = points;
        spec.directories = directories;
        const std::vector<uint8_t> blob = tools::BuildHullBlob(spec);
        jxgl::HullData* hull = jxgl::ParseHullBlob(blob.data(), blob.size(), &heap);
        EXPECT_NE(hull, nullptr);
        if (hull != nullptr) loaded.push_back(hull);
        return hull;
    }

    std::vector<uint64_t> block = std::vector<uint64_t>(1 << 15);
    jxgl::CMemoryAllocator heap;
    uint64_t empty = 0;
    std::vector<jxgl::HullData*> loaded;
};

/// Rotation (unit quaternion) times scale, then translation, as a row-vector placement.
inline jxgl::S_FLOAT_MATRIX44 Placement(const jxgl::S_FLOAT_VECTOR4& q, float scale, const jxgl::S_FLOAT_VECTOR4& t) {
    jxgl::Obb frame{};
    jxgl::ObbSetFromRotation(frame, geometry_test::V(0, 0, 0), q, geometry_test::V(1, 1, 1));
    jxgl::S_FLOAT_MATRIX44 m{};
    for (int i = 0; i < 3; ++i)
        m.r[i] = geometry_test::V(frame.axis[i].x * scale, frame.axis[i].y * scale, frame.axis[i].z * scale);
    m.r[3] = geometry_test::V(t.x, t.y, t.z, 1.0f);
    return m;
}

/// A convex primitive over the hull with the given placement (identity by default).
inline jxgl::ConvexPrimitive Place(jxgl::HullData* hull, const jxgl::S_FLOAT_MATRIX44* placement = nullptr) {
    jxgl::ConvexPrimitive convex{};
    convex.placement = placement != nullptr ? *placement : Placement(geometry_test::V(0, 0, 0, 1), 1.0f, geometry_test::V(0, 0, 0));
    convex.localBounds = jxgl::ConvexHullComputeBounds(*hull);
    convex.scale = 1.0f;
    convex.hull = hull;
    return convex;
}

/// The eight corners of a box with half extents (hx, hy, hz), bit 0 of the index +x.
inline std::vector<std::array<float, 3>> BoxCorners(float hx, float hy, float hz) {
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < 8; ++i) points.push_back({(i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? hz : -hz});
    return points;
}

/// `count` points on an ellipsoid with radii (rx, ry, rz) around the origin.
inline std::vector<std::array<float, 3>> Blob(uint32_t seed, int count, float rx, float ry, float rz) {
    geometry_test::Lcg rng{seed};
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < count; ++i) {
        const jxgl::S_FLOAT_VECTOR4 u = rng.UnitVector();
        points.push_back({u.x * rx, u.y * ry, u.z * rz});
    }
    return points;
}

/// The placed hull's vertices as a double support function.
inline std::function<double(const geometry_test::D3&)> ConvexSupport(const jxgl::ConvexPrimitive& convex) {
    std::vector<geometry_test::D3> points;
    const jxgl::S_FLOAT_MATRIX44& m = convex.placement;
    for (uint32_t i = 0; i < convex.hull->VertexCount(); ++i) {
        const jxgl::S_FLOAT_VECTOR4& v = convex.hull->Vertex(i);
        double w[3];
        for (int a = 0; a < 3; ++a)
            w[a] = v.x * double((&m.r[0].x)[a]) + v.y * double((&m.r[1].x)[a]) + v.z * double((&m.r[2].x)[a]) +
                   double((&m.r[3].x)[a]);
        points.push_back({w[0], w[1], w[2]});
    }
    return support_reference::PointSetSupport(points);
}

} // namespace hull_test
