// The type registry: every refusal, lookups before and after the close, the property layout
// index and the record index of loaded databases.

#include "engine/core/object/type_registry.h"

#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace type_registry_test {

namespace {

using quon::RegisterTypeInfo;

class TypeRegistryTest : public ::testing::Test {
protected:
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
};

TEST_F(TypeRegistryTest, RefusesRegistrationWhileNotOpen) {
    EXPECT_FALSE(RegisterTypeInfo(system, quon::kRootTypeHash, &fixture.root));  // never opened
    ASSERT_TRUE(system->BeginTypeRegistration(8));
    ASSERT_TRUE(system->CloseTypeRegistration());
    EXPECT_FALSE(RegisterTypeInfo(system, quon::kRootTypeHash, &fixture.root));  // closed
    EXPECT_EQ(fixture.root.attaches, 0);
}

TEST_F(TypeRegistryTest, RefusesRegistrationWhileTheMainLoopRuns) {
    ASSERT_TRUE(system->BeginTypeRegistration(8));
    system->StateWord().fetch_or(quon::kStateRunning);
    EXPECT_FALSE(RegisterTypeInfo(system, quon::kRootTypeHash, &fixture.root));
    EXPECT_FALSE(system->CloseTypeRegistration());
    system->StateWord().fetch_and(~quon::kStateRunning);
}

TEST_F(TypeRegistryTest, CapacitySixteenIsOneLevelAndTheSeventeenthIsRefused) {
    ASSERT_TRUE(system->BeginTypeRegistration(16));
    ASSERT_TRUE(RegisterTypeInfo(system, quon::kRootTypeHash, &fixture.root));
    std::vector<std::unique_ptr<test::TestType>> types;
    for (std::uint32_t i = 1; i < 16; ++i) {
        types.push_back(std::make_unique<test::TestType>("T", 0x1000 + i, std::vector<std::uint32_t>{quon::kRootTypeHash}));
        ASSERT_TRUE(RegisterTypeInfo(system, 0x1000 + i, types.back().get()));
    }
    test::TestType extra("Extra", 0x2000, {quon::kRootTypeHash});
    EXPECT_FALSE(RegisterTypeInfo(system, 0x2000, &extra));
    EXPECT_EQ(extra.attaches, 0);
    EXPECT_EQ(system->GetTypeCount(), 16u);
    ASSERT_TRUE(system->CloseTypeRegistration());
    for (std::uint32_t i = 1; i < 16; ++i) EXPECT_EQ(system->FindTypeInfo(0x1000 + i), types[i - 1].get());
    EXPECT_EQ(system->FindTypeInfo(0x2000), nullptr);
    system->Shutdown();  // detaches the local types while they live
}

TEST_F(TypeRegistryTest, RefusesEachBadRegistrationWithoutChangingTheCount) {
    ASSERT_TRUE(system->BeginTypeRegistration(8));
    ASSERT_TRUE(RegisterTypeInfo(system, quon::kRootTypeHash, &fixture.root));
    ASSERT_TRUE(RegisterTypeInfo(system, quon::kObjectTypeHash, &fixture.object));

    // The reserved filler key.
    EXPECT_FALSE(RegisterTypeInfo(system, 0xFFFFFFFFu, &fixture.thing));
    // A parentless type that is not the root, even under a fresh hash.
    test::TestType parentless("Loose", 0x5555, {});
    EXPECT_FALSE(RegisterTypeInfo(system, 0x5555, &parentless));
    // A hash already registered (whatever type comes with it).
    EXPECT_FALSE(RegisterTypeInfo(system, quon::kObjectTypeHash, &fixture.thing));
    // Attach refusing.
    test::TestType refusing("Refusing", 0x6666, {quon::kObjectTypeHash});
    refusing.attachResult = false;
    EXPECT_FALSE(RegisterTypeInfo(system, 0x6666, &refusing));
    EXPECT_EQ(refusing.attaches, 1);
    EXPECT_EQ(system->GetTypeCount(), 2u);
    // Null arguments.
    EXPECT_FALSE(RegisterTypeInfo(system, 0x7777, nullptr));
    EXPECT_FALSE(RegisterTypeInfo(nullptr, 0x7777, &fixture.thing));

    // The hash passed in counts, not the type's own.
    ASSERT_TRUE(RegisterTypeInfo(system, 0x6666, &fixture.thing));
    ASSERT_TRUE(system->CloseTypeRegistration());
    EXPECT_EQ(system->FindTypeInfo(0x6666), &fixture.thing);
    EXPECT_EQ(system->FindTypeInfo(fixture.thing.GetHash()), nullptr);
    EXPECT_EQ(system->FindTypeInfo(0x5555), nullptr);
}

TEST_F(TypeRegistryTest, LookupsAnswerNullBeforeTheClose) {
    ASSERT_TRUE(system->BeginTypeRegistration(8));
    ASSERT_TRUE(RegisterTypeInfo(system, quon::kRootTypeHash, &fixture.root));
    ASSERT_TRUE(RegisterTypeInfo(system, quon::kObjectTypeHash, &fixture.object));
    EXPECT_EQ(system->GetTypeInfo(quon::kRootTypeHash), nullptr);
    EXPECT_EQ(system->GetTypeInfo(quon::kObjectTypeHash), nullptr);
    EXPECT_EQ(system->GetTypeInfo(0), nullptr);
    ASSERT_TRUE(system->CloseTypeRegistration());
    EXPECT_EQ(system->GetTypeInfo(quon::kRootTypeHash), &fixture.root);
    EXPECT_EQ(system->FindTypeInfo(quon::kObjectTypeHash), &fixture.object);
    EXPECT_EQ(system->GetTypeInfo(0), nullptr);
    EXPECT_EQ(system->GetTypeInfo(0xFFFFFFFFu), nullptr);
}

TEST_F(TypeRegistryTest, BeginIsRefusedOnceARegistryWasOpened) {
    ASSERT_TRUE(system->BeginTypeRegistration(4));
    EXPECT_FALSE(system->BeginTypeRegistration(4));  // open
    ASSERT_TRUE(system->CloseTypeRegistration());
    EXPECT_FALSE(system->BeginTypeRegistration(4));  // no reopening, even of an empty registry
    EXPECT_FALSE(system->CloseTypeRegistration());
}

TEST_F(TypeRegistryTest, ManyTypesAreAllFoundAfterTheClose) {
    constexpr std::uint32_t kCount = 2048;
    ASSERT_TRUE(system->BeginTypeRegistration(kCount));
    ASSERT_TRUE(RegisterTypeInfo(system, quon::kRootTypeHash, &fixture.root));
    std::vector<std::unique_ptr<test::TestType>> types;
    for (std::uint32_t i = 1; i < kCount; ++i) {
        const std::uint32_t hash = quon::TypePathHash(("TypeInfo::T" + std::to_string(i)).c_str());
        types.push_back(std::make_unique<test::TestType>("T", hash, std::vector<std::uint32_t>{quon::kRootTypeHash}));
        ASSERT_TRUE(RegisterTypeInfo(system, hash, types.back().get()));
    }
    ASSERT_TRUE(system->CloseTypeRegistration());
    for (const auto& type : types) EXPECT_EQ(system->FindTypeInfo(type->GetHash()), type.get());
    system->Shutdown();  // detaches the local types while they live
}

class RecordingRenderer : public quon::CRendererBase {
public:
    void Flush(bool full) override { flushes.push_back(full); }
    bool TryLockRender() override { return !locked; }
    void UnlockRender() override { ++unlocks; }
    void OnTypesRegistered(quon::CQuonSystem* system) override {
        ++registered;
        sawRootType = system->FindTypeInfo(quon::kRootTypeHash) != nullptr;
    }
    std::vector<bool> flushes;
    bool locked = false;
    int unlocks = 0;
    int registered = 0;
    bool sawRootType = false;
};

TEST(TypeRegistryClose, TellsTheRendererOnceTheTypesCanBeFound) {
    RecordingRenderer renderer;
    {
        test::QuonSystemFixture fixture(0, &renderer);
        fixture.Register({&fixture.root});
        EXPECT_EQ(renderer.registered, 1);
        EXPECT_TRUE(renderer.sawRootType);
    }
}

TEST(PropertyLayoutIndex, HoldsTheLayoutOfInstantiableObjectTypesOnly) {
    test::TestType folder{"Folder", quon::kFolderTypeHash, {quon::kObjectTypeHash}};
    test::TestType outside{"Outside", 0x4444, {quon::kRootTypeHash}};  // not an object type
    test::TestType bare{"Bare", 0x5555, {quon::kObjectTypeHash}};    // writes no layout
    test::QuonSystemFixture fixture(quon::kConfigPropertyTables);
    fixture.thing.layout = {test::Declared(quon::MakeTypeCode(8, 1), "Speed"),
                            test::Declared(quon::MakeTypeCode(5, 1), "Target")};
    fixture.thing.layout[0].annotation = 0;  // offsets in the instance
    fixture.thing.layout[1].annotation = 4;
    folder.nullType = true;
    folder.layout = fixture.thing.layout;
    outside.layout = fixture.thing.layout;
    fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &folder, &outside, &bare});

    const quon::SLayoutIndexItem* item = fixture.system->FindLayoutDescriptors(fixture.thing.GetHash());
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->count, 2u);
    EXPECT_EQ(item->first[0].nameHash, quon::TypePathHash("Speed"));
    EXPECT_EQ(item->first[1].annotation, 4u);
    EXPECT_EQ(fixture.system->FindLayoutDescriptors(quon::kFolderTypeHash), nullptr);
    EXPECT_EQ(fixture.system->FindLayoutDescriptors(0x4444), nullptr);
    EXPECT_EQ(fixture.system->FindLayoutDescriptors(0x5555), nullptr);
}

