// Tests of the collision mover: impacts, slides, creases, slope stops and depenetration.

#include "tests/engine/physics/collision/collision_test_support.h"

#include "engine/physics/collision/mover/collision_mover.h"

#include <cmath>

namespace collision_mover_test {

using collision_test_support::CollisionFixture;
using jxgl::S_FLOAT_VECTOR4;

class Mover : public CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        world = system->CreateWorld(8, nullptr);
        jxgl::Capsule capsule{};
        capsule.centre = {0, 0, 0, 0};
        capsule.axis = {0, 1, 0, 0};
        capsule.halfLength = 0.5f;
        capsule.radius = 0.5f;
        mover = jxgl::CreateCollisionMover(capsule);
        ASSERT_NE(mover, nullptr);
        mover->world = world;
    }
    void TearDown() override {
        mover->Release();
        CollisionFixture::TearDown();
    }
    // A tall wall whose face towards the origin lies at `face` along x (or z).
    jxgl::CCollisionShape* Wall(float face, bool alongZ) {
        const S_FLOAT_VECTOR4 centre = alongZ ? S_FLOAT_VECTOR4{0, 0, face + 0.5f, 0} : S_FLOAT_VECTOR4{face + 0.5f, 0, 0, 0};
        const S_FLOAT_VECTOR4 half = alongZ ? S_FLOAT_VECTOR4{20, 20, 0.5f, 0} : S_FLOAT_VECTOR4{0.5f, 20, 20, 0};
        jxgl::CCollisionShape* wall = Box(centre, half);
        world->AddShape(wall);
        wall->Release();
        return wall;
    }
    S_FLOAT_VECTOR4 Move(S_FLOAT_VECTOR4 d) {
        const S_FLOAT_VECTOR4 before = mover->position;
        mover->displacement = d;
        mover->Update(false);
        return {mover->position.x - before.x, mover->position.y - before.y, mover->position.z - before.z, 0};
    }

    jxgl::CCollisionWorld* world = nullptr;
    jxgl::CCollisionMover* mover = nullptr;
};

TEST_F(Mover, WithoutAWorldOrWallsTheMoveIsTheDisplacement) {
    const S_FLOAT_VECTOR4 free = Move({0.3f, 0.1f, -0.2f, 0});
    EXPECT_NEAR(free.x, 0.3f, 1e-6f);
    EXPECT_NEAR(free.z, -0.2f, 1e-6f);
    EXPECT_NEAR(mover->shape->GetCenter().x, 0.3f, 1e-6f) << "the capsule follows";
    mover->world = nullptr;
    const S_FLOAT_VECTOR4 none = Move({1, 0, 0, 0});
    EXPECT_EQ(none.x, 0.0f) << "no world: no update";
}

TEST_F(Mover, AWallWithinReachStopsTheMoverAndAnIgnoredOneDoesNot) {
    jxgl::CCollisionShape* wall = Wall(1.0f, false);
    const S_FLOAT_VECTOR4 stopped = Move({1.0f, 0, 0, 0});
    EXPECT_NEAR(stopped.x, 0.0f, 1e-3f) << "the mover stays where it is";
    wall->categoryBits = 4;
    mover->SetIgnoreBits(4);
    const S_FLOAT_VECTOR4 through = Move({1.0f, 0, 0, 0});
    EXPECT_NEAR(through.x, 1.0f, 1e-5f) << "masked shapes are passed through";
}

TEST_F(Mover, ADiagonalMoveIntoAWallSlidesAlongIt) {
    Wall(0.501f, false);
    const S_FLOAT_VECTOR4 moved = Move({0.1f, 0, 0.1f, 0});
    EXPECT_NEAR(moved.x, 0.0f, 2e-3f);
    EXPECT_NEAR(moved.z, 0.1f, 2e-3f) << "the wall-parallel part remains";
}

TEST_F(Mover, InACornerOnlyTheCreaseIsLeft) {
    // The walls differ a little in distance: each gather adds the deepest contact and the
    // earliest impact, here one of each.
    Wall(0.501f, false);
    Wall(0.5005f, true);
    const S_FLOAT_VECTOR4 up = Move({0.1f, 0.05f, 0.1f, 0});
    EXPECT_NEAR(up.y, 0.05f, 2e-3f) << "along the crease";
    EXPECT_NEAR(up.x, 0.0f, 2e-3f);
    EXPECT_NEAR(up.z, 0.0f, 2e-3f);
    const S_FLOAT_VECTOR4 stuck = Move({0.1f, 0, 0.1f, 0});
    EXPECT_NEAR(stuck.x, 0.0f, 2e-3f);
    EXPECT_NEAR(stuck.y, 0.0f, 2e-3f);
    EXPECT_NEAR(stuck.z, 0.0f, 2e-3f);
}

TEST_F(Mover, ShallowAndDeepPenetrationsPushByTheirRules) {
    struct Case {
        float depth, push;
    };
    for (const Case& c : {Case{-0.003f, 0.0024f}, Case{-0.01f, 0.009f}, Case{-0.001f, 0.0f}}) {
        mover->SetPosition({0, 0, 0, 0});
        mover->planes = {{{1, 0, 0, 0}, c.depth, 0, 0, 1}};
        mover->displacement = {0, 0, 0, 0};
        mover->ResolveMotion();
        EXPECT_NEAR(mover->position.x, c.push, 1e-6f) << "depth " << c.depth;
    }
}

TEST_F(Mover, AGroundedMoverDoesNotClimbASlopeSteeperThanItsLimit) {
    mover->slopeLimit = 30.0f;
    mover->groundAngle = 45.0f;
    const float s = 1.0f / std::sqrt(1.0f + 0.3f * 0.3f);
    mover->planes = {{{0, 1, 0, 0}, 0.0f, 0, 0, 1}, {{-s, 0.3f * s, 0, 0}, 0.0f, 0, 0, 1}};
    mover->displacement = {0.1f, 0, 0, 0};
    mover->ResolveMotion();
    EXPECT_EQ(mover->grounded, 1);
    EXPECT_NEAR(mover->displacement.x, 0.0f, 1e-6f);
    EXPECT_NEAR(mover->displacement.y, 0.0f, 1e-6f);
    // Not grounded (no floor): the same slope slides.
    mover->planes = {{{-s, 0.3f * s, 0, 0}, 0.0f, 0, 0, 1}};
    mover->displacement = {0.1f, 0, 0, 0};
    mover->ResolveMotion();
    EXPECT_GT(mover->displacement.y, 0.0f);
}

} // namespace collision_mover_test
