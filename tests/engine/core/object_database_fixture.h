#pragma once
// Test support for databases: a system with the database types registered, a resource table
// of builder-made files, and a stand-in for the resource scheduler that loads a file's bytes
// through its type and publishes the result.
//
//   test::DatabaseFixture fx;
//   fx.AddObjectDatabase(0xD001, spec);                 // an "_DOJ" file under hash 0xD001
//   fx.BuildTable();                                    // after every Add...
//   fx.LoadAll();                                       // the scheduler's work, done up front
//   fx.chain.LoadDatabase(nullptr, 0xD001, false, false);

#include "engine/core/database/data_file_types.h"
#include "engine/core/database/database_chain.h"
#include "engine/core/database/object_database.h"
#include "engine/core/database/object_handle.h"
#include "engine/core/resource/resource_entry.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tools/base/name_database_writer.h"
#include "tools/base/object_database_writer.h"

#include "engine/file/stream/input_stream_memory.h"

#include <map>
#include <utility>
#include <vector>

namespace test {

class DatabaseFixture {
public:
    explicit DatabaseFixture(std::uint32_t configFlags = 0) : fx(configFlags), chain(fx.system.get()) {
        fx.Register({&fx.root, &fx.object, &fx.thing, &systemFolder, &other, &sceneDatabase, &objectDatabaseFile,
                     &nameDatabaseFile, &binaryFile, &csvFile, &folder, &empty, &keeper});
        fx.thing.descriptors = {Declared(0x05000001u, "Colour"), Declared(0x05000000u, "Sizes")};
    }
    ~DatabaseFixture() {
        chain.Shutdown(nullptr);
        UnloadAll();
    }

    quon::CQuonSystem* System() { return fx.system.get(); }

    void AddFile(std::uint32_t hash, std::uint32_t typeHash, std::vector<std::uint8_t> bytes) {
        files[hash] = {typeHash, std::move(bytes)};
    }
    void AddObjectDatabase(std::uint32_t hash, const tools::ObjectDatabaseSpec& spec) {
        AddFile(hash, quon::CObjectDatabaseFileTypeInfo::kHash, tools::BuildObjectDatabase(spec));
    }
    void AddNameDatabase(std::uint32_t hash, const tools::NameDatabaseSpec& spec) {
        AddFile(hash, quon::CNameDatabaseFileTypeInfo::kHash, tools::BuildNameDatabase(spec));
    }
    /// Lays the resource table out over every file added.
    void BuildTable() {
        std::vector<quon::SResourceTableRecord> records;
        for (const auto& [hash, file] : files) records.push_back({hash, file.first, 0});
        ASSERT_TRUE(System()->GetResourceManager().BuildTable(System(), records.data(),
                                                             static_cast<std::uint32_t>(records.size())));
    }
    quon::CResourceHeader* Entry(std::uint32_t hash) { return System()->FindResourceByHash(hash); }
    /// Loads one file as the scheduler would; databases load eagerly unless `lazyFlag`.
    bool Load(std::uint32_t hash, bool lazyFlag = false) {
        quon::CResourceHeader* entry = Entry(hash);
        const auto& [typeHash, bytes] = files.at(hash);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        void* data = nullptr;
        if (typeHash == quon::CObjectDatabaseFileTypeInfo::kHash) {
            data = objectDatabaseFile.LoadWithFlag(&stream, lazyFlag ? 1 : 0);
        } else {
            data = static_cast<quon::IResourceTypeInfo*>(System()->GetTypeInfo(typeHash))->Load(nullptr, &stream);
        }
        if (data == nullptr) return false;
        System()->GetResourceManager().BeginLoad(entry);
        System()->GetResourceManager().FinishLoad(entry, data, 1);
        loaded.push_back(hash);
        return true;
    }
    void LoadAll(bool lazyFlag = false) {
        for (const auto& file : files) ASSERT_TRUE(Load(file.first, lazyFlag)) << std::hex << file.first;
    }
    void UnloadAll() {
        for (std::uint32_t hash : loaded) {
            quon::CResourceHeader* entry = Entry(hash);
            void* data = entry->data.load();
            static_cast<quon::IResourceTypeInfo*>(System()->GetTypeInfo(entry->typeHash))->Release(nullptr, data);
            System()->GetResourceManager().FinishUnload(entry);
        }
        loaded.clear();
    }
    /// Polls the chain's load until it ends (bounded).
    bool PollChain() {
        for (int i = 0; i < 1000; ++i) {
            if (chain.PollDatabaseLoading(nullptr)) return true;
        }
        return false;
    }
    /// The first u32 of the object's "Colour" as its type saw it at creation, via a lookup.
    quon::CObjectRecord* Lookup(std::uint32_t nameHash) {
        quon::CObjectHandle* handle = quon::FindDatabaseObject(System(), nullptr, nameHash);
        if (handle == nullptr) return nullptr;
        quon::CObjectRecord* target = quon::GetHandleTarget(handle);
        quon::ReleaseDatabaseHandle(handle, nullptr, System());
        return target;
    }

    // The types outlive the system (its shutdown detaches them).
    TestType systemFolder{"System", 0x60040AD6u, {quon::kObjectTypeHash}};
    TestType other{"Other", quon::TypePathHash("TypeInfo::Object::Other"), {quon::kObjectTypeHash}};
    quon::CSceneDatabaseTypeInfo sceneDatabase;
    quon::CObjectDatabaseFileTypeInfo objectDatabaseFile;
    quon::CNameDatabaseFileTypeInfo nameDatabaseFile;
    quon::CBinaryFileTypeInfo binaryFile;
    quon::CCsvFileTypeInfo csvFile;
    quon::CFolderTypeInfo folder;
    quon::CEmptyObjectTypeInfo empty;
    quon::CResourceKeeperTypeInfo keeper;
    std::map<std::uint32_t, std::pair<std::uint32_t, std::vector<std::uint8_t>>> files;
    std::vector<std::uint32_t> loaded;
    QuonSystemFixture fx;
    quon::CDatabaseChain chain;
};

inline const std::uint32_t kColour = quon::TypePathHash("Colour");
inline const std::uint32_t kSizes = quon::TypePathHash("Sizes");
inline const std::uint32_t kThingType = quon::TypePathHash("TypeInfo::Object::Thing");

/// An instance entry of the fixture's Thing type with one Colour value.
inline tools::ObjectEntrySpec ThingEntry(std::uint32_t nameHash, std::uint32_t colour) {
    return tools::InstanceEntry(nameHash, kThingType, {tools::U32Property(kColour, {colour})});
}

} // namespace test
