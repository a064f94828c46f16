// Object databases of the render object types (see render_object_database_writer.h). A name
// appears once per entry: a second value of the same name would override the first.

#include "tools/gfx/render_object_database_writer.h"

#include "engine/core/object/type_path_hash.h"

#include <cstring>

namespace tools {

namespace render_object_database_writer {

template <class T>
PropertySpec Typed(uint32_t elementType, const char* name, const std::vector<T>& values) {
    PropertySpec property;
    property.elementType = elementType;
    property.count = static_cast<uint32_t>(values.size());
    property.nameHash = quon::TypePathHash(name);
    property.bytes.resize(values.size() * sizeof(T));
    if (!values.empty()) std::memcpy(property.bytes.data(), values.data(), property.bytes.size());
    return property;
}

} // namespace render_object_database_writer

using render_object_database_writer::Typed;

PropertySpec S32Property(const char* name, const std::vector<int32_t>& values) { return Typed(4, name, values); }
PropertySpec F32Property(const char* name, const std::vector<float>& values) { return Typed(8, name, values); }
PropertySpec U8Property(const char* name, const std::vector<uint8_t>& values) { return Typed(1, name, values); }
PropertySpec U16Property(const char* name, const std::vector<uint16_t>& values) { return Typed(3, name, values); }
PropertySpec NamedU32Property(const char* name, const std::vector<uint32_t>& values) { return Typed(5, name, values); }

uint32_t RenderObjectSampleName(uint32_t index) { return 0x5A000000u | index; }

std::vector<uint32_t> RenderObjectTypeHashes() {
    return {0x4B320191u, 0xCD266273u, 0x78E5679Du, 0x71C4FDFBu, 0xC1242145u, 0xD4E265BFu, 0x847BF693u, 0x1D8D8BB6u,
            0xEA69FA13u, 0xFF7DBFD4u, quon::TypePathHash("TypeInfo::Object::Render::Texture::StaticForPym"),
            0xBBC7BF3Du, 0xA099841Eu, 0x4ABDD02Du, 0x8F4BD228u, 0xEB1BE016u, 0x0F841DE8u, 0x72233E17u, 0xF4ADC3E6u,
            0xD8272294u, 0x04F7DD1Fu, 0x1BFEF619u, 0x7DB88A91u, 0xF3BD0179u, 0x557695F1u, 0x1094AECCu, 0x9C1CED03u,
            0xC40552A0u, 0x675CE194u, 0x8361F814u, 0x9E5B35E9u};
}

std::vector<ObjectEntrySpec> RenderObjectSampleEntries(const RenderObjectSampleRefs& refs) {
    // Four-byte values first in every entry: the values lie one after another.
    const std::vector<std::vector<PropertySpec>> properties = {
        // Rasterizer, DepthStencil, Blend, MRT, Material
        {F32Property("DepthBias", {-1.0f}), U8Property("CullMode", {1}), NamedU32Property("FillMode", {2})},
        {S32Property("StencilRef", {9}), U8Property("Flag", {1}), U8Property("DepthFunc", {4})},
        {F32Property("DestBlend", {3.0f}), U8Property("BlendEnable", {1}), U8Property("SrcBlend", {5})},
        {U8Property("MRTType", {1, 2, 3})},
        {F32Property("Diffuse", {0.25f, 0.5f, 0.75f}), F32Property("AlphaThreshold", {0.5f}),
         S32Property("Transparency", {3})},
        // HLVertexShader, HLPixelShader, PostEffectShader, PostEffect3Shader
        {U8Property("ByteCode", refs.vertexCode)},
        {U8Property("ByteCode", refs.pixelCode)},
        {U8Property("ByteCode", refs.postEffect)},
        {U8Property("ByteCode", refs.postEffect)},
        // Static, StaticForPym, Video, Plane, Cube, Volume, CombinedArray
        {NamedU32Property("JXGLTexContextResourceHash", {refs.textureContainer}), S32Property("TID", {0})},
        {S32Property("Width", {8}), S32Property("Height", {4}), NamedU32Property("InitColorResourceObjNameHash", {refs.image}),
         F32Property("MipLodBias", {0.5f}), U8Property("PixelFormat", {0})},
        {NamedU32Property("MagFilter", {0}), U8Property("AddressU", {0})},
        {S32Property("Width", {32}), S32Property("Height", {8}), S32Property("LevelNum", {3}), U8Property("AddressU", {0})},
        {S32Property("Width", {8}), U8Property("LevelNum", {2})},
        {S32Property("Width", {4}), S32Property("Height", {4}), S32Property("Depth", {2}), U8Property("AddressW", {0})},
        {NamedU32Property("TextureBindTableCSVFileResourceHash", {refs.bindTable}),
         NamedU32Property("ResourceIndexArray", {1, 2})},
        // Surface, the four texture targets, the four device targets
        {S32Property("Width", {24}), S32Property("Height", {12}), S32Property("PixelFormat", {5})},
        {S32Property("Width", {-1}), S32Property("Height", {0}), S32Property("MipLodBias", {4})},
        {S32Property("Width", {8}), U8Property("LevelNum", {2})},
        {S32Property("Width", {8}), S32Property("Height", {8}), S32Property("Depth", {2}), U8Property("NeedAllTargets", {1}),
         U8Property("NeedSliceTargets", {1})},
        {S32Property("Width", {8}), S32Property("Depth", {2}), S32Property("LevelNum", {3})},
        {S32Property("Width", {1})},
        {},
        {},
        {},
        // NoiseParameter, FontParameter, FontsetWriterParameter
        {NamedU32Property("Octave", {3}), NamedU32Property("NoiseShaderObjectNameHash", {refs.noiseShader}),
         F32Property("NoiseScale", {2.0f, 2.0f})},
        {NamedU32Property("G1NResourceHash", {refs.font}), NamedU32Property("MaxPrintCharNum", {64})},
        {NamedU32Property("MaxPrintCharNum", {32})},
        // FullSpecForwardRenderingParams, OffScreenRenderingParams, GBuffers
        {S32Property("RenderTargetResolution", {64, 32}), S32Property("IsEnabledTsb", {0}),
         NamedU32Property("NumOfPointLight", {2})},
        {S32Property("ViewID", {3}), F32Property("ColorRenderTargetObjectNameHash", {1.0f})},
        {NamedU32Property("GBufferTextureObjectNameHashArray", {0, 0, 0}), NamedU32Property("GBufferVelocityUsageIndex", {1}),
         S32Property("GBufferNormalUsageIndex", {5})},
    };
    const std::vector<uint32_t> types = RenderObjectTypeHashes();
    std::vector<ObjectEntrySpec> entries;
    for (uint32_t i = 0; i < types.size(); ++i) {
        entries.push_back(InstanceEntry(RenderObjectSampleName(i), types[i], properties[i]));
    }
    return entries;
}

} // namespace tools
