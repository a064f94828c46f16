#pragma once
// The application's fixed object references: objects the game reaches every frame, looked
// up once at start-up by their 32-bit name hashes and held (one reference and one instance
// user each) until shutdown.
//
//   CObjectRefGroup<7> cameras;
//   cameras.Resolve(system, 0, 0x38D04576);     // player 1's camera, use count 1
//   void* camera = cameras.Instance(0);
//   cameras.Release(0);                         // count 0: reference given back, entry cleared
//   cameras.Reset();                            // every entry released, system cleared

#include <cstdint>

namespace quon {
class CQuonSystem;
class CTaskContext;
struct CObjectRecord;
}

/// Finds the object named `nameHash` and takes one reference and one instance user on its
/// record (the lookup's own reference is given back); null when there is no such object.
quon::CObjectRecord* FindObjectInstance(quon::CQuonSystem* system, uint32_t nameHash);
/// Polls the record's set-up (yielding between polls) until it is ready; true when it then
/// has an instance. Otherwise the record is released and the answer is false. False for null.
bool WaitObjectReady(quon::CQuonSystem* system, quon::CObjectRecord* record);

/// One held object: its record and how often it was resolved.
struct SObjectRefEntry {
    quon::CObjectRecord* record = nullptr;
    uint32_t useCount = 0;
};

/// A group of N held objects of one system.
template <uint32_t N>
class CObjectRefGroup {
public:
    /// Resolves entry `index` to the object `nameHash` and raises its use count; false for an
    /// index outside the group, no system or no such object.
    bool Resolve(quon::CQuonSystem* system, uint32_t index, uint32_t nameHash);
    /// Drops one use of entry `index`; at 0 gives the reference back and clears the entry.
    /// False for an index outside the group or an entry not held.
    bool Release(uint32_t index);
    /// Releases every entry, last first, however often it was resolved, then clears the system.
    void Reset();

    /// The record of entry `index`, null when not held or outside the group.
    quon::CObjectRecord* Record(uint32_t index) const { return index < N ? m_entries[index].record : nullptr; }
    /// The instance of entry `index`, null when there is none.
    void* Instance(uint32_t index) const;
    /// The use count of entry `index`.
    uint32_t UseCount(uint32_t index) const { return index < N ? m_entries[index].useCount : 0; }
    quon::CQuonSystem* System() const { return m_system; }
    /// Whether no entry is held and no system is set.
    bool IsEmpty() const;

private:
    quon::CQuonSystem* m_system = nullptr;
    SObjectRefEntry m_entries[N] = {};
};

/// Gives one held reference of `record` back to `system` (both counts).
void ReleaseHeldObject(quon::CQuonSystem* system, quon::CObjectRecord* record);
/// The instance of a record, null for none.
void* InstanceOf(const quon::CObjectRecord* record);

template <uint32_t N>
bool CObjectRefGroup<N>::Resolve(quon::CQuonSystem* system, uint32_t index, uint32_t nameHash) {
    if (index >= N || system == nullptr) return false;
    if (m_system != nullptr && m_system != system) return false;
    quon::CObjectRecord* record = FindObjectInstance(system, nameHash);
    if (record == nullptr) return false;
    m_system = system;
    if (m_entries[index].record != nullptr && m_entries[index].record != record) {
        // The entry already holds another object: keep that one, give this lookup back.
        ReleaseHeldObject(system, record);
        return false;
    }
    m_entries[index].record = record;
    ++m_entries[index].useCount;
    return true;
}

template <uint32_t N>
bool CObjectRefGroup<N>::Release(uint32_t index) {
    if (index >= N || m_entries[index].record == nullptr) return false;
    SObjectRefEntry& entry = m_entries[index];
    ReleaseHeldObject(m_system, entry.record);
    if (entry.useCount > 0) --entry.useCount;
    if (entry.useCount == 0) entry.record = nullptr;
    return true;
}

template <uint32_t N>
void CObjectRefGroup<N>::Reset() {
    for (uint32_t i = N; i-- > 0;) {
        while (m_entries[i].record != nullptr) Release(i);
    }
    m_system = nullptr;
}

template <uint32_t N>
void* CObjectRefGroup<N>::Instance(uint32_t index) const {
    return InstanceOf(Record(index));
}

template <uint32_t N>
bool CObjectRefGroup<N>::IsEmpty() const {
    for (const SObjectRefEntry& entry : m_entries) {
        if (entry.record != nullptr) return false;
    }
    return m_system == nullptr;
}
