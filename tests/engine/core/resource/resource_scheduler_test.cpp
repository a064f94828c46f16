// The resource scheduler over builder-made packages: loads by reference, unloads by release,
// failures that end waits, the preload list, and stopping with work queued.

#include "engine/core/resource/resource_scheduler.h"

#include "engine/core/database/data_file_types.h"
#include "engine/core/thread/named_thread.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_load_request.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/core/io/section_data_analyzer.h"
#include "engine/core/task/task_scheduler.h"
#include "engine/core/object/type_path_hash.h"
#include "platform/os/system/time.h"
#include "tests/engine/core/memory_object_files.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/core/task_test_arena.h"
#include "tests/engine/file/file_system_fixture.h"
#include "tools/base/name_database_writer.h"
#include "tools/base/resource_package_writer.h"
#include "tools/base/split_data_file_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace resource_scheduler_test {

namespace {

using namespace quon;

const std::uint32_t kBytesTypeHash = TypePathHash("TypeInfo::TestBytes");

/// A resource type whose object is a copy of the payload; counts loads and releases.
class BytesType final : public IResourceTypeInfo {
public:
    struct Object {
        std::vector<std::uint8_t> bytes;
        std::uint32_t firstProperty = 0;
        std::string firstPropertyName;
        std::int32_t generation = 0;
        bool hadBlock = false;                 // the payload came as memory as well
        std::vector<std::uint8_t> blockBytes;  // what that memory held
    };
    std::atomic<int> loads{0};
    std::atomic<int> releases{0};
    std::atomic<bool> fail{false};

    std::uint32_t GetDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override {
        *out = "TestBytes";
        return out;
    }
    std::uint32_t GetHash() override { return kBytesTypeHash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? kRootTypeHash : 0; }
    void* Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) override {
        if (fail.load()) return nullptr;
        auto* object = new Object;
        object->bytes.resize(request->unpackedSize);
        object->generation = request->generation;
        if (request->memoryBlock != nullptr) {
            object->hadBlock = true;
            const auto* block = static_cast<const std::uint8_t*>(request->memoryBlock) + request->payloadOffset;
            object->blockBytes.assign(block, block + request->unpackedSize);
        }
        if (stream->ReadBytes(object->bytes.data(), 0, object->bytes.size()) != object->bytes.size()) {
            delete object;
            return nullptr;
        }
        if (request->properties->count > 0) {
            std::memcpy(&object->firstProperty, request->properties->values[0].data, 4);
            if (request->properties->values[0].name != nullptr) object->firstPropertyName = request->properties->values[0].name;
        }
        loads.fetch_add(1);
        return object;
    }
    void Release(SResourceLoadRequest*, void* data) override {
        releases.fetch_add(1);
        delete static_cast<Object*>(data);
    }
};

std::vector<std::uint8_t> Data(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 11));
    return v;
}

class MissingFiles final : public IFileErrorCallback {
public:
    bool OnFileError(const SFileErrorRecord* record) override {
        std::lock_guard<std::mutex> lock(mutex);
        paths.push_back(record->path);
        return true;
    }
    std::mutex mutex;
    std::vector<std::string> paths;
};

// Waits (bounded) until `done` holds.
bool Eventually(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        platform::os::Sleep(1);
    }
    return true;
}

class ResourceSchedulerTest : public ::testing::Test {
protected:
    // Declared before the system, so they outlive its shutdown.
    testing_support::CMemoryObjectFiles files;
    MissingFiles missing;
    BytesType type;
    std::unique_ptr<CTolvanPackageResourceInformationSectionDataAnalyzer> analyzer;
    test::QuonSystemFixture fixture;
    CQuonSystem* system = fixture.system.get();
    tools::PackageSpec spec;
    tools::SplitDataFileWriter dataFile{"data/main.rdb.bin"};

    CResourceManager& Manager() { return system->GetResourceManager(); }

