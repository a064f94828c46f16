#pragma once
// jxgl::CShader: the base of every engine shader. A shader binds one shader package to the
// graphics device: it keeps the current entry of each of the seven selection keys and the
// variant record they pick, the stage bindings it created for the package's programs, its
// own parameter table and up to four extra ones, sixteen pixel texture slots with their
// names, the stage binding table of the current pass and a word of state flags. Every
// shader is bound to the one shared CShaderContext.
//
//   CShader* shader = new (block) CShader();                  // one allocation, count 1
//   shader->Initialize(device, heap, package, ownTable, &descriptor, 0, nullptr, arrays,
//                      techniqueStorage, nullptr);            // the shared context
//   shader->CreateStagePrograms(false);
//   shader->Apply();  shader->CommitParameters();  ...draw...  shader->EndPass();
//   shader->Release();                                         // freed through the allocator
//
// A shader made by name only (no package) serves as a program identity of draw items: it
// carries a name, its parameter descriptor chain, its feature chain and option flags.
//
// Draw code calls the operations in this order per draw: key and technique selection,
// parameter setters, Apply or BeginPass, CommitParameters, the draw, EndPass; the state
// flags say what the next commit or pass binding must redo.

#include "engine/core/services/resource_base.h"
#include "engine/gfx/shader/shader_feature.h"
#include "engine/gfx/shader/params/shader_parameter_descriptor.h"
#include "engine/gfx/shader/shader_package.h"
#include "engine/gfx/shader/params/shader_parameter_table.h"
#include "engine/gfx/shader/stage_binding_table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::gpu {
class GpuView;
}

namespace jxgl {

/// A reference to a named parameter that a draw item resolves once (32 bytes): `id` holds
/// a hint on the way in and the packed id on the way out (0xFFFF: not found).
struct SShaderParameterRef {
    uint8_t head[10];
    uint16_t id;
    uint32_t spare;
    const char* name;
    uint64_t tail;
};
static_assert(sizeof(SShaderParameterRef) == 32, "a parameter reference takes 32 bytes");

struct STextureSlot;
class CGraphicsDevice;
class CShaderContext;
class CShaderPackage;
class CShaderStageBinding;
class CShaderTextureSet;
class IMemoryAllocator;
struct SShaderVariantRecord;
struct SShaderBindingList;

/// One entry of a texture-stage description (12 bytes). A texture stage uses `kind`, `codeA`
/// and `codeB`; a bound entry uses the two binding ids in their place.
struct STextureStageEntry {
    uint16_t textureIndex;  ///< into the texture set
    uint16_t value;         ///< a sampler value, normally the entry's own position
    uint16_t firstBinding;  ///< bound entries: first-bank binding id (stages: not used)
    uint16_t kind;          ///< stages: 0, 1, 2 or 4; bound entries: the second-bank binding id
    uint16_t codeA;
    uint16_t codeB;
};
/// The textures of a draw: entries 0..stageCount-1 are texture stages, the rest bound entries.
struct STextureStageDesc {
    uint16_t entryCount;
    uint16_t stageCount;
    int16_t specialEntry;  ///< -1: none
    uint16_t unused;
    STextureStageEntry entries[16];
};
static_assert(sizeof(STextureStageEntry) == 12 && sizeof(STextureStageDesc) == 200);

/// State flag bits of a shader.
namespace shader_state {
inline constexpr uint32_t kTextureSetForm = 0x2;      ///< stage textures from the texture set
inline constexpr uint32_t kResolveOnTechnique = 0x4;  ///< a technique change resolves at once
inline constexpr uint32_t kCreatePrograms = 0x8;      ///< create missing bindings before binding
inline constexpr uint32_t kLookupVariant = 0x10;      ///< look the variant record up again
inline constexpr uint32_t kTechniquePending = 0x20;   ///< a technique request waits
inline constexpr uint32_t kStageTextures = 0x40;      ///< recompute the stage textures
inline constexpr uint32_t kStagesChanged = 0x80;      ///< choose key 5 again
inline constexpr uint32_t kBindSlotTable = 0x100;     ///< turn the binding table into slots
inline constexpr uint32_t kSamplerValues = 0x200;     ///< copy the sampler values
inline constexpr uint32_t kShadowTextures = 0x400;    ///< copy the shadow textures
inline constexpr uint32_t kCommitting = 0x800;        ///< a commit is under way
inline constexpr uint32_t kAlternateMode = 0x1000;    ///< mirror of the device's alternate mode
inline constexpr uint32_t kOutputFlag13 = 0x2000;
inline constexpr uint32_t kConstructed = 0x3C0;
} // namespace shader_state

class CShader : public CResource {
public:
    static constexpr uint32_t kStageCount = 6;
    static constexpr uint32_t kTextureSlots = 16;
    /// The slot number that stands for no slot; writes to it land in a seventeenth slot.
    static constexpr uint32_t kNoSlot = 16;
    /// A texture slot holding this value is not set: nothing is bound there.
    static inline void* const kSlotNotSet = reinterpret_cast<void*>(uintptr_t{1});

