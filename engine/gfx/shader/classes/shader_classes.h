#pragma once
// The shader classes that the 3D shader kinds make (each through CreateShaderInstance<T>):
// what they add to the shader base here is their parameter metadata, the rows a class
// adds to its package's own parameters, which engine and game code set by name. Their
// drawing behaviour beyond the base belongs to the renderer's shader classes and grows on
// these same classes.
//
//   const jxgl::ParameterDescriptor* rows = jxgl::CTreeShader::GetParameterMetadata();
//   jxgl::FindShaderParameterIndex(rows, "tree_fScale");        // 8
//
// A class without metadata answers null and its shaders have only the features' rows.

#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/shader/classes/shadowmap_initializer.h"
#include "engine/gfx/shader/shader.h"

#include <algorithm>
#include <type_traits>

namespace jxgl {

/// Parameter metadata of a class family (shader_class_metadata.cpp).
namespace shader_metadata {
const ParameterDescriptor* AnisotropicStandard();
const ParameterDescriptor* BlurPane();
const ParameterDescriptor* CalmWater2();
const ParameterDescriptor* CalmWater();
const ParameterDescriptor* CurvatureSkin();
const ParameterDescriptor* FluidSS();
const ParameterDescriptor* Fur();
const ParameterDescriptor* Esm();
const ParameterDescriptor* GenerateFilteredMipMap();
const ParameterDescriptor* GrassVertexDisplacement();
const ParameterDescriptor* Hair();
const ParameterDescriptor* Landscape();
const ParameterDescriptor* Ndf();
const ParameterDescriptor* Noise();
const ParameterDescriptor* Outline();
const ParameterDescriptor* PBParticleManipulator();
const ParameterDescriptor* EffDistPane();
const ParameterDescriptor* PicturePane();
const ParameterDescriptor* RadialBlurPane();
const ParameterDescriptor* SnowDeform();
const ParameterDescriptor* StaticIllumination();
const ParameterDescriptor* StreamWater();
const ParameterDescriptor* TessellatedHair();
const ParameterDescriptor* Tree2Shadowmap();
const ParameterDescriptor* Tree2Wind();
const ParameterDescriptor* Tree();
const ParameterDescriptor* Tree2();
const ParameterDescriptor* TreeShadowmap();
const ParameterDescriptor* Grass();
const ParameterDescriptor* TwinkleEye();
const ParameterDescriptor* TwinkleEyeTranslucence();
const ParameterDescriptor* WriteDepth();
const ParameterDescriptor* CubeShadowmapInitializer();
/// The shadow-map base rows: the table of the plain, LSP, General and GeneralLSP initializers.
const ParameterDescriptor* ShadowmapInitializer();
/// The physically based extension rows with `parent` before them (one record per parent).
const ParameterDescriptor* PhysicallyBased(const ParameterDescriptor* parent);
const ParameterDescriptor* PhysicallyBased2(const ParameterDescriptor* parent);
const ParameterDescriptor* PhysicallyBasedAnisotropic();
} // namespace shader_metadata

/// A class whose metadata is `Metadata()` on top of base B.
#define IRONVALE_SHADER_CLASS(Name, Base, Metadata)                                              \
    class Name : public Base {                                                                   \
    public:                                                                                      \
        static const ParameterDescriptor* GetParameterMetadata() { return Metadata; }            \
    }

/// Returns no metadata.
#define IRONVALE_NO_METADATA nullptr

/// A texture a shader keeps by usage: the view, the texture slot it belongs to (width and
/// mip count are read from the slot) and the object that owns it. The owner is held by one
/// reference from storing until it is replaced or the shader goes, so a texture two shaders
/// keep lives until both have let it go.
struct SUsageTexture {
    SUsageTexture() = default;
    SUsageTexture(const SUsageTexture&) = delete;
    SUsageTexture& operator=(const SUsageTexture&) = delete;
    ~SUsageTexture() { Store(nullptr, nullptr, nullptr); }
    /// Keeps the texture: the new owner gains a reference before the old one loses the one
    /// kept for it, so storing the same owner again keeps it alive.
    void Store(platform::gpu::GpuView* newView, STextureSlot* newSlot, CResource* newOwner) {
        if (newOwner != nullptr) newOwner->IncrementRefCount();
        CResource* old = owner;
        view = newView;
        slot = newSlot;
        owner = newOwner;
        if (old != nullptr) old->Release();
    }
    platform::gpu::GpuView* view = nullptr;
    STextureSlot* slot = nullptr;
    CResource* owner = nullptr;  ///< a counted reference, or null
};

IRONVALE_SHADER_CLASS(CStandardShader, CShader, IRONVALE_NO_METADATA);
IRONVALE_SHADER_CLASS(CAnisotropicStandardShader, CStandardShader, shader_metadata::AnisotropicStandard());
IRONVALE_SHADER_CLASS(CTwinkleEyeShader, CShader, shader_metadata::TwinkleEye());
IRONVALE_SHADER_CLASS(CTwinkleEyeTranslucenceShader, CShader, shader_metadata::TwinkleEyeTranslucence());
IRONVALE_SHADER_CLASS(CFurShader, CShader, shader_metadata::Fur());
IRONVALE_SHADER_CLASS(CStaticIlluminationShader, CShader, shader_metadata::StaticIllumination());
IRONVALE_SHADER_CLASS(CNDFShader, CShader, shader_metadata::Ndf());
IRONVALE_SHADER_CLASS(CHairShader, CShader, shader_metadata::Hair());
/// The curvature skin shader keeps the look-up texture object its kind bound (an opaque
/// object-system record holding one reference and one user, given back by the kind's destroy).
class CCurvatureSkinShader : public CShader {
public:
    static const ParameterDescriptor* GetParameterMetadata() { return shader_metadata::CurvatureSkin(); }
    /// Usage 0x80: the texture's slot and owner, and its view only when there is a slot or
    /// an owner.
    void StoreTextureForUsage(uint32_t usage, platform::gpu::GpuView* view, STextureSlot* slot,
                              CResource* owner = nullptr) override {
        if (usage == 0x80) skinTexture.Store(slot != nullptr || owner != nullptr ? view : nullptr, slot, owner);
    }
    SUsageTexture skinTexture;
    void* curvatureTexture = nullptr;
};
IRONVALE_SHADER_CLASS(CGenerateFilteredMipMapShader, CShader, shader_metadata::GenerateFilteredMipMap());
/// What the four pane shader classes share, module-wide: the system and the device their
/// set-up names, the cached work-target size and the picture pane's three 512 by 512 work
/// textures. Written during kind set-up; no lock guards it.
struct SPaneShaderShared {
    void* system = nullptr;
    CGraphicsDevice* device = nullptr;
    int32_t workTargetSize[2] = {};
    CTexture* workTextures[3] = {};
    /// The picture pane's three further shared objects (counted references, or null), made by
    /// the pane's drawing set-up and given back with the work textures.
    CResource* pictureObjects[3] = {};
};
SPaneShaderShared& PaneShaderShared();
/// Creates the three work textures on `device` (one mip level each) where they are missing;
/// when one fails, those made here are released and the answer is false.
bool CreatePaneWorkTextures(CGraphicsDevice* device);
/// Releases and forgets the work textures.
void ReleasePaneWorkTextures();
/// Releases and forgets the picture pane's shared objects as a group: the three work
/// textures and the three further objects.
void ReleasePictureResources();

/// A pane shader with a resource binding table of its own (a counted reference, or null).
template <const ParameterDescriptor* (*Metadata)()>
class TPaneShaderWithTable : public CShader {
public:
    static const ParameterDescriptor* GetParameterMetadata() { return Metadata(); }
    ~TPaneShaderWithTable() override { ReleaseBindingTable(); }
    void ReleaseBindingTable() {
        if (bindingTable != nullptr) bindingTable->Release();
        bindingTable = nullptr;
    }
    CBindingTable* bindingTable = nullptr;
};
class CBlurPaneShader : public TPaneShaderWithTable<&shader_metadata::BlurPane> {};
class CRadialBlurPaneShader : public TPaneShaderWithTable<&shader_metadata::RadialBlurPane> {};
IRONVALE_SHADER_CLASS(CPicturePaneShader, CShader, shader_metadata::PicturePane());
IRONVALE_SHADER_CLASS(CEffDistPaneShader, CShader, shader_metadata::EffDistPane());
IRONVALE_SHADER_CLASS(CNearZShader, CShader, IRONVALE_NO_METADATA);
IRONVALE_SHADER_CLASS(CConstantNoWriteZShader, CShader, IRONVALE_NO_METADATA);
IRONVALE_SHADER_CLASS(CLandConstantColorShader, CShader, IRONVALE_NO_METADATA);
IRONVALE_SHADER_CLASS(CNoiseShader, CShader, shader_metadata::Noise());
IRONVALE_SHADER_CLASS(CESMShader, CShader, shader_metadata::Esm());
IRONVALE_SHADER_CLASS(CLandscapeShader, CShader, shader_metadata::Landscape());
IRONVALE_SHADER_CLASS(CTreeShader, CShader, shader_metadata::Tree());
IRONVALE_SHADER_CLASS(CTree2Shader, CShader, shader_metadata::Tree2());
/// The grass shader keeps two textures of its own: usages 0x80 and 0x81.
class CGrassShader : public CShader {
public:
    static const ParameterDescriptor* GetParameterMetadata() { return shader_metadata::Grass(); }
    void StoreTextureForUsage(uint32_t usage, platform::gpu::GpuView* view, STextureSlot* slot,
                              CResource* owner = nullptr) override {
        if (usage == 0x80 || usage == 0x81) grassTextures[usage - 0x80].Store(view, slot, owner);
    }
    SUsageTexture grassTextures[2];
};
IRONVALE_SHADER_CLASS(CTree2WindShader, CShader, shader_metadata::Tree2Wind());
IRONVALE_SHADER_CLASS(CGrassVertexDisplacementShader, CShader, shader_metadata::GrassVertexDisplacement());
IRONVALE_SHADER_CLASS(CSnowDeformShader, CShader, shader_metadata::SnowDeform());
IRONVALE_SHADER_CLASS(CFluidSSShader, CShader, shader_metadata::FluidSS());
IRONVALE_SHADER_CLASS(CPBParticleManipulatorShader, CShader, shader_metadata::PBParticleManipulator());
/// The outline shader keeps usages 65 and 0x80.
class COutlineShader : public CShader {
public:
    static const ParameterDescriptor* GetParameterMetadata() { return shader_metadata::Outline(); }
    void StoreTextureForUsage(uint32_t usage, platform::gpu::GpuView* view, STextureSlot* slot,
                              CResource* owner = nullptr) override {
        if (usage == 65) outlineTextures[0].Store(view, slot, owner);
        if (usage == 0x80) outlineTextures[1].Store(view, slot, owner);
    }
    SUsageTexture outlineTextures[2];
};
/// The write-depth shader derives static switch 0 from its effect's state while
/// `trackSwitch0` is set (from construction; the "WriteDepth" kind clears it).
class CWriteDepthShader : public CShader {
public:
    static const ParameterDescriptor* GetParameterMetadata() { return shader_metadata::WriteDepth(); }
    bool trackSwitch0 = true;
};

/// The water classes answer one question more than the base.
class CWaterShader : public CShader {
public:
    /// Whether the water is the physically based kind.
    virtual bool IsPhysicallyBased() const { return false; }
};
IRONVALE_SHADER_CLASS(CCalmWaterShader, CWaterShader, shader_metadata::CalmWater());
IRONVALE_SHADER_CLASS(CCalmWater2Shader, CWaterShader, shader_metadata::CalmWater2());
IRONVALE_SHADER_CLASS(CStreamWaterShader, CWaterShader, shader_metadata::StreamWater());

/// The shadow-map shaders: state bit 0x2 set (texture-set form of the stage textures).
class CShadowmapShader : public CShader {
public:
    CShadowmapShader() { flags |= shader_state::kTextureSetForm; }
    /// The shared tables go first: one of them lives in the initializer's block.
    ~CShadowmapShader() override {
        for (CShaderParameterTable*& table : extraTables) {
            if (table != nullptr) table->Release();
            table = nullptr;
        }
        if (initializer != nullptr) initializer->Release();
    }
    static const ParameterDescriptor* GetParameterMetadata() { return nullptr; }
    /// Keeps a counted reference to `init` (replacing any earlier one).
    void SetInitializer(CShadowmapInitializer* init) {
        if (init != nullptr) init->IncrementRefCount();
        if (initializer != nullptr) initializer->Release();
        initializer = init;
    }
    CShadowmapInitializer* initializer = nullptr;
};
/// Clears state bit 0x2 again.
class CReflectiveShadowmapShader : public CShadowmapShader {
public:
    CReflectiveShadowmapShader() { flags &= ~shader_state::kTextureSetForm; }
};
IRONVALE_SHADER_CLASS(CTessellatedHairShadowmapShader, CShadowmapShader, shader_metadata::TessellatedHair());
IRONVALE_SHADER_CLASS(CTree2ShadowmapShader, CShadowmapShader, shader_metadata::Tree2Shadowmap());
IRONVALE_SHADER_CLASS(CTreeShadowmapShader, CShadowmapShader, shader_metadata::TreeShadowmap());


/// What a shared ambient parameter object carries: x and y scales, occlusion ratios r and s,
/// the diffuse and the specular scale.
struct SAmbientParameterValues {
    float xScale = 1.0f, yScale = 1.0f, r = 1.0f, s = 1.0f;
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
/// Reads the values of a shared ambient parameter object; false when it cannot.
using AmbientParameterReader = bool (*)(const CResource* object, SAmbientParameterValues* out);
/// Installs the reader of the renderer's shared ambient parameter object (its owner knows its
/// layout; null: the shaders treat the object as absent).
void SetAmbientParameterReader(AmbientParameterReader reader);
AmbientParameterReader GetAmbientParameterReader();

/// No ambient rows in the shader's own table.
inline constexpr uint32_t kNoAmbientRows = 0xFFFFFFFFu;
/// The own-table row of `name` (the first ambient row of the physically based levels), or
/// kNoAmbientRows.
uint32_t AmbientFirstRow(const CShader* shader, const char* name);

/// The package's "MultiAmbientSpecularMap" options: the map count ("Count", clamped to 0..8,
/// default 1) and "Branch" (default false).
void ReadAmbientMapOptions(const CShaderPackage* package, int32_t* mapCount, bool* branch);

/// The physically based level over class T: T's rows, then the ambient extension rows
/// ("vAmbParam", "vAmbOccRat", "vAmbSpcWgt", "nAmbSpcNum", "vAmbDifScl", "vAmbSpcScl" from
/// `firstRow`); the ambient texture (usage 26) and eight ambient specular maps (usage 27 / 6 is
/// map 0). Apply pushes the ambient constants before every draw.
template <class T>
class CPhysicallyBasedShaderBase : public T {
public:
    static const ParameterDescriptor* GetParameterMetadata() {
        return shader_metadata::PhysicallyBased(T::GetParameterMetadata());
    }
    static constexpr uint32_t kAmbientMaps = 8;