    tools::ResourceSpec& Add(std::uint32_t hash, std::size_t size, tools::Storage storage = tools::Storage::Inline,
                             tools::Compression compression = tools::Compression::None) {
        tools::ResourceSpec& r = spec.resources.emplace_back();
        r.nameHash = hash;
        r.typeHash = kBytesTypeHash;
        r.storage = storage;
        r.compression = compression;
        r.data = Data(size, static_cast<std::uint8_t>(hash));
        r.properties.push_back({5, 1, TypePathHash("Value"), {std::uint8_t(hash), 0, 0, 0}});
        return r;
    }
    // Writes the package (and its loose and data files, except those in `skipLoose`) and builds.
    bool Build(const SResourceBuildSettings& settings = {}, std::vector<std::uint32_t> skipLoose = {}) {
        fixture.Register({&fixture.root, &type});
        spec.folderText = "loose/";
        for (tools::ResourceSpec& r : spec.resources) {
            if (r.storage == tools::Storage::Package) dataFile.Add(r);
        }
        files.files["data/main.rdb"] = tools::BuildPackage(spec);
        for (const tools::ResourceSpec& r : spec.resources) {
            if (r.storage == tools::Storage::Loose &&
                std::find(skipLoose.begin(), skipLoose.end(), r.nameHash) == skipLoose.end())
                files.files["data/loose/" + tools::LooseFileName(r.nameHash)] = tools::BuildStandaloneRecord(r);
        }
        files.files["data/main.rdb.bin"] = dataFile.FileBytes();
        analyzer = std::make_unique<CTolvanPackageResourceInformationSectionDataAnalyzer>(&files, 1, 4, 1, 2);
        Manager().SetObjectFiles(&files);
        Manager().SetMissingFileCallback(&missing);
        if (!Manager().SetSources(system, 1, analyzer.get(), nullptr, nullptr)) return false;
        if (!Manager().AddPackage(system, "data/main.rdb", 0, 2)) return false;
        return Manager().Build(system, settings);
    }
    CResourceHeader* Entry(std::uint32_t hash) { return system->FindResourceByHash(hash); }
    const BytesType::Object* Ready(std::uint32_t hash) {
        return static_cast<const BytesType::Object*>(GetResourceIfReady(Entry(hash), system));
    }
    // Waits until the scheduler has served everything queued.
    bool Idle() {
        return Eventually([&] {
            Manager().KickScheduler();
            return (Manager().GetFlags() & (CResourceManager::kRequestPending | CResourceManager::kReleasePending |
                                            CResourceManager::kRingService)) == 0;
        });
    }
};

