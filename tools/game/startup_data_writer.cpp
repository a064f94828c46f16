// The program's start-up data (startup_data_writer.h).

#include "tools/game/startup_data_writer.h"

#include "game/shared/startup_data_names.h"
#include "engine/core/data/animation/array_list_type_info.h"
#include "engine/core/data/graph/graph_file_type_info.h"
#include "engine/core/data/graph/render_graph_file.h"
#include "engine/core/database/object_database.h"
#include "engine/core/object/type_info.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/scene/frame/jobs/frame_jobs.h"
#include "engine/scene/frame/registration/view_registration_task_nodes.h"
#include "tools/base/data_set.h"
#include "tools/base/object_database_writer.h"
#include "tools/base/render_graph_writer.h"
#include "tools/base/task_graph_writer.h"
#include "tools/ui/ui_layout_database_writer.h"

#include <iterator>

namespace tools {

namespace startup_data_writer {

/// Objects the application resolves at start-up, by the wave whose database defines them.
constexpr uint32_t kWaveTwoObjects[] = {
    0x61AD16CFu,                                                  // the shared object
    0x38D04576u, 0x7BFD5B20u, 0x36C14145u, 0xF03C937Fu, 0x1F3FB203u, 0x937EEA62u,  // cameras
    0x3F1332C4u, 0x07A37D0Fu,                                     // object pair A
    0x93A75767u, 0x6AB10A8Eu, 0x2781C3E5u,                        // the list's members
    0xFD5CA92Eu, 0x1CA04A44u,                                     // object pair B
};
constexpr uint32_t kListContainer = 0x4BAEAED6u;
constexpr uint32_t kWaveThreeObjects[] = {
    0x9D253571u, 0xE7FBD59Du, 0xBEA80976u, 0xA8ED3030u, 0x3627E1B1u, 0x45A0F6C7u, 0x18C86C69u,
    0x0EBA1D12u, 0xF7C57A53u, 0x47A42FA8u, 0x48C7B32Du, 0xC7C4773Bu, 0x7BB9D36Du, 0x7549C822u,
    0xDD50021Fu, 0xD50F0811u, 0x93637E41u, 0x13D2F0E5u,           // the common objects
    0x910603ACu,                                                  // the environment object
};
/// The wave databases that define the held objects.
constexpr const char* kWaveTwoObjectDatabase = "CharacterEditor.quonscndb";
constexpr const char* kWaveThreeObjectDatabase = "OUGI.effect.custom.quonsingletondb";

ResourceSpec Resource(uint32_t nameHash, uint32_t typeHash, std::vector<uint8_t> data) {
    ResourceSpec resource;
    resource.nameHash = nameHash;
    resource.typeHash = typeHash;
    resource.data = std::move(data);
    resource.compression = Compression::ZlibChunks;
    return resource;
}

/// An object database of placeholder objects (TypeInfo::Object::Empty) named `names`.
std::vector<uint8_t> EmptyObjects(const uint32_t* names, size_t count, bool withList) {
    ObjectDatabaseSpec database;
    for (size_t i = 0; i < count; ++i) database.entries.push_back(InstanceEntry(names[i], quon::kEmptyTypeHash, {}));
    if (withList) database.entries.push_back(InstanceEntry(kListContainer, quon::kArrayListContainerTypeHash, {}));
    return BuildObjectDatabase(database);
}

std::vector<uint8_t> DatabaseFor(const char* file) {
    const std::string name = file;
    if (name == kWaveTwoObjectDatabase) return EmptyObjects(kWaveTwoObjects, std::size(kWaveTwoObjects), true);
    if (name == kWaveThreeObjectDatabase) return EmptyObjects(kWaveThreeObjects, std::size(kWaveThreeObjects), false);
    return BuildObjectDatabase(ObjectDatabaseSpec{});
}

/// A database file resource whose objects are created when it loads (its "Flag" is 0).
ResourceSpec DatabaseResource(uint32_t nameHash, std::vector<uint8_t> data) {
    ResourceSpec resource = Resource(nameHash, quon::kObjectDatabaseFileTypeHash, std::move(data));
    resource.properties.push_back(PropertySpec{1, 1, quon::CObjectDatabaseFileTypeInfo::kFlagNameHash, {0}});
    return resource;
}

void AddDatabases(PackageSpec& package, const char* const* files, size_t count, const StartupDataOptions& options) {
    for (size_t i = 0; i < count; ++i) {
        if (options.omitDatabase == files[i]) continue;
        package.resources.push_back(DatabaseResource(quon::TypePathHash(files[i]), DatabaseFor(files[i])));
    }
}

std::vector<uint8_t> FrameTaskGraph() {
    return BuildTaskGraphFile(FrameChainGraph({
        {0xB001u, quon::kApplicationCallbackTypeHash, {NamedU32("Timing", {1})}},
        {0xB002u, quon::kApplicationCallbackTypeHash, {NamedU32("Timing", {0})}},
        {0xB003u, quon::kCommitToNextRenderTypeHash, {}},
    }));
}

std::vector<uint8_t> FrameRenderGraph() {
    RenderGraphSpec graph;
    graph.entries.push_back(RenderGraphEntry(0xC000u, 0, {}));
    return BuildRenderGraphFile(graph);
}

} // namespace startup_data_writer

std::vector<PackageSpec> BuildStartupPackages(const StartupDataOptions& options) {
    using namespace startup_data_writer;
    std::vector<PackageSpec> packages(kStartupPackageCount);
    // The system package holds the graphs, the next the databases; the others are empty.
    packages[0].resources.push_back(
        Resource(kFrameTaskGraphFile, quon::kTaskGraphFileTypeHash, FrameTaskGraph()));
    packages[0].resources.push_back(
        Resource(kFrameRenderGraphFile, quon::kRenderGraphFileTypeHash, FrameRenderGraph()));
    PackageSpec& databases = packages[1];
    AddDatabases(databases, kWaveOneDatabases, std::size(kWaveOneDatabases), options);
    AddDatabases(databases, kWaveTwoDatabases, std::size(kWaveTwoDatabases), options);
    AddDatabases(databases, kWaveThreeDatabases, std::size(kWaveThreeDatabases), options);
    databases.resources.push_back(DatabaseResource(kStartupSceneDatabase, BuildObjectDatabase(ObjectDatabaseSpec{})));
    if (options.withLayouts) {
        // The shared off-screen object is a placeholder until off-screen layouts exist.
        const std::vector<uint32_t> ids = AllUILayoutIds();
        AddUILayoutResources(packages[5], ids, UILayoutDatabase(ids, quon::kEmptyTypeHash), options.layoutAnimationFrames);
    }
    return packages;
}

void WriteStartupData(const std::filesystem::path& assetRoot, const StartupDataOptions& options) {
    const std::vector<PackageSpec> packages = BuildStartupPackages(options);
    for (uint32_t i = 0; i < kStartupPackageCount; ++i) WritePackage(assetRoot / kStartupPackages[i], packages[i]);
}

} // namespace tools