    /// T's initialisation, then the package's map options and the weights attached as the
    /// data of "vAmbSpcWgt".
    bool OnInitialize() override {
        if (!T::OnInitialize()) return false;
        firstRow = AmbientFirstRow(this, "vAmbParam");
        ReadAmbientMapOptions(this->package, &mapCount, &branch);
        weightRows = (mapCount + 3) / 4;
        if (firstRow != kNoAmbientRows && this->ownTable->Row(firstRow + 2) != nullptr) {
            this->ownTable->AttachBlock(firstRow + 2, weights, sizeof weights);
        }
        return true;
    }
    /// T's Apply, then the ambient constants (each written only on a change), the weights when
    /// they changed and, with "Branch", the number of maps in use.
    bool Apply() override {
        if (!T::Apply()) return false;
        CShaderParameterTable* table = this->ownTable;
        if (firstRow == kNoAmbientRows || table == nullptr || table->Row(firstRow + 5) == nullptr) return true;
        SAmbientParameterValues values;
        const AmbientParameterReader reader = GetAmbientParameterReader();
        const bool withObject = ambientParameters != nullptr && reader != nullptr && reader(ambientParameters, &values);
        float v[4] = {ambientParameter[0], ambientParameter[1], ambientParameter[2], ambientParameter[3]};
        float occlusion[4] = {1.0f, 0.0f, 1.0f, 0.0f};
        if (withObject) {
            v[0] *= values.xScale;
            v[1] *= values.yScale;
            occlusion[0] = values.r;
            occlusion[1] = 1.0f - values.r;
            occlusion[2] = values.s;
            occlusion[3] = 1.0f - values.s;
        } else {
            values = SAmbientParameterValues{};
        }
        SetShaderParameterValue(table, firstRow, kShaderFloat4, v);
        SetShaderParameterValue(table, firstRow + 1, kShaderFloat4, occlusion);
        SetShaderParameterValue(table, firstRow + 4, kShaderFloat4, values.diffuse);
        SetShaderParameterValue(table, firstRow + 5, kShaderFloat4, values.specular);
        if (weightsChanged) {
            SShaderParameterRow* row = table->Row(firstRow + 2);
            if (row->valueSource == kValueBlock && row->value.attached.data != nullptr) {
                const uint32_t end = std::max<uint32_t>(uint32_t{row->dirtyFirst} + row->dirtyCount,
                                                        static_cast<uint32_t>(weightRows));
                row->dirtyFirst = 0;
                row->dirtyCount = static_cast<uint16_t>(end);
                table->MarkDirty(firstRow + 2);
            }
            weightsChanged = false;
        }
        if (branch) {
            int32_t inUse = 0;
            for (int32_t k = 0; k < mapCount; ++k) {
                if (maps[k].view != nullptr) inUse = k + 1;
            }
            SetShaderParameterValue(table, firstRow + 3, kShaderInt, &inUse);
        }
        return true;
    }