    /// A shader of that name with one reference (the creator's) and no package; the state
    /// word starts as a package shader's does.
    explicit CShader(std::string name = {});
    /// Releases the stage bindings, the package, the extra tables, the texture set, the
    /// context and the device (each counted reference once).
    ~CShader() override;
    /// The parameter rows a class adds to its package's (null: none); each class that adds
    /// rows hides this with its own.
    static const ParameterDescriptor* GetParameterMetadata() { return nullptr; }
    /// The last reference is gone: DestroyToAllocator.
    void OnFinalRelease() override { DestroyToAllocator(); }

    /// Binds the shader over its package: references to the device, the package and the
    /// context (null: the process's shared one), the own table laid out in `ownStorage` from
    /// `ownDescriptor` (null: none), up to four extra tables, the six stage-binding arrays
    /// (vertex, pixel, hull, domain, geometry, compute; each as long as the stage's program
    /// count) and the technique storage (two blocks). False for more than four extra tables,
    /// profile codes that do not go together, or a failing OnInitialize; the references
    /// taken stay for the destructor.
    bool Initialize(CGraphicsDevice* device, IMemoryAllocator* allocator, CShaderPackage* package, void* ownStorage,
                    const ParameterDescriptor* ownDescriptor, uint32_t extraCount,
                    CShaderParameterTable* const* extras, CShaderStageBinding** const* stageArrays,
                    uint8_t* techniqueStorage, CShaderContext* context);

