#pragma once
// The texture object types whose texture comes from elsewhere: Static (one texture of a
// loaded texture container), StaticForPym (a 2D texture filled once from an image
// resource), Video (the current frame of a video texture object or of a video source) and
// CombinedArray (one 2D texture array from the containers that a bind table's rows name).
//
//   CObjectRecord* record = system->CreateObject(nullptr, GetStaticTextureObjectTypeInfo(), &values, 0);
//   while (!record->ProceedSetup(nullptr, system)) ...        // waits for the container
//   jxgl::STextureSlot* slot = static_cast<ITextureObject*>(record->instance)->GetSlot();

#include "engine/scene/render_object/render_object_types.h"
#include "engine/scene/render_object/texture_object.h"

#include <cstdint>

namespace jxgl {
class CBindingTable;
class CGpuResource;
class CTexture;
}

namespace quon::impl_jxgl {

/// Static: a free-standing slot that set-up fills with container texture `textureIndex`.
class CStaticTextureObject : public ITextureObject {
public:
    CStaticTextureObject(jxgl::STextureSlot* freeSlot = nullptr, std::uint32_t index = 0) : slot(freeSlot), textureIndex(index) {}
    jxgl::STextureSlot* GetSlot() override { return slot; }
    /// The texture belongs to the container.
    jxgl::CGpuResource* TakeGpuObject() override { return nullptr; }
    jxgl::STextureSlot* slot;
    std::uint32_t textureIndex;  ///< TID; bit 31 is ignored
};

/// StaticForPym: a 2D texture and the image resource that fills it once.
class CStaticForPymTextureObject : public ITextureObject {
public:
    jxgl::STextureSlot* GetSlot() override { return slot; }
    jxgl::CGpuResource* TakeGpuObject() override;
    jxgl::STextureSlot* slot = nullptr;
    std::uint64_t reserved = 0;
    jxgl::CTexture* texture = nullptr;
    std::uint32_t initColourHash = 0;  ///< resource of the initial image (0: none)
    std::uint8_t applied = 0;
    /// Whether this object still holds its reference on the image resource.
    std::uint8_t holdsImage = 0;
};

/// What a view pass hands RefreshVideoSlot: the frame it shows now, and its state.
class IVideoFrameSource {
public:
    virtual ~IVideoFrameSource() = default;
    /// The slot of the current frame, or null when the source has none.
    virtual jxgl::STextureSlot* GetCurrentFrameSlot() = 0;
    /// Writes 8 bytes of source state into `state`.
    virtual void WriteFrameState(std::uint8_t (&state)[8]) = 0;
};

/// Video: a free-standing slot showing the frames of a video texture object.
class CVideoTextureObject : public ITextureObject {
public:
    jxgl::STextureSlot* GetSlot() override { return slot; }
    jxgl::CGpuResource* TakeGpuObject() override { return nullptr; }
    jxgl::STextureSlot* slot = nullptr;
    CObjectRecord* video = nullptr;  ///< one reference
    /// Bits 0..3 ColorSpace, 4..7 AddressU, 8..11 AddressV, 12..15 MagFilter, 16..19 MinFilter.
    std::uint32_t sampling = 0;
    std::uint32_t fromObject = 1;  ///< the slot shows the object's frame, not a source's
    std::uint8_t sourceState[8] = {};
};

/// CombinedArray: a placeholder table until set-up builds the array from its members.
class CCombinedArrayTextureObject : public ITextureObject {
public:
    jxgl::STextureSlot* GetSlot() override { return slot; }
    jxgl::CGpuResource* TakeGpuObject() override;
    jxgl::STextureSlot* slot = nullptr;
    std::uint32_t reserved = 0;
    jxgl::CBindingTable* array = nullptr;  ///< one reference
    CObjectRecord** members = nullptr;     ///< n records while set-up needs them
    std::uint16_t* indices = nullptr;      ///< n bind-table rows
    std::uint32_t count = 0;
    /// Whether slot is the free-standing one (before the array is built).
    bool slotOwned = true;
};

/// Fills a StaticForPym texture from its image once the image is loaded; a later call does
/// nothing. An image of another format or size leaves the texture as it is.
void ApplyInitialColour(CStaticForPymTextureObject* instance, CQuonSystem* system);
inline bool IsInitialColourApplied(const CStaticForPymTextureObject* instance) { return instance->applied != 0; }

/// Points a Video object's slot at a source's current frame, or at its video object's frame
/// when the source has none (only when it did not already).
void RefreshVideoSlot(CVideoTextureObject* instance, IVideoFrameSource* source);

/// Builds the combined array from the members' texture container files; null when a member
/// has no loaded data or the device refuses the array.
jxgl::CBindingTable* BuildCombinedTextureArray(IObjectTypeInfo* typeInfo, CQuonSystem* system, CObjectRecord* record,
                                               CCombinedArrayTextureObject* instance);

/// The fixed name of the object a Video texture shows.
inline constexpr std::uint32_t kVideoTextureObjectName = 0x79A772A5u;

IObjectTypeInfo* GetStaticTextureObjectTypeInfo();
IObjectTypeInfo* GetStaticForPymTextureObjectTypeInfo();
IObjectTypeInfo* GetVideoTextureObjectTypeInfo();
IObjectTypeInfo* GetCombinedArrayTextureObjectTypeInfo();

} // namespace quon::impl_jxgl
