// Tests of engine/scene/placeable/effect_placeable_ops.cpp: parameters, owners, the matrix
// with the placeable's position, rotation and scales, restarts and values, the active test
// and the held flag over an instance set; a placeable without one changes nothing.

#include "engine/scene/placeable/effect_placeable_ops.h"

#include "engine/effect/effect_instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace effect_placeable_ops_test {

struct Emitter final : jxgl::IEffectEmitter {
    void Start() override { ++starts; }
    void TakeValue(float value) override { lastValue = value; }
    void TakeParameter(std::uint32_t slot, float value) override { parameters.push_back({slot, value}); }
    bool IsAlive() const override { return alive; }
    bool alive = false;
    int starts = 0;
    float lastValue = -1.0f;
    std::vector<std::pair<std::uint32_t, float>> parameters;
};

/// Two instances (the second with two emitters) and a null entry.
struct Placeable {
    Placeable() {
        instances[0].emitters = emittersA;
        instances[0].emitterCount = 1;
        instances[1].emitters = emittersB;
        instances[1].emitterCount = 2;
        set.count = 3;
        set.instances = slots;
        parts.instanceSet = &set;
    }
    Emitter emitters[3];
    jxgl::IEffectEmitter* emittersA[1] = {&emitters[0]};
    jxgl::IEffectEmitter* emittersB[2] = {&emitters[1], &emitters[2]};
    jxgl::EffectInstance instances[2];
    jxgl::EffectInstance* slots[3] = {&instances[0], nullptr, &instances[1]};
    quon::SEffectInstanceSet set;
    quon::SEffectPlaceableParts parts;
};

TEST(EffectPlaceableOps, ParametersOwnersValuesAndRestarts) {
    Placeable p;
    quon::SetEffectInstancesParam(&p.set, 4, 0.5f);
    quon::SetEffectInstancesParam11(&p.parts, 0.25f);
    EXPECT_EQ(p.parts.cachedParam11, 0.25f);
    EXPECT_EQ(p.parts.flags, quon::SEffectPlaceableParts::kParam11Cached);
    for (const Emitter& e : p.emitters) {
        ASSERT_EQ(e.parameters.size(), 2u);
        EXPECT_EQ(e.parameters[1].second, 0.25f);
    }
    int owner = 0;
    quon::SetEffectInstanceOwner(&p.set, &owner, 7);
    EXPECT_EQ(p.instances[1].owner, &owner);
    EXPECT_EQ(p.instances[1].ownerId, 7u);
    quon::ClearEffectInstanceOwner(&p.parts);
    EXPECT_EQ(p.instances[0].owner, nullptr);
    EXPECT_EQ(p.instances[0].ownerId, 0u);

    quon::ForwardEffectValue(&p.parts, 0.75f);
    quon::RestartEffectEmitters(&p.parts);
    for (const Emitter& e : p.emitters) {
        EXPECT_EQ(e.lastValue, 0.75f);
        EXPECT_EQ(e.starts, 1);
    }
}

TEST(EffectPlaceableOps, ActiveWhileOneInstancePlays) {
    Placeable p;
    EXPECT_FALSE(quon::IsAnyEffectInstanceActive(&p.parts)) << "nothing started";
    quon::RestartEffectEmitters(&p.parts);
    EXPECT_FALSE(quon::IsAnyEffectInstanceActive(&p.parts)) << "no emitter alive";
    p.emitters[2].alive = true;
    EXPECT_TRUE(quon::IsAnyEffectInstanceActive(&p.parts));
    p.emitters[2].alive = false;
    p.parts.playsLeft = 2;
    EXPECT_FALSE(quon::IsAnyEffectInstanceActive(&p.parts));
    EXPECT_TRUE(quon::IsEffectPlaceableStillActive(&p.parts)) << "it plays again";

    quon::SEffectPlaceableParts bare;
    EXPECT_FALSE(quon::IsAnyEffectInstanceActive(&bare));
    EXPECT_FALSE(quon::SetEffectInstancesFlag(&bare, true));
    quon::SetEffectInstancesParam11(&bare, 1.0f);
    EXPECT_EQ(bare.cachedParam11, 1.0f) << "cached even without instances";
}

TEST(EffectPlaceableOps, TheHeldFlagReachesInstancesAndEmitters) {
    Placeable p;
    p.instances[0].state = 0x10;
    EXPECT_TRUE(quon::SetEffectInstancesFlag(&p.parts, true));
    EXPECT_EQ(p.instances[0].state, 0x11u);
    EXPECT_EQ(p.emitters[2].state, 1u);
    EXPECT_FALSE(quon::SetEffectInstancesFlag(&p.parts, false));
    EXPECT_EQ(p.instances[0].state, 0x10u);
    EXPECT_EQ(p.emitters[1].state, 0u);
}

TEST(EffectPlaceableOps, TheMatrixGivesPositionRotationAndScales) {
    Placeable p;
    // A quarter turn about Z, scales (2, 3, 4) on the columns, translation (5, 6, 7) in column 3.
    jxgl::S_FLOAT_MATRIX44 m = {{{0.0f, -3.0f, 0.0f, 5.0f}, {2.0f, 0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 4.0f, 7.0f},
                                 {0.0f, 0.0f, 0.0f, 1.0f}}};
    quon::SetEffectPlaceableMatrix(&p.parts, m);
    EXPECT_EQ(p.instances[1].matrix.at(1, 3), 6.0f);
    EXPECT_EQ(p.parts.position.x, 5.0f);
    EXPECT_EQ(p.parts.position.z, 7.0f);
    EXPECT_FLOAT_EQ(p.parts.scale[0], 2.0f);
    EXPECT_FLOAT_EQ(p.parts.scale[1], 3.0f);
    EXPECT_FLOAT_EQ(p.parts.scale[2], 4.0f);
    const jxgl::S_FLOAT_VECTOR4& q = p.parts.rotation;
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f) << "normalised";
    EXPECT_NEAR(std::fabs(q.z), std::sqrt(0.5f), 0.05f) << "about Z";

    quon::SEffectPlaceableParts bare;
    quon::SetEffectPlaceableMatrix(&bare, m);
    EXPECT_EQ(bare.position.x, 0.0f) << "no instance set: nothing changes";
}

} // namespace effect_placeable_ops_test
