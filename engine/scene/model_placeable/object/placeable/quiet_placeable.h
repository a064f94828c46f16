#pragma once
// Bases of the model family's placeables that draw nothing through the placeable interface
// (the model draws through its own view submission; its component placeables never draw):
// CQuietPlaceable answers the four draw operations with nothing, CFixedPlaceable is moreover
// fixed at the origin with no bounds (the containers, which place their members, not
// themselves).
//
//   class SortedContainer final : public quon::impl_jxgl::CFixedPlaceable { ... };

#include "engine/scene/placeable/placeable.h"

#include <cstdint>

namespace quon::impl_jxgl {

/// A placeable whose draw operations do nothing.
class CQuietPlaceable : public IPlaceable {
public:
    void Draw(IRenderJob*, CQuonSystem*, RenderContext*, CObjectRecord*, std::uint32_t, std::uint32_t,
              std::uint32_t) override {}
    void DrawDebug(CQuonSystem*, RenderContext*, CObjectRecord*, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void DrawExtra(std::uint32_t, CQuonSystem*, RenderContext*, CObjectRecord*, std::uint32_t, std::uint32_t,
                   std::uint32_t, const void*) override {}
    void DrawShape(CQuonSystem*, RenderContext*, CObjectRecord*, std::uint32_t, std::uint32_t, std::uint32_t,
                   const void*) override {}
};

/// A quiet placeable at the origin that cannot be moved and has no bounds; ready at once.
class CFixedPlaceable : public CQuietPlaceable {
public:
    void AddWorldPosition(const Vector4&) override {}
    void AddWorldRotation(const Quaternion&) override {}
    bool IsReady() override { return true; }
    void SetWorldPosition(const Vector4&) override {}
    void SetWorldRotation(const Quaternion&) override {}
    void GetWorldPosition(Vector4* out) override { *out = Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
    void GetWorldRotation(Quaternion* out) override { *out = Quaternion{0.0f, 0.0f, 0.0f, 1.0f}; }
    bool GetLocalBounds(CQuonSystem*, Vector4*, Vector4*) override { return false; }
};

} // namespace quon::impl_jxgl
