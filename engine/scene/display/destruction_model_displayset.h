#pragma once
// quon::DestructionModelInstance: the instance of a "DestructionModel" displayset, a breakable
// object whose fragments' draw items it holds by category. This is the part of the type the
// draw path and the shader binding step need: the item array with its three category counts,
// the copies of the destruction data, the textures object and one shader object per material.
//
//   if (!quon::BindDestructionModelShaders(instance, system, context, &failed)) return false;  // again later
//
// Item layout: category 0 items first, then category 1, then category 2 (counts c0, c1, c2);
// a later copy of the destruction data starts c2 items further on.

#include "engine/scene/display/displayset_instance.h"

#include <cstdint>

namespace quon {

class CTaskContext;
struct CObjectRecord;

/// Flag word bits the shader binding sets.
inline constexpr std::uint32_t kDestructionFlagCoeffs = 0x1u;        ///< a material set holds "coeffs"
inline constexpr std::uint32_t kDestructionFlagDissolve = 0x20000u;  ///< a program has the "Dissolve" feature
inline constexpr std::uint32_t kDestructionFlagOwnFragments = 0x10u;
inline constexpr std::uint32_t kDestructionFlagOwnLinks = 0x80u;

class DestructionModelInstance final : public DisplaysetInstance {
public:
    /// Category c's run: its count, starting after the lower categories' runs, moved by c2
    /// items when `variant` is not 0. Nothing for a run past the item array.
    void GetDrawItems(std::uint32_t category, float variant, const DrawItem** items, std::uint32_t* count) override;
    /// First item index of a category: 0, c0 or c0 + c1 (0 past the categories).
    std::uint32_t GetCategoryStart(std::uint32_t category) const;

    std::uint32_t flags = 0;
    CObjectRecord* texturesRecord = nullptr;          ///< the textures render-state object, or null
    CObjectRecord** materialShaderObjects = nullptr;  ///< one per material (null entries allowed)
    const std::uint32_t* materialHashes = nullptr;    ///< the destruction data's material name hashes
    std::uint32_t materialCount = 0;
    std::uint32_t copyCount = 1;                      ///< copies of the destruction data
    DrawItem* items = nullptr;
    std::uint32_t itemCount = 0;
    std::uint32_t categoryCounts[3] = {};
};

/// The shader binding step: waits for the textures object and every material's shader object
/// (false: call again; an object ready without an instance sets `*failed`), then gives every
/// item of every copy the textures value, its material's shader value (its `shader` entry held
/// the material name hash) and, where its `parameters` entry held a material parameter set, a
/// binding set built for that shader, setting the "Dissolve" and "coeffs" flag bits. Each item
/// is bound once, however the copies' runs overlap; runs past the item array are cut. True
/// once done.
bool BindDestructionModelShaders(DestructionModelInstance* instance, CQuonSystem* system, CTaskContext* context,
                                 std::uint8_t* failed);

} // namespace quon