    // --- the operations draw code calls (base behaviour; classes override some) ----------
    /// Runs the destructor and gives the memory back to the shader's allocator (a shader
    /// without allocator was made with new and is deleted).
    virtual void DestroyToAllocator();
    /// Releases every stage binding the shader created.
    virtual void ReleaseStageBindings();
    /// Selection keys 1..6: the package's best entry for the request becomes current when it
    /// differs; answers the matcher's exact-match flag (false without a package).
    virtual bool SelectKey1(const SShaderKey1& key);
    virtual bool SelectKey2(uint32_t key);
    virtual bool SelectKey3(const SShaderKey3& key);
    virtual bool SelectKey4(const SShaderKey4& key);
    virtual bool SelectKey5(const SShaderKey5& key);
    virtual bool SelectKey6(const SShaderKey6& key);
    /// PrepareAsyncCompute, then binds pass 0 through the asynchronous compute path.
    virtual bool ApplyAsyncCompute(void* a, void* b, void* c);
    /// Makes the shader current on its context and binds pass 0.
    virtual bool Apply();
    /// ReleaseBindings' texture-set step, then the context's asynchronous compute unbind.
    virtual void ReleaseAsyncBindings(void* argument);
    /// Drops the texture set and puts the context's vertex and pixel bindings back, unbinding
    /// the other stages.
    virtual void ReleaseBindings();
    /// The package's pass count (header word 60; 1 without a package).
    virtual uint32_t GetPassCount();
    /// Resolves a pending technique request, then answers the pass count.
    virtual uint32_t GetPackageValue();
    /// Ends the pass: the device's compute-pass flag is cleared when set.
    virtual void EndPass();
    virtual bool BeginAsyncComputePass(void* argument, int32_t pass);
    /// Binds pass `pass`'s programs and binding list; starts or ends the compute pass.
    virtual bool BeginPass(int32_t pass);
    virtual void ResetPass() { currentPass = -1; }
    virtual void DiscardAsync(void* argument);
    /// Uploads what changed: technique request, resources, missing programs, light
    /// constants, then the context's commit of every table.
    virtual bool CommitParameters();
    virtual bool PrepareAsyncCompute(void* /*a*/, void* /*b*/, void* /*c*/) { return false; }
    /// State bit 0x2000 as 0 or 1.
    virtual uint32_t GetOutputFlag13() const { return (flags & shader_state::kOutputFlag13) != 0 ? 1u : 0u; }
    /// Items of a ";"-separated text at the byte offset the record's tenth word gives.
    virtual uint32_t CountListItems(const void* record) const;
    /// Copies item `index` into `buffer` when it fits; answers its length (0: none).
    virtual uint32_t GetListItem(char* buffer, uint32_t bufferSize, const void* record, uint32_t index) const;
    /// The package's name (its name text, else the inline name), or the name given at
    /// construction for a shader without package.
    virtual const char* GetName() const;
    /// The texture-set hook: a binding id's texture; the base keeps nothing.
    virtual void SetBindingTexture(int32_t /*bindingId*/, void* /*view*/, CResource* /*texture*/) {}
    virtual void GetDefaultRange(uint32_t* first, uint32_t* second) const {
        *first = 0;
        *second = 0;
    }
    void SetBindingTextureForward(int32_t id, void* view, CResource* texture) { SetBindingTexture(id, view, texture); }
    /// The last step of Initialize; false fails it.
    virtual bool OnInitialize() { return true; }
    /// Fills the stage binding table from the pass binding list.
    virtual void ApplySamplerTable();
    /// Called when no technique suits a request.
    virtual void OnNoTechnique() {}
    /// Whether technique block `candidate` serves the `requested` one.
    virtual bool IsTechniqueCompatible(const uint8_t* /*candidate*/, const uint8_t* /*requested*/) { return true; }
    /// Key positions: entry `p` of the key's table becomes current (flags 0x18).
    virtual bool SetKey1Index(uint32_t p);
    virtual bool SetKey2Index(uint32_t p);
    virtual bool SetKey3Index(uint32_t p);
    virtual bool SetKey4Index(uint32_t p);
    virtual bool SetKey5Index(uint32_t p);
    virtual bool SetKey6Index(uint32_t p);
    /// Technique `t` becomes current and requested.
    virtual bool SelectTechnique(uint32_t t);
    virtual void OnAsyncComputePass(void* /*argument*/, int32_t /*pass*/) {}
    /// Called by BeginPass when the compute pass is already open.
    virtual void OnComputePassContinued(int32_t /*pass*/) {}

    // --- stage programs (bindings of the package's programs) -----------------------------
    /// Creates the binding of every program of every stage; true when all were made. With
    /// `releasePackagePrograms` the package then gives its programs up.
    bool CreateStagePrograms(bool releasePackagePrograms);
    /// Creates the bindings the current variant's passes lack; false at the first failure.
    bool CreatePassPrograms();
    /// Binds pass `pass`'s programs on the context (vertex, hull, domain, geometry, compute,
    /// pixel). False when they cannot be created.
    bool BindPassPrograms(int32_t pass);
    bool BindAsyncComputePass(void* argument, int32_t pass);
    /// Entries of a stage binding of `stage`: the context's count plus the own and extra
    /// tables' rows of the stage.
    uint32_t GetParameterCount(uint32_t stage) const;
    uint32_t GetVertexParameterCount() const { return GetParameterCount(0); }
    uint32_t GetPixelParameterCount() const { return GetParameterCount(1); }
    uint32_t GetHullParameterCount() const { return GetParameterCount(2); }
    uint32_t GetDomainParameterCount() const { return GetParameterCount(3); }
    uint32_t GetGeometryParameterCount() const { return GetParameterCount(4); }
    uint32_t GetComputeParameterCount() const { return GetParameterCount(5); }
    /// Binding `index` of a stage, or null.
    CShaderStageBinding* StageBinding(uint32_t stage, int32_t index) const;

