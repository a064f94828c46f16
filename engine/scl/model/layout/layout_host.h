#pragma once
// What a layout may ask of the object that owns it (the screen-layout system) without the
// model depending on the system: the size of the output it draws to.

#include <cstdint>

namespace jxgl::scl {

/// The owner of layouts as the model sees it; the screen-layout system implements it.
class ILayoutHost {
public:
    virtual ~ILayoutHost() = default;
    /// The output (back-buffer) width in pixels; 0 when unknown.
    virtual int32_t OutputWidth() const = 0;
    /// The output (back-buffer) height in pixels; 0 when unknown.
    virtual int32_t OutputHeight() const = 0;
};

}  // namespace jxgl::scl
