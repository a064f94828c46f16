#pragma once
// CFeatureParameterObject: the parameter object of one material feature, and the process-wide
// default objects that the engine set-up makes in a fixed sequence, each installed as its
// feature's default. An object is reference counted: the installation holds one reference,
// the creator drops its own after installing, and the object frees itself when the last one
// goes.
//
//   CreateDefaultFeatureObjects(allocator, registry, counts);   // the whole sequence
//   const CFeatureParameterObject* fog = GetDefaultFeatureObject(0);
//   UninstallDefaultFeatureObjects();                           // creation order
//
// Installation and removal run on the main thread during set-up and teardown; readers only
// read the installed objects between the two.

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/resource_base.h"

#include <cstdint>

namespace jxgl {

class CMaterialFeatureRegistry;

/// The values of one feature parameter object; each feature reads the ones it has.
class CFeatureParameterObject final : public CResource {
public:
    /// An object of sequence kind `kind` from `allocator` with one reference; null on failure.
    static CFeatureParameterObject* Create(uint32_t kind, IMemoryAllocator* allocator);

    /// Frees the object through the allocator it came from.
    void OnFinalRelease() override;

    uint32_t Kind() const { return m_kind; }
    /// The feature index it is bound to (-1 unbound).
    int32_t Feature() const { return m_feature; }
    void Bind(int32_t feature) { m_feature = feature; }

    /// Sets the scale; raises the changed flag when the value differs.
    void SetScale(float scale) {
        if (scale != m_scale) changed = 1;
        m_scale = scale;
    }
    float Scale() const { return m_scale; }

    float colours[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float distances[2] = {0.0f, 0.0f};
    float value = 0.0f;
    float weight = 0.0f;
    float pair[2] = {0.0f, 0.0f};
    uint32_t count = 0;
    uint32_t size = 0;
    uint8_t changed = 0;

private:
    CFeatureParameterObject(uint32_t kind, IMemoryAllocator* allocator) : m_kind(kind), m_allocator(allocator) {
        m_refCount = 1;
    }

    uint32_t m_kind;
    IMemoryAllocator* m_allocator;
    int32_t m_feature = -1;
    float m_scale = 1.0f;
};

/// Objects of the default sequence.
inline constexpr uint32_t kDefaultFeatureObjectCount = 30;
/// The feature that default object `kind` belongs to (null outside the sequence).
const char* DefaultFeatureObjectFeature(uint32_t kind);

/// Installs `object` as the default of its kind: binds it to its feature in `registry`, takes
/// a reference, drops the reference on the object installed before (freeing it when that was
/// the last) and keeps the new one. Null uninstalls. False for a kind outside the sequence.
bool InstallDefaultFeatureObject(uint32_t kind, CFeatureParameterObject* object,
                                 const CMaterialFeatureRegistry* registry);
/// The installed default of `kind`, or null.
CFeatureParameterObject* GetDefaultFeatureObject(uint32_t kind);

/// Runs the default sequence: each object is created from `allocator`, configured, installed
/// and released once. `counts` (two values; null: 3 and 3) go to the two light-list objects.
/// False at the first object that cannot be made (those before it stay installed).
bool CreateDefaultFeatureObjects(IMemoryAllocator* allocator, const CMaterialFeatureRegistry* registry,
                                 const uint32_t* counts);
/// Uninstalls every default object, in creation order.
void UninstallDefaultFeatureObjects();

} // namespace jxgl
