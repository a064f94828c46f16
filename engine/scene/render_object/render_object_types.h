#pragma once
// The render object types: the 31 object types under TypeInfo::Object::Render through which
// data describes render states, shader programs, post-effect hosts, textures, render
// targets and rendering parameter blocks. This header holds what all of them share: the
// table of types (path, hash, folder), the type-info base the built types derive from, and
// the installation of their registration steps in the type catalogue.
//
//   quon::impl_jxgl::InstallRenderObjectTypeRegistrationSteps();   // before start-up registration
//   const quon::impl_jxgl::SRenderObjectType* row = quon::impl_jxgl::FindRenderObjectType(0x4b320191);

#include "engine/core/object/object_type_info_base.h"

#include <cstdint>
#include <span>

namespace quon::impl_jxgl {

/// The four folders.
inline constexpr std::uint32_t kRenderFolderHash = 0xCDAA4E3Du;               ///< TypeInfo::Object::Render
inline constexpr std::uint32_t kRenderStateFolderHash = 0x772ED4ECu;          ///< ...::Render::State
inline constexpr std::uint32_t kRenderTextureFolderHash = 0xB672FAA2u;        ///< ...::Render::Texture
inline constexpr std::uint32_t kRenderTargetFolderHash = 0x5058FD9Bu;         ///< ...::Texture::RenderTarget
/// TypeInfo::Object::Render::Texture::Static: the second parent of StaticForPym.
inline constexpr std::uint32_t kStaticTextureTypeHash = 0xFF7DBFD4u;

/// One of the 31 types: its path hash (0 where the path's own hash is meant), folder hash,
/// type name and full path.
struct SRenderObjectType {
    std::uint32_t hash;
    std::uint32_t folder;
    const char* name;
    const char* path;
};

/// The 31 types in table order.
std::span<const SRenderObjectType> RenderObjectTypes();
/// The row of `hash`, or null.
const SRenderObjectType* FindRenderObjectType(std::uint32_t hash);

/// The shared answers of a render object type: its hash, folder parent (and, for
/// StaticForPym, the static texture type as second parent), its name, a descriptor table,
/// the system's shared and second allocators, no alternative allocators and no copies.
template <std::uint32_t Hash, std::uint32_t Folder>
class TRenderObjectTypeInfo : public TObjectTypeInfoBase<Hash, Folder, true> {
public:
    bool Attach(CQuonSystem*) override { return true; }
    const char** GetName(const char** out) override {
        const SRenderObjectType* row = FindRenderObjectType(Hash);
        *out = row != nullptr ? row->name : "";
        return out;
    }
    jxgl::IMemoryAllocator* GetInstanceAllocator2(CQuonSystem*) override { return nullptr; }
    jxgl::IMemoryAllocator* GetScratchAllocator2(CQuonSystem*) override { return nullptr; }
    /// Ready at once unless a type says otherwise.
    bool ProceedSetup(CTaskContext*, CQuonSystem*, CObjectRecord*, std::uint32_t*, std::uint8_t*) override {
        return true;
    }
};

/// Writes descriptors first.. of a table of {type code, name} pairs (defaults are the
/// types' own); answers how many were written.
struct SRenderPropertyRow {
    std::uint32_t typeCode;
    const char* name;
};
std::uint32_t WriteRenderPropertyDescriptors(std::span<const SRenderPropertyRow> rows, PropertyDescriptor* out,
                                             std::uint32_t maxCount, std::uint32_t first);

/// Whether `type` is one of this engine's texture or render-target type infos (whose
/// instances are ITextureObjects).
bool IsTextureObjectType(const ITypeInfo* type);

/// Ancestor tests of the script evaluation: whether any ancestor of `type` (parents looked
/// up through the system, depth first) is TypeInfo::Object::Folder, respectively
/// TypeInfo::Object::Script::Code.
inline constexpr std::uint32_t kScriptCodeTypeHash = 0xE0D88E3Fu;
bool IsDerivedFromFolder(ITypeInfo* type, CQuonSystem* system);
bool IsDerivedFromScriptCode(ITypeInfo* type, CQuonSystem* system);

/// Installs the registration steps of the render object types and of the resource types
/// their texture objects read (texture bind tables, TGA images); answers how many were
/// installed.
std::uint32_t InstallRenderObjectTypeRegistrationSteps();
/// Puts the catalogue's defaults back for them.
void UninstallRenderObjectTypeRegistrationSteps();

} // namespace quon::impl_jxgl
