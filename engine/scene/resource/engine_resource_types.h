#pragma once
// The type infos of the engine resource kinds that load through this folder: file images
// (G1N, landscape quadtree, G1II, JSCL, rig binaries, screen-layout shape info, G1A), the
// kinds that hand their stream to another subsystem's reader (BVH and G1CO collision, shader
// packages, effects, motions, terrain, textures, RBF data), and the kinds whose loads are not
// available yet (refused, logged). TGA images, texture bind tables and model data have type
// infos of their own (engine/scene/image, bind_table, setting).
//
//   quon::InstallEngineResourceTypeRegistrationSteps();   // before the start-up registration
//   auto* record = static_cast<const quon::SFileImageRecord*>(GetResourceIfReady(entry, system));
//
// Every load answers null on a short read, a wrong magic, a size below its header or past
// the stream, a failed allocation or a failed reader, and frees what it took.

#include "engine/scene/resource/resource_kind.h"

#include <cstdint>

namespace jxgl {
class CG2AResource;
}

namespace quon {

/// A file image: the record, then the whole file (G1NFile, LandscapeQuadtree, RigBinFile;
/// JSCLFile keeps only `image`).
struct SFileImageRecord {
    const void* image = nullptr;
    std::uint64_t zero = 0;
};

/// G1IIFile: the 32-byte header and the block holding the whole file.
struct SG1IIRecord {
    std::uint8_t header[32] = {};
    void* data = nullptr;
};

/// ScreenLayoutShapeInfoFile: pointers to the 64-byte shape records and the u32 indices,
/// the 88-byte header, then the data.
struct SScreenLayoutShapeInfoRecord {
    const void* shapes = nullptr;
    const std::uint32_t* indices = nullptr;
    std::uint8_t header[88] = {};
};

/// A record holding one object of another subsystem, and a word (a name hash or a length).
struct SObjectReferenceRecord {
    void* object = nullptr;
    std::uint64_t word = 0;
};

/// Mode word of a G1AFile record (SG1AFileResource): the image as read, or G2A data.
inline constexpr std::uint32_t kG1AFileImageMode = 0;
inline constexpr std::uint32_t kG1AFileG2AMode = 1;

/// A kind's load and release.
class CEngineResourceTypeInfo;
using ResourceKindLoad = void* (*)(CEngineResourceTypeInfo& type, SResourceLoadRequest* request,
                                   jxgl::IInputStream& stream);
using ResourceKindRelease = void (*)(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, void* data);

/// The type info of a kind loaded here.
class CEngineResourceTypeInfo final : public CResourceKindTypeInfo {
public:
    CEngineResourceTypeInfo(const SResourceKind& kind, ResourceKindLoad load, ResourceKindRelease release)
        : CResourceKindTypeInfo(kind), m_load(load), m_release(release) {}
    void* Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) override;
    void Release(SResourceLoadRequest* request, void* data) override;

private:
    ResourceKindLoad m_load;
    ResourceKindRelease m_release;
};

/// The type info of the kind registered under `hash` when it loads here, else null.
CEngineResourceTypeInfo* GetEngineResourceTypeInfo(std::uint32_t hash);
/// Installs the registration step of every kind loaded here; answers how many rows took it.
std::uint32_t InstallEngineResourceTypeRegistrationSteps();
/// Puts the catalogue's placeholders back for those rows.
void RemoveEngineResourceTypeRegistrationSteps();

/// The message the RBF load prints when the reader refuses the data.
inline constexpr const char* kRbfInvalidMessage = "Error. RBF File is Invalid.\n";

} // namespace quon
