#pragma once
// Test support for the animation types: a system with the sixteen object types registered,
// property value lists built by name, and model animations the test owns, named in the
// system so that players can refer to them.

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/anim/player/animation_type_info.h"
#include "engine/core/data/animation/animation_data_type_info.h"
#include "engine/scene/anim/animation_target.h"
#include "engine/scene/anim/player/animation_types.h"
#include "engine/scene/placeable/empty_object.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/scene/anim/anim_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <memory>
#include <vector>

namespace player_test {

/// Property values by name.
class Values {
public:
    Values& Word(const char* name, std::uint32_t value) { return Words(name, {value}); }
    Values& Words(const char* name, std::vector<std::uint32_t> words, std::uint32_t type = 5) {
        m_words.push_back(std::move(words));
        return Add(name, type, static_cast<std::uint32_t>(m_words.back().size()), m_words.back().data());
    }
    Values& Int(const char* name, std::int32_t value) {
        return Words(name, {static_cast<std::uint32_t>(value)}, 4);
    }
    Values& Float(const char* name, float value) { return Floats(name, {value}); }
    Values& Floats(const char* name, std::vector<float> floats) {
        m_floats.push_back(std::move(floats));
        return Add(name, 8, static_cast<std::uint32_t>(m_floats.back().size()), m_floats.back().data());
    }
    Values& Bytes(const char* name, std::vector<std::uint8_t> bytes) {
        m_bytes.push_back(std::move(bytes));
        return Add(name, 1, static_cast<std::uint32_t>(m_bytes.back().size()), m_bytes.back().data());
    }
    quon::PropertyValueList List() const { return {static_cast<std::uint32_t>(m_values.size()), m_values.data()}; }

private:
    Values& Add(const char* name, std::uint32_t type, std::uint32_t count, const void* data) {
        m_values.push_back({quon::MakeTypeCode(type, count), quon::TypePathHash(name), name, 1, data});
        return *this;
    }
    std::deque<std::vector<std::uint32_t>> m_words;
    std::deque<std::vector<float>> m_floats;
    std::deque<std::vector<std::uint8_t>> m_bytes;
    std::vector<quon::PropertyValue> m_values;
};

/// A Data::Model type whose instances are animations the test made (handed over one by one
/// through `next`); destroying an object leaves the animation to the test.
class TestAnimationType final : public quon::CAnimationTypeInfo, public quon::IModelAnimationTypeInfo {
public:
    explicit TestAnimationType(std::uint32_t hash = 0x7E570001u, std::uint32_t parent = quon::kModelAnimationTypeHash)
        : CAnimationTypeInfo("TestAnimation", hash, parent, 0, {}) {}
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord* record,
                const quon::PropertyValueList*) override {
        Publish(record, static_cast<quon::IModelAnimationDataObject*>(next), 0);
        return next != nullptr;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem* system, quon::CObjectRecord* record) override {
        FinishDestroy(record, system);
    }
    quon::IModelAnimationDataObject* next = nullptr;
};

/// A model stand-in: a placeable holding an animation target over a three-joint skeleton;
/// it records the masks of its updates.
class TestModel final : public quon::CEmptyObject {
public:
    TestModel() : CEmptyObject(kZero, kIdentity, kOne) { pose = skeleton.MakePose(&storage, nullptr); }
    void Draw(quon::IRenderJob*, quon::CQuonSystem*, quon::RenderContext*, quon::CObjectRecord*, std::uint32_t a,
              std::uint32_t b, std::uint32_t c) override {
        updates.push_back({a, b, c});
    }
    anim_test::TestSkeleton skeleton{3};
    std::vector<quon::VectorSRT> storage;
    quon::ModelLocalPose pose;
    std::vector<std::array<std::uint32_t, 3>> updates;
    int rigs = 0;

private:
    static constexpr float kZero[3] = {0, 0, 0};
    static constexpr float kIdentity[4] = {0, 0, 0, 1};
    static constexpr float kOne[3] = {1, 1, 1};
};

/// The type of TestModel objects (handed over one by one through `next`); a model without an
/// animation target when `withTarget` is false.
class TestModelType final : public quon::CAnimationTypeInfo, public quon::IAnimationTargetTypeInfo {
public:
    TestModelType() : CAnimationTypeInfo("TestModel", 0x7E570003u, quon::kPlaceableTypeHash, 0, {}) {}
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord* record,
                const quon::PropertyValueList*) override {
        Publish(record, static_cast<quon::IPlaceable*>(next), 0);
        return next != nullptr;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem* system, quon::CObjectRecord* record) override {
        FinishDestroy(record, system);
    }
    quon::ModelLocalPose* GetAnimationTarget(quon::CObjectRecord* record) override {
        return withTarget ? &Model(record)->pose : nullptr;
    }
    void ApplyRealtimeRig(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord* record) override {
        ++Model(record)->rigs;
    }
    static TestModel* Model(quon::CObjectRecord* record) {
        return static_cast<TestModel*>(static_cast<quon::IPlaceable*>(record->instance));
    }
    TestModel* next = nullptr;
    bool withTarget = true;
};

