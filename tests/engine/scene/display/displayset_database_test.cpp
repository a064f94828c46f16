// Displaysets created from builder-made object databases: a ShaderBindTables object whose
// slots follow the property order around an empty hash, its refusal of a missing resource
// without leaving references, and a Model displayset taking its model data and bind table.

#include "engine/core/database/object_database.h"
#include "engine/core/database/object_handle.h"
#include "engine/core/object/object_record.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/core/system/quon_system.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/display/displayset_catalogue.h"
#include "engine/scene/display/displayset_instance.h"
#include "engine/scene/display/displayset_setup.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tools/scene/displayset_database_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace displayset_database_test {

constexpr std::uint32_t kTableA = 0x7A000001u, kTableB = 0x7A000002u, kModelData = 0x7A000003u,
                        kMissing = 0x7A0000FFu;
constexpr std::uint32_t kTables = 0xB1000001u, kBroken = 0xB1000002u, kModel = 0xB1000003u;

class DisplaysetDatabase : public testing::Test {
protected:
    void SetUp() override {
        fixture.Register({&fixture.root, &fixture.object, &object3D, &displayset,
                          quon::GetDisplaysetTypeInfo(quon::kShaderBindTablesTypeHash),
                          quon::GetDisplaysetTypeInfo(quon::kModelDisplaysetTypeHash)});
        std::vector<quon::SResourceTableRecord> records;
        for (std::uint32_t h : {kTableA, kTableB, kModelData}) records.push_back({h, 0xAAAA, 3u << 24});
        ASSERT_TRUE(system->GetResourceManager().BuildTable(system, records.data(), 3));
        tools::DisplaysetObjectsSpec spec;
        spec.ShaderBindTables(kTables, {kTableA, 0, kTableB})
            .ShaderBindTables(kBroken, {kTableA, 0, kMissing})
            .Model(kModel, kModelData, kTableA);
        bytes = tools::BuildDisplaysetDatabase(spec);
        jxgl::CMemoryInputStream stream;
        ASSERT_TRUE(jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size()));
        database = quon::CObjectDatabase::Load(stream, &fixture.services.Allocator(), 0, false);
        ASSERT_NE(database, nullptr);
    }
    void TearDown() override {
        for (std::uint32_t h : {kTableA, kTableB, kModelData}) system->FindResourceByHash(h)->data.store(nullptr);
        quon::CObjectDatabase::Release(database, &fixture.services.Allocator());
    }
    quon::CObjectRecord* Create(std::uint32_t name) {
        return quon::CreateObjectFromEntry(system, nullptr, database->FindEntry(name), nullptr);
    }
    std::uint32_t Refs(std::uint32_t hash) { return system->FindResourceByHash(hash)->GetRefCount(); }

    test::TestType object3D{"3D", quon::k3DFolderTypeHash, {quon::kObjectTypeHash}};
    test::TestType displayset{"Displayset", quon::kDisplaysetFolderTypeHash, {quon::k3DFolderTypeHash}};
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
    std::vector<std::uint8_t> bytes;
    quon::CObjectDatabase* database = nullptr;
    int payload[2] = {};
};

TEST_F(DisplaysetDatabase, ShaderBindTablesKeepTheirSlotsAroundAnEmptyHash) {
    quon::CObjectRecord* record = Create(kTables);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Refs(kTableA), 1u);
    EXPECT_EQ(Refs(kTableB), 1u);
    EXPECT_FALSE(record->ProceedSetup(nullptr, system)) << "the tables are not loaded yet";
    system->FindResourceByHash(kTableA)->data.store(&payload[0]);
    system->FindResourceByHash(kTableB)->data.store(&payload[1]);
    EXPECT_TRUE(record->ProceedSetup(nullptr, system));
    auto* instance = static_cast<quon::DisplaysetInstance*>(record->instance);
    const quon::SDisplaysetSetupMembers* m = instance->GetSetupMembers();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->tableCount, 3u);
    EXPECT_EQ(m->tables[0], &payload[0]);
    EXPECT_EQ(m->tables[1], nullptr);
    EXPECT_EQ(m->tables[2], &payload[1]) << "B keeps the third slot";
    record->Release(nullptr, system);
    EXPECT_EQ(Refs(kTableA), 0u);
    EXPECT_EQ(Refs(kTableB), 0u);
}

TEST_F(DisplaysetDatabase, AMissingTableFailsTheCreateWithoutKeepingReferences) {
    const std::uint64_t used = fixture.services.Allocator().GetUsedSize();
    EXPECT_EQ(Create(kBroken), nullptr);
    EXPECT_EQ(Refs(kTableA), 0u);
    EXPECT_EQ(fixture.services.Allocator().GetUsedSize(), used);
}

TEST_F(DisplaysetDatabase, AModelTakesItsModelDataAndBindTable) {
    quon::CObjectRecord* record = Create(kModel);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Refs(kModelData), 1u);
    EXPECT_EQ(Refs(kTableA), 1u);
    auto* instance = static_cast<quon::DisplaysetInstance*>(record->instance);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetPrimaryResource(system), nullptr) << "not loaded yet";
    record->Release(nullptr, system);
    EXPECT_EQ(Refs(kModelData), 0u);
}

} // namespace displayset_database_test