TEST_F(ResourceSchedulerTest, ReferencedResourcesLoadWithTheBytesTheyWereBuiltWith) {
    struct Case {
        std::uint32_t hash;
        tools::Storage storage;
        tools::Compression compression;
        std::size_t size;
    };
    const Case cases[] = {
        {0x101, tools::Storage::Inline, tools::Compression::None, 300},
        {0x102, tools::Storage::Inline, tools::Compression::ZlibChunks, 70000},
        {0x103, tools::Storage::Inline, tools::Compression::StoredChunks, 40000},
        {0x104, tools::Storage::Loose, tools::Compression::ZlibChunks, 20000},
        {0x105, tools::Storage::Loose, tools::Compression::None, 0},
        {0x106, tools::Storage::Package, tools::Compression::None, 3000},
        {0x107, tools::Storage::Package, tools::Compression::ZlibChunks, 50000},
        {0x108, tools::Storage::Package, tools::Compression::None, 300000},  // larger than the window
    };
    for (const Case& c : cases) Add(c.hash, c.size, c.storage, c.compression);
    ASSERT_TRUE(Build());
    EXPECT_TRUE(Manager().HasZlibWorkers());  // zlib records make the worker stream
    ASSERT_NE(Manager().GetSchedulerThread(), nullptr);
    EXPECT_STREQ(Manager().GetSchedulerThread()->GetThread()->GetName(), "QUONResourceScheduler");
    for (const Case& c : cases) {
        CResourceHeader* entry = Entry(c.hash);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(Ready(c.hash), nullptr);  // nothing loads before a reference
        AddResourceRef(entry, system);
        entry->WaitLoaded(nullptr, system);
        const BytesType::Object* object = Ready(c.hash);
        ASSERT_NE(object, nullptr) << std::hex << c.hash;
        EXPECT_EQ(object->bytes, Data(c.size, static_cast<std::uint8_t>(c.hash))) << std::hex << c.hash;
        EXPECT_EQ(object->firstProperty, c.hash & 0xFF);
        EXPECT_EQ(object->generation, 1);  // no database loaded yet
        EXPECT_EQ(entry->generation, 1);
        // Only an unpacked payload that the package layer holds whole in memory comes as a block.
        EXPECT_EQ(object->hadBlock, c.hash == 0x106) << std::hex << c.hash;
        if (object->hadBlock) {
            EXPECT_EQ(object->blockBytes, object->bytes);
        }
    }
    EXPECT_EQ(Manager().GetFlags() & CResourceManager::kLoadFailed, 0u);
    for (const Case& c : cases) ReleaseResourceRef(Entry(c.hash), system);
    ASSERT_TRUE(Eventually([&] {
        Manager().KickScheduler();  // releases do not wake the scheduler; the main loop's kick does
        return type.releases.load() == int(std::size(cases));
    }));
    ASSERT_TRUE(Idle());
    for (const Case& c : cases) {
        EXPECT_FALSE(Manager().IsLoaded(Entry(c.hash)->id));
        EXPECT_EQ(Entry(c.hash)->data.load(), nullptr);
        EXPECT_EQ(Entry(c.hash)->generation, 0);
    }
}

TEST_F(ResourceSchedulerTest, AReleaseFollowedByARequestBeforeTheServiceKeepsTheObject) {
    Add(0x201, 100);
    ASSERT_TRUE(Build());
    CResourceHeader* entry = Entry(0x201);
    AddResourceRef(entry, system);
    entry->WaitLoaded(nullptr, system);
    const BytesType::Object* before = Ready(0x201);
    ASSERT_NE(before, nullptr);
    // Hold the service claim so the scheduler cannot run between the two calls.
    Manager().SetFlagBits(CResourceManager::kRingService);
    ReleaseResourceRef(entry, system);
    AddResourceRef(entry, system);
    Manager().ClearFlagBits(CResourceManager::kRingService);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(type.loads.load(), 1);
    EXPECT_EQ(type.releases.load(), 0);
    EXPECT_EQ(Ready(0x201), before);

    // And a reference taken and dropped before the service loads nothing at all.
    CResourceHeader* other = Entry(0x201);
    ReleaseResourceRef(other, system);
    ASSERT_TRUE(Eventually([&] {
        Manager().KickScheduler();
        return type.releases.load() == 1;
    }));
    Manager().SetFlagBits(CResourceManager::kRingService);
    AddResourceRef(other, system);
    ReleaseResourceRef(other, system);
    Manager().ClearFlagBits(CResourceManager::kRingService);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(type.loads.load(), 1);
    EXPECT_FALSE(Manager().IsLoaded(other->id));
    EXPECT_FALSE(Manager().IsBusy(other->id));
}

TEST_F(ResourceSchedulerTest, AnIdLeftOffAFullRingIsStillServed) {
    Add(0x251, 10);
    Add(0x252, 20);  // rings of two slots
    ASSERT_TRUE(Build());
    CResourceHeader* a = Entry(0x251);
    CResourceHeader* b = Entry(0x252);
    Manager().SetFlagBits(CResourceManager::kRingService);
    for (int i = 0; i < 2; ++i) {
        AddResourceRef(a, system);
        ReleaseResourceRef(a, system);
    }
    AddResourceRef(b, system);  // both rings are full: b's request is dropped
    Manager().ClearFlagBits(CResourceManager::kRingService);
    EXPECT_TRUE(Eventually([&] {
        Manager().KickScheduler();
        return Ready(0x252) != nullptr;
    }));
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(Manager().IsLoaded(a->id));
    EXPECT_EQ(type.loads.load(), 1);
    ReleaseResourceRef(b, system);
}

