// The layout resource chain on builder data: table 12 names a layout object, the layout
// database gives its layout file, the file's bytes build the manager's pool; each broken
// link answers no file and keeps nothing referenced. Request records and the shared
// off-screen object ride on the same chain.

#include "game/ui/resource/screen_layout_resource_loader.h"

#include "engine/core/database/object_database.h"
#include "engine/core/object/object_record.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/system/quon_system.h"
#include "engine/file/game/game_services.h"
#include "engine/scene/resource/engine_resource_types.h"
#include "engine/scl/system/static_screen_layout_entry.h"
#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/pane_kinds/pane_factory.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/layout/layout_registry.h"
#include "game/ui/resource/ui_layout_resource_list.h"
#include "tests/engine/core/memory_object_files.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/game/data/progress/progress_fixture.h"
#include "tests/game/ui/layout_fixture.h"
#include "tools/ui/ui_layout_database_writer.h"
#include "tools/ui/ui_layout_writer.h"

#include <gtest/gtest.h>

namespace screen_layout_resource_loader_test {

// Layout 28 (registry limit 3) and 0 (limit 20) are whole. Table 12 names objects for 3 (not
// in the database), 5 (its file left out of the package) and 9 (an object of another type);
// layout 1 has no row value.
class LayoutChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (uint32_t id : {28u, 0u, 3u, 5u, 9u}) fx.Row(12, id);
        for (uint32_t id : {28u, 0u, 3u, 5u, 9u}) fx.Table(12).Set<uint32_t>(id, 0, tools::UILayoutObjectName(id));
        ASSERT_TRUE(fx.Start(false));
        world.emplace();

        quon::SQuonSystemSetup setup;
        setup.mainAllocator = jxgl::EngineServices()->GetAllocator();
        setup.secondAllocator = setup.mainAllocator;
        setup.objectCapacity = 64;
        system = std::make_unique<quon::CQuonSystem>(setup);
        layoutFile = quon::GetEngineResourceTypeInfo(jxgl::scl::LayoutFileResourceTypeHash());
        ASSERT_NE(layoutFile, nullptr);
        ASSERT_TRUE(system->BeginTypeRegistration(64));
        for (quon::ITypeInfo* type : std::initializer_list<quon::ITypeInfo*>{&root, &object, &thing, &systemFolder, &databaseType, layoutFile}) {
            ASSERT_TRUE(quon::RegisterTypeInfo(system.get(), type->GetHash(), type));
        }
        ASSERT_TRUE(system->CloseTypeRegistration());
    }
    void TearDown() override {
        loader.reset();
        world.reset();
        if (system != nullptr) system->Shutdown();
    }

    /// The package: layouts 28, 0 and 5 in the database (5 without its file), an object of
    /// type Thing under 9's name, and the shared off-screen object when `shared`.
    void Open(bool shared = true, uint32_t additionalPanes = tools::kUILayoutAdditionalPanes) {
        tools::ObjectDatabaseSpec database = tools::UILayoutDatabase({28, 0, 5}, shared ? thing.GetHash() : 0,
                                                                     tools::kUILayoutAdditionalTextures, additionalPanes);
        database.entries.push_back(tools::InstanceEntry(tools::UILayoutObjectName(9), thing.GetHash(), {}));
        tools::PackageSpec package;
        tools::AddUILayoutResources(package, {28, 0, 5}, database);
        std::erase_if(package.resources, [](const tools::ResourceSpec& r) { return r.nameHash == tools::UILayoutFileName(5); });
        files.files["layouts.rdb"] = tools::BuildPackage(package);
        system->GetResourceManager().SetObjectFiles(&files);
        ASSERT_TRUE(system->OpenPackages(1, nullptr, nullptr, nullptr));
        ASSERT_TRUE(system->AddPackage("layouts.rdb", 0, 2));
        ASSERT_TRUE(system->BuildResourceIndex(16384));
        loader = std::make_unique<CScreenLayoutResourceLoader>(system.get(), &world->manager);
        world->manager.SetLayoutFileSource(loader.get());
    }
    uint32_t FileRefs(uint32_t id) { return system->FindResourceByHash(tools::UILayoutFileName(id))->GetRefCount(); }

    test::ProgressFixture fx;
    std::optional<test::LayoutWorld> world;
    testing_support::CMemoryObjectFiles files;
    quon::CObjectDatabaseFileTypeInfo databaseType;
    test::TestType systemFolder{"System", 0x60040AD6u, {quon::kObjectTypeHash}};
    test::TestType root{"TypeInfo", quon::kRootTypeHash, {}};
    test::TestType object{"Object", quon::kObjectTypeHash, {quon::kRootTypeHash}};
    test::TestType thing{"Thing", quon::TypePathHash("TypeInfo::Object::Thing"), {quon::kObjectTypeHash}};
    quon::ITypeInfo* layoutFile = nullptr;
    std::unique_ptr<quon::CQuonSystem> system;
    std::unique_ptr<CScreenLayoutResourceLoader> loader;
};

