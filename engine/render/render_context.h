#pragma once
// The per-frame record the view passes hand to the placeables' draw operations: the three
// layer masks ORed into every draw, the settings flag words, and the submission entry points
// a placeable uses to hand shapes and gizmos to the views (null entries drop the request, as
// a headless run without views does).
//
//   quon::RenderContext context;
//   context.layerMasks[0] = 0x10;
//   quon::InvokeViewHookTimed(&context, job, &system, record, mask, mask, mask);

#include "engine/core/base/float_vector4.h"

#include <cstdint>

namespace quon {

class CQuonSystem;
struct CObjectRecord;

/// Settings flag word 0: bit 19 enables the axis display of DrawDebug.
inline constexpr std::uint32_t kRenderSettingAxisDisplay = 0x80000u;

/// The shape code pair of a render-hook submission: {layer value, shape kind (0 sphere, 2 box)}.
struct SRenderShapeCode {
    std::uint32_t layer = 0x7FFFFFFF;
    std::uint32_t kind = 2;
};

/// An oriented box handed to the render hook: centre, rotation, half extents.
struct SRenderHookBox {
    jxgl::S_FLOAT_VECTOR4 centre;
    jxgl::S_FLOAT_VECTOR4 rotation;
    jxgl::S_FLOAT_VECTOR4 halfExtents;
};

/// Per-frame record of the draw calls.
struct RenderContext {
    /// ORed into the masks every timed draw passes on.
    std::uint32_t layerMasks[3] = {};
    /// Flag word 0: bit 19 axis display, bit 11 the union box's third mask test.
    std::uint32_t settingsFlags0 = 0;
    /// Flag word 1: bit 6 gathers views 0 and 6 together; bits 1..15 gate the pass masks.
    std::uint32_t settingsFlags1 = 0;

    /// Render-hook submission of a shape (RenderHookDispatchA), or null.
    void (*shapeHook)(RenderContext* context, CQuonSystem* system, CObjectRecord* own, const SRenderShapeCode& code,
                      const SRenderHookBox& box, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                      bool translucent, bool final) = nullptr;
    /// Axis gizmo submission (position, rotation, scale), or null.
    void (*axisGizmoHook)(RenderContext* context, CQuonSystem* system, CObjectRecord* own,
                          const jxgl::S_FLOAT_VECTOR4& position, const jxgl::S_FLOAT_VECTOR4& rotation,
                          const jxgl::S_FLOAT_VECTOR4& scale) = nullptr;
    /// Whatever the hooks need of their owner.
    void* hookUser = nullptr;
};

} // namespace quon
