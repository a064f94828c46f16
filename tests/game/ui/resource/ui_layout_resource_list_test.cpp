// The UI layout resource list on builder layouts: requester tags keep a layout until the last
// tag lets go, forced releases, tags past 250, saturating counters, a release that waits for
// a bound instance, queued and held requests, textures shown in panes, the preload lists.

#include "game/ui/resource/ui_layout_resource_list.h"

#include "game/data/progress/content_progress.h"
#include "game/data/progress/player_progress.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/texture/texture_handle.h"
#include "game/ui/layout/layout_instance.h"
#include "tests/game/data/progress/progress_fixture.h"
#include "tests/game/ui/layout_fixture.h"
#include "tests/game/ui/resource/arriving_layout_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui_layout_resource_list_test {

constexpr uint32_t kLayout = 700;

class LayoutResourceListTest : public ::testing::Test {
protected:
    LayoutResourceListTest() {
        world.Register(kLayout, 1);
        list.SetLayoutManager(&world.manager);
        list.SetImmediateMode(true);
    }
    bool Loaded() { return world.manager.Entry(kLayout)->pool != nullptr; }

    test::LayoutWorld world;
    CUILayoutResourceList list;
};

TEST_F(LayoutResourceListTest, ALayoutStaysUntilItsLastTagReleasesOrAForcedRelease) {
    EXPECT_TRUE(list.RequestLoad(kLayout, 50));
    EXPECT_TRUE(list.RequestLoad(kLayout, 92));
    EXPECT_TRUE(Loaded());
    EXPECT_TRUE(list.RequestRelease(kLayout, 50, false));
    EXPECT_TRUE(Loaded());
    EXPECT_TRUE(list.RequestRelease(kLayout, 92, false));
    EXPECT_FALSE(Loaded());
    EXPECT_EQ(list.FindEntry(kLayout), nullptr);

    list.RequestLoad(kLayout, 50);
    list.RequestLoad(kLayout, 92);
    list.RequestRelease(kLayout, 7, true);
    EXPECT_FALSE(Loaded());
    EXPECT_FALSE(list.RequestLoad(1078, 1));
}

// Layout 701 is a texture set (package textures pkg_0, pkg_1; only pkg_1 carries a texture);
// layout 702 shows a picture pane "stl_face" (pane 1).
TEST_F(LayoutResourceListTest, TexturesOfAListedLayoutGoToPanesByIndex) {
    const char* picturePanes[] = {"Null_top", "stl_face"};
    const char* packageTextures[] = {"pkg_0", "pkg_1"};
    ASSERT_TRUE(RegisterLayout(701, nullptr, 0, nullptr, 0, nullptr, 0, packageTextures, 2, 1));
    ASSERT_TRUE(RegisterLayout(702, picturePanes, 2, nullptr, 0, nullptr, 0, nullptr, 0, 1));
    ASSERT_TRUE(list.RequestLoad(701, 50));
    EXPECT_EQ(list.FindResource(701, false), nullptr) << "pending";
    list.CompletePending();
    const auto* resource = static_cast<const SLayoutTextureResource*>(list.FindResource(701, false));
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(resource->layout, nullptr);
    jxgl::STextureSlot picture;
    picture.width = 48;
    ASSERT_NE(resource->layout->BindTextureResource("pkg_1", &picture, true), nullptr);

    CUILayoutInstance instance(&world.manager);
    instance.SetLayout(702, 1);
    ASSERT_TRUE(world.manager.RequestLayoutLoad(702));
    ASSERT_TRUE(instance.Bind(4, 0));
    EXPECT_TRUE(list.BindTextureToPane(&instance, 701, 1, 1));
    ASSERT_NE(instance.GetPaneTexture(1), nullptr);
    EXPECT_EQ(instance.GetPaneTexture(1)->object, &picture);
    const struct {
        uint32_t layoutId, pane, texture;
        const char* why;
    } refused[] = {{701, 1, 0, "pkg_0 carries no texture"}, {701, 1, 2, "past the package list"},
                   {701, 0, 1, "a null pane shows no texture"}, {703, 1, 1, "not in the list"}};
    for (const auto& c : refused) EXPECT_FALSE(list.BindTextureToPane(&instance, c.layoutId, c.pane, c.texture)) << c.why;
    EXPECT_FALSE(list.BindTextureToPane(nullptr, 701, 1, 1));

    // The set's last instance lets go: the manager unloads it although the list still holds
    // it, and the list hands out nothing that went with it.
    CUILayoutInstance user(&world.manager);
    user.SetLayout(701, 1);
    ASSERT_TRUE(user.Bind(0, 0));
    user.Unbind();
    ASSERT_EQ(world.manager.Entry(701)->pool, nullptr);
    EXPECT_EQ(list.FindResource(701, true), nullptr);
    EXPECT_FALSE(list.BindTextureToPane(&instance, 701, 1, 1));
    list.RequestRelease(701, 50, true);
    instance.Unbind();
}

