// Feature parameter objects and the default sequence (feature_parameter_object.h).

#include "engine/gfx/feature/feature_parameter_object.h"

#include "engine/gfx/feature/material_feature_registry.h"

#include <new>

namespace jxgl {

namespace feature_parameter_object {

// The features of the default sequence, in creation order.
const char* const kSequence[kDefaultFeatureObjectCount] = {
    "HeightFog",       "AmbientOcc",      "MaterialScaler", "LightMap",    "ToneMap",          "TerrainLightMap",
    "EnvMap",          "Billboard",       "Impostor",       "VertexScale", "NormalMap",        "Rim",
    "ParallaxMap",     "DetailMap",       "TextureMatrix",  "TexBlur",     "WaterDrop",        "LightProbe",
    "SSSTransmit",     "ShadowBias",      "GlossinessFader", "IndexedRim", "IndexedRamp",      "Refraction",
    "HairHighlight",   "OccFader",        "ClusterLightList", "TileLightList", "VolumetricFog", "Dissolve"};
constexpr uint32_t kScaleObject = 2;       // MaterialScaler
constexpr uint32_t kPairObject = 19;       // ShadowBias
constexpr uint32_t kCountObjects[2] = {26, 27};
constexpr uint32_t kDefaultCount = 3;
constexpr uint32_t kListSize = 256;

CFeatureParameterObject* g_installed[kDefaultFeatureObjectCount] = {};

void Configure(CFeatureParameterObject& object, const uint32_t* counts) {
    const uint32_t kind = object.Kind();
    if (kind == 0) {
        for (float& c : object.colours) c = 1.0f;
        object.distances[0] = object.distances[1] = 32000.0f;
        object.value = 0.0f;
        object.weight = 1.0f;
    } else if (kind == kScaleObject) {
        object.SetScale(2.0f);
    } else if (kind == kPairObject) {
        object.pair[0] = 1.0f;
        object.pair[1] = 0.001f;
    }
    for (uint32_t i = 0; i < 2; ++i) {
        if (kind != kCountObjects[i]) continue;
        object.count = counts != nullptr ? counts[i] : kDefaultCount;
        object.size = kListSize;
    }
}

} // namespace feature_parameter_object

using namespace feature_parameter_object;

CFeatureParameterObject* CFeatureParameterObject::Create(uint32_t kind, IMemoryAllocator* allocator) {
    if (allocator == nullptr) return nullptr;
    void* memory = allocator->AllocateAligned(sizeof(CFeatureParameterObject), alignof(CFeatureParameterObject),
                                              SAllocTag{12393, 0, nullptr});
    return memory != nullptr ? new (memory) CFeatureParameterObject(kind, allocator) : nullptr;
}

void CFeatureParameterObject::OnFinalRelease() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CFeatureParameterObject();
    allocator->Free(this);
}

const char* DefaultFeatureObjectFeature(uint32_t kind) {
    return kind < kDefaultFeatureObjectCount ? kSequence[kind] : nullptr;
}

bool InstallDefaultFeatureObject(uint32_t kind, CFeatureParameterObject* object,
                                 const CMaterialFeatureRegistry* registry) {
    if (kind >= kDefaultFeatureObjectCount) return false;
    if (object != nullptr) {
        object->Bind(registry != nullptr ? registry->Find(kSequence[kind]) : -1);
        object->IncrementRefCount();
    }
    CFeatureParameterObject* previous = g_installed[kind];
    g_installed[kind] = object;
    if (previous != nullptr) previous->Release();
    return true;
}

CFeatureParameterObject* GetDefaultFeatureObject(uint32_t kind) {
    return kind < kDefaultFeatureObjectCount ? g_installed[kind] : nullptr;
}

bool CreateDefaultFeatureObjects(IMemoryAllocator* allocator, const CMaterialFeatureRegistry* registry,
                                 const uint32_t* counts) {
    for (uint32_t kind = 0; kind < kDefaultFeatureObjectCount; ++kind) {
        CFeatureParameterObject* object = CFeatureParameterObject::Create(kind, allocator);
        if (object == nullptr) return false;
        Configure(*object, counts);
        InstallDefaultFeatureObject(kind, object, registry);
        object->Release();  // the installation keeps the remaining reference
    }
    return true;
}

void UninstallDefaultFeatureObjects() {
    for (uint32_t kind = 0; kind < kDefaultFeatureObjectCount; ++kind) InstallDefaultFeatureObject(kind, nullptr, nullptr);
}

} // namespace jxgl
