#pragma once
// The "StaticScreenLayout" object type as the layout loading reads it: an object entry of a
// layout database names the layout file (a "JSCLFile" resource) its layout is built from and
// how many texture slots and panes to reserve beyond the file's. Only the entry's properties
// are read here; objects of the type are not made.
//
//   quon::CObjectDatabase* db = quon::GetLoadedObjectDatabase(entry, system);
//   jxgl::scl::SStaticScreenLayoutEntry layout;
//   if (jxgl::scl::ReadStaticScreenLayoutEntry(db->FindEntry(hash), layout)) ... layout.fileHash
//   const uint8_t* bytes; uint64_t size;
//   jxgl::scl::GetLayoutFileImage(GetResourceIfReady(file, system), &bytes, &size);

#include <cstdint>

namespace jxgl::scl {

/// Type path hash of "TypeInfo::Object::3D::Placeable::StaticScreenLayout".
std::uint32_t StaticScreenLayoutTypeHash();
/// Type path hash of the layout file resource kind ("TypeInfo::Resource::JXGL::JSCLFile").
std::uint32_t LayoutFileResourceTypeHash();

/// The properties of a "StaticScreenLayout" entry (absent ones read 0).
struct SStaticScreenLayoutEntry {
    std::uint32_t fileHash = 0;                ///< "JSCLResourceHash"
    std::uint32_t texturesHash = 0;            ///< "StaticScreenLayoutTexturesObjectHash"
    std::uint32_t commonTexturesHash = 0;      ///< "StaticScreenLayoutCommonTexturesObjectHash"
    std::uint32_t additionalTextures = 0;      ///< "NumOfAdditionalTextures"
    std::uint32_t additionalPanes = 0;         ///< "NumOfAdditionalPanes"
    std::uint32_t soundBankHash = 0;           ///< "SoundBankObjectHash"
    std::int32_t dynamicDataContainer = 0;     ///< "IsDynamicDataContainer"
};

/// Reads an entry of a loaded object database: false for null, a reference entry or an
/// instance of another type. Each property is taken from its first 32-bit element when its
/// element type is a 32-bit integer; others keep 0.
bool ReadStaticScreenLayoutEntry(const void* entry, SStaticScreenLayoutEntry& out);

/// The file bytes of a loaded "JSCLFile" resource (its record points at the file image;
/// the size is the header's word at byte 8). False for null, an image without the "LCSJ"
/// magic, or a size below the 76-byte header.
bool GetLayoutFileImage(const void* record, const std::uint8_t** data, std::uint64_t* size);

} // namespace jxgl::scl