    // --- texture stages and slots ---------------------------------------------------------
    /// The resource part of a commit: stage textures, variant, binding-table slots, shadow
    /// textures, sampler values, then a pixel-stage bind of every slot that is set.
    void CommitResources();
    /// The draw-parameter binding: the texture-stage description (its texture indices moved
    /// by `indexOffset`, 16-bit wrap) and its texture set (counted) become the shader's; key
    /// 5 is chosen again when the stages changed. True when the shader can draw with them,
    /// else the key-5 selection's exact-match flag.
    bool BindParamsAndResource(const STextureStageDesc* description, CShaderTextureSet* set, uint32_t indexOffset);
    /// The texture-set form / the plain form of the stage textures: sampler values and
    /// texture slots from the description; answers the stage texture count.
    uint32_t ComputeStageTextures(const STextureStageDesc& d, const CShaderTextureSet* set, float* values, void** slots);
    uint32_t ComputeStageTexturesSimple(const STextureStageDesc& d, const CShaderTextureSet* set, float* values,
                                        void** slots);
    /// The bound entries of the description into the slots the binding table names.
    void BindResourceSlotTable();
    /// "texIdx" from the sampler values when key 5 asks for it.
    void UpdateSamplerValues();
    /// Key 5 for a texture-stage description; false when the best entry is not exact.
    bool SelectTextureStageVariant(const STextureStageDesc& d, const CShaderTextureSet* set);
    /// Whether every bound entry's sampler slots are unassigned or its value.
    bool CheckTextureStageSlots(const STextureStageDesc& d) const;
    /// Whether the special entry's value suits key 5.
    bool CheckSpecialStage(const STextureStageDesc& d) const;

    // --- variants and techniques ---------------------------------------------------------
    /// Looks the variant record up again when state bit 0x10 asks for it, switching to the
    /// binding list of the current pass.
    void ResolveProgramVariant();
    /// Switches to pass `pass`'s binding list when it differs.
    void SelectPassBindingList(int32_t pass);
    /// Rebuilds the texture slot names and the stage and shadow slot counts.
    void RebuildSlotNames();
    /// Resolves a pending technique request; false when no technique takes it.
    bool ResolveVariant();
    /// The variant record of pass `pass` of the current positions, or null.
    const SShaderVariantRecord* PassRecord(int32_t pass) const;
    /// Key 4 from the material colour options; the context takes the options and colours.
    bool CheckVariantOptions(uint32_t optionBits, const float (*colours)[4]);
    /// Key 3 from the skinning of a draw; the context takes the influence count.
    bool SelectSkinningVariant(uint32_t influences, uint32_t boneCount, uint32_t optionBits, uint32_t third);
    /// Whether key `key` (1..7) has entries / at least two.
    bool HasKey(uint32_t key) const { return key - 1 < 7 && (keyPresence >> (2 * (key - 1)) & 1u) != 0; }
    bool HasKeyChoice(uint32_t key) const { return key - 1 < 7 && (keyPresence >> (2 * (key - 1) + 1) & 1u) != 0; }