TEST(PropertyLayoutIndex, NotBuiltWithoutPropertyTables) {
    test::QuonSystemFixture fixture;
    fixture.thing.layout = {test::Declared(quon::MakeTypeCode(8, 1), "Speed")};
    fixture.Register({&fixture.root, &fixture.object, &fixture.thing});
    EXPECT_EQ(fixture.system->FindLayoutDescriptors(fixture.thing.GetHash()), nullptr);
}

// Database records: {u32, u32, byte length, key, payload...}, next at the length rounded to 4.
std::vector<std::uint32_t> MakeRecords(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& keyAndLength) {
    std::vector<std::uint32_t> words;
    for (auto [key, length] : keyAndLength) {
        const std::size_t start = words.size();
        words.resize(start + (length + 3) / 4, 0xABABABABu);
        words[start] = 0;
        words[start + 1] = 0;
        words[start + 2] = length;
        words[start + 3] = key;
    }
    return words;
}

TEST(DatabaseRecordIndex, FindsEveryRecordByItsKey) {
    const auto records = MakeRecords({{30, 16}, {10, 21}, {20, 40}, {0x80000000u, 16}});
    const std::uint32_t header[7] = {1, 2, 3, 4, 4, 6, 7};  // word 4: the record count
    const std::uint64_t size = quon::DatabaseRecordIndexSize(4);
    std::vector<std::uint64_t> memory(size / 8 + 8);
    auto* aligned = reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(memory.data()) + 63) & ~std::uintptr_t{63});
    quon::SDatabaseRecordIndex index;
    ASSERT_EQ(quon::BuildDatabaseRecordIndex(&index, header, records.data(), records.size() * 4, aligned, size, true),
              &index);
    EXPECT_EQ(index.flags, 0x80000000u);
    EXPECT_EQ(index.header[6], 7u);
    const auto* base = reinterpret_cast<const std::uint8_t*>(records.data());
    EXPECT_EQ(quon::FindDatabaseRecord(index, 30), base);
    EXPECT_EQ(quon::FindDatabaseRecord(index, 10), base + 16);
    EXPECT_EQ(quon::FindDatabaseRecord(index, 20), base + 16 + 24);
    EXPECT_EQ(quon::FindDatabaseRecord(index, 0x80000000u), base + 16 + 24 + 40);
    EXPECT_EQ(quon::FindDatabaseRecord(index, 40), nullptr);
}

