#pragma once
// The character resource set: one start-up object holding the motion resource manager and
// the two chara-editor resource managers (models, actions) whose lists the character
// resource manager fills. The set is made once, never moves, and is reachable through a
// process-wide pointer while it exists.
//
//   CActRscSet* set = CreateActRscSet();
//   set->Init(LinkDataArchive());              // lists, heap A, pools, shared sets; ready
//   set->motions.LoadCartridge(LinkDataArchive(), 12);
//   set->Shutdown();  DestroyActRscSet();
//
// Main thread, or the background-read thread while the main thread does not touch the set.

#include "game/act/resource/motion_rsc_mgr.h"

#include <cstdint>

/// A built chara-editor resource (a character model or a character action resource). The
/// managers keep the id; the resource's setting object joins once the editor's objects load.
struct CActCharaEditorRsc {
    int32_t id = -1;
    void* setting = nullptr;
};

/// The chara-editor resource ids are 0..998; 999 means none.
inline constexpr int32_t kCharaEditorRscNone = 999;

/// A list of chara-editor resources: a slot's id is all a build needs here; the image pointer
/// of a slot is not used.
class CActCharaEditorRscMgr : public CActRscListTmpl<CActCharaEditorRsc> {
public:
    ~CActCharaEditorRscMgr() override { RemoveAll(); }
    /// A resource record for `id` (0..998), or none.
    CActCharaEditorRsc* Create(const void* image, uint32_t size, int32_t id) override;
    void Release(CActCharaEditorRsc* resource, int32_t id) override;
    void Discard(void*, int32_t) override {}
};

/// The character models made with the character editor (512 entries).
class CActCharaEditorModelRscMgr final : public CActCharaEditorRscMgr {
public:
    static constexpr uint16_t kCapacity = 512;
};

/// The character action resources made with the character editor (70 entries).
class CActCharaEditorActionRscMgr final : public CActCharaEditorRscMgr {
public:
    static constexpr uint16_t kCapacity = 70;
};

/// The character resource set (see the file comment).
class CActRscSet {
public:
    /// Motion heap A's byte size at start-up.
    static constexpr uint32_t kMotionHeapSize = 1u << 20;

    /// The model and action lists, then the motion manager (70 cartridges, heap A of 1 MiB)
    /// with its shared sets read from `archive`; ready afterwards. False (nothing kept, not
    /// ready) when something cannot be had or a shared set is missing or damaged.
    bool Init(CLinkDataArchive* archive);
    /// Not ready; the motion manager shuts down, then the action and the model lists are
    /// emptied and freed.
    void Shutdown();
    bool IsReady() const { return ready; }

    CActMotionRscMgr motions;
    CActCharaEditorModelRscMgr models;
    CActCharaEditorActionRscMgr actions;
    void* reserved = nullptr;
    bool ready = false;
};

/// Makes the process-wide set (not initialised); the existing one when made already, none
/// when memory cannot be had.
CActRscSet* CreateActRscSet();
/// Shuts the set down and frees it.
void DestroyActRscSet();
CActRscSet* GetActRscSet();