    /// The ambient texture and the maps in use go into their resource rows (a reflective
    /// shadow map binds the ambient texture alone), then T's commit.
    bool CommitParameters() override {
        if ((this->flags & CShader::kVariantDirty) != 0) this->ResolveVariant();
        this->ResolveProgramVariant();
        this->SetResourceRow(this->ambientRows[0], ambient.slot);
        if constexpr (!std::is_base_of_v<CShadowmapShader, T>) {
            const int32_t second = this->ambientRows[1];
            for (int32_t k = 0; second >= 0 && k < mapCount; ++k) this->SetResourceRow(second + k, maps[k].slot);
        }
        return T::CommitParameters();
    }

    /// Gives the shared ambient parameter object back.
    ~CPhysicallyBasedShaderBase() override {
        if (ambientParameters != nullptr) ambientParameters->Release();
    }
    CResource** AmbientParameterSlot() override { return &ambientParameters; }

    /// Usages 6 and 27: ambient specular map 0 with weight 1; 26: the ambient texture; others
    /// go to the class's own handler.
    void SetTextureForUsage(uint32_t usage, platform::gpu::GpuView* view, STextureSlot* slot,
                            CResource* owner = nullptr) override {
        if (usage == 6 || usage == 27) {
            SetAmbientSpecularMap(0, view, slot, 1.0f, owner);
        } else {
            this->StoreTextureForUsage(usage, view, slot, owner);
        }
    }
    /// Usage 26: the ambient texture (parameter x says whether there is one); 27: map 0;
    /// others: T's handler.
    void StoreTextureForUsage(uint32_t usage, platform::gpu::GpuView* view, STextureSlot* slot,
                              CResource* owner = nullptr) override {
        if (usage == 26) {
            ambient.Store(view, slot, owner);
            ambientParameter[0] = view != nullptr ? 1.0f : 0.0f;
        } else if (usage == 27) {
            SetAmbientSpecularMap(0, view, slot, 1.0f, owner);
        } else {
            T::StoreTextureForUsage(usage, view, slot, owner);
        }
    }
    /// Map `index` (0..7, others ignored) with its weight; map 0 also sets the parameter's z
    /// (mip count - 1) and w (1 / width) from its texture, or 0 and 0 without one.
    void SetAmbientSpecularMap(uint32_t index, platform::gpu::GpuView* view, STextureSlot* slot, float weight,
                               CResource* owner = nullptr) {
        if (index >= kAmbientMaps) return;
        if (index == 0 && view != maps[0].view) {
            const bool sized = view != nullptr && slot != nullptr && slot->width != 0;
            ambientParameter[2] = sized ? static_cast<float>(static_cast<int32_t>(slot->MipCount()) - 1) : 0.0f;
            ambientParameter[3] = sized ? 1.0f / static_cast<float>(slot->width) : 0.0f;
        }
        maps[index].Store(view, slot, owner);
        if (!(weights[index] == weight)) weightsChanged = true;  // a NaN on either side is a change
        weights[index] = weight;
    }