TEST(DatabaseRecordIndex, RefusesRecordsThatLeaveTheirBytes) {
    auto records = MakeRecords({{1, 16}, {2, 16}});
    records[4 + 2] = 4096;  // the second record claims more than is there
    const std::uint32_t header[7] = {0, 0, 0, 0, 2, 0, 0};
    const std::uint64_t size = quon::DatabaseRecordIndexSize(2);
    std::vector<std::uint64_t> memory(size / 8 + 8);
    quon::SDatabaseRecordIndex index;
    EXPECT_EQ(quon::BuildDatabaseRecordIndex(&index, header, records.data(), records.size() * 4, memory.data(), size,
                                             false),
              nullptr);
    const std::uint32_t tooMany[7] = {0, 0, 0, 0, 3, 0, 0};
    auto fine = MakeRecords({{1, 16}, {2, 16}});
    EXPECT_EQ(quon::BuildDatabaseRecordIndex(&index, tooMany, fine.data(), fine.size() * 4, memory.data(),
                                             quon::DatabaseRecordIndexSize(3), false),
              nullptr);
}

TEST(DatabaseRecordIndex, RefusesRepeatedAndReservedKeys) {
    const std::uint32_t header[7] = {0, 0, 0, 0, 2, 0, 0};
    const std::uint64_t size = quon::DatabaseRecordIndexSize(2);
    std::vector<std::uint64_t> memory(size / 8 + 8);
    for (auto keys : {std::pair<std::uint32_t, std::uint32_t>{5, 5}, {5, 0xFFFFFFFFu}}) {
        const auto records = MakeRecords({{keys.first, 16}, {keys.second, 16}});
        quon::SDatabaseRecordIndex index;
        EXPECT_EQ(quon::BuildDatabaseRecordIndex(&index, header, records.data(), records.size() * 4, memory.data(),
                                                 size, false),
                  nullptr)
            << keys.second;
    }
}

} // namespace

}  // namespace type_registry_test