TEST_F(ResourceSchedulerTest, TwoIdsOnAFullRingAreBothServed) {
    Add(0x261, 10);
    Add(0x262, 20);  // rings of two slots
    ASSERT_TRUE(Build());
    CResourceHeader* a = Entry(0x261);
    CResourceHeader* b = Entry(0x262);
    Manager().SetFlagBits(CResourceManager::kRingService);
    AddResourceRef(a, system);
    AddResourceRef(b, system);  // the request ring is full
    ReleaseResourceRef(b, system);
    AddResourceRef(b, system);  // left to the bitmaps: a's request must stay on the ring
    Manager().ClearFlagBits(CResourceManager::kRingService);
    EXPECT_TRUE(Eventually([&] {
        Manager().KickScheduler();
        return Ready(0x261) != nullptr && Ready(0x262) != nullptr;
    })) << "a " << (Ready(0x261) != nullptr) << ", b " << (Ready(0x262) != nullptr);
    ASSERT_TRUE(Idle());
    ReleaseResourceRef(a, system);
    ReleaseResourceRef(b, system);
    ASSERT_TRUE(Idle());
}

TEST_F(ResourceSchedulerTest, AFailedLoadEndsEveryWaitAndClearsItsBusyState) {
    Add(0x301, 100, tools::Storage::Loose);  // its loose file is never written
    Add(0x302, 100);
    ASSERT_TRUE(Build({}, {0x301}));
    CResourceHeader* missingEntry = Entry(0x301);
    AddResourceRef(missingEntry, system);
    missingEntry->WaitLoaded(nullptr, system);  // returns: the load failed
    EXPECT_EQ(Ready(0x301), nullptr);
    EXPECT_NE(Manager().GetFlags() & CResourceManager::kLoadFailed, 0u);
    EXPECT_FALSE(Manager().IsBusy(missingEntry->id));
    EXPECT_FALSE(Manager().IsLoaded(missingEntry->id));
    {
        std::lock_guard<std::mutex> lock(missing.mutex);
        ASSERT_EQ(missing.paths.size(), 1u);
        EXPECT_EQ(missing.paths[0], "data/loose/" + tools::LooseFileName(0x301));
    }
    // A later wait on another entry gives up at once.
    type.fail = true;
    CResourceHeader* entry = Entry(0x302);
    AddResourceRef(entry, system);
    entry->WaitLoaded(nullptr, system);
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(Manager().IsBusy(entry->id));  // a type that makes nothing clears busy too
    EXPECT_EQ(entry->data.load(), nullptr);
    ReleaseResourceRef(missingEntry, system);
    ReleaseResourceRef(entry, system);
    system->Shutdown();
    EXPECT_EQ(Manager().GetFlags() & CResourceManager::kLoadFailed, 0u);  // cleared by the shutdown
}

TEST_F(ResourceSchedulerTest, PreloadTypesLoadAtBuildAndShutdownReleasesEverythingStillLoaded) {
    Add(0x401, 64);
    Add(0x402, 64);
    const std::uint32_t preload[] = {kBytesTypeHash};
    SResourceBuildSettings settings;
    settings.preloadTypes = preload;
    settings.preloadCount = 1;
    ASSERT_TRUE(Build(settings));
    EXPECT_EQ(Entry(0x401)->GetRefCount(), 1u);
    Entry(0x402)->WaitLoaded(nullptr, system);
    ASSERT_NE(Ready(0x402), nullptr);
    AddResourceRef(Entry(0x401), system);  // still held by the caller at shutdown
    system->Shutdown();
    EXPECT_EQ(type.loads.load(), 2);
    EXPECT_EQ(type.releases.load(), 2);
    EXPECT_EQ(Manager().GetSchedulerThread(), nullptr);
    EXPECT_EQ(files.OpenHandleCount(), 0u);
}