TEST_F(LayoutResourceListTest, TagsPast250CountOnCounterZeroAndCountersSaturate) {
    list.RequestLoad(kLayout, 300);
    ASSERT_NE(list.FindEntry(kLayout), nullptr);
    EXPECT_EQ(list.FindEntry(kLayout)->counters[0], 1);
    for (int i = 0; i < 300; ++i) list.RequestLoad(kLayout, 5);
    EXPECT_EQ(list.FindEntry(kLayout)->counters[5], 255);
    list.RequestRelease(kLayout, 0, false);
    list.RequestRelease(kLayout, 5, false);
    EXPECT_TRUE(Loaded());  // tag 5 still counts 254
}

TEST_F(LayoutResourceListTest, AReleaseOfABoundLayoutWaitsForTheInstance) {
    list.RequestLoad(kLayout, 50);
    CUILayoutInstance instance(&world.manager);
    instance.SetLayout(kLayout, 1);
    ASSERT_TRUE(instance.Bind(0, 0));
    list.RequestRelease(kLayout, 50, true);
    EXPECT_TRUE(Loaded());
    EXPECT_NE(instance.GetPane(0), nullptr);
    instance.Unbind();
    EXPECT_FALSE(Loaded());
}

TEST_F(LayoutResourceListTest, QueuedRequestsWaitWhileHeldThenApplyInOrder) {
    list.SetImmediateMode(false);
    list.SetHeld(true);
    list.RequestLoad(kLayout, 50);
    list.RequestRelease(kLayout, 50, false);
    list.RequestLoad(kLayout, 92);
    list.ApplyQueued();
    EXPECT_EQ(list.QueuedCount(), 3u);
    EXPECT_FALSE(Loaded());
    list.SetHeld(false);
    list.ApplyQueued();
    EXPECT_EQ(list.QueuedCount(), 0u);
    // Loads first (50 and 92), completion, then the release of 50: 92 keeps it.
    EXPECT_TRUE(Loaded());
    EXPECT_NE(world.manager.Entry(kLayout)->state & kLayoutEntryLoaded, 0u);
    ASSERT_NE(list.FindEntry(kLayout), nullptr);
    EXPECT_EQ(list.FindEntry(kLayout)->pending, 0);
}

