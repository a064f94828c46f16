#pragma once
// quon::CDisplaysetReferences: the references a displayset's create operation takes (resource
// entries and object records named by hash), given back all at once when the create fails,
// or handed over when it succeeds: the resources become the record's resource handle list
// (the set-up waits on it) and the objects stay with the new instance.
//
//   quon::CDisplaysetReferences refs(system, context);
//   quon::CResourceHeader* model = refs.TakeResource(modelHash);
//   quon::CObjectRecord* shader = refs.TakeObject(shaderHash);
//   if (model == nullptr || !BuildInstance(...)) return refs.Fail(record);   // false, all back
//   return refs.Succeed(record, 5);   // resources on the record, five set-up steps pending
//
// A helper dropped without Fail or Succeed gives everything back, so an early return cannot
// leak a reference.

#include <cstdint>

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;
struct CResourceHeader;

class CDisplaysetReferences {
public:
    /// References one create may hold of each kind.
    static constexpr std::uint32_t kCapacity = 16;

    CDisplaysetReferences(CQuonSystem* system, CTaskContext* context) : m_system(system), m_context(context) {}
    ~CDisplaysetReferences() { GiveBack(); }
    CDisplaysetReferences(const CDisplaysetReferences&) = delete;
    CDisplaysetReferences& operator=(const CDisplaysetReferences&) = delete;

    /// One reference on the resource entry named `nameHash` (the first marks it requested);
    /// null when there is none or the helper is full.
    CResourceHeader* TakeResource(std::uint32_t nameHash);
    /// One reference on the object named `nameHash` (both counts; the lookup handle is given
    /// back); null when there is none or the helper is full.
    CObjectRecord* TakeObject(std::uint32_t nameHash);
    /// Gives every reference back (the last release of a resource marks it released).
    void GiveBack();
    /// The failure path of a create: gives everything back, clears the record's instance and
    /// flushes its pending resource handles. Answers false.
    bool Fail(CObjectRecord* record);
    /// The success path: the resources become the record's resource handle list, `steps`
    /// set-up steps are left pending, the objects stay with the caller's instance. False (and
    /// the failure path) when the list cannot be built.
    bool Succeed(CObjectRecord* record, std::uint32_t steps);

    std::uint32_t ResourceCount() const { return m_resourceCount; }
    std::uint32_t ObjectCount() const { return m_objectCount; }

private:
    CQuonSystem* m_system;
    CTaskContext* m_context;
    CResourceHeader* m_resources[kCapacity] = {};
    CObjectRecord* m_objects[kCapacity] = {};
    std::uint32_t m_resourceCount = 0;
    std::uint32_t m_objectCount = 0;
};

/// The state-word bits 20..27 a create leaves for `steps` pending set-up steps (1: 0xfe00000,
/// 5: 0xe000000).
constexpr std::uint32_t PendingStepPattern(std::uint32_t steps) {
    return steps >= 8 ? 0u : (0x0FF00000u & ~((1u << (20 + steps)) - 1u));
}

} // namespace quon
