#pragma once
// Downloadable content bundles: the check that finds the content packs whose data are present,
// grants their items to the player's progress, withdraws the items of packs that went away,
// and brings the officers' selections and the new-content notices in line with what is
// available. It runs on the "jxCheckBundle" worker (32 KiB stack, priority index 2) that the
// global systems start-up creates; the game flow hands it a check and waits for the slot to be
// idle again before it reads the results.
//
//   SBundleState* state = CreateBundleState(services);  // content records 0..431, the thread
//   jxgl::StartWorkerSlotStep(state->slot);            // one RunBundleCheck
//   jxgl::WaitWorkerSlotReady(state->slot);
//   ... state->granted[k], state->withdrawn[k], state->newerPack
//   DestroyBundleState(state);
//
// A pack (0..415) lists up to ten items, each a (kind, value) pair naming a content id
// 0..431. Pack rows come from data table 48 and, in the same 36-byte layout, from the pack's
// own fix-data file: u16 serial (0: no pack), u16 format (above 102: made for a newer game,
// not applied), ten u16 item values, two bytes, ten kind bytes (0..8; others: no item).
// Every row is read through the checked table rows, and kinds or content ids outside their
// ranges are skipped. The check writes the progress data directly and takes no lock: whoever
// starts it waits for the slot before touching the results.

#include "engine/core/thread/worker_slot.h"

#include <cstdint>

namespace jxgl {
class CCoreServices;
}
class CDownloadableContentManager;
class CFileReader;

/// Packs that can be present.
inline constexpr int32_t kBundlePackCount = 416;
/// Packs with a format number above this are made for a newer game.
inline constexpr uint16_t kBundleNewestFormat = 102;
/// The highest serial when no present pack has a higher one.
inline constexpr uint32_t kBundleBaseSerial = 2000;
/// Bytes of a pack row.
inline constexpr uint32_t kPackRowSize = 36;

/// One content id and whether its archive entries were registered (bits 0 and 1).
struct SContentRecord {
    int32_t contentId = -1;
    uint32_t flags = 0;
};

/// What ReadPackRow reads of a pack.
struct SPackRowInfo {
    uint16_t format = 0;
    uint16_t serial = 0;
};

/// The bundle check's state (application heap 0).
struct SBundleState {
    uint8_t* contentEntries = nullptr;  ///< 385 bytes, one per archive entry 2076..2460
    SWorkerSlot slot;                   ///< the "jxCheckBundle" worker
    SContentRecord* records = nullptr;  ///< content id i at index i
    uint32_t recordCount = 0;
    uint32_t recordCapacity = 0;
    uint64_t entryBitmap[7] = {};       ///< archive entries 2076..2460 a present pack provides
    uint64_t packBitmap[7] = {};        ///< packs whose data are present
    uint32_t highestSerial = kBundleBaseSerial;
    uint8_t newerPack = 0;              ///< a present pack has a format above 102
    uint16_t granted[9] = {};           ///< items granted by the last check, per kind
    uint16_t withdrawn[9] = {};         ///< items withdrawn by the last check, per kind
};

/// The process's state (null before CreateBundleState and after DestroyBundleState).
SBundleState* BundleState();
/// The process's content manager: its availability table is the state's content-entry array,
/// which the archive consults for entries 2076..2460.
CDownloadableContentManager& BundleContentManager();

/// Clears `state`, gives it the 432 content records (application heap 0; false without them)
/// and the highest serial 2000, and installs ReadPackRow as the fix-data parser.
bool InitBundleState(SBundleState& state);
/// Makes the process's state from heap 0 with its records and its "jxCheckBundle" worker
/// (services null: no thread, so a started step runs on the caller's thread). Null on failure.
SBundleState* CreateBundleState(jxgl::CCoreServices* services);
/// Stops the worker and frees the state.
void DestroyBundleState(SBundleState*& state);

/// Whether pack `pack` (0..415) was present at the last check of the process's state (false
/// without a state or for a pack outside the range).
bool IsContentPackPresent(int32_t pack);

/// One whole check on the process's state (the worker's body).
void RunBundleCheck();
/// One whole check on `state`.
void RunBundleCheck(SBundleState& state);
/// The fix-data parser: reads row `pack` of the table in `data` when the reader marks a packed
/// file. True when the row names an item with a valid content id and has a serial and a
/// format number; `out` (if any) gets both (0 when false).
bool ReadPackRow(const CFileReader& reader, const uint8_t* data, uint64_t size, int32_t pack, SPackRowInfo* out);

/// Grants the items of the present packs and withdraws the others (see the file comment).
void ApplyBundleContent(SBundleState& state);
/// Grants (or withdraws) the progress that content id `id` stands for; false for kind 8, for
/// invalid ids and for items whose data rows are invalid.
bool ApplyContentItem(int32_t id, bool grant);
/// The archive entries of content id `id` (at most 16); false for ids above 431.
bool GetContentEntries(int32_t id, int32_t* entries, int32_t* count);
/// Clears the content bit (bit 1) of every costume, weapon, horse type, scenario and music word.
void ResetContentUnlocks();
/// Records obtained costumes, scenarios and music tracks with a pending notice in the
/// progress object's content-notice record.
void MarkNewContentNotices();
/// Puts back selections whose content went away: costumes, weapons, the free scenario and
/// the music track.
void FixContentSelections();
/// Raises bit 0 of the change word when a player of the battle in hand plays `officer`.
void CheckPlayerOfficerChanged(int32_t officer);
/// Sets bit `bit` of content id `id`'s second flag word (ids 0..431).
void SetContentExtraFlag(int32_t id, uint32_t bit);
/// False for ids above 431 and for items whose content record is not registered; otherwise
/// whether the bit of the second flag word is clear (true while no progress is bound).
bool IsContentExtraFlagClear(int32_t id, uint32_t bit);
