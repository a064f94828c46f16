// The animation object types created from builder-made object databases: one object of each
// type with the values the database holds read back (lengths, stamps, links, played poses),
// and damaged entries refused with every count and byte as before.

#include "engine/core/data/animation/animation_data_type_info.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/scene/anim/animation_data_runtime.h"
#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/anim/player/animation_type_info.h"
#include "engine/scene/anim/player/animation_types.h"
#include "engine/scene/anim/player/simple_players.h"
#include "engine/scene/anim/player/util_objects.h"
#include "engine/scene/anim/pose_application.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/scene/anim/anim_test_support.h"
#include "tests/engine/scene/type_database_support.h"
#include "tools/scene/scene_type_database_writer.h"

#include <gtest/gtest.h>

namespace animation_database_test {

namespace entries = tools::animation_entries;

class AnimationDatabase : public testing::Test {
protected:
    void SetUp() override {
        quon::InstallAnimationDataRuntime();
        std::uint32_t count = 0;
        quon::ITypeInfo* const* types = quon::GetAnimationTypeInfos(&count);
        ASSERT_TRUE(fixture.system->BeginTypeRegistration(64));
        quon::ITypeInfo* const own[] = {&fixture.root, &fixture.object, &animation, &util, &rig, &data, &model,
                                        quon::impl_jxgl::GetModelMemoryAnimationDataTypeInfo()};
        for (quon::ITypeInfo* type : own) ASSERT_TRUE(quon::RegisterTypeInfo(system(), type->GetHash(), type));
        for (std::uint32_t i = 0; i < count; ++i) ASSERT_TRUE(quon::RegisterTypeInfo(system(), types[i]->GetHash(), types[i]));
        ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    }
    quon::CQuonSystem* system() { return fixture.system.get(); }
    jxgl::IMemoryAllocator* allocator() { return &fixture.services.Allocator(); }
    quon::IModelAnimationDataObject* Animation(quon::CObjectRecord* record) {
        return quon::GetModelAnimation(record, system());
    }

    // The folders the types' parent chains pass through.
    test::TestType animation{"Animation", quon::kAnimationFolderTypeHash, {quon::kObjectTypeHash}};
    test::TestType util{"Util", quon::kAnimationUtilTypeHash, {quon::kAnimationFolderTypeHash}};
    test::TestType rig{"RTRig", quon::kAnimationRTRigTypeHash, {quon::kAnimationFolderTypeHash}};
    test::TestType data{"Data", quon::TypePathHash("TypeInfo::Object::Animation::Data"), {quon::kAnimationFolderTypeHash}};
    test::TestType model{"Model", quon::kModelAnimationTypeHash, {quon::TypePathHash("TypeInfo::Object::Animation::Data")}};
    test::QuonSystemFixture fixture;
};

TEST_F(AnimationDatabase, EveryTypeIsCreatedFromItsEntryWithTheValuesItHolds) {
    test::TypeDatabase db(system(), allocator(), tools::AnimationTypesDatabase());
    // The instance of an entry's object (null when it was not created), and its play length.
    auto instance = [&](std::uint32_t name) -> void* {
        quon::CObjectRecord* record = db.Create(name);
        return record != nullptr ? record->instance : nullptr;
    };
    auto length = [&](std::uint32_t name) {
        quon::CObjectRecord* record = db.Create(name);
        quon::IModelAnimationDataObject* animation = record != nullptr ? Animation(record) : nullptr;
        return animation != nullptr ? animation->length : -1.0f;
    };
    EXPECT_FLOAT_EQ(length(entries::kData), 2.0f) << "the G1A file's duration";
    EXPECT_FLOAT_EQ(length(entries::kDefault), 0.5f);
    auto* params = static_cast<quon::CAnimationParamsObject*>(instance(entries::kAnimationParams));
    ASSERT_NE(params, nullptr);
    EXPECT_FLOAT_EQ(params->AnimationTime(2.0f), 2.5f);
    ASSERT_NE(params->LoopStart(), nullptr);
    EXPECT_EQ(*params->LoopStart(), 0.75f);
    EXPECT_GT(length(entries::kBlendPlayer), 0.0f);
    auto* faceData = static_cast<quon::CFaceDataObject*>(instance(entries::kFaceData));
    ASSERT_NE(faceData, nullptr);
    EXPECT_EQ(faceData->bytes[2], 3u) << "copied out of the database";
    EXPECT_NE(instance(entries::kFace), nullptr);
    EXPECT_FLOAT_EQ(length(entries::kFullbodyIK), 2.0f) << "the base's length";
    auto* stamps = static_cast<quon::CFootStampObject*>(instance(entries::kFootStamp));
    ASSERT_NE(stamps, nullptr);
    ASSERT_EQ(stamps->count, 3u);
    EXPECT_EQ(stamps->stamps[2].time, 15.0f);
    auto* controller = static_cast<quon::CGeneralFBIKControllerObject*>(instance(entries::kGeneralFBIKController));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->iterations, 4u);
    auto* tree = static_cast<quon::CLinkTreeObject*>(instance(entries::kLinkTree));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->linkCount, 3u);
    EXPECT_NE(instance(entries::kMotionGraph), nullptr);
    EXPECT_FLOAT_EQ(length(entries::kMultiplePlayer), 2.0f);
    EXPECT_FLOAT_EQ(length(entries::kScript), 2.0f);
    EXPECT_GT(length(entries::kSequentialPlayer), 2.0f) << "two segments in a row";
    EXPECT_FLOAT_EQ(length(entries::kUniformlyAccelerated), 2.0f);
    auto* visualizer = static_cast<quon::CVisualizerObject*>(instance(entries::kVisualizer));
    ASSERT_NE(visualizer, nullptr);
    EXPECT_EQ(visualizer->head, nullptr);

    // The fixed-frame player plays the database's G1A data at its 0.5 s.
    quon::CObjectRecord* frameRecord = db.Create(entries::kSpecifiedFramePlayer);
    ASSERT_NE(frameRecord, nullptr);
    quon::IModelAnimationDataObject* frame = Animation(frameRecord);
    ASSERT_NE(frame, nullptr);
    anim_test::TestSkeleton skeleton(3);
    std::vector<quon::VectorSRT> storage;
    quon::ModelLocalPose pose = skeleton.MakePose(&storage, allocator());
    quon::ApplyAnimationObjectDefault(&pose, nullptr, frame, 1.5f);
    EXPECT_FLOAT_EQ(pose.local[2].position.x, 2.0f);
}

TEST_F(AnimationDatabase, DamagedEntriesAreRefusedLeavingCountsAndMemoryAsBefore) {
    const tools::ObjectDatabaseSpec spec = tools::DamagedAnimationTypesDatabase();
    test::TypeDatabase db(system(), allocator(), spec);
    quon::CObjectRecord* dataRecord = db.Create(entries::kData);
    ASSERT_NE(dataRecord, nullptr);
    const std::uint32_t counts = dataRecord->counts.load();
    const std::uint64_t used = allocator()->GetUsedSize();
    for (std::size_t i = 1; i < spec.entries.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i << " type " << std::hex << spec.entries[i].typeHash);
        EXPECT_EQ(db.Create(spec.entries[i].nameHash), nullptr);
        EXPECT_EQ(dataRecord->counts.load(), counts);
        EXPECT_EQ(allocator()->GetUsedSize(), used);
    }
}

} // namespace animation_database_test
