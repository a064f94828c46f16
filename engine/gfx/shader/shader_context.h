#pragma once
// CShaderContext: what every shader shares. One context per process holds the built-in
// parameter tables (transform, material, lighting, camera, the shared table whose rows each
// shader's package picks, and the light data kept on the CPU side), the seven table slots
// of the current shader, the stage binding bound per stage and the material colour block.
// Binding a stage's program attaches every table to the program (which rows it holds and
// where), and records the program-select command only when the device's program changes.
//
//   CShaderContext* context = GetShaderContext(device, heap);   // one more reference
//   context->BindShader(shader);              // tables of the shader into slots 2..6
//   context->BindVertexProgram(binding);      // tables attached, command 13 when changed
//   context->CommitParameters();              // dirty AND bound rows become uploads
//   context->Release();
//
// The context is used by the one thread that records a view's commands; its count and the
// device's change only under the global lock.

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/resource_base.h"
#include "engine/gfx/shader/params/shader_parameter_table.h"

#include <cstdint>

namespace jxgl {

class CGraphicsDevice;
class CShader;
class CShaderRegisterLayout;
class CShaderStageBinding;

/// The built-in tables of the context, in attach order, then the light data.
enum EShaderContextTable : uint32_t {
    kContextTransform = 0,
    kContextMaterial = 1,
    kContextLighting = 2,
    kContextCamera = 3,
    kContextShared = 4,
    kContextLightData = 5,
    kContextTableCount = 6,
};

/// Rows of the built-in tables that the shader code names.
namespace shader_context_row {
inline constexpr uint32_t kL2W = 0, kW2P = 1, kW2S = 2;                                    // transform
inline constexpr uint32_t kDiff = 0, kAmb = 1, kSpec = 2, kEmis = 3, kDiffSrc = 4, kMatSrc = 5, kBSpec = 6;  // material
inline constexpr uint32_t kLitDir = 3, kLitOcc = 9;                                        // lighting
inline constexpr uint32_t kL2P = 0, kL2WT = 1, kBSkin = 2, kBLoop = 3, kStageNum = 5, kTexIdx = 6;  // shared
inline constexpr uint32_t kSpMap = 8, kSAMap = 9, kMatIdx = 11, kDirLitCount = 19, kScat = 25;
} // namespace shader_context_row

class CShaderContext final : public CResource {
public:
    static constexpr uint32_t kStageCount = 6;
    static constexpr uint32_t kTableSlots = 7;
    static constexpr uint32_t kAllocRequester = 6;

    /// A new context for `device` (one reference, the caller's; the context holds one of the
    /// device) with its tables laid out, their storage attached and defaults set; null when
    /// memory cannot be had.
    static CShaderContext* Create(CGraphicsDevice* device, IMemoryAllocator* allocator);
    /// Drops the device reference and frees the context.
    void OnFinalRelease() override;

    /// Built-in table `table` (EShaderContextTable).
    CShaderParameterTable* Table(uint32_t table) const { return table < kContextTableCount ? m_tables[table] : nullptr; }

    // --- the current shader ----------------------------------------------------------------
    /// Makes `shader` current: its own and extra tables into slots 2..6 (a table newly put in
    /// a slot becomes all dirty), the shared table's active rows from its package's mask,
    /// and a light rebuild flagged when its light counts differ. Null clears slots 2..6 and
    /// the active rows.
    void BindShader(CShader* shader);
    /// Sets one table slot; a new table there becomes all dirty.
    void SetTableSlot(uint32_t slot, CShaderParameterTable* table);
    /// Main-light kind 0..4 (4 counts as 0): the old kind's light count is put back and the
    /// new kind's is one less (not below 0).
    void SetMainLightKind(uint32_t kind);
    /// Light rows rebuilt for a shader's light counts (recorded; the light code builds them).
    void BuildLightConstants(const int32_t counts[4]);
    /// The light setup rebuilt after key 1 values 6 and 7 changed (recorded).
    void RebuildLightSetup();

    // --- uploads -----------------------------------------------------------------------------
    /// Derived matrices when they are due, then every table's dirty AND bound rows for all
    /// stages; the dirty masks are cleared. True (the commit cannot fail).
    bool CommitParameters();
    /// Drops every table's pending rows without recording them.
    void DiscardParameters();
    /// The vertex / pixel uploads of every table only.
    void FlushVertexParameters();
    void FlushPixelParameters();
    /// "mL2P" and "mL2WT" from "mL2W" and "mW2P".
    void UpdateDerivedMatrices();

