// Parameter metadata of the shader classes (shader_classes.h): the rows each class adds,
// as descriptor chains. Shared rows (water, fur, grass, landscape, tree, the physically
// based extensions) are records that several classes name as parents; every stage mask is
// vertex and pixel, the stages that read these values.

#include "engine/gfx/shader/classes/shader_classes.h"

namespace jxgl::shader_metadata {

namespace shader_class_metadata {

constexpr uint8_t S = 3;  // vertex and pixel
constexpr uint8_t F = kShaderFloat, F2 = kShaderFloat2, F3 = kShaderFloat3, F4 = kShaderFloat4;
constexpr uint8_t I = kShaderInt, B = kShaderBool, M = kShaderMatrix;

const ParameterDescriptorEntry kWaterBase[] = {{"wtCol0", S, F4, 0}, {"wtCol1", S, F4, 0}, {"wtCol2", S, F4, 0},
    {"wtFad", S, F4, 0}, {"wtFDif", S, F3, 0}, {"wtFAmb", S, F3, 0}, {"wtF0", S, F4, 0}, {"wtF1", S, F4, 0},
    {"wtW2T", S, F4, 3}, {"wtW2E", S, F4, 3}, {"wtAmp", S, F, 0}, {"wtRGBS", S, F, 0}, {"wtRfIdx", S, F4, 0},
    {"wtDep", S, F, 0}, {"wtRfCol", S, F3, 0}};
const ParameterDescriptorEntry kFurBase[] = {{"vTF", S, F3, 0}, {"vOmega", S, F4, 0}, {"vASp", S, F2, 0},
    {"FurUV", S, F, 0}};
const ParameterDescriptorEntry kFurRows[] = {{"EndDif", S, F4, 0}, {"EndAmb", S, F4, 0}, {"lLen", S, F, 0},
    {"nLayer", S, I, 0}, {"RoC", S, F2, 0}, {"Offset", S, F4, 0}, {"vOfSc", S, F4, 0}, {"curDif", S, F4, 0},
    {"curSpc", S, F4, 0}, {"curAmb", S, F4, 0}};
const ParameterDescriptorEntry kGrassRows[] = {{"g_vWindCurrentDir", S, F4, 0}, {"g_fWindCurrentPower", S, F, 0},
    {"g_vEyePosition", S, F4, 0}, {"g_fFarClipBegin", S, F, 0}, {"g_fFarClipEnd", S, F, 0}, {"g_fNearClip", S, F, 0},
    {"g_fGrassNearThinOut", S, F, 0}, {"g_fFarScaleBegin", S, F, 0}, {"g_fFarScaleEnd", S, F, 0},
    {"g_fWidthScale", S, F, 0}, {"g_fHeightScale", S, F, 0}, {"g_fPhase", S, F, 0}, {"g_fOscPhase", S, F, 0},
    {"g_vAttribute", S, F4, 0}, {"g_vAttCache0", S, F4, 0}, {"g_fAttCache1", S, F, 0}, {"g_vFieldRange", S, F4, 0},
    {"g_vDisplacementRange", S, F4, 0}, {"g_nDisplacementReso", S, I, 0}, {"g_fDisplacementBendRate", S, F, 0},
    {"g_fDisplacementBendLimit", S, F, 0}, {"g_vPigmentMapScale", S, F2, 0}};
const ParameterDescriptorEntry kLandscapeRows[] = {{"vHgtMapInf", S, F2, 0}, {"vCtlMapInf", S, F2, 0},
    {"vCliffInfo", S, F2, 0}, {"vNerFarBld", S, F2, 0}, {"vDtlTexIdx", S, I, 255}, {"vDtlBldSrp", S, F, 255},
    {"vDtlScaleU", S, F, 255}, {"vDtlScaleV", S, F, 255}, {"vDtlTssScl", S, F, 255}, {"vDtlTssBis", S, F, 255},
    {"vExHgtDefm", S, F4, 0}, {"nToolEnble", S, I, 0}, {"vCrclBrush", S, F4, 0}, {"fGrdLnThik", S, F, 0},
    {"vGrdLnItvl", S, F4, 0}, {"vGrdLnCol0", S, F3, 0}, {"vGrdLnCol1", S, F3, 0}, {"vGrdLnCol2", S, F3, 0},
    {"vGrdLnCol3", S, F3, 0}, {"vCellRectInfo", S, F4, 0}, {"vCellPosInfo", S, F4, 0}, {"vTssCulPrm", S, F3, 0},
    {"fTssFactor", S, F, 0}, {"vTssDstLOD", S, F3, 0}, {"vViewZ", S, F4, 0}, {"fAccumulatedSnowHeight", S, F, 0},
    {"vAccumulatedSnowTsbParams", S, F4, 0}, {"vAccumulatedSnowAlbedo", S, F3, 0},
    {"vAccumulatedSnowReflectance", S, F3, 0}, {"fAccumulatedSnowLinearRoughness", S, F, 0},
    {"vAccumulatedSnowRate", S, F4, 0}, {"vW2AS", S, F4, 0}, {"vW2ASNormalMap", S, F4, 0}};
const ParameterDescriptorEntry kTreeRows[] = {{"tree_vWindDir", S, F4, 0}, {"tree_fWindPower", S, F, 0},
    {"tree_fBoxOffset", S, F, 0}, {"tree_fHeightOffset", S, F, 0}, {"tree_vPhase", S, F4, 0},
    {"tree_vAttribute1", S, F4, 0}, {"tree_vAttribute2", S, F4, 0}, {"tree_vLeafCardDir", S, F4, 0},
    {"tree_fScale", S, F, 0}, {"tree_vEnableDetail", S, F4, 0}};
const ParameterDescriptorEntry kTree2Rows[] = {{"vWndDir", S, F3, 0}, {"fWndScale", S, F, 0}, {"fWndPhase", S, F, 0},
    {"fFxdHgt", S, F, 0}, {"fObjHgt", S, F, 0}, {"vObjDeform", S, F2, 0}, {"fObjAnmSpd", S, F, 0},
    {"fObjBndRte", S, F, 0}, {"vIntrctRng", S, F4, 0}, {"nIntrctRso", S, I, 0}, {"nIntrctTyp", S, I, 0},
    {"vFarClip", S, F2, 0}, {"vWndRngX", S, F2, 0}, {"vWndRngY", S, F2, 0}, {"vWndRngZ", S, F2, 0},
    {"nWndRso", S, I, 0}, {"fAllWndScl", S, F, 0}};
const ParameterDescriptorEntry kPbExt[] = {{"vAmbParam", S, F4, 0}, {"vAmbOccRat", S, F4, 0},
    {"vAmbSpcWgt", S, F4, 2}, {"nAmbSpcNum", S, I, 0}, {"vAmbDifScl", S, F4, 0}, {"vAmbSpcScl", S, F4, 0}};
const ParameterDescriptorEntry kPb2Ext[] = {{"vAmbDifScl", S, F4, 0}, {"vAmbSpcScl", S, F4, 0},
    {"fAmbMapsDORate", S, F, 0}};
const ParameterDescriptorEntry kShadowBase[] = {{"sbias", S, F4, 0}};
const ParameterDescriptorEntry kAnisotropicStandardRows[] = {{"vASp", S, F2, 0}};
const ParameterDescriptorEntry kBlurPaneRows[] = {{"BlendTexture1BlendModeOfColor", S, I, 0},
    {"BlendTexture1BlendModeOfAlpha", S, I, 0}, {"BlendTexture2BlendModeOfColor", S, I, 0},
    {"BlendTexture2BlendModeOfAlpha", S, I, 0}, {"WhiteColorInterpolationRGBA", S, F4, 0},
    {"BlackColorInterpolationRGBA", S, F4, 0}, {"ScaleForCalcOfIndirectTexture", S, F2, 0},
    {"SaturationScale", S, F, 0}, {"GaussianWeight", S, F, 10}, {"PerPixelH", S, F, 0}, {"PerPixelV", S, F, 0},
    {"BlurRegion", S, F4, 0}, {"Strength", S, F, 0}, {"SamplingSpace", S, F, 0}, {"Region", S, F4, 0},
    {"IsEnableClampSamplingPoint", S, I, 0}};
const ParameterDescriptorEntry kCalmWater2Rows[] = {{"cwTrs", S, F4, 0}, {"cwCyc", S, F2, 0}};
const ParameterDescriptorEntry kCalmWaterRows[] = {{"cwScl", S, F4, 0}};
const ParameterDescriptorEntry kCurvatureSkinRows[] = {{"vScale", S, F4, 0}, {"vCurvatureRange", S, F4, 0},
    {"vLUTRange", S, F2, 0}};
const ParameterDescriptorEntry kFluidSSRows[] = {{"mV2W", S, M, 0}, {"mW2V", S, M, 0}, {"fAspect", S, F, 0},
    {"fWidth", S, F, 0}, {"fHeight", S, F, 0}, {"fPointSize", S, F, 0}, {"vFluidAlbedo", S, F4, 0},
    {"fSpecular", S, F, 0}, {"fRough", S, F, 0}};
const ParameterDescriptorEntry kESMRows[] = {{"gEsmInfo", S, F4, 0}, {"gInputInfo", S, F4, 0}};
const ParameterDescriptorEntry kGenerateFilteredMipMapRows[] = {{"vResPrm", S, F2, 0}, {"vGusPrm", S, F4, 0},
    {"vGusWgt", S, F4, 8}, {"vGgxPrm", S, F4, 0}, {"vSrcRes", S, F4, 0}};
const ParameterDescriptorEntry kGrassVertexDisplacementRows[] = {{"nSphereNum", S, I, 0}, {"nTileNum", S, I, 0},
    {"fFieldSize", S, F, 0}, {"vFieldOfs", S, F2, 0}, {"fFadeStart", S, F, 0}, {"nPixelDiffU", S, I, 0},
    {"nPixelDiffV", S, I, 0}, {"fBendChangeRate", S, F, 0}, {"fRcvryChangeRate", S, F, 0},
    {"fDirChangeThrshld", S, F, 0}};
const ParameterDescriptorEntry kHairRows[] = {{"clSp2", S, F4, 0}, {"spShif", S, F2, 0}};
const ParameterDescriptorEntry kNDFRows[] = {{"Nsc", S, F3, 4}, {"NDFNum", S, I, 0}};
const ParameterDescriptorEntry kNoiseRows[] = {{"vSamplingRangeU", S, F4, 0}, {"vSamplingRangeV", S, F4, 0},
    {"vSamplingOffset", S, F4, 0}, {"nOctave", S, I, 4}, {"vPersistence", S, F4, 0}, {"vNoiseScale", S, F4, 0}};
const ParameterDescriptorEntry kOutlineRows[] = {{"vOLIntensity", S, F2, 0}, {"fOLZDecayRatio", S, F, 0},
    {"bOLInvisible", S, B, 0}, {"fOLThicknessConstantRatio", S, F, 0}, {"fAdjByAspect", S, F, 0},
    {"fOLLtEfFade", S, F, 0}, {"vOLAmbEfScaler", S, F3, 0}, {"vOLLPVEfScaler", S, F3, 0},
    {"fOLSSTexScaler", S, F, 0}, {"vOLColorScaler", S, F3, 0}, {"fOLCSatFade", S, F, 0},
    {"vScreenSizeInverse", S, F2, 0}, {"vOLAParams", S, F2, 0}, {"fOLPtnFade", S, F, 0}, {"fOLZScale", S, F, 0},
    {"vOLNearFar", S, F2, 0}, {"fOLFadeThick", S, F, 0}};
const ParameterDescriptorEntry kPBParticleManipulatorRows[] = {{"mV2W", S, M, 0}, {"mW2V", S, M, 0},
    {"fAspect", S, F, 0}, {"fPointSize", S, F, 0}, {"vAlbedo", S, F4, 0}};
const ParameterDescriptorEntry kEffDistPaneRows[] = {{"BlendTexture1BlendModeOfColor", S, I, 0},
    {"BlendTexture1BlendModeOfAlpha", S, I, 0}, {"BlendTexture2BlendModeOfColor", S, I, 0},
    {"BlendTexture2BlendModeOfAlpha", S, I, 0}, {"WhiteColorInterpolationRGBA", S, F4, 0},
    {"BlackColorInterpolationRGBA", S, F4, 0}, {"ScaleForCalcOfIndirectTexture", S, F2, 0},
    {"SaturationScale", S, F, 0}, {"GaussianWeight", S, F, 10}, {"PerPixelH", S, F, 0}, {"PerPixelV", S, F, 0},
    {"Gamma", S, F, 0}, {"ContrastValuesOfTexture", S, I, 3}, {"DistortionFrequency", S, F, 0},
    {"DistortionAmplitude", S, F, 0}, {"DistortionSpeed", S, F, 0}, {"EffectStrength", S, F, 0},
    {"EffectTime", S, F, 0}, {"RenderTextFlg", S, I, 0}, {"TextSpriteObjectNameHash", S, I, 0},
    {"TextRenderTextureNameHash", S, I, 0}, {"TextDataObjectNameHash", S, I, 0}, {"UseG1NFontIndex", S, I, 0},
    {"UseG1NColorIndex", S, I, 0}, {"HVTextAlignType", S, I, 0}, {"TextLineArrangeType", S, I, 0},
    {"FontColorLT", S, F4, 0}, {"FontColorRT", S, F4, 0}, {"FontColorLB", S, F4, 0}, {"FontColorRB", S, F4, 0},
    {"FontScale", S, F2, 0}, {"FontSpace", S, F2, 0}, {"IsMaintainBaseline", S, I, 0},
    {"IsEnableFontScaleToFontSpace", S, I, 2}};
const ParameterDescriptorEntry kRadialBlurPaneRows[] = {{"BlendTexture1BlendModeOfColor", S, I, 0},
    {"BlendTexture1BlendModeOfAlpha", S, I, 0}, {"BlendTexture2BlendModeOfColor", S, I, 0},
    {"BlendTexture2BlendModeOfAlpha", S, I, 0}, {"WhiteColorInterpolationRGBA", S, F4, 0},
    {"BlackColorInterpolationRGBA", S, F4, 0}, {"ScaleForCalcOfIndirectTexture", S, F2, 0},
    {"SaturationScale", S, F, 0}, {"GaussianWeight", S, F, 10}, {"PerPixelH", S, F, 0}, {"PerPixelV", S, F, 0},
    {"Gamma", S, F, 0}, {"ContrastValuesOfTexture", S, I, 3}, {"DistortionFrequency", S, F, 0},
    {"DistortionAmplitude", S, F, 0}, {"DistortionSpeed", S, F, 0}, {"EffectStrength", S, F, 0},
    {"EffectTime", S, F, 0}, {"FxaaSceneWH", S, I, 2}, {"FxaaParams", S, F4, 0}, {"BlurRegion", S, F4, 0},
    {"RadialBlurParams", S, F3, 0}, {"RadBlurStrength", S, F, 0}, {"SamplingNum", S, I, 0}};
const ParameterDescriptorEntry kSnowDeformRows[] = {{"nTileNum", S, I, 0}, {"fFldSize", S, F, 0},
    {"vFldOfs", S, F2, 0}, {"fCamDist", S, F, 0}, {"vHgtRng", S, F2, 0}, {"nPxlDiffX", S, I, 0},
    {"nPxlDiffZ", S, I, 0}, {"nEditTexPlane", S, I, 0}, {"vEditTexRange", S, F4, 0}, {"fEditTexSinCos", S, F2, 0},
    {"fEditDepthOffset", S, F, 0}, {"vW2S", S, F4, 0}, {"fEditDepthScale", S, F, 0}, {"fSnowHeight", S, F, 0}};
const ParameterDescriptorEntry kStaticIlluminationRows[] = {{"cstAm", S, F3, 0}, {"cstRan", S, F3, 0},
    {"cstEm", S, F3, 0}, {"cstSc", S, F3, 0}, {"cstMax", S, F3, 0}};
const ParameterDescriptorEntry kStreamWaterRows[] = {{"swTrs", S, F4, 0}, {"swSpd", S, F4, 0}};
const ParameterDescriptorEntry kTessellatedHairRows[] = {{"fDensity", S, F, 0}, {"fWidth", S, F, 0},
    {"fRootRadius", S, F, 0}, {"fTipRadius", S, F, 0}, {"fDeviationScale", S, F, 0}, {"fHairNumLOD", S, F, 0},
    {"nFirstPatchHair", S, I, 0}, {"nSubHairFirstVert", S, I, 0}, {"nMaxHairVerts", S, I, 0},
    {"fHairWidthLOD", S, F, 0}, {"vRootColor", S, F4, 0}, {"vTipColor", S, F4, 0}, {"vSpecColor", S, F4, 0},
    {"fMaxHairLength", S, F, 0}, {"fGloss", S, F, 0}, {"vWCenter", S, F4, 0}};
const ParameterDescriptorEntry kTree2WindRows[] = {{"vGlblWnd", S, F3, 0}, {"nPntWndNum", S, I, 0},
    {"nSptWndNum", S, I, 0}, {"nAreaWndNum", S, I, 0}, {"nTileNum", S, I, 0}, {"fFldSize", S, F, 0},
    {"vFldOfs", S, F3, 0}, {"nPxlDiffX", S, I, 0}, {"nPxlDiffY", S, I, 0}, {"nPxlDiffZ", S, I, 0},
    {"fDltTime", S, F, 0}, {"fPhsScale", S, F, 0}};
const ParameterDescriptorEntry kTwinkleEyeRows[] = {{"mTwinkleW2V", S, M, 0}, {"spMax", S, F, 0},
    {"prvSpMax", S, F, 0}};
const ParameterDescriptorEntry kTwinkleEyeTranslucenceRows[] = {{"mTwinkleW2V", S, M, 0}, {"spMax", S, F, 0},
    {"prvSpMax", S, F, 0}, {"mTwinkleRGBScale", S, F, 0}, {"mTwinkleAlphaScale", S, F, 0},
    {"mTwLtSdEfFade", S, F2, 0}};
const ParameterDescriptorEntry kWriteDepthRows[] = {{"atest", S, F, 0}};
const ParameterDescriptorEntry kAnisoRows[] = {{"vASp", S, F2, 0}};
const ParameterDescriptorEntry kCubeRows[] = {{"vLit", S, F4, 0}, {"mMfW2P", S, M, 6}, {"nMfFlg", S, I, 0}};

/// The total rows of a chain (0 for none).
constexpr uint32_t Total(const ParameterDescriptor* d) { return d != nullptr ? d->inheritedCount + d->ownCount : 0; }

/// A record of `entries` behind `parent`.
template <size_t N>
constexpr ParameterDescriptor Record(const ParameterDescriptor* parent, const ParameterDescriptorEntry (&entries)[N]) {
    return ParameterDescriptor{parent, Total(parent), static_cast<uint32_t>(N), entries};
}

const ParameterDescriptor kWater = Record(nullptr, kWaterBase);
const ParameterDescriptor kFurBaseRecord = Record(nullptr, kFurBase);
const ParameterDescriptor kFur = Record(&kFurBaseRecord, kFurRows);
const ParameterDescriptor kGrass = Record(nullptr, kGrassRows);
const ParameterDescriptor kLandscape = Record(nullptr, kLandscapeRows);
const ParameterDescriptor kTree = Record(nullptr, kTreeRows);
const ParameterDescriptor kTree2 = Record(nullptr, kTree2Rows);
const ParameterDescriptor kStreamWater = Record(&kWater, kStreamWaterRows);
const ParameterDescriptor kShadowBaseRecord = Record(nullptr, kShadowBase);

/// The physically based extension behind each parent that has it.
const ParameterDescriptor kPb[] = {Record(nullptr, kPbExt),    Record(&kFur, kPbExt),  Record(&kGrass, kPbExt),
                                   Record(&kLandscape, kPbExt), Record(&kTree, kPbExt), Record(&kTree2, kPbExt)};
const ParameterDescriptor kPb2[] = {Record(nullptr, kPb2Ext), Record(&kFur, kPb2Ext),  Record(&kGrass, kPb2Ext),
                                    Record(&kTree, kPb2Ext),  Record(&kTree2, kPb2Ext), Record(&kStreamWater, kPb2Ext)};
const ParameterDescriptor kAnisotropic = Record(&kPb[0], kAnisoRows);
const ParameterDescriptor kTessellatedHair = Record(&kAnisotropic, kTessellatedHairRows);

template <size_t N>
const ParameterDescriptor* WithParent(const ParameterDescriptor (&records)[N], const ParameterDescriptor* parent) {
    for (const ParameterDescriptor& r : records) {
        if (r.parent == parent) return &r;
    }
    return nullptr;  // a parent without an extension record: the class adds nothing
}

} // namespace shader_class_metadata

using namespace shader_class_metadata;

#define IRONVALE_ROOT_RECORD(Function, Rows)                   \
    const ParameterDescriptor* Function() {                    \
        static const ParameterDescriptor record = Record(nullptr, Rows); \
        return &record;                                        \
    }
IRONVALE_ROOT_RECORD(AnisotropicStandard, kAnisotropicStandardRows)
IRONVALE_ROOT_RECORD(BlurPane, kBlurPaneRows)
IRONVALE_ROOT_RECORD(CurvatureSkin, kCurvatureSkinRows)
IRONVALE_ROOT_RECORD(FluidSS, kFluidSSRows)
IRONVALE_ROOT_RECORD(Esm, kESMRows)
IRONVALE_ROOT_RECORD(GenerateFilteredMipMap, kGenerateFilteredMipMapRows)
IRONVALE_ROOT_RECORD(GrassVertexDisplacement, kGrassVertexDisplacementRows)
IRONVALE_ROOT_RECORD(Hair, kHairRows)
IRONVALE_ROOT_RECORD(Ndf, kNDFRows)
IRONVALE_ROOT_RECORD(Noise, kNoiseRows)
IRONVALE_ROOT_RECORD(Outline, kOutlineRows)
IRONVALE_ROOT_RECORD(PBParticleManipulator, kPBParticleManipulatorRows)
IRONVALE_ROOT_RECORD(EffDistPane, kEffDistPaneRows)
IRONVALE_ROOT_RECORD(PicturePane, kEffDistPaneRows)  // the same rows in a record of its own
IRONVALE_ROOT_RECORD(RadialBlurPane, kRadialBlurPaneRows)
IRONVALE_ROOT_RECORD(SnowDeform, kSnowDeformRows)
IRONVALE_ROOT_RECORD(StaticIllumination, kStaticIlluminationRows)
IRONVALE_ROOT_RECORD(Tree2Shadowmap, kTree2Rows)
IRONVALE_ROOT_RECORD(Tree2Wind, kTree2WindRows)
IRONVALE_ROOT_RECORD(TreeShadowmap, kTreeRows)
IRONVALE_ROOT_RECORD(TwinkleEye, kTwinkleEyeRows)
IRONVALE_ROOT_RECORD(TwinkleEyeTranslucence, kTwinkleEyeTranslucenceRows)
IRONVALE_ROOT_RECORD(WriteDepth, kWriteDepthRows)
#undef IRONVALE_ROOT_RECORD

const ParameterDescriptor* CalmWater() {
    static const ParameterDescriptor record = Record(&kWater, kCalmWaterRows);
    return &record;
}
const ParameterDescriptor* CalmWater2() {
    static const ParameterDescriptor record = Record(&kWater, kCalmWater2Rows);
    return &record;
}
const ParameterDescriptor* StreamWater() { return &kStreamWater; }
const ParameterDescriptor* Fur() { return &kFur; }
const ParameterDescriptor* Grass() { return &kGrass; }
const ParameterDescriptor* Landscape() { return &kLandscape; }
const ParameterDescriptor* Tree() { return &kTree; }
const ParameterDescriptor* Tree2() { return &kTree2; }
const ParameterDescriptor* TessellatedHair() { return &kTessellatedHair; }
const ParameterDescriptor* PhysicallyBasedAnisotropic() { return &kAnisotropic; }
const ParameterDescriptor* PhysicallyBased(const ParameterDescriptor* parent) { return WithParent(kPb, parent); }
const ParameterDescriptor* PhysicallyBased2(const ParameterDescriptor* parent) { return WithParent(kPb2, parent); }
const ParameterDescriptor* ShadowmapInitializer() { return &kShadowBaseRecord; }

const ParameterDescriptor* CubeShadowmapInitializer() {
    static const ParameterDescriptor record = Record(&kShadowBaseRecord, kCubeRows);
    return &record;
}

} // namespace jxgl::shader_metadata