TEST_F(LayoutResourceListTest, QueuedLoadsAskForEveryFileAndTheFrameNeverWaitsForOne) {
    test::ArrivingLayoutFiles files;
    world.manager.SetLayoutFileSource(&files);
    constexpr uint32_t kFirst = 710, kCount = 12;
    for (uint32_t id = kFirst; id < kFirst + kCount; ++id) world.Register(id, 1);
    list.SetImmediateMode(false);
    for (uint32_t id = kFirst; id < kFirst + kCount; ++id) list.RequestLoad(id, kTitleLayoutTag);
    list.ApplyQueued();
    std::vector<std::string> asks;
    for (uint32_t id = kFirst; id < kFirst + kCount; ++id) asks.push_back("ask " + std::to_string(id));
    EXPECT_EQ(files.log, asks) << "every file asked for; none waited for or read";
    EXPECT_EQ(world.manager.PendingLoadCount(), kCount);
    EXPECT_FALSE(list.IsSettled(kFirst));
    EXPECT_EQ(list.FindResource(kFirst, true), nullptr);
    CUILayoutInstance instance(&world.manager);
    instance.SetLayout(int32_t(kFirst), 1);
    EXPECT_FALSE(instance.Bind(0, 0));
    EXPECT_EQ(instance.ErrorBits() & kLayoutErrorNotLoaded, 0u) << "on its way is no error";

    // Frames go on without waiting; what arrived is built and completed, the rest waits.
    list.ApplyQueued();
    for (uint32_t id = kFirst; id < kFirst + kCount / 2; ++id) files.arrived.insert(id);
    list.ApplyQueued();
    EXPECT_EQ(files.Count("wait"), 0u);
    EXPECT_EQ(world.manager.PendingLoadCount(), kCount / 2);
    EXPECT_TRUE(list.IsSettled(kFirst));
    EXPECT_NE(world.manager.Entry(kFirst)->state & kLayoutEntryLoaded, 0u);
    EXPECT_FALSE(list.IsSettled(kFirst + kCount - 1));
    EXPECT_TRUE(instance.Bind(0, 0));

    // Who needs the layouts at once waits a single time for all of them.
    list.CompletePending();
    EXPECT_EQ(files.Count("wait"), 1u);
    EXPECT_EQ(world.manager.PendingLoadCount(), 0u);
    for (uint32_t id = kFirst; id < kFirst + kCount; ++id) {
        EXPECT_TRUE(list.IsSettled(id)) << id;
        EXPECT_NE(world.manager.Entry(id)->pool, nullptr) << id;
        EXPECT_EQ(files.Count("read " + std::to_string(id)), 1u) << id;
    }
    EXPECT_TRUE(files.asked.empty()) << "each file given back once built";
    instance.Unbind();
    world.manager.SetLayoutFileSource(&world.files);
}

TEST_F(LayoutResourceListTest, APendingLoadReleasedGivesItsFileBackAndOneWithoutAFileSettlesUnloaded) {
    test::ArrivingLayoutFiles files;
    world.manager.SetLayoutFileSource(&files);
    constexpr uint32_t kUnregistered = 990;  // asked for, but no file comes
    list.SetImmediateMode(false);
    list.RequestLoad(kLayout, 50);
    list.RequestLoad(kUnregistered, 50);
    list.ApplyQueued();
    ASSERT_TRUE(world.manager.Entry(kLayout)->WaitsForFile());
    list.RequestRelease(kLayout, 50, false);
    list.ApplyQueued();
    EXPECT_EQ(list.FindEntry(kLayout), nullptr);
    EXPECT_EQ(world.manager.Entry(kLayout)->state, 0u);
    EXPECT_EQ(files.asked.count(kLayout), 0u) << "the file went back";
    EXPECT_EQ(files.Count("read 700"), 0u);
    EXPECT_TRUE(list.IsSettled(kUnregistered)) << "tried: a layout that cannot load keeps nobody waiting";
    EXPECT_EQ(world.manager.Entry(kUnregistered)->pool, nullptr);
    EXPECT_EQ(world.manager.PendingLoadCount(), 0u);
    world.manager.SetLayoutFileSource(&world.files);
}

