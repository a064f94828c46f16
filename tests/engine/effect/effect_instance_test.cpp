// Tests of engine/effect/effect_instance.cpp: the finished test, starting and feeding the
// emitters, and float parameters mapped to emitter slots with indices past the table ignored.

#include "engine/effect/effect_instance.h"

#include <gtest/gtest.h>

#include <vector>

namespace effect_instance_test {

struct Emitter final : jxgl::IEffectEmitter {
    void Start() override { ++starts; }
    void TakeValue(float value) override { values.push_back(value); }
    void TakeParameter(std::uint32_t slot, float value) override { parameters.push_back({slot, value}); }
    bool IsAlive() const override { return alive; }
    bool alive = true;
    int starts = 0;
    std::vector<float> values;
    std::vector<std::pair<std::uint32_t, float>> parameters;
};

TEST(EffectInstance, FinishedWhenStoppedTimedOutOrNoEmitterAlive) {
    Emitter a, b;
    jxgl::IEffectEmitter* emitters[] = {&a, nullptr, &b};
    jxgl::EffectInstance instance;
    instance.emitters = emitters;
    instance.emitterCount = 3;
    EXPECT_TRUE(instance.IsFinished()) << "not playing";
    instance.Start();
    EXPECT_EQ(a.starts + b.starts, 2);
    EXPECT_FALSE(instance.IsFinished());
    a.alive = false;
    EXPECT_FALSE(instance.IsFinished()) << "b is alive";
    b.alive = false;
    EXPECT_TRUE(instance.IsFinished());

    b.alive = true;
    instance.duration = 0.5f;
    instance.Advance(0.25f);
    EXPECT_FALSE(instance.IsFinished());
    instance.Advance(0.25f);
    EXPECT_TRUE(instance.IsFinished()) << "the duration has elapsed";
    instance.Start();
    EXPECT_FALSE(instance.IsFinished()) << "a restart plays again";
}

TEST(EffectInstance, ValuesAndParametersReachEveryEmitter) {
    Emitter a, b;
    jxgl::IEffectEmitter* emitters[] = {&a, &b};
    jxgl::EffectInstance instance;
    instance.emitters = emitters;
    instance.emitterCount = 2;
    instance.ForwardValue(0.75f);
    EXPECT_EQ(b.values, std::vector<float>{0.75f});
    jxgl::SetEffectFloatParam(&instance, 11, 2.0f);
    jxgl::SetEffectFloatParam(&instance, jxgl::kEffectFloatParamCount, 3.0f);  // ignored
    jxgl::SetEffectFloatParam(nullptr, 0, 3.0f);
    ASSERT_EQ(a.parameters.size(), 1u);
    EXPECT_EQ(a.parameters[0].first, static_cast<std::uint32_t>(jxgl::EffectParamSlot(11)));
    EXPECT_EQ(a.parameters[0].second, 2.0f);
    EXPECT_EQ(jxgl::EffectParamSlot(jxgl::kEffectFloatParamCount), -1);
}

} // namespace effect_instance_test
