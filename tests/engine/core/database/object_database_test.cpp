// Object database files: builder round trips, refusals of everything that leaves the file,
// and the resolution of entries through reference chains into value lists.

#include "engine/core/database/object_database.h"
#include "engine/core/resource/resource_load_request.h"

#include "tests/engine/core/data_file_test_allocator.h"
#include "tests/engine/core/object_database_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace object_database_test {

namespace {

using quon::CObjectDatabase;
using test::kColour;
using test::kSizes;
using test::kThingType;

void Poke(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

tools::ObjectDatabaseSpec Sample() {
    tools::ObjectDatabaseSpec spec;
    spec.bindingHash = 0xB1B1u;
    spec.entries = {
        tools::InstanceEntry(0x300u, kThingType,
                             {tools::U32Property(kColour, {7}), tools::U32Property(kSizes, {1, 2, 3})}),
        tools::ReferenceEntry(0x100u, 0xD00Du, 0x300u, {tools::U32Property(kColour, {9})}),
        tools::InstanceEntry(0x200u, kThingType, {}),
    };
    spec.entries[0].properties.push_back({1, 3, 0xABCu, {1, 2, 3}});  // three u8: values stay unpadded
    return spec;
}

class ObjectDatabaseFileTest : public ::testing::Test {
protected:
    CObjectDatabase* Load(const std::vector<std::uint8_t>& bytes, std::uint32_t configFlags = 0, bool lazy = false) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        CObjectDatabase* database = CObjectDatabase::Load(stream, &services.Allocator(), configFlags, lazy);
        if (database != nullptr) loaded.push_back(database);
        return database;
    }
    void TearDown() override {
        for (CObjectDatabase* database : loaded) CObjectDatabase::Release(database, &services.Allocator());
    }

    test::ServicesInBlock services{std::size_t{8} << 20};
    std::vector<CObjectDatabase*> loaded;
};

TEST_F(ObjectDatabaseFileTest, BuilderOutputReadsBackEntryForEntry) {
    const tools::ObjectDatabaseSpec spec = Sample();
    CObjectDatabase* database = Load(tools::BuildObjectDatabase(spec), 0, true);
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->GetEntryCount(), 3u);
    EXPECT_EQ(database->GetBindingHash(), 0xB1B1u);
    EXPECT_EQ(database->GetFlags(), 0x80000000u);
    // Index order is ascending name hash.
    EXPECT_EQ(database->GetNameHashAt(0), 0x100u);
    EXPECT_EQ(database->GetNameHashAt(2), 0x300u);
    EXPECT_EQ(database->GetEntryAt(3), nullptr);
    EXPECT_EQ(database->FindEntry(0x999u), nullptr);

    for (const tools::ObjectEntrySpec& entry : spec.entries) {
        quon::SObjectEntryView view;
        ASSERT_TRUE(quon::ParseObjectEntry(database->FindEntry(entry.nameHash), view));
        EXPECT_EQ(view.nameHash, entry.nameHash);
        EXPECT_EQ(view.IsReference(), entry.magic == "RDOJ");
        EXPECT_EQ(view.typeHash, entry.typeHash);
        EXPECT_EQ(view.databaseHash, entry.databaseHash);
        EXPECT_EQ(view.entryHash, entry.entryHash);
        ASSERT_EQ(view.propertyCount, entry.properties.size());
        const std::uint8_t* data = view.values;
        for (std::uint32_t k = 0; k < view.propertyCount; ++k) {
            std::uint32_t type = 0, count = 0, name = 0;
            view.GetProperty(k, &type, &count, &name);
            EXPECT_EQ(type, entry.properties[k].elementType);
            EXPECT_EQ(count, entry.properties[k].count);
            EXPECT_EQ(name, entry.properties[k].nameHash);
            EXPECT_EQ(std::vector<std::uint8_t>(data, data + entry.properties[k].bytes.size()), entry.properties[k].bytes);
            data += entry.properties[k].bytes.size();
        }
    }
}