    // --- parameter tables: the own table, then up to four extra tables -------------------
    static constexpr uint32_t kExtraTables = 4;
    /// Puts `table` into the first empty extra slot with one more reference; false when all
    /// four are taken.
    bool AddParameterTable(CShaderParameterTable* table);
    /// The extra table whose descriptor chain holds `descriptor`, or null.
    CShaderParameterTable* FindParameterTable(const ParameterDescriptor* descriptor) const;
    /// The table holding `name` (own table first, then extra tables 1..4) and its row in
    /// `*row` (-1 and null when no table has it).
    CShaderParameterTable* FindParameter(const char* name, int32_t* row) const;
    /// Sets the named parameter: the array setter when its row holds elements, else the
    /// single-value setter. False when no table has the name.
    bool SetParameterByName(const char* name, int32_t type, uint32_t count, const void* value);
    /// Sets a parameter by packed id (row hint in bits 0..7, index hint in bits 8..13, the
    /// extra table to start at in bits 14..15), searching the four extra tables from there;
    /// with a name the hinted row or index must carry it. False when none resolves it.
    bool SetParameterById(uint32_t id, int32_t type, uint32_t count, const void* value, const char* name);
    /// Resolves each reference's hint to a packed id: in the own table, else in extra table
    /// k (id = k << 14 | the table's answer), else 0xFFFF. Nothing without an own table.
    void ResolveParameterRefs(SShaderParameterRef* refs, uint32_t count) const;

    /// The first feature of the chain that answers to `name`, or null.
    ShaderFeature* FindFeature(const char* name) const { return FindFeatureInChain(featureChain, name); }
    /// Whether the name table of the shader's programs holds `name`.
    bool HasName(const char* name) const;
    /// Whether option flag bit `bit` is set.
    bool HasOptionFlag(uint32_t bit) const { return bit < 32 && (optionFlags >> bit & 1u) != 0; }

    /// Sets bit 13 of the flag word from bit 0 of `value` (a feature's output flag).
    void SetOutputFlag13(uint32_t value) { flags = (flags & ~0x2000u) | ((value & 1u) << 13); }

    /// Hands the shader a texture by usage number (the environment map, a shader texture,
    /// ...): its view, its slot and the object that owns it (counted, or null). A class that
    /// keeps the texture takes its own reference on the owner and gives it back when the
    /// texture is replaced or the shader goes. Forwards to the class's own
    /// StoreTextureForUsage. Overrides repeat the owner's default.
    virtual void SetTextureForUsage(uint32_t usage, platform::gpu::GpuView* view, STextureSlot* slot,
                                    CResource* owner = nullptr) {
        StoreTextureForUsage(usage, view, slot, owner);
    }
    /// The class's handler of a texture by usage; the base keeps nothing.
    virtual void StoreTextureForUsage(uint32_t /*usage*/, platform::gpu::GpuView* /*view*/, STextureSlot* /*slot*/,
                                      CResource* /*owner*/ = nullptr) {}
    /// Hands the shader the G-buffer's textures: `count` slots (null: an empty entry) with
    /// their views (null: the slot's current view). The shader keeps the slot pointers;
    /// false when `count` entries are given without their arrays.
    bool SetGBufferTextures(STextureSlot* const* slots, platform::gpu::GpuView* const* views, uint32_t count);

    /// Flag word bit: a technique request is pending.
    static constexpr uint32_t kVariantDirty = shader_state::kTechniquePending;
    /// Switches a switch block holds at most.
    static constexpr uint32_t kMaxSwitches = 32;