TEST_F(LayoutChainTest, ALayoutIdLoadsThroughTheTableTheDatabaseAndItsFile) {
    Open();
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    ASSERT_TRUE(loader->GetLayoutFile(28, &data, &size));
    const std::vector<uint8_t> expected = tools::BuildUILayoutFile(28);
    ASSERT_EQ(size, expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data));
    EXPECT_EQ(FileRefs(28), 1u) << "held while the caller builds";
    loader->ReleaseLayoutFile(28);
    EXPECT_EQ(FileRefs(28), 0u);

    // Through the manager: a pool of the registry's limit, texture resources for the
    // language (English: set 2), the file given back once built.
    ASSERT_TRUE(world->manager.RequestLayoutLoad(28));
    EXPECT_EQ(world->manager.ServicePendingLoads(true), 0u);
    const SLayoutManagerEntry* entry = world->manager.Entry(28);
    EXPECT_EQ(entry->poolSize, uint32_t(GetLayoutRegistryEntry(28).instanceLimit));
    EXPECT_EQ(FileRefs(28), 0u);
    const auto* base = static_cast<const SLayoutTextureResource*>(entry->baseTextures);
    const auto* localized = static_cast<const SLayoutTextureResource*>(entry->localizedTextures);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(localized, nullptr);
    EXPECT_EQ(base->languageSet, 0u);
    EXPECT_EQ(localized->languageSet, 2u);
    EXPECT_EQ(localized->layoutId, 28u);
    world->manager.UnloadLayout(28);
    EXPECT_EQ(world->manager.Entry(28)->baseTextures, nullptr);
}

TEST_F(LayoutChainTest, EachBrokenLinkAnswersNoFileAndKeepsNothing) {
    Open();
    const struct {
        uint32_t id;
        const char* link;
    } cases[] = {{1, "no row value"}, {3, "no object in the database"}, {5, "no file resource"},
                 {9, "an object of another type"}, {1078, "past the ids"}};
    for (const auto& c : cases) {
        const uint8_t* data = reinterpret_cast<const uint8_t*>(&c);
        uint64_t size = 7;
        EXPECT_FALSE(loader->GetLayoutFile(c.id, &data, &size)) << c.link;
        EXPECT_EQ(data, nullptr) << c.link;
        EXPECT_EQ(size, 0u) << c.link;
        EXPECT_FALSE(world->manager.RequestLayoutLoad(c.id)) << c.link;
        if (c.id < 1078) {
            EXPECT_EQ(world->manager.Entry(c.id)->pool, nullptr) << c.link;
        }
    }
    // Without the database (a system with no packages) nothing loads either.
    CScreenLayoutResourceLoader bare(nullptr, &world->manager);
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    EXPECT_FALSE(bare.GetLayoutFile(28, &data, &size));
}

