#pragma once
// The model's destroy and clone paths, shared by its type info and its create (whose failure
// path is the destroy path).
//
//   quon::impl_jxgl::DestroyModelPlaceable(model, context, system);   // everything given back, memory freed
//   CObjectRecord* copy = quon::impl_jxgl::CloneModelPlaceable(type, *model, record, context, system, 65536);

#include <cstdint>

namespace quon {

class CQuonSystem;
class CTaskContext;
class IObjectTypeInfo;
struct CObjectRecord;

namespace impl_jxgl {

class CModelPlaceable;

/// Gives back every reference, shape, child, clone and array the model holds, runs its
/// destructor and returns its memory to `model->allocator`.
void DestroyModelPlaceable(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system);

/// A new object of `type` made from the live model's values and the values stored with
/// `record`; working memory on the stack up to `stackBytes`. Null when creation fails.
CObjectRecord* CloneModelPlaceable(IObjectTypeInfo* type, const CModelPlaceable& model, CObjectRecord* record,
                                   CTaskContext* context, CQuonSystem* system, std::uint32_t stackBytes);

} // namespace impl_jxgl
} // namespace quon