TEST_F(ObjectDatabaseFileTest, RefusesEverySizeCountAndOffsetThatLeavesTheFile) {
    // Entry 0 (instance, name 0x300) starts at 28: size at 36, property count at 48, the
    // first property's element type at 52 and count at 56.
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    const std::vector<Case> cases = {
        {"wrong magic", [](auto& b) { b[1] = 'X'; }},
        {"wrong kind", [](auto& b) { Poke(b, 12, 9); }},
        {"header size below 28", [](auto& b) { Poke(b, 8, 24); }},
        {"end offset below the header", [](auto& b) { Poke(b, 24, 20); }},
        {"end offset at 2^31", [](auto& b) { Poke(b, 24, 0x80000000u); }},
        {"end offset past the stream", [](auto& b) { Poke(b, 24, static_cast<std::uint32_t>(b.size() + 64)); }},
        {"more entries than bytes", [](auto& b) { Poke(b, 16, 100); }},
        {"entry size 0", [](auto& b) { Poke(b, 36, 0); }},
        {"entry size past the end", [](auto& b) { Poke(b, 36, 5000); }},
        {"property table past its entry", [](auto& b) { Poke(b, 48, 1000); }},
        {"values past their entry", [](auto& b) { Poke(b, 56, 0x00FFFFFFu); }},
        {"unknown element type", [](auto& b) { Poke(b, 52, 14); }},
        {"repeated entry name", [](auto& b) { Poke(b, 40, 0x200u); }},
        {"truncated stream", [](auto& b) { b.resize(b.size() - 1); }},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = tools::BuildObjectDatabase(Sample());
        c.damage(bytes);
        EXPECT_EQ(Load(bytes), nullptr) << c.name;
    }
}

TEST_F(ObjectDatabaseFileTest, HeaderClaimingGigabytesCostsOnlyTheBytesThatArrive) {
    std::vector<std::uint8_t> bytes = tools::BuildObjectDatabase(Sample());
    Poke(bytes, 24, 0x7FFFFFF0u);
    test::RecordingAllocator heap(services.Allocator());
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
    EXPECT_EQ(CObjectDatabase::Load(stream, &heap, 0, false), nullptr);
    EXPECT_LE(heap.largestRequest, std::uint64_t{1} << 20);
}

TEST_F(ObjectDatabaseFileTest, ForeignEntryMagicsLoadButForeignHeadersNeedTheConfigurationBit) {
    tools::ObjectDatabaseSpec spec = Sample();
    spec.entries.push_back(test::ThingEntry(0x400u, 1));
    spec.entries.back().magic = "XXXX";
    EXPECT_NE(Load(tools::BuildObjectDatabase(spec)), nullptr);
    spec.version = "0002";
    EXPECT_EQ(Load(tools::BuildObjectDatabase(spec)), nullptr);
    EXPECT_NE(Load(tools::BuildObjectDatabase(spec), quon::kConfigAcceptForeignRecords), nullptr);
}

TEST(ObjectDatabaseFileTypeTest, FlagPropertyOfTheRecordDecidesTheLazyBitAndDefaultsToOne) {
    test::DatabaseFixture fx;
    const std::vector<std::uint8_t> bytes = tools::BuildObjectDatabase(Sample());
    for (int flag : {-1, 0, 1}) {  // -1: the record has no Flag
        const std::uint8_t value = static_cast<std::uint8_t>(flag);
        const quon::PropertyValue property{0x01000001u, quon::CObjectDatabaseFileTypeInfo::kFlagNameHash, nullptr, 0,
                                           &value};
        const quon::PropertyValueList properties{flag < 0 ? 0u : 1u, &property};
        quon::SResourceLoadRequest request;
        request.system = fx.System();
        request.properties = &properties;
        request.unpackedSize = bytes.size();
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        auto* database = static_cast<CObjectDatabase*>(fx.objectDatabaseFile.Load(&request, &stream));
        ASSERT_NE(database, nullptr);
        EXPECT_EQ(database->GetFlags(), flag == 0 ? 0u : 0x80000000u) << flag;
        fx.objectDatabaseFile.Release(&request, database);
    }
}

// --- resolution ----------------------------------------------------------------------------