TEST_F(LayoutResourceListTest, TitleListSettlesOnceTriedAndItsReleaseClearsTheMark) {
    // Two title layouts have files (the first of the list and the fixture's), still on their
    // way at first; the others of the list have none in this world and must not keep the list
    // unsettled.
    test::ArrivingLayoutFiles files;
    world.manager.SetLayoutFileSource(&files);
    const uint32_t title = uint32_t(GetTitleLayoutId(0));
    world.Register(title, 1);
    list.SetImmediateMode(false);
    EXPECT_FALSE(list.AreTitleLayoutsSettled());
    list.RequestTitleLayouts();
    EXPECT_TRUE(list.AreTitleLayoutsMarked());
    EXPECT_FALSE(list.AreTitleLayoutsSettled());  // queued
    list.SetHeld(true);
    list.ApplyQueued();
    EXPECT_FALSE(list.AreTitleLayoutsSettled());  // held
    list.SetHeld(false);
    list.ApplyQueued();
    EXPECT_FALSE(list.AreTitleLayoutsSettled());  // its file on its way
    EXPECT_EQ(files.asked.size(), size_t(231)) << "the whole list asked for in one frame";
    files.arrived.insert(title);
    list.ApplyQueued();
    EXPECT_FALSE(list.AreTitleLayoutsSettled()) << "the fixture's layout, also in the list, is on its way";
    files.arrived.insert(kLayout);
    list.ApplyQueued();
    EXPECT_TRUE(list.AreTitleLayoutsSettled());
    EXPECT_EQ(files.Count("wait"), 0u);
    EXPECT_NE(world.manager.Entry(title)->pool, nullptr);
    list.ReleaseTitleLayouts();
    EXPECT_FALSE(list.AreTitleLayoutsMarked());
    EXPECT_FALSE(list.AreTitleLayoutsSettled());
    list.ApplyQueued();
    EXPECT_EQ(list.FindEntry(title), nullptr);
    EXPECT_EQ(world.manager.Entry(title)->pool, nullptr);
    list.ReleaseTitleLayouts();  // without the mark: nothing queued
    EXPECT_EQ(list.QueuedCount(), 0u);
    world.manager.SetLayoutFileSource(&world.files);
}

TEST_F(LayoutResourceListTest, ResidentLayoutsCountOnlyOnceRequested) {
    EXPECT_FALSE(list.AreResidentLoaded());
    const struct {
        int32_t (*get)(int32_t);
        int32_t index, id;
    } cases[] = {{&GetStartupLayoutId, 0, 253},  {&GetStartupLayoutId, 35, 947}, {&GetStartupLayoutId, 36, -1},
                 {&GetTitleLayoutId, 0, 760},    {&GetTitleLayoutId, 230, 844},  {&GetTitleLayoutId, 231, -1},
                 {&GetResidentLayoutId, 77, 992}, {&GetResidentLayoutId, -1, -1}, {&GetResidentLayoutId, 78, -1}};
    for (const auto& c : cases) EXPECT_EQ(c.get(c.index), c.id) << c.index;
}

// Briefing and downloadable-horse lists over builder tables: officer 12 (player 0) has face
// still 41, whose still row names layouts 701 (first column), 702 (second) and 2000 (third,
// past the ids); horses 3 and 5 are of kinds 26 (still 703) and 27 (still 704), horse 6 of
// kind 25 (still 705, never requested).
class PreloadListTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& costumes = fx.Table(34);
        fx.Row(34, 199);
        for (uint32_t row = 0; row < 200; ++row) costumes.Set<int16_t>(row, 0, -1);
        costumes.Set<int16_t>(5, 0, 12);
        costumes.Set<uint8_t>(5, 16, 1);
        costumes.Set<uint8_t>(5, 15, 2);
        fx.Row(35, 2);
        fx.Table(35).Set<uint16_t>(2, 0, 41);
        auto& stills = fx.Table(204);
        fx.Row(204, 41);
        stills.Set<uint16_t>(41, 0, 701);
        stills.Set<uint16_t>(41, 2, 702);
        stills.Set<uint16_t>(41, 4, 2000);
        auto& horses = fx.Table(46);
        fx.Row(46, 31);
        horses.Set<uint8_t>(3, 4, 26);
        horses.Set<uint8_t>(5, 4, 27);
        horses.Set<uint8_t>(6, 4, 25);
        auto& horseStills = fx.Table(205);
        fx.Row(205, 31);
        horseStills.Set<uint16_t>(25, 0, 705);
        horseStills.Set<uint16_t>(26, 0, 703);
        horseStills.Set<uint16_t>(27, 0, 704);
        // Tutorials: row 32 has two pages (pictures 706, 707; the third title ends the list),
        // row 11 shows a movie (its picture 708 is not wanted), row 16 a picture past 1077.
        auto& tutorials = fx.Table(198);
        fx.Row(198, 149);
        for (uint32_t row = 0; row < 150; ++row) {
            for (uint32_t page = 0; page < 6; ++page) tutorials.Set<uint16_t>(row, 2 * page, 301);
            tutorials.Set<uint8_t>(row, 39, 255);
        }
        const uint32_t pages[][3] = {{32, 0, 706}, {32, 1, 707}, {32, 3, 709}, {11, 0, 708}, {16, 0, 1078}};
        for (const auto& p : pages) {
            tutorials.Set<uint16_t>(p[0], 2 * p[1], p[1] == 3 ? 301 : 5);
            tutorials.Set<uint16_t>(p[0], 24 + 2 * p[1], uint16_t(p[2]));
        }
        tutorials.Set<uint8_t>(11, 39, 82);
        ASSERT_TRUE(fx.Start());
        PlayerProgress()->common->selectedOfficer[0] = 12;
        PlayerProgress()->common->selectedOfficer[1] = 150;  // not playable
        for (uint32_t id = 701; id <= 708; ++id) world.Register(id, 1);
        list.SetLayoutManager(&world.manager);
        list.SetImmediateMode(true);
    }
    bool Loaded(uint32_t id) { return world.manager.Entry(id)->pool != nullptr; }

    test::ProgressFixture fx;  // its services (with a file system) first
    test::LayoutWorld world;
    CUILayoutResourceList list;
};