TEST_F(ResourceSchedulerTest, RefusesToBuildWhenAResourceCannotBeRequested) {
    // A package-stored record without an analyzer cannot be served: the build fails whole.
    Add(0x501, 10, tools::Storage::Package);
    fixture.Register({&fixture.root, &type});
    dataFile.Add(spec.resources[0]);
    files.files["data/main.rdb"] = tools::BuildPackage(spec);
    Manager().SetObjectFiles(&files);
    ASSERT_TRUE(Manager().SetSources(system, 1, nullptr, nullptr, nullptr));
    ASSERT_TRUE(Manager().AddPackage(system, "data/main.rdb", 0, 2));
    EXPECT_FALSE(Manager().Build(system, {}));
    EXPECT_EQ(Manager().GetSchedulerThread(), nullptr);
    EXPECT_EQ(Manager().GetEntryCount(), 0u);
}

TEST(ResourceSchedulerThread, StoppingWithRequestsQueuedEndsAndLeavesNothingLoaded) {
    testing_support::CMemoryObjectFiles files;
    BytesType type;
    test::QuonSystemFixture fixture;
    CQuonSystem* system = fixture.system.get();
    fixture.Register({&fixture.root, &type});
    tools::PackageSpec spec;
    for (std::uint32_t i = 0; i < 40; ++i) {
        tools::ResourceSpec& r = spec.resources.emplace_back();
        r.nameHash = 0x600 + i;
        r.typeHash = kBytesTypeHash;
        r.data = Data(2000, static_cast<std::uint8_t>(i));
        r.compression = i % 2 ? tools::Compression::ZlibChunks : tools::Compression::None;
    }
    files.files["main.rdb"] = tools::BuildPackage(spec);
    CResourceManager& manager = system->GetResourceManager();
    manager.SetObjectFiles(&files);
    ASSERT_TRUE(system->OpenPackages(1, nullptr, nullptr, nullptr));
    ASSERT_TRUE(system->AddPackage("main.rdb", 0, 2));
    ASSERT_TRUE(system->BuildResourceIndex(16384));
    manager.SetFlagBits(CResourceManager::kRingService);  // queue without serving
    for (const tools::ResourceSpec& r : spec.resources) AddResourceRef(system->FindResourceByHash(r.nameHash), system);
    for (std::uint32_t i = 0; i < 10; ++i) ReleaseResourceRef(system->FindResourceByHash(0x600 + i), system);
    manager.ClearFlagBits(CResourceManager::kRingService);
    system->Shutdown();
    EXPECT_EQ(type.loads.load(), type.releases.load());
    EXPECT_EQ(manager.GetFlags(), 0u);
}

