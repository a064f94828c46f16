#pragma once
// CPaneGroup: a named, counted list of panes of one layout.
//
// The layout file defines the groups; animations target them. A group holds a reference on
// each member and on its layout. In fixed storage (the usual case) the members and the name
// share one block sized once by ReserveMembers; with growable storage each array grows.
//
//   CPaneGroup* group = CreatePaneGroup(&layout->Memory(), layout, false);
//   group->ReserveMembers(handle, 2);
//   group->SetName("Buttons");
//   group->AddMember(pane);

#include "engine/core/services/resource_base.h"
#include "engine/scl/base/layout_array.h"
#include "engine/scl/base/layout_fixed_storage.h"
#include "engine/scl/base/layout_memory.h"

#include <cstdint>

namespace jxgl::scl {

class CLayout;
class CPane;

/// A named group of panes carved from a layout's memory source.
class CPaneGroup final : public jxgl::CResource {
public:
    /// Longest name a fixed-storage group holds.
    static constexpr uint32_t kMaxFixedName = 32;

    ~CPaneGroup() override;
    /// Runs the destructor and returns the object to its memory source.
    void OnFinalRelease() override;

    /// Stores the name; in fixed storage a name over 32 characters leaves the old one.
    void SetName(const char* text);
    /// Room for `count` members (and, in fixed storage, the name) from `handle` or the
    /// layout fallback, whichever has room.
    void ReserveMembers(CAllocatorHandle* handle, uint32_t count);
    /// Adds `pane` with a reference of its own; a member already present is not added again.
    /// False when the pane was not stored.
    bool AddMember(CPane* pane);
    /// Drops every member and the layout and gives the storage back.
    void ReleaseMembers();

    const char* Name() const;
    uint16_t NameLength() const { return m_nameLength; }
    uint32_t MemberCount() const { return m_members.Count(); }
    CPane* Member(uint32_t index) const { return index < m_members.Count() ? m_members[index] : nullptr; }
    int16_t GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int16_t index) { m_groupIndex = index; }
    CLayout* Layout() const { return m_layout; }

private:
    friend CPaneGroup* CreatePaneGroup(SLayoutMemory*, CLayout*, bool);
    CPaneGroup() = default;

    CLayoutArray<char> m_name;
    CLayoutArray<CPane*> m_members;
    SLayoutMemory* m_memory = nullptr;
    int32_t m_memoryMode = 0;
    CLayout* m_layout = nullptr;
    uint32_t m_reserved = 0;
    int16_t m_groupIndex = -1;
    uint8_t m_growable = 1;
    uint16_t m_nameLength = 0;
    SLayoutFixedBlock m_block;
};

/// A group with one reference carved from `memory`, holding a reference on `layout`; null
/// when the memory source has no room.
CPaneGroup* CreatePaneGroup(SLayoutMemory* memory, CLayout* layout, bool growable);
/// Bytes one group takes from a memory source (without alignment padding).
uint64_t GetPaneGroupSize();

} // namespace jxgl::scl
