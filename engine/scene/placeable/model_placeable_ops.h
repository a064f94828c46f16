#pragma once
// Operations on a model placeable that game, script and engine code call directly: the
// record it draws with (override, base or variant), its variant index, the value triple and
// clamped factors (optionally down its attached models) and the release of its attached
// effects and sound handles when it goes away.
//
//   CObjectRecord* draw = quon::GetModelDrawResource(&model, context, &pass);
//   quon::SetModelVariantIndex(&model, context, 2.0f);      // the holder hears of index 2
//   quon::SetModelClampedFactor(&model, context, 1.5f, true, 0);   // 1.0 on the whole tree
//   quon::ReleaseModelAttachments(&model, system, kReleaseEffects | kReleaseSoundHandles);
//
// Child entries are object records whose instance is the child's SModelPlaceableParts; null
// entries and records without an instance are skipped. The recursive walks stop at a model
// already on the path from the root and below kMaxModelAttachmentDepth levels.

#include "engine/scene/anim/active_handles.h"
#include "engine/scene/placeable/model_placeable_links.h"

#include <cstdint>

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;

/// Name of the list container that keeps a released model's effects playing.
inline constexpr std::uint32_t kLingeringEffectContainerName = 0x7C802977u;

/// The animation object that follows a model's variant: its first member is the current
/// variant's entry.
class VariantHolder {
public:
    void* currentEntry = nullptr;

    virtual ~VariantHolder() = default;
    /// The model's variant changed to `index`.
    virtual void OnVariantChanged(std::uint32_t index) = 0;
};

/// The instance of a model resource record with variants.
struct SModelVariantTable {
    std::uint32_t variantCount = 0;
    CObjectRecord** drawRecords = nullptr;   ///< per variant: the record drawn with
    void** holderEntries = nullptr;          ///< per variant: the variant holder's entry (may be null)
};

/// A pass a model is drawn in.
struct SModelDrawPass {
    /// Bit 27: the pass draws the base record of a model with a variant holder.
    static constexpr std::uint32_t kForceBase = 0x08000000u;
    std::uint32_t flags = 0;
};

/// A list of object records (entries may be null).
struct SModelRecordSlots {
    CObjectRecord** records = nullptr;
    std::uint32_t count = 0;
};

/// The model placeable's members these operations use.
struct SModelPlaceableParts {
    /// Flag word bit 0: the override may be drawn.
    static constexpr std::uint32_t kOverrideAllowed = 0x1u;
    /// Flag word bit 25: the model has variants.
    static constexpr std::uint32_t kHasVariants = 0x02000000u;
    /// Second flag word bit 14: draw the override record.
    static constexpr std::uint32_t kOverrideSelected = 0x4000u;

    std::uint32_t flags = 0;
    std::uint32_t flags2 = 0;
    CObjectRecord* resource = nullptr;        ///< instance: SModelVariantTable when it has variants
    VariantHolder* variantHolder = nullptr;
    CObjectRecord* overrideRecord = nullptr;
    float variantIndex = 0.0f;
    SModelRecordSlots children;               ///< instances: SModelPlaceableParts
    float* factors = nullptr;
    std::uint32_t factorCount = 0;
    std::uint32_t values[3] = {0, 0, 0};
    SModelRecordSlots effects[2];             ///< attached effects: kept playing, or dying with the model
    SModelRecordSlots soundLists[2];          ///< attached dope-sheet objects
    CObjectRecord* activeHandles = nullptr;   ///< the model's own sound ActiveHandles
};

/// The record the model draws with: the override record when flag bit 0 and the override bit
/// are set and the pass does not force the base (bit 27, with a variant holder); else the
/// resource record, or with variants the variant record at the integer part of the index.
/// Null without a resource record or for a variant outside the table.
CObjectRecord* GetModelDrawResource(const SModelPlaceableParts* model, CTaskContext* context, const SModelDrawPass* pass);
/// Stores x clamped to the variants (0 without variants) as the variant index; with variants
/// the variant's holder entry (when set) becomes the holder's current entry and the holder
/// hears of a new integer index when the index moved by more than 1.1920929e-5.
void SetModelVariantIndex(SModelPlaceableParts* model, CTaskContext* context, float x);
/// Stores the three values; `recursive`: on every attached model below as well.
void SetModelValueTriple(SModelPlaceableParts* model, std::uint32_t a, std::uint32_t b, std::uint32_t c, bool recursive);
/// Stores x clamped to [0, 1] as factor `index` (nothing for an index past the factors);
/// `recursive`: on every attached model below as well.
void SetModelClampedFactor(SModelPlaceableParts* model, CTaskContext* context, float x, bool recursive, std::uint32_t index);

/// ReleaseModelAttachments flags.
inline constexpr std::uint32_t kReleaseEffects = 0x1u;
inline constexpr std::uint32_t kReleaseSoundHandles = 0x2u;
/// kReleaseEffects: every effect placeable of both effect lists leaves its list, handed to the
/// lingering-effect container while it still plays (second list: unless it dies with the
/// model) or released. kReleaseSoundHandles: every ActiveHandles object (or one derived from
/// it) of the sound lists and the model's own are stopped, released and cleared.
void ReleaseModelAttachments(SModelPlaceableParts* model, CQuonSystem* system, std::uint32_t flags);

} // namespace quon
