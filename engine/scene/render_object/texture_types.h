#pragma once
// The texture object types under TypeInfo::Object::Render::Texture that make their texture
// on the device: Plane (2D), Cube and Volume, with the slot's sampling set from their
// properties; and the image copy that fills a texture from an image resource.
//
//   CObjectRecord* record = system->CreateObject(nullptr, GetPlaneTextureObjectTypeInfo(), &values, 0);
//   auto* texture = static_cast<ITextureObject*>(record->instance);

#include "engine/scene/render_object/render_object_types.h"
#include "engine/scene/render_object/texture_object.h"

#include <cstdint>
#include <span>

namespace jxgl {
class CGpuResource;
class CTexture;
}

namespace quon::impl_jxgl {

/// The instance of Plane, Cube and Volume: the texture's own slot and the texture.
class CPlainTextureObject : public ITextureObject {
public:
    CPlainTextureObject(jxgl::STextureSlot* textureSlot, jxgl::CGpuResource* owned) : slot(textureSlot), texture(owned) {}
    jxgl::STextureSlot* GetSlot() override { return slot; }
    jxgl::CGpuResource* TakeGpuObject() override {
        jxgl::CGpuResource* taken = texture;
        texture = nullptr;
        return taken;
    }
    jxgl::STextureSlot* slot;
    jxgl::CGpuResource* texture;
};

/// The image record an image resource holds (fields read by CopyImageRows).
struct SImageRecord {
    std::uint8_t reserved0[12];
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t reserved1[24];
    const std::uint8_t* pixels;
    std::uint32_t flags;   ///< bits 0, 2 and 3 all set: the pixels are there
    std::uint32_t format;  ///< 0..2: four bytes per pixel
};
static_assert(sizeof(SImageRecord) == 56, "the image record is 56 bytes");

/// Copies an image's rows into mapped texture memory of `destinationSize` bytes whose rows
/// are `rowPitch` apart. False (nothing copied) for an image without pixels, of another
/// format or of a format without four bytes per pixel, or that does not fit: a row longer than the pitch, or rows past the memory.
bool CopyImageRows(const SImageRecord* image, void* destination, std::uint64_t destinationSize, std::uint32_t rowPitch,
                   std::uint32_t format);

/// The sampling properties a texture-like type applies to its slot.
struct STextureSampling {
    float mipLodBias = 0.0f;
    std::uint8_t minMipLevel = 0;
    std::uint8_t addressU = 1, addressV = 1;
    std::int16_t addressW = -1;  ///< -1: the creator's W is kept
    std::uint8_t magFilter = 1, minFilter = 1, mipFilter = 2, aniso = 0;
};
/// Sets the slot's bias, minimum level, address, filter and anisotropy bits; the other
/// bits stay as the texture creator set them.
void ApplyTextureSampling(jxgl::STextureSlot* slot, const STextureSampling& s);

/// Plane's descriptor table (15 rows).
std::span<const SRenderPropertyRow> PlaneTexturePropertyRows();
/// The 2D texture that Plane's 15 properties describe (the type's first 15 descriptors must be
/// Plane's), with its sampling set and view selected; null when the device refuses it.
jxgl::CTexture* CreatePlaneTextureFromProperties(IObjectTypeInfo* type, const PropertyValueList* values);

IObjectTypeInfo* GetPlaneTextureObjectTypeInfo();
IObjectTypeInfo* GetCubeTextureObjectTypeInfo();
IObjectTypeInfo* GetVolumeTextureObjectTypeInfo();

/// Hands every GPU object of a texture-like instance to the current renderer's deferred
/// release list (released at once without a renderer).
void QueueTextureObjectGpuObjects(CTaskContext* context, ITextureObject* instance);

} // namespace quon::impl_jxgl
