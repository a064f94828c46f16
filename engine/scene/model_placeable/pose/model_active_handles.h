#pragma once
// Merging the ActiveHandles containers a model's motions left in `animationObjects` into one
// container, `activeMotion`, when a new action is applied: the handles keep their emitters
// running across the change of motion.
//
//   quon::impl_jxgl::MergeActiveHandles(model, context, system);

namespace quon {

class CQuonSystem;
class CTaskContext;

namespace impl_jxgl {

class CModelPlaceable;

/// Hands `activeMotion` to `motionObjects`, then gathers the handles of every ActiveHandles
/// object of `animationObjects` (list order) into one table of at most 32: the first object
/// that contributes becomes the base and is asked to take each growing table; a refusal
/// makes the later object the base when it takes the table. Objects that contribute nothing
/// go to `motionObjects`; handles past the table go to a new container there (released one
/// by one when it cannot be made). `animationObjects` ends empty and `activeMotion` holds
/// the base, or a new container of the handles when no object took them.
void MergeActiveHandles(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system);

} // namespace impl_jxgl
} // namespace quon
