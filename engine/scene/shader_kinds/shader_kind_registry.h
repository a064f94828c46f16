#pragma once
// The registry of the 128 named 3D shader kinds: one start-up operation that registers a
// type info for each kind, in the order of the kind table, under its type path hash
// ("TypeInfo::Object::Render::State::3D::Shader::<name>").
//
//   system->BeginTypeRegistration(2048);
//   if (!quon::impl_jxgl::Register3DShaderKinds(system)) ...a kind was refused...
//
// It stands for the type catalogue's shader-kinds step: registration runs it once, while the
// registry is open. A second call fails at the first kind (its hash is taken) and registers
// nothing more.

#include <cstdint>

namespace quon {
class CQuonSystem;
}

namespace quon::impl_jxgl {

class C3DShaderKindTypeInfo;

/// Registers the 128 kinds in table order; false at the first refusal (the kinds before it
/// stay registered).
bool Register3DShaderKinds(CQuonSystem* system);
/// The type info of kind `index` (0..127, table order), made on first use; null past the table.
C3DShaderKindTypeInfo* Get3DShaderKindTypeInfo(std::uint32_t index);

} // namespace quon::impl_jxgl
