#pragma once
// CUIBase: the root of every object of the game's user interface (screens, groups, panels,
// lists, message windows, HUD parts). It gives them one life cycle, one per-frame entry
// point, one answer to whether the object may take input now, a placement and the player
// and pads that drive it. It draws nothing; subclasses do.
//
//   class CMyPanel : public CUIBase {
//       bool OnCreate() override { return true; }
//       void OnRelease() override {}
//       void OnUpdate(float) override {}
//       void OnUpdateOpen(float) override {}
//   };
//   // the UI object factory constructs it by id, runs Init and hands it out
//   panel->Open(false);            // opening, input on
//   panel->Update(dt);             // opening -> open once IsOpenFinished()
//   panel->Close(false);           // closing -> closed (input off) once IsCloseFinished()
//
// State word: exactly one of idle, opening, open, closing, closed is set in every settled
// state; the input and visible bits are independent. Game code never deletes a UI object:
// the factory releases it. Objects live on the UI thread; nothing here locks.

#include "game/memory/app_memory_allocator.h"
#include "game/ui/layout/ui_memory.h"

#include <cstdint>

class CScreenLayoutManager;

/// UI object state bits.
inline constexpr uint32_t kUIStateIdle = 0x01;
inline constexpr uint32_t kUIStateOpening = 0x02;
inline constexpr uint32_t kUIStateOpen = 0x04;
inline constexpr uint32_t kUIStateClosing = 0x08;
inline constexpr uint32_t kUIStateClosed = 0x10;
inline constexpr uint32_t kUIStateInput = 0x20;
inline constexpr uint32_t kUIStateVisible = 0x40;
/// The five life-cycle bits.
inline constexpr uint32_t kUIStateLifeCycle = 0x1F;

/// The input layer's second-player flag: while set, UI objects whose player slot is not 0 are
/// driven by the second pad. The shell's pad layer writes it; the UI reads it.
uint8_t& UISecondPlayerPadFlag();

class CUIBase : public CMemoryBase<4> {
public:
    CUIBase() = default;
    CUIBase(const CUIBase&) = delete;
    CUIBase& operator=(const CUIBase&) = delete;
    virtual ~CUIBase() = default;

    /// Idle, visible, input off, placement zero; the result of OnCreate.
    virtual bool Init(CScreenLayoutManager* manager);
    /// Tear-down right before the factory destroys the object: OnRelease.
    virtual void Release(bool flag);
    /// Starts opening (input on, step word 0) unless opening or open.
    virtual void Open(bool flag);
    /// Starts closing unless idle, closing or closed; the input bit stays.
    virtual void Close(bool flag);
    /// The per-frame step (dt in seconds): finishes transitions and runs the subclass's work.
    virtual void Update(float dt);
    /// Whether the object finished its asynchronous set-up; true by default.
    virtual bool IsReady() { return true; }
    virtual void Relayout() { OnRelayout(); }
    virtual void NotifyInputDeviceChanged() { OnInputDeviceChanged(); }
    /// Becomes open directly.
    virtual void SetOpened();
    /// Becomes closed directly, input off.
    virtual void SetClosed();
    virtual bool IsOpenFinished() { return OnOpening(); }
    virtual bool IsCloseFinished() { return OnClosing(); }

    /// The subclass's set-up; Init's result.
    virtual bool OnCreate() = 0;
    /// The subclass's tear-down.
    virtual void OnRelease() = 0;
    virtual void OnOpen(bool flag) { (void)flag; }
    virtual void OnClose(bool flag) { (void)flag; }
    /// Every frame while the object is neither idle nor closed.
    virtual void OnUpdate(float dt) = 0;
    /// Every frame while the object is open.
    virtual void OnUpdateOpen(float dt) = 0;
    virtual void OnOpened() {}
    virtual void OnClosed() {}
    /// Advances the opening work; true once done.
    virtual bool OnOpening() { return true; }
    /// Advances the closing work; true once done.
    virtual bool OnClosing() { return true; }
    virtual void OnRelayout() {}
    virtual void OnInputDeviceChanged() {}

    /// Open with input on, and neither the common fade (active with input) nor the network
    /// message window (showing a message) blocks input.
    virtual bool CanAcceptInput();
    /// Whether this object has a message posted: the network message window (common object 5)
    /// gates every UI object's input with it.
    virtual bool IsMessagePosted() const { return false; }
    /// Whether the factory may hand this live object out again for the same id.
    virtual bool CanShare() { return false; }
    /// Placement x, y, width, height in layout pixels.
    virtual void SetPlacement(const int32_t values[4]);
    /// Moves the object through SetPlacement, keeping width and height.
    virtual void SetPlacementXY(int32_t x, int32_t y);
    virtual const int32_t* GetPlacement() { return m_placement; }
    /// Player slot (0 first, 1 second); turns pad-owner mode off.
    virtual void SetPlayerSlot(uint8_t slot);
    /// Pads that may drive the object; turns pad-owner mode on.
    virtual void SetPadOwner(uint8_t pads);
    /// Idle again; input and visible bits stay.
    virtual void ResetState();
    virtual void SetInputEnabled(bool on);
    virtual void SetVisible(bool on);

    /// The second-player flag is set and the player slot is not 0.
    bool IsSecondSlotFlagged() const;
    /// Bit 0 first pad, bit 1 second pad: 1 << (IsSecondSlotFlagged ? 1 : 0), plus the pad
    /// owner bits in pad-owner mode.
    uint32_t GetPadMask() const;

    uint32_t GetState() const { return m_state; }
    bool HasState(uint32_t bits) const { return (m_state & bits) != 0; }
    uint32_t GetStepWord() const { return m_stepWord; }
    void SetStepWord(uint32_t value) { m_stepWord = value; }
    uint8_t GetPlayerSlot() const { return m_playerSlot; }
    /// Neither idle nor closed: the object takes part in the frame.
    bool IsActive() const { return (m_state & (kUIStateIdle | kUIStateClosed)) == 0; }

protected:
    /// Replaces the life-cycle bits with `bit`, keeping input and visible.
    void SetLifeCycle(uint32_t bit) { m_state = (m_state & ~kUIStateLifeCycle) | bit; }

    uint32_t m_state = 0;
    uint32_t m_stepWord = 0;  ///< free for the subclass; Open resets it
    uint8_t m_playerSlot = 0;
    uint8_t m_padOwner = 0;
    uint8_t m_padOwnerMode = 0;
    int32_t m_placement[4] = {};
};