    SUsageTexture ambient;
    SUsageTexture maps[kAmbientMaps];
    float ambientParameter[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    float weights[kAmbientMaps] = {};
    bool weightsChanged = false;
    uint32_t firstRow = 0;
    int32_t mapCount = 1;    ///< at most kAmbientMaps
    int32_t weightRows = 1;  ///< float4 elements of "vAmbSpcWgt" in use
    bool branch = false;
    /// The renderer's shared ambient parameter object (a counted reference), or null.
    CResource* ambientParameters = nullptr;
};
/// The second physically based generation over class T: three ambient textures (usages 26,
/// 27 and 54).
template <class T>
class CPhysicallyBased2ShaderBase : public T {
public:
    static const ParameterDescriptor* GetParameterMetadata() {
        return shader_metadata::PhysicallyBased2(T::GetParameterMetadata());
    }
    /// T's initialisation, then "vAmbDifScl" and "vAmbSpcScl" set to (1, 1, 1, 1).
    bool OnInitialize() override {
        if (!T::OnInitialize()) return false;
        firstRow = AmbientFirstRow(this, "vAmbDifScl");
        static constexpr float kOne[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (firstRow != kNoAmbientRows && this->ownTable->Row(firstRow + 1) != nullptr) {
            SetShaderParameterValue(this->ownTable, firstRow, kShaderFloat4, kOne);
            SetShaderParameterValue(this->ownTable, firstRow + 1, kShaderFloat4, kOne);
        }
        return true;
    }
    void StoreTextureForUsage(uint32_t usage, platform::gpu::GpuView* view, STextureSlot* slot,
                              CResource* owner = nullptr) override {
        switch (usage) {
        case 26: ambient[0].Store(view, slot, owner); break;
        case 27: ambient[1].Store(view, slot, owner); break;
        case 54: ambient[2].Store(view, slot, owner); break;
        default: T::StoreTextureForUsage(usage, view, slot, owner); break;
        }
    }
    /// The three ambient textures go into their resource rows, then T's commit.
    bool CommitParameters() override {
        if ((this->flags & CShader::kVariantDirty) != 0) this->ResolveVariant();
        this->ResolveProgramVariant();
        for (uint32_t i = 0; i < 3; ++i) this->SetResourceRow(this->ambientRows[i], ambient[i].slot);
        return T::CommitParameters();
    }
    SUsageTexture ambient[3];
    uint32_t firstRow = 0;
};

using CPhysicallyBasedStandardShaderBase = CPhysicallyBasedShaderBase<CShader>;
IRONVALE_SHADER_CLASS(CPhysicallyBasedStandardShader, CPhysicallyBasedStandardShaderBase,
                      shader_metadata::PhysicallyBased(nullptr));
IRONVALE_SHADER_CLASS(CPhysicallyBasedAnisotropicShader, CPhysicallyBasedStandardShader,
                      shader_metadata::PhysicallyBasedAnisotropic());
/// The tessellated hair shader keeps usage 0x80; other usages go to the physically based
/// handler.
class CTessellatedHairShader : public CPhysicallyBasedAnisotropicShader {
public:
    static const ParameterDescriptor* GetParameterMetadata() { return shader_metadata::TessellatedHair(); }
    void StoreTextureForUsage(uint32_t usage, platform::gpu::GpuView* view, STextureSlot* slot,
                              CResource* owner = nullptr) override {
        if (usage == 0x80) {
            hairTexture.Store(view, slot, owner);
        } else {
            CPhysicallyBasedAnisotropicShader::StoreTextureForUsage(usage, view, slot, owner);
        }
    }
    SUsageTexture hairTexture;
};
class CPhysicallyBasedFurShader : public CPhysicallyBasedShaderBase<CFurShader> {};
class CPhysicallyBasedGrassShader : public CPhysicallyBasedShaderBase<CGrassShader> {};
class CPhysicallyBasedLandscapeShader : public CPhysicallyBasedShaderBase<CLandscapeShader> {};
class CPhysicallyBasedTreeShader : public CPhysicallyBasedShaderBase<CTreeShader> {};
class CPhysicallyBasedTree2Shader : public CPhysicallyBasedShaderBase<CTree2Shader> {};
/// Reflective shadow maps: the physically based rows over the shadow-map base, bit 0x2 clear.
class CPhysicallyBasedReflectiveShadowmapShader : public CPhysicallyBasedShaderBase<CShadowmapShader> {
public:
    CPhysicallyBasedReflectiveShadowmapShader() { this->flags &= ~shader_state::kTextureSetForm; }
};
class CPhysicallyBased2FurShader : public CPhysicallyBased2ShaderBase<CFurShader> {};
class CPhysicallyBased2GrassShader : public CPhysicallyBased2ShaderBase<CGrassShader> {};
class CPhysicallyBased2TreeShader : public CPhysicallyBased2ShaderBase<CTreeShader> {};
class CPhysicallyBased2Tree2Shader : public CPhysicallyBased2ShaderBase<CTree2Shader> {};
/// The physically based stream water answers true to the water question.
class CPhysicallyBased2StreamWaterShader : public CPhysicallyBased2ShaderBase<CStreamWaterShader> {
public:
    bool IsPhysicallyBased() const override { return true; }
};

#undef IRONVALE_SHADER_CLASS
#undef IRONVALE_NO_METADATA

} // namespace jxgl