TEST_F(LayoutChainTest, RequestRecordsHoldEachLayoutOnceAndAFailedLoadFreesItsRecord) {
    Open();
    ASSERT_TRUE(loader->RequestLayoutLoad(28));
    ASSERT_TRUE(loader->RequestLayoutLoad(28));
    EXPECT_EQ(loader->Request(0).layoutId, 28);
    EXPECT_EQ(loader->Request(0).started, 1);
    world->manager.ServicePendingLoads(true);
    EXPECT_EQ(loader->Request(0).resultCount, 3u);
    EXPECT_EQ(loader->Request(1).layoutId, -1) << "asked for twice, recorded once";

    EXPECT_FALSE(loader->RequestLayoutLoad(5));
    EXPECT_EQ(loader->Request(1).layoutId, -1) << "the failed load gave its record back";
    EXPECT_FALSE(loader->RequestLayoutLoad(1078));

    // The manager unloads 28 by itself (as after its last instance): asked for again, it loads.
    world->manager.UnloadLayout(28);
    ASSERT_TRUE(loader->RequestLayoutLoad(28));
    world->manager.ServicePendingLoads(true);
    EXPECT_NE(world->manager.Entry(28)->pool, nullptr);
    EXPECT_EQ(loader->Request(0).resultCount, 3u);

    ASSERT_TRUE(loader->RequestLayoutLoad(0));
    world->manager.ServicePendingLoads(true);
    EXPECT_EQ(loader->Request(1).resultCount, 20u);
    EXPECT_TRUE(loader->Unload(28));
    EXPECT_EQ(world->manager.Entry(28)->pool, nullptr);
    EXPECT_EQ(loader->Request(0).layoutId, -1);
    EXPECT_FALSE(loader->Unload(28));
    EXPECT_NE(world->manager.Entry(0)->pool, nullptr) << "the other layout stays";
}

TEST_F(LayoutChainTest, TheSharedOffScreenObjectIsKeptOnlyWhenItGetsAnInstance) {
    Open();
    loader->KeepSharedOffScreenObject();
    auto* kept = static_cast<quon::CObjectRecord*>(loader->SharedOffScreenObject());
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept->instance, nullptr);
    loader->KeepSharedOffScreenObject();
    EXPECT_EQ(loader->SharedOffScreenObject(), kept) << "kept once";
    loader->ReleaseSharedOffScreenObject();
    EXPECT_EQ(loader->SharedOffScreenObject(), nullptr);

    thing.createResult = false;
    loader->KeepSharedOffScreenObject();
    EXPECT_EQ(loader->SharedOffScreenObject(), nullptr);
}

TEST_F(LayoutChainTest, ADatabaseWithoutTheSharedObjectStillLoadsLayouts) {
    Open(false);
    loader->KeepSharedOffScreenObject();
    EXPECT_EQ(loader->SharedOffScreenObject(), nullptr);
    EXPECT_TRUE(world->manager.RequestLayoutLoad(28));
}

TEST_F(LayoutChainTest, ListInstancesAndObjectsLoadAndUnloadThroughTheRequestRecords) {
    Open();
    CUILayoutResourceList list;
    list.SetLayoutManager(&world->manager);
    list.SetImmediateMode(true);
    ASSERT_TRUE(list.RequestLoad(28, 50));
    EXPECT_EQ(loader->Request(0).layoutId, 28) << "the list's load is recorded";
    list.CompletePending();
    EXPECT_NE(world->manager.Entry(28)->pool, nullptr);
    ASSERT_TRUE(list.RequestRelease(28, 50, false));
    EXPECT_EQ(loader->Request(0).layoutId, -1) << "the list's unload frees the record";
    EXPECT_EQ(world->manager.Entry(28)->pool, nullptr);

    // A release while an instance shows the layout: the record stays until the instance lets
    // go, then the manager's own unload frees it.
    ASSERT_TRUE(list.RequestLoad(28, 50));
    list.CompletePending();
    CUILayoutInstance instance(&world->manager);
    instance.SetLayout(28, 1);
    ASSERT_TRUE(instance.Bind(0, 0));
    ASSERT_TRUE(list.RequestRelease(28, 50, false));
    EXPECT_NE(world->manager.Entry(28)->pool, nullptr);
    EXPECT_EQ(loader->Request(0).layoutId, 28);
    instance.Unbind();
    EXPECT_EQ(world->manager.Entry(28)->pool, nullptr);
    EXPECT_EQ(loader->Request(0).layoutId, -1);

    // A layout loaded through the manager's own load (an object's Init) and unloaded by the
    // last instance's unbind loads again when asked for.
    ASSERT_TRUE(world->manager.LoadLayout(0));
    EXPECT_EQ(loader->Request(0).layoutId, 0);
    world->manager.ServicePendingLoads(true);
    instance.SetLayout(0, 1);
    ASSERT_TRUE(instance.Bind(0, 0));
    instance.Unbind();
    EXPECT_EQ(loader->Request(0).layoutId, -1);
    ASSERT_TRUE(world->manager.LoadLayout(0));
    world->manager.ServicePendingLoads(true);
    EXPECT_NE(world->manager.Entry(0)->pool, nullptr);
    world->manager.ReleaseLayout(0);
    EXPECT_EQ(world->manager.Entry(0)->pool, nullptr);
    EXPECT_EQ(loader->Request(0).layoutId, -1);
}

