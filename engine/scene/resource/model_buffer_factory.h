#pragma once
// The model buffer factory: what the model resources hand the model reader to create the
// model's vertex and index buffers on the graphics device and to answer its name questions.
// A name "@hhhhhhhh" is its own hash in hexadecimal; other names hash as the reader's do.
//
//   quon::CModelBufferFactory factory(allocator);
//   jxgl::CModelData* model = jxgl::LoadModelData(&stream, device, allocator, &factory);

#include "engine/scene/model/model_load_callbacks.h"

#include <cstdint>

namespace quon {

class CModelBufferFactory final : public jxgl::CDefaultModelLoadCallbacks {
public:
    using CDefaultModelLoadCallbacks::CDefaultModelLoadCallbacks;
    /// "@" then hexadecimal digits (up to eight, within maxLength): that number; otherwise the
    /// reader's name hash.
    uint32_t HashName(const char* text, uint32_t maxLength) override;
};

} // namespace quon