/// An animation whose channel c drives joint `joints[c]` with translation x = time × speed
/// (and, with `rotate`, a turn of time radians about y).
class RampAnimation : public anim_test::TestAnimation {
public:
    RampAnimation(std::vector<std::int32_t> joints, float playLength, float speed, bool flag = true)
        : TestAnimation({}, playLength), m_joints(std::move(joints)), m_speed(speed), m_flag(flag) {}
    std::uint32_t GetChannelCount(float) override { return static_cast<std::uint32_t>(m_joints.size()); }
    std::uint32_t GetTrackCount(float) override { return static_cast<std::uint32_t>(m_joints.size()); }
    bool GetDataFlag() override { return m_flag; }
    std::int32_t GetChannelJointId(std::uint32_t c, float) override {
        return c < m_joints.size() ? m_joints[c] : -1;
    }
    std::uint32_t SampleChannel(std::uint32_t c, float time, quon::ChannelSample* out) override {
        if (c >= m_joints.size()) return 0;
        out->translation[0] = time * m_speed;
        out->translation[1] = 10.0f * time;
        out->translation[2] = 0.0f;
        return quon::kSampleHasTranslation;
    }

private:
    std::vector<std::int32_t> m_joints;
    float m_speed;
    bool m_flag;
};

/// The system with the animation types and the test animation type registered.
class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::uint32_t count = 0;
        quon::ITypeInfo* const* types = quon::GetAnimationTypeInfos(&count);
        ASSERT_TRUE(fixture.system->BeginTypeRegistration(64));
        quon::ITypeInfo* const own[] = {&fixture.root,
                                        &fixture.object,
                                        &fixture.thing,
                                        &animationType,
                                        &curveType,
                                        &fcurveFolder,
                                        &modelType,
                                        quon::impl_jxgl::GetModelMemoryAnimationDataTypeInfo()};
        for (quon::ITypeInfo* type : own) {
            ASSERT_TRUE(quon::RegisterTypeInfo(system(), type->GetHash(), type));
        }
        for (std::uint32_t i = 0; i < count; ++i) ASSERT_TRUE(quon::RegisterTypeInfo(system(), types[i]->GetHash(), types[i]));
        ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    }
    void TearDown() override {
        for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) (*it)->Release(nullptr, system());
    }
    quon::CQuonSystem* system() { return fixture.system.get(); }

    /// Names `animation` `hash` in the system (the test keeps the animation).
    quon::CObjectRecord* Name(std::uint32_t hash, quon::IModelAnimationDataObject* animation, bool curve = false) {
        TestAnimationType* type = curve ? &curveType : &animationType;
        type->next = animation;
        quon::CObjectRecord* record = system()->CreateObject(nullptr, type, nullptr, 0);
        EXPECT_NE(record, nullptr);
        m_handles.emplace_back();
        m_handles.back().target = record;
        EXPECT_TRUE(quon::RegisterObjectName(system(), nullptr, hash, &m_handles.back()));
        m_records.push_back(record);
        return record;
    }
    /// Creates an object of `type` from `values` and names it `hash`.
    quon::CObjectRecord* NameCreated(std::uint32_t hash, quon::IObjectTypeInfo* type, const Values& values) {
        const quon::PropertyValueList list = values.List();
        quon::CObjectRecord* record = system()->CreateObject(nullptr, type, &list, 0);
        EXPECT_NE(record, nullptr);
        m_handles.emplace_back();
        m_handles.back().target = record;
        EXPECT_TRUE(quon::RegisterObjectName(system(), nullptr, hash, &m_handles.back()));
        m_records.push_back(record);
        return record;
    }
    /// Names `model` `hash` in the system (the test keeps the model).
    quon::CObjectRecord* NameModel(std::uint32_t hash, TestModel* model) {
        modelType.next = model;
        quon::CObjectRecord* record = system()->CreateObject(nullptr, &modelType, nullptr, 0);
        EXPECT_NE(record, nullptr);
        m_handles.emplace_back();
        m_handles.back().target = record;
        EXPECT_TRUE(quon::RegisterObjectName(system(), nullptr, hash, &m_handles.back()));
        m_records.push_back(record);
        return record;
    }
    /// Names a plain object (not an animation) `hash`.
    quon::CObjectRecord* NameThing(std::uint32_t hash) {
        quon::CObjectRecord* record = system()->CreateObject(nullptr, &fixture.thing, nullptr, 0);
        m_handles.emplace_back();
        m_handles.back().target = record;
        EXPECT_TRUE(quon::RegisterObjectName(system(), nullptr, hash, &m_handles.back()));
        m_records.push_back(record);
        return record;
    }
    /// Creates an object of the animation type `hash` and runs its set-up to the end; null
    /// when the creation failed. `failed` tells whether the set-up gave up.
    quon::CObjectRecord* Create(std::uint32_t hash, const Values& values, bool* failed = nullptr) {
        const quon::PropertyValueList list = values.List();
        quon::CObjectRecord* record = system()->CreateObject(nullptr, quon::GetAnimationTypeInfo(hash), &list, 0);
        if (record == nullptr) return nullptr;
        m_records.push_back(record);
        for (int i = 0; i < 16 && !record->ProceedSetup(nullptr, system()); ++i) {
        }
        if (failed != nullptr) *failed = record->instance == nullptr;
        return record;
    }
    /// The model animation of a created player.
    quon::IModelAnimationDataObject* Player(quon::CObjectRecord* record) {
        return quon::GetModelAnimation(record, system());
    }

    // The types outlive the fixture, whose shutdown detaches them.
    TestAnimationType animationType;
    TestModelType modelType;
    /// Curves: a type under ...::Data::FCurve (whose own parent is Data::Model).
    TestAnimationType curveType{0x7E570002u, quon::kFCurveAnimationTypeHash};
    test::TestType fcurveFolder{"FCurve", quon::kFCurveAnimationTypeHash, {quon::kModelAnimationTypeHash}};
    test::QuonSystemFixture fixture;
    std::deque<quon::CObjectHandle> m_handles;
    std::vector<quon::CObjectRecord*> m_records;
};

} // namespace player_test
