// Tests of engine/physics/geometry/contact_records.cpp: mirroring a contact and the packed
// feature keys.

#include "engine/physics/geometry/contact_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace contact_records_test {

TEST(ContactRecords, FlippingTwiceRestoresEveryBitIncludingZeroSigns) {
    jxgl::CollisionContact c{};
    c.pointA = {1, 2, 3, 1};
    c.pointB = {4, 5, 6, 1};
    c.normal = {0.0f, -1.0f, 0.0f, 0.0f};
    c.featureA = jxgl::MakeFeatureKey(jxgl::kFeatureEdge, 3, 7);
    c.featureB = jxgl::MakeFeatureKey(jxgl::kFeatureFace, 2);
    jxgl::CollisionContact flipped = c;
    jxgl::FlipContact(flipped);
    EXPECT_EQ(flipped.pointA.x, 4.0f);
    EXPECT_EQ(flipped.featureA, c.featureB);
    EXPECT_EQ(flipped.normal.y, 1.0f);
    EXPECT_TRUE(std::signbit(flipped.normal.x));
    EXPECT_EQ(flipped.normal.w, 0.0f);
    jxgl::FlipContact(flipped);
    EXPECT_EQ(std::memcmp(&flipped, &c, sizeof(c)), 0);
}

TEST(ContactRecords, PreparedManifoldIsEmptyWithUnitW) {
    jxgl::ContactManifold m;
    std::memset(&m, 0xAB, sizeof(m));
    jxgl::ContactManifoldPrepare(m);
    EXPECT_EQ(m.count, 0);
    EXPECT_EQ(m.hasContacts, 0);
    EXPECT_EQ(m.againstMeshOrGrid, 0);
    for (const jxgl::CollisionContact& c : m.contacts) {
        EXPECT_EQ(c.pointA.w, 1.0f);
        EXPECT_EQ(c.pointB.w, 1.0f);
        EXPECT_EQ(c.normal.w, 0.0f);
        EXPECT_EQ(c.featureA, 0u);
    }
}

TEST(ContactRecords, FeatureKeyFieldsDoNotOverlap) {
    const jxgl::ShapeFeatureKey key = jxgl::MakeFeatureKey(jxgl::kFeatureVertex, 0x3FFF, 0x7FFF);
    EXPECT_EQ(jxgl::FeatureKeyType(key), 2u);
    EXPECT_EQ(jxgl::FeatureKeyFirst(key), 0x3FFFu);
    EXPECT_EQ(jxgl::FeatureKeySecond(key), 0x7FFFu);
    EXPECT_EQ(key >> 37, 0u);
}

} // namespace contact_records_test
