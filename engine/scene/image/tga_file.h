#pragma once
// TGA file resources: a TGA image decoded once at load time into a block of 32-bit pixels,
// top row first, left to right, each pixel stored (B, G, R, A). Colour-mapped (8- or 16-bit
// indices into 24- or 32-bit entries), true-colour (24 or 32 bits) and grey (8 bits, or 16
// with alpha) images are decoded, plain or run-length coded; other layouts are refused.
//
//   quon::STgaImage* image = quon::LoadTgaImage(stream, allocator);   // null: not decodable
//   const std::uint8_t* bgra = image->pixels;                        // width x height x 4 bytes
//   quon::ReleaseTgaImage(image);
//
// The record is what texture objects read as an image: width and height at bytes 12 and
// 14 (the TGA header's own fields), the pixel pointer at byte 40, the state word at 48 (bits
// 1, 4 and 8 all set once decoded) and the output byte order at 52. After a successful load
// its first word points at the record itself, so the resource's first member is the image.

#include "engine/core/object/type_info.h"

#include <cstddef>
#include <cstdint>

namespace jxgl {
class IInputStream;
class IMemoryAllocator;
}

namespace quon {

/// A decoded TGA image (one block, cleared at creation).
struct STgaImage {
    std::uint8_t header[18];        ///< the file header; its first word becomes the record's address
    std::uint8_t padding[6];
    jxgl::IMemoryAllocator* allocator = nullptr;  ///< of the pixel block
    jxgl::IInputStream* stream = nullptr;         ///< while decoding
    std::uint8_t* pixels = nullptr;               ///< width x height x 4 bytes
    std::uint32_t state = 0;                      ///< kTga* bits
    std::uint32_t outputOrder = 0;                ///< 0 (B, G, R, A), 1 (R, G, B, A), 2 (A, R, G, B)

    /// Width and height from the header (signed 16-bit values).
    std::int32_t Width() const { return static_cast<std::int16_t>(header[12] | header[13] << 8); }
    std::int32_t Height() const { return static_cast<std::int16_t>(header[14] | header[15] << 8); }
};
static_assert(offsetof(STgaImage, pixels) == 40 && offsetof(STgaImage, state) == 48 &&
                  offsetof(STgaImage, outputOrder) == 52 && sizeof(STgaImage) == 56,
              "the image record's layout is what texture objects read");

/// State bits of an image record.
enum : std::uint32_t {
    kTgaHeaderRead = 1u,
    kTgaOwnsStream = 2u,
    kTgaDecodeStarted = 4u,
    kTgaOwnsPixels = 8u,
};

/// The data bytes the header promises (0 before the header, or for an undecoded type).
std::uint64_t GetTgaDataSize(const STgaImage* image);
/// Resets the record and reads the 18-byte header from `stream`; true when it was read and
/// width and height are both positive.
bool ReadTgaHeader(STgaImage* image, jxgl::IInputStream* stream, bool ownsStream, jxgl::IMemoryAllocator* allocator);
/// Allocates the pixel block and decodes into it in byte order `outputOrder`; false when the
/// header was not read, decoding already started, or the data is short or not decodable.
bool DecodeTgaImage(STgaImage* image, std::uint32_t outputOrder);
/// Frees the pixel block, closes an owned stream and clears the record.
void ResetTgaImage(STgaImage* image);

/// A decoded image record from `allocator` (the pixels too), or null.
STgaImage* LoadTgaImage(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator);
/// Frees a record made by LoadTgaImage (null: nothing).
void ReleaseTgaImage(STgaImage* image, jxgl::IMemoryAllocator* allocator);

/// TypeInfo::Resource::JXGL::TGAFile: a resource loaded as an STgaImage.
class CTgaFileTypeInfo final : public IResourceTypeInfo {
public:
    bool Attach(CQuonSystem* system) override;
    void Detach(CQuonSystem* system) override;
    std::uint32_t GetDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override;
    /// The hash of its path, TypeInfo::Resource::JXGL::TGAFile.
    std::uint32_t GetHash() override;
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override;
    void* Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) override;
    void Release(SResourceLoadRequest* request, void* data) override;

private:
    CQuonSystem* m_system = nullptr;
};

/// The one TGAFile type info.
CTgaFileTypeInfo* GetTgaFileTypeInfo();
/// Installs its registration step in the type catalogue; false when the catalogue has no row.
bool InstallTgaFileTypeRegistrationStep();

} // namespace quon
