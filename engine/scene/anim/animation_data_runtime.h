#pragma once
// The animation runtime behind the object system's animation data objects: binding checks,
// the samplers of the three encodings (spline curves, key tables, G2A), the camera and
// shape samplers, the model data's Apply and the shape request queue. Installed once at
// start-up, before any data object binds (the animation type registration does it).
//
//   quon::InstallAnimationDataRuntime();
//   object.Bind(g1a->GetData(), g1a->GetSize(), false, false);   // now checked and sampled

namespace quon {

/// Installs the entries of engine/core/data/animation/animation_data_runtime.h (idempotent).
void InstallAnimationDataRuntime();

} // namespace quon