class EntryChainTest : public ::testing::Test {
protected:
    // One file 0xD00D: instance 0x1 (Thing), and for n = 1..10 a chain head 0x100 + n whose
    // n references lead to it (0x100 + n -> 0x200 + n*16 + 1 -> ... -> 0x1).
    void SetUp() override {
        tools::ObjectDatabaseSpec spec;
        spec.entries.push_back(tools::InstanceEntry(0x1u, kThingType, {tools::U32Property(kColour, {5})}));
        for (std::uint32_t n = 1; n <= 10; ++n) {
            std::uint32_t next = 0x1u;
            for (std::uint32_t k = n - 1; k >= 1; --k) {
                const std::uint32_t name = 0x200u + n * 16 + k;
                spec.entries.push_back(tools::ReferenceEntry(name, kFile, next, {}));
                next = name;
            }
            spec.entries.push_back(tools::ReferenceEntry(0x100u + n, kFile, next, {}));
        }
        // A cycle and dead ends.
        spec.entries.push_back(tools::ReferenceEntry(0x50u, kFile, 0x51u, {}));
        spec.entries.push_back(tools::ReferenceEntry(0x51u, kFile, 0x50u, {}));
        spec.entries.push_back(tools::ReferenceEntry(0x60u, kFile, 0x999u, {}));
        spec.entries.push_back(tools::ReferenceEntry(0x61u, 0xBAD0u, 0x1u, {}));
        spec.entries.push_back(tools::ReferenceEntry(0x62u, 0, 0x1u, {}));
        spec.entries.push_back(tools::ReferenceEntry(0x63u, kBinary, 0x1u, {}));  // not a database: no wait
        // Overrides: the outer reference changes Sizes' count; an element-size mismatch is ignored.
        spec.entries.push_back(tools::InstanceEntry(0x70u, kThingType,
                                                    {tools::U32Property(kColour, {7}), tools::U32Property(kSizes, {1})}));
        tools::PropertySpec signedSizes = tools::U32Property(kSizes, {8, 9});
        signedSizes.elementType = 4;  // int32: same size, other type
        tools::PropertySpec byteColour{1, 1, kColour, {3}};
        tools::PropertySpec extra = tools::U32Property(0xE0E0u, {11});
        spec.entries.push_back(tools::ReferenceEntry(0x71u, kFile, 0x70u, {signedSizes, byteColour, extra}));
        fx.AddObjectDatabase(kFile, spec);
        fx.AddFile(kBinary, quon::CBinaryFileTypeInfo::kHash, {1});  // never loaded
        fx.BuildTable();
        ASSERT_TRUE(fx.Load(kFile));
    }

    // Holds a reference on the file while the test looks at it.
    quon::CObjectDatabase* Database() {
        if (!held) {
            quon::AddResourceRef(fx.Entry(kFile), fx.System());
            held = true;
        }
        return quon::GetLoadedObjectDatabase(fx.Entry(kFile), fx.System());
    }
    void TearDown() override {
        if (held) quon::ReleaseResourceRef(fx.Entry(kFile), fx.System());
    }

    static constexpr std::uint32_t kFile = 0xD00Du;
    static constexpr std::uint32_t kBinary = 0xB1Bu;
    test::DatabaseFixture fx;
    bool held = false;
};

TEST_F(EntryChainTest, ChainsOfUpToEightLinksResolveAndLongerOnesOrCyclesFail) {
    struct Case {
        std::uint32_t head;
        bool resolves;
    };
    const Case cases[] = {{0x1u, true},   {0x101u, true}, {0x108u, true}, {0x109u, false}, {0x10Au, false},
                          {0x50u, false}, {0x60u, false}, {0x61u, false}, {0x62u, false}, {0x63u, false}};
    for (const Case& c : cases) {
        quon::CEntryChain chain;
        const bool resolved = chain.Resolve(nullptr, fx.System(), Database()->FindEntry(c.head), nullptr);
        EXPECT_EQ(resolved, c.resolves) << std::hex << c.head;
        if (resolved) {
            EXPECT_EQ(chain.typeHash, kThingType);
            EXPECT_EQ(chain.linkCount, c.head == 0x1u ? 0u : c.head - 0x100u);
        }
        chain.ReleaseResources(fx.System());
        EXPECT_EQ(fx.Entry(kFile)->GetRefCount(), 1u) << "every file reference given back";
    }
}

TEST_F(EntryChainTest, OuterValuesOverrideInnerOnesKeepingTheInnerElementType) {
    quon::CEntryChain chain;
    ASSERT_TRUE(chain.Resolve(nullptr, fx.System(), Database()->FindEntry(0x71u), nullptr));
    std::vector<std::uint8_t> buffer(chain.bufferSize);
    const quon::PropertyValueList* list = chain.BuildValueList(fx.System(), buffer.data(), buffer.size(), &fx.fx.thing);
    chain.ReleaseResources(fx.System());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 3u);
    const quon::PropertyValue& colour = list->values[0];
    EXPECT_EQ(colour.nameHash, kColour);
    EXPECT_EQ(*static_cast<const std::uint32_t*>(colour.data), 7u) << "an override of another size is ignored";
    const quon::PropertyValue& sizes = list->values[1];
    EXPECT_EQ(sizes.typeCode, quon::MakeTypeCode(quon::E_PropertyUInt32, 2));
    EXPECT_EQ(static_cast<const std::uint32_t*>(sizes.data)[1], 9u);
    EXPECT_NE(sizes.annotation, 0u) << "a declared value carries its descriptor's annotation";
    const quon::PropertyValue& extra = list->values[2];
    EXPECT_EQ(extra.typeCode, quon::MakeTypeCode(quon::E_PropertyUInt32, 1) | quon::kTypeCodeCopied);
    EXPECT_EQ(extra.annotation, 0u);
    EXPECT_EQ(chain.BuildValueList(fx.System(), buffer.data(), buffer.size() - 1, &fx.fx.thing), nullptr);
}

} // namespace

}  // namespace object_database_test
