// Shader parameter binding sets and the fixed parameter lists.

#include "engine/scene/display/parameter_binding_set.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/gfx/shader/shader.h"
#include "engine/render/render_resource_cache.h"
#include "engine/render/render_value.h"
#include "engine/scene/display/draw_item.h"

#include <vector>

namespace quon {

namespace parameter_binding_set {

using jxgl::MaterialParam;

constexpr std::uint16_t kFloat = 1, kFloat2 = 2, kFloat3 = 3, kFloat4 = 4, kInt = 5;

constexpr std::uint32_t Bytes(std::uint16_t type, std::uint16_t count) {
    return (type == kInt ? 4u : 4u * type) * count;
}

constexpr MaterialParam Param(const char* name, std::uint16_t type, std::uint16_t count, const void* value,
                              std::uint32_t hint) {
    std::uint32_t length = 1;
    for (const char* c = name; *c != '\0'; ++c) ++length;
    return MaterialParam{Bytes(type, count), length, hint << 16, type, count, name, value};
}

const float kZero9x3[33] = {};  // the record counts 132 bytes for its 9 x 3 floats
const float kZero = 0.0f, kOne = 1.0f;
const float kOnes2[2] = {1.0f, 1.0f};
const float kOnes3[3] = {1.0f, 1.0f, 1.0f};
const float kOnes4[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kZeros2[2] = {};
const float kBlackRGBA[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const std::int32_t kIntZero = 0, kIntFour = 4;
const std::int32_t kIntZeros3[3] = {};
const std::int32_t kIntZeros2[2] = {};
const float kRefraction[4] = {1.33f, 1.33f, 1.33f, 1.0f};
const float kDepth = 500.0f;
const float kFlowSpeed[4] = {1.0f, -2.0f, 0.3f, 0.4f};
const float kStrength = 50.0f;
const std::uint32_t kRegion[4] = {0, 0, 50, 50};  // integer bit patterns in a float4
const float kGamma = 0.454545f;
const float kDistortionFrequency = 10.0f, kDistortionAmplitude = 0.0019f, kDistortionSpeed = 0.3f;
const float kSamplingSpace = 2.0f;

constexpr MaterialParam Coeffs() {
    MaterialParam p = Param("coeffs", kFloat3, 9, kZero9x3, 0);
    p.valueBytes = 132;
    return p;
}

const MaterialParam kProjectionMapPlane[] = {
    Coeffs(), Param("nSlice", kFloat, 1, &kZero, 0),
    Param("emFrq", kFloat, 1, &kOne, 0),      Param("emRange", kFloat2, 1, kOnes2, 0),
    Param("emStart", kFloat, 1, &kZero, 0)};

const MaterialParam kStreamWaterRiver[] = {
    Param("wtRfIdx", kFloat4, 1, kRefraction, 12), Param("wtDep", kFloat, 1, &kDepth, 13),
    Param("wtRfCol", kFloat3, 1, kOnes3, 14), Param("swSpd", kFloat4, 1, kFlowSpeed, 16)};

#define IRONVALE_QUAD_EX_HEAD                                                                                      \
    Param("BlendTexture1BlendModeOfColor", kInt, 1, &kIntFour, 0),                                                 \
        Param("BlendTexture1BlendModeOfAlpha", kInt, 1, &kIntZero, 1),                                             \
        Param("BlendTexture2BlendModeOfColor", kInt, 1, &kIntFour, 2),                                             \
        Param("BlendTexture2BlendModeOfAlpha", kInt, 1, &kIntZero, 3),                                             \
        Param("WhiteColorInterpolationRGBA", kFloat4, 1, kOnes4, 4),                                               \
        Param("BlackColorInterpolationRGBA", kFloat4, 1, kBlackRGBA, 5),                                           \
        Param("ScaleForCalcOfIndirectTexture", kFloat2, 1, kOnes2, 6), Param("SaturationScale", kFloat, 1, &kOne, 7)
#define IRONVALE_QUAD_EX_GAMMA                                                                                     \
    Param("Gamma", kFloat, 1, &kGamma, 11), Param("ContrastValuesOfTexture", kInt, 3, kIntZeros3, 12)

const MaterialParam kQuadrangleEx[] = {
    IRONVALE_QUAD_EX_HEAD,
    Param("RenderTextFlg", kInt, 1, &kIntZero, 18),
    Param("TextRenderTextureNameHash", kInt, 1, &kIntZero, 20),
    Param("TextDataObjectNameHash", kInt, 1, &kIntZero, 21),
    Param("UseG1NFontIndex", kInt, 1, &kIntZero, 22),
    Param("UseG1NColorIndex", kInt, 1, &kIntZero, 23),
    Param("HVTextAlignType", kInt, 1, &kIntZero, 24),
    Param("TextLineArrangeType", kInt, 1, &kIntZero, 25),
    Param("FontColorLT", kFloat4, 1, kOnes4, 26),
    Param("FontColorRT", kFloat4, 1, kOnes4, 27),
    Param("FontColorLB", kFloat4, 1, kOnes4, 28),
    Param("FontColorRB", kFloat4, 1, kOnes4, 29),
    Param("FontScale", kFloat2, 1, kOnes2, 30),
    Param("FontSpace", kFloat2, 1, kZeros2, 31),
    Param("TextSpriteObjectNameHash", kInt, 1, &kIntZero, 19),
    Param("IsMaintainBaseline", kInt, 1, &kIntZero, 32),
    Param("Strength", kFloat, 1, &kStrength, 12),
    Param("Region", kFloat4, 1, kRegion, 14),
    IRONVALE_QUAD_EX_GAMMA,
    Param("DistortionFrequency", kFloat, 1, &kDistortionFrequency, 13),
    Param("DistortionAmplitude", kFloat, 1, &kDistortionAmplitude, 14),
    Param("DistortionSpeed", kFloat, 1, &kDistortionSpeed, 15),
    Param("EffectStrength", kFloat, 1, &kZero, 16),
    Param("EffectTime", kFloat, 1, &kZero, 17),
    Param("SamplingSpace", kFloat, 1, &kSamplingSpace, 13),
    Param("IsEnableClampSamplingPoint", kInt, 1, &kIntZero, 15),
    Param("RadBlurStrength", kFloat, 1, &kOne, 22),
    Param("SamplingNum", kInt, 1, &kIntZero, 23),
    Param("IsEnableFontScaleToFontSpace", kInt, 2, kIntZeros2, 33)};

const MaterialParam kScreenLayoutFreeShape[] = {IRONVALE_QUAD_EX_HEAD, IRONVALE_QUAD_EX_GAMMA};

#undef IRONVALE_QUAD_EX_HEAD
#undef IRONVALE_QUAD_EX_GAMMA

/// Whether a record's value can be interned: a plain value kind whose bytes cover its count.
bool IsPlainValue(const MaterialParam& record) {
    if (record.valueType < 1 || record.valueType > 9) return false;
    const std::uint64_t needed = std::uint64_t{RenderValueElementSize(record.valueType)} * record.valueCount;
    return needed == 0 || (record.value != nullptr && needed <= record.valueBytes);
}

} // namespace parameter_binding_set

std::uint32_t GetShaderPrograms(const RenderValue* shader, void* programs[kMaxBindingPrograms]) {
    for (std::uint32_t i = 0; i < kMaxBindingPrograms; ++i) programs[i] = nullptr;
    if (shader == nullptr || shader->Kind() != RenderValueShaderState) return 0;
    const std::uint32_t code = shader->Identity();
    if (code <= 0xFF) return 0;
    const std::uint32_t count = code > 6911 ? kMaxBindingPrograms : code >> 8;
    for (std::uint32_t p = 0; p < count; ++p) programs[p] = shader->PointerAt<void>(p);
    return count;
}

RenderValue* BuildParameterBindingSet(CRenderResourceCache* cache, CTaskContext* context, const RenderValue* shader,
                                      const jxgl::MaterialParam* records, std::uint32_t count) {
    if (cache == nullptr || (records == nullptr && count > 0)) return nullptr;
    void* programs[kMaxBindingPrograms];
    const std::uint32_t programCount = GetShaderPrograms(shader, programs);
    std::vector<std::int32_t> slots(static_cast<std::size_t>(count) * programCount, -1);
    std::vector<std::int32_t> hashes(count, 0);
    std::vector<RenderValue*> members(static_cast<std::size_t>(count) + 2, nullptr);
    for (std::uint32_t i = 0; i < count; ++i) {
        const jxgl::MaterialParam& record = records[i];
        const char* name = record.name != nullptr ? record.name : "";
        hashes[i] = static_cast<std::int32_t>(TypePathHash(name));
        for (std::uint32_t p = 0; p < programCount; ++p) {
            const auto* program = static_cast<const jxgl::CShader*>(static_cast<jxgl::CResource*>(programs[p]));
            if (program == nullptr || program->parameters == nullptr) continue;
            slots[static_cast<std::size_t>(p) * count + i] =
                jxgl::FindShaderParameterByHint(program->parameters, record.tag >> 16, name);
        }
        if (!parameter_binding_set::IsPlainValue(record)) {
            jxgl::DebugPrintf("shader parameter \"%s\": value type %u x %u is not a plain value\n", name,
                     record.valueType, record.valueCount);
            continue;
        }
        members[i + 2] = cache->Acquire(context, RenderValue{0, RenderValueCode(record.valueType, record.valueCount), record.value});
    }
    members[0] = cache->Acquire(context, RenderValue{0, RenderValueCode(RenderValueInt, count * programCount), slots.data()});
    members[1] = cache->Acquire(context, RenderValue{0, RenderValueCode(RenderValueInt, count), hashes.data()});
    RenderValue* set = cache->Acquire(context, RenderValue{0, RenderValueCode(RenderValueList, count + 2), members.data()});
    for (RenderValue* member : members) {
        if (member != nullptr) cache->Release(context, member);
    }
    return set;
}

std::span<const jxgl::MaterialParam> ProjectionMapPlaneParameters() { return parameter_binding_set::kProjectionMapPlane; }
std::span<const jxgl::MaterialParam> StreamWaterRiverParameters() { return parameter_binding_set::kStreamWaterRiver; }
std::span<const jxgl::MaterialParam> QuadrangleExParameters() { return parameter_binding_set::kQuadrangleEx; }
std::span<const jxgl::MaterialParam> ScreenLayoutFreeShapeParameters() {
    return parameter_binding_set::kScreenLayoutFreeShape;
}

bool BindFixedParameterList(CRenderResourceCache* cache, CTaskContext* context, DrawItem* item, RenderValue* shader,
                            std::span<const jxgl::MaterialParam> list) {
    item->shader = shader;
    RenderValue* set = BuildParameterBindingSet(cache, context, shader, list.data(), static_cast<std::uint32_t>(list.size()));
    if (item->parameters != nullptr && cache != nullptr) cache->Release(context, item->parameters);
    item->parameters = set;
    return set != nullptr;
}

bool BuildProjectionMapPlaneParameters(CRenderResourceCache* cache, CTaskContext* context, DrawItem* item,
                                       RenderValue* shader) {
    return BindFixedParameterList(cache, context, item, shader, ProjectionMapPlaneParameters());
}

bool BuildStreamWaterRiverParameters(CRenderResourceCache* cache, CTaskContext* context, DrawItem* item,
                                     RenderValue* shader) {
    return BindFixedParameterList(cache, context, item, shader, StreamWaterRiverParameters());
}

} // namespace quon