// In development mode the build loads every name database and fails when one does not load;
// the package's name database names its resources and their properties; the shutdown gives
// the databases back.
TEST(ResourceSchedulerThread, DevelopmentBuildWaitsForTheNameDatabases) {
    for (const bool damaged : {false, true}) {
        testing_support::CMemoryObjectFiles files;
        CNameDatabaseFileTypeInfo namesType;
        BytesType bytesType;
        test::QuonSystemFixture fixture(kConfigNamedResources);
        CQuonSystem* system = fixture.system.get();
        fixture.Register({&fixture.root, &namesType, &bytesType});
        tools::PackageSpec spec;
        spec.nameDatabaseHash = 0x900;
        tools::ResourceSpec& names = spec.resources.emplace_back();
        names.nameHash = 0x900;
        names.typeHash = CNameDatabaseFileTypeInfo::kHash;
        tools::NameDatabaseSpec database;
        database.records.push_back({0xA00, {"Lantern", "", "Brightness"}});
        names.data = tools::BuildNameDatabase(database);
        if (damaged) names.data.resize(10);
        tools::ResourceSpec& lantern = spec.resources.emplace_back();
        lantern.nameHash = 0xA00;
        lantern.typeHash = kBytesTypeHash;
        lantern.data = {1, 2, 3};
        lantern.properties.push_back({5, 1, TypePathHash("Brightness"), {4, 0, 0, 0}});
        files.files["main.rdb"] = tools::BuildPackage(spec);
        CResourceManager& manager = system->GetResourceManager();
        manager.SetObjectFiles(&files);
        ASSERT_TRUE(manager.SetSources(system, 1, nullptr, nullptr, nullptr));
        ASSERT_TRUE(manager.AddPackage(system, "main.rdb", 0, 2));
        EXPECT_EQ(manager.Build(system, {}), !damaged);
        if (!damaged) {
            CResourceHeader* entry = system->FindResourceByHash(0x900);
            EXPECT_EQ(entry->GetRefCount(), 1u);
            EXPECT_NE(GetResourceIfReady(entry, system), nullptr);
            CResourceHeader* named = system->FindResourceByHash(0xA00);
            ASSERT_NE(named->GetName(system), nullptr);
            EXPECT_STREQ(named->GetName(system), "Lantern");
            AddResourceRef(named, system);
            named->WaitLoaded(nullptr, system);
            auto* object = static_cast<const BytesType::Object*>(GetResourceIfReady(named, system));
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->firstPropertyName, "Brightness");
            EXPECT_EQ(object->firstProperty, 4u);
            ReleaseResourceRef(named, system);
        } else {
            EXPECT_EQ(manager.GetSchedulerThread(), nullptr);
            EXPECT_EQ(manager.GetEntryCount(), 0u);
        }
        system->Shutdown();
        EXPECT_EQ(files.OpenHandleCount(), 0u);
    }
}

// The whole road over the engine file system: a package and its loose files written to a
// folder by the data builder, opened by the system, loaded by the scheduler.
TEST(ResourceSchedulerThread, LoadsThroughTheEngineFileSystem) {
    test::FileSystemInBlock fs(jxgl::kFileSystemHdd | jxgl::kFileSystemOsPaths, 16);
    ASSERT_EQ(fs.CreateResult(), 0);
    test::ServicesInBlock services(std::size_t{8} << 20);
    test::TestType root{"TypeInfo", kRootTypeHash, {}};
    BytesType type;
    tools::PackageSpec spec;
    spec.folderText = "loose/";
    for (std::uint32_t i = 0; i < 4; ++i) {
        tools::ResourceSpec& r = spec.resources.emplace_back();
        r.nameHash = 0xC00 + i;
        r.typeHash = kBytesTypeHash;
        r.data = Data(30000 + i, static_cast<std::uint8_t>(i));
        r.storage = i % 2 ? tools::Storage::Loose : tools::Storage::Inline;
        r.compression = i < 2 ? tools::Compression::ZlibChunks : tools::Compression::StoredChunks;
    }
    tools::WritePackage(fs.Root() / "game" / "main.rdb", spec);

    SQuonSystemSetup setup;
    setup.mainAllocator = &services.Allocator();
    setup.secondAllocator = &services.Allocator();
    setup.fileSystem = fs.Get();
    setup.objectCapacity = 16;
    auto system = std::make_unique<CQuonSystem>(setup);
    ASSERT_TRUE(system->BeginTypeRegistration(8));
    ASSERT_TRUE(RegisterTypeInfo(system.get(), root.GetHash(), &root));
    ASSERT_TRUE(RegisterTypeInfo(system.get(), type.GetHash(), &type));
    ASSERT_TRUE(system->CloseTypeRegistration());
    ASSERT_TRUE(system->OpenPackages(1, nullptr, nullptr, nullptr));
    EXPECT_FALSE(system->AddPackage("C:\\game\\absent.rdb", 0, 2));
    ASSERT_TRUE(system->AddPackage("C:\\game\\main.rdb", 0, 2));
    ASSERT_TRUE(system->BuildResourceIndex(16384));
    for (const tools::ResourceSpec& r : spec.resources) {
        CResourceHeader* entry = system->FindResourceByHash(r.nameHash);
        ASSERT_NE(entry, nullptr);
        AddResourceRef(entry, system.get());
        entry->WaitLoaded(nullptr, system.get());
        auto* object = static_cast<const BytesType::Object*>(GetResourceIfReady(entry, system.get()));
        ASSERT_NE(object, nullptr) << std::hex << r.nameHash;
        EXPECT_EQ(object->bytes, r.data) << std::hex << r.nameHash;
    }
    system->Shutdown();
    EXPECT_EQ(type.loads.load(), 4);
    EXPECT_EQ(type.releases.load(), 4);
    system.reset();
}

