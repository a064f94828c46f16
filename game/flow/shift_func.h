#pragma once
// Transition functors: the side effects of a change between two numbered steps of a state's
// flow (title steps, battle phases) live in one small functor per (from, to) pair, registered
// in the state under the key (from << 8) | to. The flow steps only decide where to go.
//
//   CShiftFuncMap map;  map.Init(578);
//   map.Register(MakeShiftKey(9, 10), new CMyFunc);   // refused past capacity: destroyed
//   RunStepChange(map, previous, current, suppressed, state);   // once per frame
//   map.DestroyAll();

#include "game/memory/app_memory_allocator.h"

#include <cstdint>

class IGameState;

/// A transition functor (allocated from application heap 0).
class IShiftFunc : public CMemoryBase<0> {
public:
    virtual ~IShiftFunc() = default;
    /// Runs the change's side effects on the owning state (it may change the current step).
    virtual void Execute(IGameState* owner) = 0;
};

/// The key of a step change.
constexpr uint32_t MakeShiftKey(uint32_t from, uint32_t to) { return (from << 8) | to; }

/// The functors of one state by key, with a fixed capacity.
class CShiftFuncMap {
public:
    CShiftFuncMap() = default;
    ~CShiftFuncMap();
    CShiftFuncMap(const CShiftFuncMap&) = delete;
    CShiftFuncMap& operator=(const CShiftFuncMap&) = delete;

    /// Allocates room for `capacity` entries (application heap 0); false when it cannot.
    bool Init(uint32_t capacity);
    /// Registers `functor` under `key`. A full map or a key already present keeps what it
    /// has and refuses: the refused functor is destroyed (it would be lost otherwise).
    bool Register(uint32_t key, IShiftFunc* functor);
    /// The functor of `key`, or none.
    IShiftFunc* Find(uint32_t key) const;
    /// Destroys every functor and empties the map (the room is kept).
    void DestroyAll();
    uint32_t Count() const { return m_count; }
    uint32_t Capacity() const { return m_capacity; }

private:
    struct SEntry {
        uint32_t key;
        IShiftFunc* functor;
    };
    SEntry* m_entries = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

/// The runner: unless `suppressed`, when `current` differs from `previous` the functor of
/// (previous, current) runs, then `previous` takes `current` as it stands after the functor.
/// `suppressed` is cleared.
void RunStepChange(const CShiftFuncMap& map, uint32_t& previous, uint32_t& current, bool& suppressed,
                   IGameState* owner);

/// Capacities of the title state's and the battle state's maps.
inline constexpr uint32_t kTitleShiftFuncCapacity = 60;
/// Registers the 14 transition functors of the title flow (steps 1..10) into `map`: the
/// background-read phase 6 on (1, 2), the music of the home-castle menu and its stops.
void RegisterTitleShiftFuncs(CShiftFuncMap& map);
