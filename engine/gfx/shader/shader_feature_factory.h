#pragma once
// ShaderFeatureFactory: the registry entry of one material feature. Each feature module has
// one static factory; constructing it registers it under the feature's name. When a shader
// is made from a package, each feature record is looked up here; the factory says how many
// parameter rows and bytes the feature needs and constructs the instance inside the
// shader's block.
//
//   class DissolveFactory final : public jxgl::ShaderFeatureFactory {
//   public:
//       DissolveFactory() : ShaderFeatureFactory("Dissolve") {}
//       uint32_t GetInstanceSize(const SShaderFeatureRecord*) const override { return sizeof(Dissolve); }
//       ShaderFeature* Construct(void* at, const SShaderFeatureRecord* r, const CShaderPackage*) const override {
//           return at != nullptr ? new (at) Dissolve(r) : nullptr;
//       }
//   };
//   const ShaderFeatureFactory* f = jxgl::FindShaderFeatureFactory(record);
//
// The registry is a list sorted by name hash (unsigned), a newer entry before older ones of
// the same hash; lookups compare names, so two names of one hash each find their own. It has
// no lock: entries register on the main thread at start-up, before any shader is made.

#include "engine/gfx/shader/shader_feature.h"

#include <cstdint>

namespace jxgl {

class CShaderPackage;

class ShaderFeatureFactory {
public:
    /// Stores the name (not copied: it must outlive the entry) and registers the entry.
    explicit ShaderFeatureFactory(const char* name);
    ShaderFeatureFactory(const ShaderFeatureFactory&) = delete;
    ShaderFeatureFactory& operator=(const ShaderFeatureFactory&) = delete;
    /// Unregisters the entry.
    virtual ~ShaderFeatureFactory();

    /// Unregisters the entry and, when bit 0 of `flags` is set, deletes it; answers the entry.
    virtual ShaderFeatureFactory* Destroy(uint32_t flags);
    /// Parameter rows the feature adds for `record` (0 by default).
    virtual uint32_t GetParameterCount(const SShaderFeatureRecord* /*record*/) const { return 0; }
    /// Bytes of the instance for `record` (0: the feature is skipped).
    virtual uint32_t GetInstanceSize(const SShaderFeatureRecord* record) const = 0;
    /// Constructs the instance in `buffer` (null when `buffer` is null); never allocates.
    virtual ShaderFeature* Construct(void* buffer, const SShaderFeatureRecord* record,
                                     const CShaderPackage* package) const = 0;
    /// Construct, unchanged.
    virtual ShaderFeature* Create(void* buffer, const SShaderFeatureRecord* record,
                                  const CShaderPackage* package) const {
        return Construct(buffer, record, package);
    }

    /// Unlinks the entry from the registry; nothing when it is not there.
    void Unregister();

    uint32_t Hash() const { return m_hash; }
    const char* Name() const { return m_name; }
    const ShaderFeatureFactory* Next() const { return m_next; }

    /// The first registered entry (the lowest hash), or null.
    static const ShaderFeatureFactory* First();

private:
    uint32_t m_hash;
    const char* m_name;
    ShaderFeatureFactory* m_next = nullptr;
};

/// The factory registered for a package feature record (hash, then name), or null.
const ShaderFeatureFactory* FindShaderFeatureFactory(const SShaderFeatureRecord* record);

} // namespace jxgl
