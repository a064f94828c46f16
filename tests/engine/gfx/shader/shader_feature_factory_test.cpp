// The material feature registry: sorted by hash, newest first among equal hashes, names
// compared on lookup, unregistering safe to repeat, and a factory's create and destroy.

#include "engine/gfx/shader/shader_feature_factory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

namespace shader_feature_factory_test {

using jxgl::ShaderFeatureFactory;

/// A package feature record {hash, flags, no options, name}.
std::vector<uint32_t> Record(const char* name) {
    std::vector<uint32_t> words(3 + (std::strlen(name) + 4) / 4, 0);
    words[0] = jxgl::ShaderFeatureNameHash(name);
    std::memcpy(words.data() + 3, name, std::strlen(name) + 1);
    return words;
}
const jxgl::SShaderFeatureRecord* AsRecord(const std::vector<uint32_t>& words) {
    return reinterpret_cast<const jxgl::SShaderFeatureRecord*>(words.data());
}

class Feature final : public jxgl::ShaderFeature {};

class Factory final : public ShaderFeatureFactory {
public:
    explicit Factory(const char* name) : ShaderFeatureFactory(name) {}
    uint32_t GetInstanceSize(const jxgl::SShaderFeatureRecord*) const override { return sizeof(Feature); }
    jxgl::ShaderFeature* Construct(void* buffer, const jxgl::SShaderFeatureRecord* record,
                                   const jxgl::CShaderPackage*) const override {
        if (buffer == nullptr) return nullptr;
        auto* feature = new (buffer) Feature();
        feature->record = record;
        return feature;
    }
};

std::vector<const ShaderFeatureFactory*> Registry() {
    std::vector<const ShaderFeatureFactory*> out;
    for (const ShaderFeatureFactory* f = ShaderFeatureFactory::First(); f != nullptr; f = f->Next()) out.push_back(f);
    return out;
}

TEST(ShaderFeatureFactory, TheRegistryStaysSortedAndFindsByName) {
    const auto before = Registry();
    {
        Factory dissolve("Dissolve"), billboard("Billboard"), dissolveAgain("Dissolve");
        Factory a("a"), sameHash("\x03\x10"), empty("");
        EXPECT_EQ(jxgl::ShaderFeatureNameHash("a"), jxgl::ShaderFeatureNameHash("\x03\x10"));
        const auto entries = Registry();
        for (size_t i = 1; i < entries.size(); ++i) EXPECT_LE(entries[i - 1]->Hash(), entries[i]->Hash());
        EXPECT_EQ(ShaderFeatureFactory::First(), &empty) << "the empty name hashes to 0";

        EXPECT_EQ(jxgl::FindShaderFeatureFactory(AsRecord(Record("Dissolve"))), &dissolveAgain) << "the newest wins";
        EXPECT_EQ(jxgl::FindShaderFeatureFactory(AsRecord(Record("a"))), &a);
        EXPECT_EQ(jxgl::FindShaderFeatureFactory(AsRecord(Record("\x03\x10"))), &sameHash);
        EXPECT_EQ(jxgl::FindShaderFeatureFactory(AsRecord(Record("Weathering"))), nullptr);
        EXPECT_EQ(jxgl::FindShaderFeatureFactory(nullptr), nullptr);

        dissolveAgain.Unregister();
        dissolveAgain.Unregister();
        EXPECT_EQ(jxgl::FindShaderFeatureFactory(AsRecord(Record("Dissolve"))), &dissolve);
        EXPECT_EQ(Registry().size(), entries.size() - 1) << "a second unregister changes nothing";
    }
    EXPECT_EQ(Registry(), before) << "factories leave with their objects";
}

TEST(ShaderFeatureFactory, CreateConstructsInPlaceAndDestroyFreesOnlyWhenAsked) {
    auto* factory = new Factory("Velocity");
    const std::vector<uint32_t> record = Record("Velocity");
    alignas(Feature) unsigned char buffer[sizeof(Feature)];
    jxgl::ShaderFeature* feature = factory->Create(buffer, AsRecord(record), nullptr);
    ASSERT_EQ(static_cast<void*>(feature), static_cast<void*>(buffer));
    EXPECT_TRUE(feature->IsNamed("Velocity", jxgl::ShaderFeatureNameHash("Velocity")));
    EXPECT_FALSE(feature->IsNamed("Velocity", 1));
    EXPECT_EQ(factory->Create(nullptr, AsRecord(record), nullptr), nullptr);
    EXPECT_EQ(factory->GetParameterCount(AsRecord(record)), 0u);
    feature->~ShaderFeature();
    EXPECT_EQ(factory->Destroy(0), factory);
    EXPECT_EQ(jxgl::FindShaderFeatureFactory(AsRecord(record)), nullptr);
    factory->Destroy(1);  // freed: the leak check would see it otherwise
}

} // namespace shader_feature_factory_test