// Runs `body` as a task on the scheduler's worker 0 and waits for it.
class CBodyTask final : public CTask {
public:
    CBodyTask(std::function<void(CTask*)> body, std::atomic<bool>* done) : m_body(std::move(body)), m_done(done) {}
    CTask* Execute() override {
        m_body(this);
        m_done->store(true);
        return nullptr;
    }

private:
    std::function<void(CTask*)> m_body;
    std::atomic<bool>* m_done;
};

TEST(ResourceSchedulerThread, OnAWorkerCreatesRunAsTasksUnlessTheRecordOrTheLimitForbidsIt) {
    testing_support::CMemoryObjectFiles files;
    BytesType type;
    test::TaskArena arena;
    test::QuonSystemFixture fixture;
    CQuonSystem* system = fixture.system.get();
    fixture.Register({&fixture.root, &type});
    tools::PackageSpec spec;
    struct Made {
        std::uint32_t hash;
        tools::Compression compression;
        std::uint32_t syncClass;
    };
    const Made made[] = {{0x801, tools::Compression::ZlibChunks, 0},
                         {0x802, tools::Compression::StoredChunks, 0},
                         {0x803, tools::Compression::None, 0},
                         {0x804, tools::Compression::None, 1}};  // never asynchronous
    for (const Made& m : made) {
        tools::ResourceSpec& r = spec.resources.emplace_back();
        r.nameHash = m.hash;
        r.typeHash = kBytesTypeHash;
        r.data = Data(40000, static_cast<std::uint8_t>(m.hash));
        r.compression = m.compression;
        r.syncClass = m.syncClass;
    }
    files.files["main.rdb"] = tools::BuildPackage(spec);
    CResourceManager& manager = system->GetResourceManager();
    manager.SetObjectFiles(&files);
    ASSERT_TRUE(manager.SetSources(system, 1, nullptr, nullptr, nullptr));
    ASSERT_TRUE(manager.AddPackage(system, "main.rdb", 0, 2));
    ASSERT_TRUE(manager.Build(system, {}));
    // While the main loop runs, polls do not wake the scheduler thread: the worker serves.
    system->StateWord().fetch_or(kStateRunning);

    STaskSchedulerParams params;
    params.workerCount = 1;
    params.stackSize = 256 * 1024;
    CTaskScheduler scheduler;
    ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), nullptr, params, 0));
    auto serveOnWorker = [&](std::function<void()> after) {
        std::atomic<bool> done{false};
        CBodyTask* task = NewTaskNode<CBodyTask>({nullptr, arena.Get(), 0},
                                                 [&](CTask* self) {
                                                     EXPECT_TRUE(RunResourceServiceTask(self, system));
                                                     after();
                                                 },
                                                 &done);
        PushReadyTask(scheduler.GetWorker(0), task);
        scheduler.WakeTopWorker();
        ASSERT_TRUE(Eventually([&] { return done.load(); }));
    };
    auto ready = [&](std::uint32_t hash) {
        return static_cast<const BytesType::Object*>(GetResourceIfReady(system->FindResourceByHash(hash), system));
    };

    for (const Made& m : made) AddResourceRef(system->FindResourceByHash(m.hash), system);
    serveOnWorker([&] {
        // One worker: the create tasks wait until this task ends; the restricted record is
        // already made.
        EXPECT_EQ(manager.GetAsyncLoads(), 3);
        EXPECT_TRUE(manager.IsBusy(system->FindResourceByHash(0x801)->id));
        EXPECT_EQ(ready(0x801), nullptr);
        EXPECT_NE(ready(0x804), nullptr);
    });
    for (const Made& m : made) {
        ASSERT_TRUE(Eventually([&] { return ready(m.hash) != nullptr; })) << std::hex << m.hash;
        EXPECT_EQ(ready(m.hash)->bytes, Data(40000, static_cast<std::uint8_t>(m.hash)));
    }
    EXPECT_EQ(manager.GetAsyncLoads(), 0);

    // With the in-flight limit reached every load is made on the servicer.
    for (const Made& m : made) ReleaseResourceRef(system->FindResourceByHash(m.hash), system);
    serveOnWorker([] {});
    EXPECT_EQ(type.releases.load(), 4);
    manager.SetAsyncLimit(0);
    for (const Made& m : made) AddResourceRef(system->FindResourceByHash(m.hash), system);
    serveOnWorker([&] {
        for (const Made& m : made) EXPECT_NE(ready(m.hash), nullptr) << std::hex << m.hash;
    });
    scheduler.Stop();
    system->StateWord().fetch_and(~kStateRunning);
    system->Shutdown();
    EXPECT_EQ(type.loads.load(), 8);
    EXPECT_EQ(type.releases.load(), 8);
}