TEST_F(PreloadListTest, BriefingLayoutsFollowThePlayersOfficersStills) {
    const int32_t expected[6] = {701, -1, -1, -1, 702, -1};
    for (int32_t type = 0; type < 6; ++type) EXPECT_EQ(GetBriefingLayoutId(type), expected[type]) << type;
    EXPECT_EQ(GetBriefingLayoutId(6), -1);
    EXPECT_FALSE(list.AreBriefingLayoutsLoaded());
    list.RequestBriefingLayouts();
    EXPECT_TRUE(list.AreBriefingLayoutsLoaded());
    EXPECT_TRUE(Loaded(701) && Loaded(702));
    EXPECT_TRUE(Loaded(706) && Loaded(707)) << "the tutorial pages' pictures";
    EXPECT_FALSE(Loaded(708)) << "a tutorial with a movie";
    int32_t pictures[4] = {};
    EXPECT_EQ(GetBriefingTutorialLayoutIds(pictures, 4), 2u);
    EXPECT_EQ(pictures[1], 707);
    EXPECT_EQ(GetBriefingTutorialLayoutIds(pictures, 1), 1u) << "bounded by the room given";
    EXPECT_EQ(list.FindEntry(701)->counters[kBriefingLayoutTag], 1);
    list.RequestBriefingLayouts();  // once until released
    EXPECT_EQ(list.FindEntry(701)->counters[kBriefingLayoutTag], 1);

    PlayerProgress()->common->selectedOfficer[0] = 150;  // the release lets go of what it took
    list.ReleaseBriefingLayouts();
    EXPECT_FALSE(Loaded(701) || Loaded(702) || Loaded(706) || Loaded(707));
    EXPECT_FALSE(list.AreBriefingLayoutsLoaded());
}

TEST_F(PreloadListTest, DownloadableHorseStillsOnlyForInstalledKinds26And27) {
    SetHorseTypeFlagBit(26, 1, true);  // granted through content
    SetHorseTypeFlagBit(25, 1, true);
    list.RequestDlcHorseStills(true);
    EXPECT_TRUE(Loaded(703));
    EXPECT_FALSE(Loaded(704)) << "kind 27 not installed";
    EXPECT_FALSE(Loaded(705)) << "kind 25 has no downloadable still";
    EXPECT_EQ(list.FindEntry(703)->counters[kStartupLayoutTag], 1);
    list.RequestDlcHorseStills(false);
    EXPECT_FALSE(Loaded(703));
}

} // namespace ui_layout_resource_list_test
