// Tests of the height-grid ray cast, directly and through a world.

#include "tests/engine/physics/collision/collision_test_support.h"

#include "engine/physics/collision/kinds/height_grid_ray.h"

#include <cmath>

namespace height_grid_ray_test {

using collision_test_support::CollisionFixture;
using jxgl::S_FLOAT_VECTOR4;

class GridRay : public CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        data = FlatGridData(8, 8, 0.0f);
        jxgl::HeightGridAttach(grid, data);
    }
    void TearDown() override {
        data->Release();
        CollisionFixture::TearDown();
    }
    bool Cast(S_FLOAT_VECTOR4 start, S_FLOAT_VECTOR4 direction, float maxDistance = 0.0f) {
        jxgl::Ray ray;
        ray.start = start;
        const float l = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        ray.direction = {direction.x / l, direction.y / l, direction.z / l, 0};
        jxgl::RayCastOptions options{0, maxDistance};
        return jxgl::RayIntersectHeightGrid(&point, &normal, grid, ray, &options);
    }
    jxgl::HeightGridData* data = nullptr;
    jxgl::HeightGrid grid{};
    S_FLOAT_VECTOR4 point{}, normal{};
};

TEST_F(GridRay, RaysFindTheSurfaceFromAboveBelowAndTheSide) {
    ASSERT_TRUE(Cast({4.3f, 5, 4.6f, 0}, {0, -1, 0, 0}));
    EXPECT_NEAR(point.y, 0.0f, 1e-5f);
    EXPECT_NEAR(point.x, 4.3f, 1e-5f);
    EXPECT_EQ(point.w, 1.0f);
    EXPECT_NEAR(std::fabs(normal.y), 1.0f, 1e-5f);
    EXPECT_FALSE(Cast({4, 5, 4, 0}, {0, 1, 0, 0})) << "pointing away";
    ASSERT_TRUE(Cast({4, -0.5f, 4, 0}, {0, 1, 0, 0})) << "from under the surface";
    EXPECT_NEAR(point.y, 0.0f, 1e-5f);
    ASSERT_TRUE(Cast({-5, 1.5f, 4, 0}, {5, -1, 0, 0})) << "entering through the grid box's side";
    EXPECT_NEAR(point.x, 2.5f, 1e-4f);
    EXPECT_FALSE(Cast({20, 5, 20, 0}, {0, -1, 0, 0})) << "beside the grid";
}

TEST_F(GridRay, TheMaximumDistanceAndNonFiniteRaysEndTheCast) {
    EXPECT_FALSE(Cast({4, 5, 4, 0}, {0, -1, 0, 0}, 3.0f)) << "stops above the box";
    EXPECT_FALSE(Cast({4, 5, 4, 0}, {0, -1, 0, 0}, 4.5f)) << "stops inside the box, above the surface";
    EXPECT_TRUE(Cast({4, 5, 4, 0}, {0, -1, 0, 0}, 5.5f));
    EXPECT_FALSE(Cast({4, std::nanf(""), 4, 0}, {0, -1, 0, 0}));
    EXPECT_FALSE(Cast({4, 5, 4, 0}, {0, -INFINITY, 0, 0}));
}

TEST_F(GridRay, WorldRayCastsSeeHeightGridShapes) {
    jxgl::CCollisionShape* shape = system->CreateHeightGridShapeFromData(data);
    jxgl::CCollisionWorld* world = system->CreateWorld(4, nullptr);
    world->AddShape(shape);
    shape->Release();
    ASSERT_TRUE(world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false));
    jxgl::Ray ray;
    ray.start = {2, 10, 2, 0};
    ray.direction = {0, -1, 0, 0};
    S_FLOAT_VECTOR4 hit{}, n{};
    EXPECT_EQ(world->RayCastWithResult(&hit, &n, ray, 100.0f), shape);
    EXPECT_NEAR(hit.y, 0.0f, 1e-4f);
}

} // namespace height_grid_ray_test
