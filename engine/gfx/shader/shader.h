#pragma once
// jxgl::CShader: a shader object as draw code sees it: a counted resource with a name, the
// descriptor chain of its named parameters, its material feature chain, the names its
// programs know and a word of option flags. A shader value of a draw item (render value
// kind 16) holds one counted CShader per program variant.
//
//   jxgl::CShader* shader = new jxgl::CShader("PB2TREE2_Leaf");   // count 1, the creator's
//   shader->parameters = &descriptor;
//   if (shader->FindFeature("Billboard") != nullptr) ...
//   shader->Release();                                               // freed at 0
//
// The shader classes that load packages, select variants and bind programs build on this
// object; here it only carries what the binding of draw items reads.

#include "engine/core/services/resource_base.h"
#include "engine/gfx/shader/shader_feature.h"
#include "engine/gfx/shader/shader_parameter_descriptor.h"
#include "engine/gfx/shader/shader_parameter_table.h"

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

class CShader : public CResource {
public:
    /// A shader of that name with one reference (the creator's).
    explicit CShader(std::string name = {}) : m_name(std::move(name)) { m_refCount = 1; }
    /// Gives back the extra tables.
    ~CShader() override;
    /// Deletes the shader: shaders are made with new by their creators.
    void OnFinalRelease() override { delete this; }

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

    /// The shader's name.
    const char* GetName() const { return m_name.c_str(); }
    /// The first feature of the chain that answers to `name`, or null.
    ShaderFeature* FindFeature(const char* name) const { return FindFeatureInChain(featureChain, name); }
    /// Whether the name table of the shader's programs holds `name`.
    bool HasName(const char* name) const;
    /// Whether option flag bit `bit` is set.
    bool HasOptionFlag(uint32_t bit) const { return bit < 32 && (optionFlags >> bit & 1u) != 0; }

    /// Sets bit 13 of the flag word from bit 0 of `value` (a feature's output flag).
    void SetOutputFlag13(uint32_t value) { flags = (flags & ~0x2000u) | ((value & 1u) << 13); }

    /// Hands the shader a texture by usage number (the environment map, a shader texture,
    /// ...): forwards to the class's own StoreTextureForUsage.
    void SetTextureForUsage(uint32_t usage, platform::gpu::GpuView* view, STextureSlot* owner) {
        StoreTextureForUsage(usage, view, owner);
    }
    /// The class's handler of a texture by usage; the base keeps nothing.
    virtual void StoreTextureForUsage(uint32_t /*usage*/, platform::gpu::GpuView* /*view*/, STextureSlot* /*owner*/) {}
    /// Hands the shader the G-buffer's textures: `count` slots (null: an empty entry) with
    /// their views (null: the slot's current view). The shader keeps the slot pointers;
    /// false when `count` entries are given without their arrays.
    bool SetGBufferTextures(STextureSlot* const* slots, platform::gpu::GpuView* const* views, uint32_t count);

    /// Flag word bit: the program variant must be looked up again.
    static constexpr uint32_t kVariantDirty = 0x20u;
    /// Switches a switch block holds at most.
    static constexpr uint32_t kMaxSwitches = 32;

    const ParameterDescriptor* parameters = nullptr;  ///< the parameter name blocks, or null
    ShaderFeature* featureChain = nullptr;            ///< not owned
    std::vector<std::string> nameTable;               ///< names the programs know
    uint32_t optionFlags = 0;
    CShaderParameterTable* ownTable = nullptr;                   ///< inside the shader's block
    CShaderParameterTable* extraTables[kExtraTables] = {};       ///< counted references
    // What the noise fills of render targets drive (shader_switches.h).
    uint32_t switchCount = 0;                 ///< switches of the switch block (0: none)
    int32_t switches[kMaxSwitches] = {};
    uint32_t flags = 0;                       ///< kVariantDirty
    bool loaded = true;                       ///< the package is there; a pass can be recorded
    float noise2D[3][4] = {};                 ///< octave, persistence, frequencies; scale; offset
    float noiseLayered[6][4] = {};            ///< one lane per layer
    uint32_t passesFinished = 0;              ///< passes ended (each a draw)
    std::vector<STextureSlot*> gbufferSlots;  ///< the G-buffer textures last handed over

private:
    std::string m_name;
};

} // namespace jxgl