TEST_F(LayoutChainTest, LayoutObjectsGetTheRunTimeRoomTheirLayoutObjectAsksFor) {
    Open(true, 2);
    uint32_t textures = 0, panes = 99;
    ASSERT_TRUE(loader->GetLayoutRoom(28, &textures, &panes));
    EXPECT_EQ(textures, tools::kUILayoutAdditionalTextures);
    EXPECT_EQ(panes, 2u);
    EXPECT_FALSE(loader->GetLayoutRoom(1, &textures, &panes)) << "no row value: the manager's defaults hold";
    ASSERT_TRUE(world->manager.LoadLayout(28));
    world->manager.ServicePendingLoads(true);
    const jxgl::scl::SPaneCreateParams params;
    jxgl::scl::CLayout* layout = world->manager.Entry(28)->pool[0];
    EXPECT_NE(layout->AddDynamicPane("extra", 0, params, 0), nullptr);
    EXPECT_NE(layout->AddDynamicPane("extra", 0, params, 0), nullptr);
    EXPECT_EQ(layout->AddDynamicPane("one too many", 0, params, 0), nullptr);
}

TEST_F(LayoutChainTest, ALayoutObjectAskingForAbsurdRoomIsCappedAndStillLoads) {
    Open(true, 0x7FFFFFFFu);
    ASSERT_TRUE(world->manager.LoadLayout(28));
    world->manager.ServicePendingLoads(true);
    EXPECT_NE(world->manager.Entry(28)->pool, nullptr);
}

TEST_F(LayoutChainTest, QueuedLayoutsAreAllAskedForInOneFrameAndBuiltAfterOneWait) {
    Open();
    CUILayoutResourceList list;
    list.SetLayoutManager(&world->manager);
    list.RequestLoad(28, 50);
    list.RequestLoad(0, 50);
    list.ApplyQueued();
    // The frame waited for nothing: each layout is built (its file came in time) or holds
    // its file's reference, so both loads are under way at once.
    for (uint32_t id : {28u, 0u}) {
        const SLayoutManagerEntry* entry = world->manager.Entry(id);
        EXPECT_TRUE(entry->pool != nullptr || (entry->WaitsForFile() && FileRefs(id) == 1)) << id;
        EXPECT_TRUE(entry->pool != nullptr || list.FindEntry(id)->pending != 0) << id;
    }
    EXPECT_EQ(loader->Request(0).started + loader->Request(1).started, 2);
    list.CompletePending();
    for (uint32_t id : {28u, 0u}) {
        EXPECT_NE(world->manager.Entry(id)->pool, nullptr) << id;
        EXPECT_TRUE(list.IsSettled(id)) << id;
        EXPECT_EQ(FileRefs(id), 0u) << id;
    }
    EXPECT_EQ(loader->Request(0).resultCount, 3u) << "the record notes what the late build gave";
    EXPECT_EQ(loader->Request(1).resultCount, 20u);

    // A release before the file came gives the file back and frees the record.
    list.SetImmediateMode(true);
    list.RequestRelease(28, 50, false);
    ASSERT_TRUE(list.RequestLoad(28, 50));
    list.RequestRelease(28, 50, false);
    EXPECT_EQ(world->manager.Entry(28)->pool, nullptr);
    EXPECT_FALSE(world->manager.Entry(28)->WaitsForFile());
    EXPECT_EQ(FileRefs(28), 0u);
    EXPECT_EQ(loader->Request(0).layoutId, -1);
}

} // namespace screen_layout_resource_loader_test
