#pragma once
// Looking up the objects a model or a component names: each found record comes back with one
// reference and one user taken (the holder's), the lookup handle already given back.
//
//   quon::CModelObjectRefs refs(system, context);
//   CObjectRecord* scene = refs.Find(sceneHash);   // null for 0 or a missing name
//   refs.Drop(scene);                              // gives that reference back (null: nothing)

#include <cstdint>

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;

class CModelObjectRefs {
public:
    CModelObjectRefs(CQuonSystem* system, CTaskContext* context) : m_system(system), m_context(context) {}

    /// The record named `nameHash` with one reference and one user taken, or null.
    CObjectRecord* Find(std::uint32_t nameHash) const;
    /// Gives one reference and one user of `record` back (through its link); null is ignored.
    void Drop(CObjectRecord* record) const;

private:
    CQuonSystem* m_system;
    CTaskContext* m_context;
};

} // namespace quon
