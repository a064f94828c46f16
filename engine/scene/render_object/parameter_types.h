#pragma once
// Render parameter object types under TypeInfo::Object::Render that carry settings passes
// look up by name: NoiseParameter (the noise settings and the record of the shader object
// that draws the noise) and FontsetWriterParameter (a character limit).
//
//   auto* noise = static_cast<CNoiseParameterObject*>(record->instance);
//   uint32_t octave = noise->block.octave;

#include "engine/scene/render_object/render_object_types.h"

#include <cstdint>

namespace quon::impl_jxgl {

/// The noise block: three 16-byte rows.
struct SNoiseBlock {
    std::uint32_t octave = 8;
    float persistence = 0.5f;
    float frequencyU = 1.0f;
    float frequencyV = 1.0f;
    float noiseScale = 1.5f;
    float unused[3] = {};
    float offset[4] = {};
};
static_assert(sizeof(SNoiseBlock) == 48, "three rows of 16 bytes");

class CNoiseParameterObject {
public:
    virtual ~CNoiseParameterObject() = default;
    SNoiseBlock block;
    CObjectRecord* shader = nullptr;  ///< one reference; null when the name names no object
};

class CFontsetWriterParameterObject {
public:
    virtual ~CFontsetWriterParameterObject() = default;
    std::uint32_t maxPrintCharNum = 0;
};

IObjectTypeInfo* GetNoiseParameterObjectTypeInfo();
IObjectTypeInfo* GetFontsetWriterParameterObjectTypeInfo();

} // namespace quon::impl_jxgl