    // --- stage bindings --------------------------------------------------------------------
    /// Entries the context's tables take in a stage binding of `shader`: the built-in rows of
    /// the stage plus the shared rows of the package's mask that the stage uses.
    uint32_t GetParameterCount(uint32_t stage, const CShader* shader) const;
    /// Fills the context's part of a binding: the four built-in tables, then the shared rows
    /// of the package mask. False when the binding runs out of entries.
    bool FillBinding(uint32_t stage, CShaderStageBinding* binding, const CShader* shader) const;
    /// Binds a stage's binding (null: none): tables attached when the program or the binding
    /// changed, the select command when the device's program of the stage changes.
    void BindProgram(uint32_t stage, CShaderStageBinding* binding);
    void BindVertexProgram(CShaderStageBinding* b) { BindProgram(0, b); }
    void BindPixelProgram(CShaderStageBinding* b) { BindProgram(1, b); }
    void BindHullProgram(CShaderStageBinding* b) { BindProgram(2, b); }
    void BindDomainProgram(CShaderStageBinding* b) { BindProgram(3, b); }
    void BindGeometryProgram(CShaderStageBinding* b) { BindProgram(4, b); }
    void BindComputeProgram(CShaderStageBinding* b) { BindProgram(5, b); }
    /// Binds a register layout (null: none) for the current shader: refused (false, the bound
    /// one stays) when there is no current shader, or the layout was built for another
    /// package mask or other parameter counts. Every table is attached to it.
    bool BindRegisterLayout(CShaderRegisterLayout* layout);
    /// The layout bound, or null.
    CShaderRegisterLayout* RegisterLayout() const { return m_layout; }
    /// The asynchronous compute path: tables attached (always with force), no select command.
    void BindAsyncComputeProgram(void* argument, CShaderStageBinding* binding);
    /// Forgets the binding bound for `stage` (it is being freed); the next bind re-attaches.
    void ForgetBinding(uint32_t stage) {
        if (stage >= kStageCount) return;
        m_bound[stage] = nullptr;
        stageChanged[stage] = 1;
    }
    /// The compute-pass flag as recorded so far (the device's replay keeps its own copy).
    bool ComputePassFlag() const { return m_computePass; }
    /// Records command 53 (set) or 54 (clear) of the compute-pass flag and keeps the copy.
    void RecordComputePassFlag(bool on);
    /// The binding bound for `stage`, or null.
    CShaderStageBinding* BoundBinding(uint32_t stage) const { return stage < kStageCount ? m_bound[stage] : nullptr; }

    // --- material options and skinning --------------------------------------------------------
    /// The material colour options (key 4's bits) and the draw's four colours (diffuse,
    /// ambient, specular, emissive; null: none) into the material table.
    void ApplyVariantOptions(uint32_t optionBits, const float (*colours)[4]);
    /// "cDiff" / "cAmb" = colour times the colour scale, when the colour changed.
    void SetDiffuseColor(const float colour[4]);
    void SetAmbientColor(const float colour[4]);
    /// "nBLoop", "bSkin" and the influence constants for `n` influences (0..7, clamped).
    void SetBoneInfluenceCount(uint32_t n);

    CGraphicsDevice* device = nullptr;
    CShader* currentShader = nullptr;
    CShaderParameterTable* tableSlots[kTableSlots] = {};
    uint8_t stageChanged[kStageCount] = {1, 1, 1, 1, 1, 1};
    uint32_t mainLightKind = 0;
    bool pendingLightMode = false;
    uint32_t lightMode = 0;
    int32_t lightSetup[2] = {};       ///< key 1 values 6 and 7 last taken
    int32_t lightCounts[4] = {};      ///< the counts the light rows were built for
    int32_t lightLimits[4] = {4, 8, 8, 4};
    uint32_t lightBuilds = 0;         ///< light constant builds run
    uint32_t lightSetupRebuilds = 0;  ///< light setup rebuilds run
    void* currentShadowMap = nullptr; ///< the light setup's shadow map (none until shadows exist)
    float colourScale[4] = {1, 1, 1, 1};
    float lastDiffuse[4] = {1, 1, 1, 1};
    float lastAmbient[4] = {1, 1, 1, 1};
    float influence[2][4] = {};
    uint32_t lastOptionBits = 0;
    uint8_t alternateMode = 0;  ///< the device's alternate mode that texture stages compare with

private:
    CShaderContext() = default;
    ~CShaderContext() override = default;
    /// Attaches every table to stage `stage`'s binding (null: detaches), running the first
    /// entry over the tables.
    void AttachTables(uint32_t stage, CShaderStageBinding* binding, bool force, bool slotsOnly);
    /// Calls `visit(table, active)` for the four built-in tables, the shared table and the
    /// present shader slots, in attach order.
    template <class Visit>
    void ForEachBoundTable(Visit&& visit);
    /// Material row `r` = colour times the colour scale when the colour differs from `last`.
    void SetScaledColor(uint32_t r, float last[4], const float colour[4]);

    IMemoryAllocator* m_allocator = nullptr;
    void* m_block = nullptr;  ///< tables and their attached storage
    CShaderParameterTable* m_tables[kContextTableCount] = {};
    CShaderStageBinding* m_bound[kStageCount] = {};
    CShaderRegisterLayout* m_layout = nullptr;  ///< counted
    int32_t m_savedLightCount = 0;
    bool m_computePass = false;  ///< the main-light kind's count before it was lowered
};

/// The process's shared context with one more reference; made on first use (null when it
/// cannot be). Released by every holder; the last release frees it and the next call makes a
/// new one.
CShaderContext* GetShaderContext(CGraphicsDevice* device, IMemoryAllocator* allocator);

} // namespace jxgl