    // --- what the shader holds -----------------------------------------------------------
    CGraphicsDevice* device = nullptr;         ///< counted
    IMemoryAllocator* allocator = nullptr;     ///< holds the shader's memory (null: made with new)
    CShaderPackage* package = nullptr;         ///< counted
    CShaderContext* context = nullptr;         ///< counted
    CShaderParameterTable* ownTable = nullptr;                   ///< inside the shader's block
    CShaderParameterTable* extraTables[kExtraTables] = {};       ///< counted references
    CShaderStageBinding** stageBindings[kStageCount] = {};       ///< per stage, by program index
    void* textureSlots[kTextureSlots + 1] = {};                  ///< kSlotNotSet: bind nothing
    const char* slotNames[kTextureSlots + 1] = {};
    SStageBindingTable bindingTable = {};
    float samplerValues[kTextureSlots] = {};
    STextureStageDesc stageDesc = {};
    uint32_t stageTextureCount = 0;
    const SShaderBindingList* passBindingList = nullptr;  ///< inside the package image
    CShaderTextureSet* textureSet = nullptr;              ///< counted, or null
    uint32_t keyPresence = 0;  ///< key k: bit 2(k-1) has entries, bit 2(k-1)+1 at least two
    SShaderKey1 key1 = {};
    uint32_t key2 = 0;
    SShaderKey3 key3 = {};
    SShaderKey4 key4 = {};
    SShaderKey5 key5 = {};
    SShaderKey6 key6 = {};
    uint8_t* techniqueBlock = nullptr;           ///< the current key-7 block
    uint8_t* requestedTechniqueBlock = nullptr;  ///< the block asked for next
    uint32_t stageSlotCount = 0;
    int32_t firstShadowSlot = -1;
    /// Resource rows of the ambient textures: the slots the pass binding list names
    /// kAmbientRowNames[i] (-1: none). The specular maps follow the second row.
    int32_t ambientRows[3] = {-1, -1, -1};
    static constexpr const char* kAmbientRowNames[3] = {"sAmbTex", "sAmbSpcMap", "sAmbTex2"};
    /// Puts `slot` (null: no texture) into resource row `row` for the next commit; rows outside
    /// the slot table are ignored.
    void SetResourceRow(int32_t row, const STextureSlot* slot) {
        if (row >= 0 && row < static_cast<int32_t>(kTextureSlots)) textureSlots[row] = const_cast<STextureSlot*>(slot);
    }
    uint32_t shadowSlotCount = 0;
    uint32_t usedSlotCount = kTextureSlots;
    uint32_t keyPositions[7] = {};
    const SShaderVariantRecord* variantRecord = nullptr;  ///< pass 0 of the current positions
    int32_t currentPass = -1;

    const ParameterDescriptor* parameters = nullptr;  ///< the parameter name blocks, or null
    ShaderFeature* featureChain = nullptr;            ///< not owned
    std::vector<std::string> nameTable;               ///< names the programs know
    uint32_t optionFlags = 0;
    // What the noise fills of render targets drive (shader_switches.h).
    uint32_t switchCount = 0;                 ///< switches of the switch block (0: none)
    int32_t switches[kMaxSwitches] = {};
    uint32_t flags = shader_state::kConstructed;  ///< shader_state bits
    bool loaded = true;                       ///< the package is there; a pass can be recorded
    float noise2D[3][4] = {};                 ///< octave, persistence, frequencies; scale; offset
    float noiseLayered[6][4] = {};            ///< one lane per layer
    uint32_t passesFinished = 0;              ///< passes ended (each a draw)
    std::vector<STextureSlot*> gbufferSlots;  ///< the G-buffer textures last handed over

    // What a 3D shader kind's binding gives the shader (engine/scene/shader_kinds).
    /// The render-state control block: 16 bytes from the kind object's allocator, words 0 and 1
    /// written by the binding; given back by the kind's destroy. Null: no block.
    uint32_t* renderStateControlBlock = nullptr;
    uint32_t renderStateControlBlockSize = 0;
    /// Three byte flags the grass kinds set (SetShaderFlagBytes).
    uint8_t flagBytes[3] = {};
    /// Where a class keeps the renderer's shared ambient parameter object (a counted
    /// reference), or null for classes without one.
    virtual CResource** AmbientParameterSlot() { return nullptr; }

private:
    bool CreateBinding(uint32_t stage, uint32_t index);
    bool CheckProfiles() const;
    void TakeKeyDefaults(uint8_t* techniqueStorage);
    void SetSharedFloat4(uint32_t row, const float value[4]);
    void SwitchBindingList(const SShaderBindingList* list);

    std::string m_name;
};

} // namespace jxgl
