// The seven view types created from a builder-made object database.

#include "engine/render/view/view_object.h"
#include "engine/render/view/view_types.h"

#include "engine/core/object/object_record.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/scene/type_database_support.h"
#include "tools/render/view_type_database_writer.h"

#include <gtest/gtest.h>

namespace view_database_test {

namespace entries = tools::view_entries;

class ViewDatabase : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixture.system->BeginTypeRegistration(64));
        quon::ITypeInfo* const own[] = {&fixture.root, &fixture.object, &object3D, &viewCategory, &camera};
        for (quon::ITypeInfo* type : own) ASSERT_TRUE(quon::RegisterTypeInfo(system(), type->GetHash(), type));
        for (std::uint32_t i = 0; i < quon::E_ViewTypeCount; ++i) {
            quon::ITypeInfo* type = quon::GetViewTypeInfo(static_cast<quon::EViewType>(i));
            ASSERT_TRUE(quon::RegisterTypeInfo(system(), type->GetHash(), type));
        }
        ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    }
    quon::CQuonSystem* system() { return fixture.system.get(); }
    jxgl::IMemoryAllocator* allocator() { return &fixture.services.Allocator(); }

    test::TestType object3D{"3D", 0x0E63FCF8u, {quon::kObjectTypeHash}};
    test::TestType viewCategory{"View", 0x0996EDC2u, {quon::kObjectTypeHash}};
    test::TestType camera{"Perspective", 0x23E7C64Eu, {0x0E63FCF8u}};
    test::QuonSystemFixture fixture;
};

TEST_F(ViewDatabase, ViewsTakeTheirPairsSettingsAndAbsentValues) {
    test::TypeDatabase db(system(), allocator(), tools::ViewTypesDatabase());
    for (std::uint32_t e : {entries::kParamA, entries::kParamB, entries::kCameraA, entries::kCameraB, entries::kCameraC}) {
        ASSERT_NE(db.Create(e), nullptr) << std::hex << e;
    }
    ASSERT_NE(db.Create(entries::kSetting), nullptr);
    EXPECT_EQ(quon::GetTypeCommonViewSetting()->Word(quon::E_CvsFrustumViewCullingType), 2u);

    quon::CViewObject* view = quon::ViewObjectOf(db.Create(entries::kView));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->occupiedMask, 3u) << "two ViewParams and three cameras: two sub-views";
    EXPECT_EQ(view->settings.effectLightGroupID, 3u) << "the common setting's group 3 replaces the View's";
    EXPECT_EQ(view->frames[0].arena.capacity, 65536u - 512u - 4u * 816u - 4096u - 2048u);
    const auto* first = static_cast<const quon::SViewParamRecord*>(view->subViews[0].viewParam->instance);
    EXPECT_FLOAT_EQ(first->detailCullingRef, 2.5f);
    EXPECT_EQ(first->maxLightNum, 8u);
    EXPECT_EQ(first->alphaSortMethods[0], 1);
    const auto* second = static_cast<const quon::SViewParamRecord*>(view->subViews[1].viewParam->instance);
    EXPECT_EQ(second->maxLightNum, 1024u);
    EXPECT_EQ(second->opaqueSortMethods[1], 3);

    EXPECT_EQ(quon::ViewObjectOf(db.Create(entries::kViewMany))->occupiedMask, 0xFFFFFFFFu) << "only 32 of 40 pairs";
    quon::CViewObject* wrong = quon::ViewObjectOf(db.Create(entries::kViewWrongCodes));
    ASSERT_NE(wrong, nullptr);
    EXPECT_EQ(wrong->settings.effectParallelLightNum, 1u) << "an s32 value for a u32 property is not taken";
    EXPECT_EQ(wrong->frames[0].effectParallelLightNum, 1u);
    EXPECT_EQ(wrong->occupiedMask, 0u);
    EXPECT_EQ(db.Create(entries::kViewSmallBlock), nullptr) << "a block below the fixed tables refuses the View";
    for (std::uint32_t e : {entries::kSdf, entries::kMaterialTable, entries::kOccluderUnit, entries::kOcclusionManager}) {
        EXPECT_NE(db.Create(e), nullptr) << std::hex << e;
    }
}

TEST_F(ViewDatabase, TheViewRunsFramesAsTheFrameJobsDriveIt) {
    test::TypeDatabase db(system(), allocator(), tools::ViewTypesDatabase());
    for (std::uint32_t e : {entries::kParamA, entries::kParamB, entries::kCameraA, entries::kCameraB}) db.Create(e);
    quon::CObjectRecord* record = db.Create(entries::kView);
    quon::CFrameView* frameView = static_cast<quon::CFrameView*>(record->instance);
    quon::CViewObject* view = quon::ViewObjectOf(record);
    for (int frame = 0; frame < 6; ++frame) {
        frameView->BeginLightRegistration(nullptr, system(), 0, nullptr, 0);
        ASSERT_NE(view->CurrentFrame(), nullptr);
        EXPECT_EQ(view->activeMask.load(), 3u);
        frameView->EndLightRegistration(nullptr, system());
        frameView->EndPrimitiveRegistration(nullptr, system());
    }
    EXPECT_EQ(view->sortedFrames, 6u);
    std::uint32_t busy = 0;
    for (const quon::CViewFrame& f : view->frames) busy += f.state.load() & 1u;
    EXPECT_EQ(busy, 1u) << "only the current frame is in flight";
}

} // namespace view_database_test
