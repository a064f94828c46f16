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

#include "engine/gfx/shader/shader.h"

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

IRONVALE_SHADER_CLASS(CStandardShader, CShader, IRONVALE_NO_METADATA);
IRONVALE_SHADER_CLASS(CAnisotropicStandardShader, CStandardShader, shader_metadata::AnisotropicStandard());
IRONVALE_SHADER_CLASS(CTwinkleEyeShader, CShader, shader_metadata::TwinkleEye());
IRONVALE_SHADER_CLASS(CTwinkleEyeTranslucenceShader, CShader, shader_metadata::TwinkleEyeTranslucence());
IRONVALE_SHADER_CLASS(CFurShader, CShader, shader_metadata::Fur());
IRONVALE_SHADER_CLASS(CStaticIlluminationShader, CShader, shader_metadata::StaticIllumination());
IRONVALE_SHADER_CLASS(CNDFShader, CShader, shader_metadata::Ndf());
IRONVALE_SHADER_CLASS(CHairShader, CShader, shader_metadata::Hair());
IRONVALE_SHADER_CLASS(CCurvatureSkinShader, CShader, shader_metadata::CurvatureSkin());
IRONVALE_SHADER_CLASS(CGenerateFilteredMipMapShader, CShader, shader_metadata::GenerateFilteredMipMap());
IRONVALE_SHADER_CLASS(CBlurPaneShader, CShader, shader_metadata::BlurPane());
IRONVALE_SHADER_CLASS(CPicturePaneShader, CShader, shader_metadata::PicturePane());
IRONVALE_SHADER_CLASS(CEffDistPaneShader, CShader, shader_metadata::EffDistPane());
IRONVALE_SHADER_CLASS(CRadialBlurPaneShader, CShader, shader_metadata::RadialBlurPane());
IRONVALE_SHADER_CLASS(CNearZShader, CShader, IRONVALE_NO_METADATA);
IRONVALE_SHADER_CLASS(CConstantNoWriteZShader, CShader, IRONVALE_NO_METADATA);
IRONVALE_SHADER_CLASS(CLandConstantColorShader, CShader, IRONVALE_NO_METADATA);
IRONVALE_SHADER_CLASS(CNoiseShader, CShader, shader_metadata::Noise());
IRONVALE_SHADER_CLASS(CESMShader, CShader, shader_metadata::Esm());
IRONVALE_SHADER_CLASS(CLandscapeShader, CShader, shader_metadata::Landscape());
IRONVALE_SHADER_CLASS(CTreeShader, CShader, shader_metadata::Tree());
IRONVALE_SHADER_CLASS(CTree2Shader, CShader, shader_metadata::Tree2());
IRONVALE_SHADER_CLASS(CGrassShader, CShader, shader_metadata::Grass());
IRONVALE_SHADER_CLASS(CTree2WindShader, CShader, shader_metadata::Tree2Wind());
IRONVALE_SHADER_CLASS(CGrassVertexDisplacementShader, CShader, shader_metadata::GrassVertexDisplacement());
IRONVALE_SHADER_CLASS(CSnowDeformShader, CShader, shader_metadata::SnowDeform());
IRONVALE_SHADER_CLASS(CFluidSSShader, CShader, shader_metadata::FluidSS());
IRONVALE_SHADER_CLASS(CPBParticleManipulatorShader, CShader, shader_metadata::PBParticleManipulator());
IRONVALE_SHADER_CLASS(COutlineShader, CShader, shader_metadata::Outline());
IRONVALE_SHADER_CLASS(CWriteDepthShader, CShader, shader_metadata::WriteDepth());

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
    static const ParameterDescriptor* GetParameterMetadata() { return nullptr; }
};
/// Clears state bit 0x2 again.
class CReflectiveShadowmapShader : public CShadowmapShader {
public:
    CReflectiveShadowmapShader() { flags &= ~shader_state::kTextureSetForm; }
};
IRONVALE_SHADER_CLASS(CTessellatedHairShadowmapShader, CShadowmapShader, shader_metadata::TessellatedHair());
IRONVALE_SHADER_CLASS(CTree2ShadowmapShader, CShadowmapShader, shader_metadata::Tree2Shadowmap());
IRONVALE_SHADER_CLASS(CTreeShadowmapShader, CShadowmapShader, shader_metadata::TreeShadowmap());

/// The physically based level over class T: T's rows, then the ambient extension rows.
template <class T>
class CPhysicallyBasedShaderBase : public T {
public:
    static const ParameterDescriptor* GetParameterMetadata() {
        return shader_metadata::PhysicallyBased(T::GetParameterMetadata());
    }
};
/// The second physically based generation over class T.
template <class T>
class CPhysicallyBased2ShaderBase : public T {
public:
    static const ParameterDescriptor* GetParameterMetadata() {
        return shader_metadata::PhysicallyBased2(T::GetParameterMetadata());
    }
};

using CPhysicallyBasedStandardShaderBase = CPhysicallyBasedShaderBase<CShader>;
IRONVALE_SHADER_CLASS(CPhysicallyBasedStandardShader, CPhysicallyBasedStandardShaderBase,
                      shader_metadata::PhysicallyBased(nullptr));
IRONVALE_SHADER_CLASS(CPhysicallyBasedAnisotropicShader, CPhysicallyBasedStandardShader,
                      shader_metadata::PhysicallyBasedAnisotropic());
IRONVALE_SHADER_CLASS(CTessellatedHairShader, CPhysicallyBasedAnisotropicShader, shader_metadata::TessellatedHair());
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
