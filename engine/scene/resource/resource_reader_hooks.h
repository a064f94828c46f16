#pragma once
// The readers of other subsystems that some resource kinds hand their stream to: effect
// files, effect meshes, motion data, terrain files and texture files. A subsystem installs
// its reader here once it exists; until then loads of those kinds are refused (logged).
//
//   static const quon::SResourceReader kEffects{&ReadEffectFile, &ReleaseEffect};
//   quon::SetResourceReader(quon::E_ReaderEffect, &kEffects);
//
// Install readers before loading starts; loads only read the table.

#include <cstdint>

namespace jxgl {
class IInputStream;
class IMemoryAllocator;
}

namespace quon {

/// The readers a kind may need.
enum EResourceReader : std::uint32_t {
    E_ReaderEffect,      ///< EffectData
    E_ReaderEffectMesh,  ///< EffectMeshData
    E_ReaderMotion,      ///< MotionData
    E_ReaderTerrain,     ///< BlendMap2TerrainData
    E_ReaderTexture,     ///< TexContext
    E_ReaderCount,
};

/// What a reader receives besides the stream.
struct SResourceReadArgs {
    jxgl::IMemoryAllocator* allocator = nullptr;  ///< the kind's resource allocator
    std::uint64_t streamLength = 0;               ///< 0 when not known
    std::uint32_t zeroLevel = 0;                  ///< textures: the first mip level kept
    std::uint32_t ceilPower = 0;                  ///< textures: the largest size kept
};

/// A reader: `read` builds the object with one reference (null on failure); `release`
/// drops that reference. A reader whose objects are render objects (`renderObject`: a
/// jxgl::CResource the GPU may still be using, effect meshes and terrain) has them handed
/// to the renderer's deferred release list instead.
struct SResourceReader {
    void* (*read)(jxgl::IInputStream& stream, const SResourceReadArgs& args) = nullptr;
    void (*release)(void* object) = nullptr;
    bool renderObject = false;
};

/// Installs (or with null removes) a reader; the table keeps the pointer.
void SetResourceReader(EResourceReader which, const SResourceReader* reader);
/// The installed reader, or null.
const SResourceReader* GetResourceReader(EResourceReader which);

} // namespace quon