TEST(ResourceSchedulerConcurrency, ThreadsReferencingAndReleasingSeeOnlyCompleteObjects) {
    testing_support::CMemoryObjectFiles files;
    BytesType type;
    test::QuonSystemFixture fixture;
    CQuonSystem* system = fixture.system.get();
    fixture.Register({&fixture.root, &type});
    tools::PackageSpec spec;
    constexpr std::uint32_t kResources = 6;
    for (std::uint32_t i = 0; i < kResources; ++i) {
        tools::ResourceSpec& r = spec.resources.emplace_back();
        r.nameHash = 0x700 + i;
        r.typeHash = kBytesTypeHash;
        r.data = Data(1000 + i, static_cast<std::uint8_t>(i));
        r.compression = i % 3 == 1 ? tools::Compression::ZlibChunks : tools::Compression::None;
    }
    files.files["main.rdb"] = tools::BuildPackage(spec);
    CResourceManager& manager = system->GetResourceManager();
    manager.SetObjectFiles(&files);
    ASSERT_TRUE(manager.SetSources(system, 1, nullptr, nullptr, nullptr));
    ASSERT_TRUE(manager.AddPackage(system, "main.rdb", 0, 2));
    ASSERT_TRUE(manager.Build(system, {}));

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 60; ++round) {
                const std::uint32_t i = static_cast<std::uint32_t>(t + round) % kResources;
                CResourceHeader* entry = system->FindResourceByHash(0x700 + i);
                AddResourceRef(entry, system);
                // An entry released and requested again by other threads may read busy for a
                // moment while the scheduler looks at it; what it hands out is always whole.
                const BytesType::Object* object = nullptr;
                for (int tries = 0; object == nullptr && tries < 1000; ++tries) {
                    entry->WaitLoaded(nullptr, system);
                    object = static_cast<const BytesType::Object*>(GetResourceIfReady(entry, system));
                }
                if (object == nullptr || object->bytes != Data(1000 + i, static_cast<std::uint8_t>(i))) wrong.fetch_add(1);
                ReleaseResourceRef(entry, system);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(manager.GetFlags() & CResourceManager::kLoadFailed, 0u);
    system->Shutdown();
    EXPECT_EQ(type.loads.load(), type.releases.load());
    EXPECT_GE(type.loads.load(), 1);
}

} // namespace

}  // namespace resource_scheduler_test
