// Name lookups of the shader core against a hash map: a material feature's factory found
// from a package feature record (the registry is a hash-sorted list compared by name) and a
// parameter row found by name in a descriptor chain (a linear scan of the entries), each
// against absl::flat_hash_map keyed by the name.

#include "bench/support/bench_support.h"
#include "engine/gfx/shader/shader_feature_factory.h"
#include "engine/gfx/shader/params/shader_parameter_descriptor.h"

#include <absl/container/flat_hash_map.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace shader_lookup_bench {

class Factory final : public jxgl::ShaderFeatureFactory {
public:
    explicit Factory(const char* name) : ShaderFeatureFactory(name) {}
    uint32_t GetInstanceSize(const jxgl::SShaderFeatureRecord*) const override { return 0; }
    jxgl::ShaderFeature* Construct(void*, const jxgl::SShaderFeatureRecord*, const jxgl::CShaderPackage*) const override {
        return nullptr;
    }
};

/// About as many features as the engine registers, with records as a package holds them.
struct Features {
    Features() {
        for (int i = 0; i < 120; ++i) names.push_back("MaterialFeature" + std::to_string(i * 7919 % 1000));
        for (const std::string& n : names) {
            factories.push_back(std::make_unique<Factory>(n.c_str()));
            map[n] = factories.back().get();
            std::vector<uint32_t> words(3 + (n.size() + 4) / 4, 0);
            words[0] = jxgl::ShaderFeatureNameHash(n.c_str());
            std::memcpy(words.data() + 3, n.c_str(), n.size() + 1);
            records.push_back(std::move(words));
        }
    }
    std::vector<std::string> names;
    std::vector<std::unique_ptr<Factory>> factories;
    absl::flat_hash_map<std::string_view, const jxgl::ShaderFeatureFactory*> map;
    std::vector<std::vector<uint32_t>> records;
};

const jxgl::SShaderFeatureRecord* AsRecord(const std::vector<uint32_t>& words) {
    return reinterpret_cast<const jxgl::SShaderFeatureRecord*>(words.data());
}

void BM_FeatureRegistry(benchmark::State& state) {
    static Features features;
    for (auto _ : state) {
        for (const auto& r : features.records) benchmark::DoNotOptimize(jxgl::FindShaderFeatureFactory(AsRecord(r)));
    }
}
BENCHMARK(BM_FeatureRegistry);

void BM_FeatureFlatHashMap(benchmark::State& state) {
    static Features features;
    for (auto _ : state) {
        for (const auto& r : features.records) benchmark::DoNotOptimize(features.map.find(AsRecord(r)->Name()));
    }
}
BENCHMARK(BM_FeatureFlatHashMap);

/// The 44 rows of the shader context's shared table and a derived block of 8.
struct Parameters {
    Parameters() {
        static const char* const kShared[] = {
            "mL2P", "mL2WT", "bSkin", "nBLoop", "wmask", "nStageNum", "texIdx", "texBlend", "vSpMap", "vSAMap",
            "bSM", "bMatIdx", "bNN", "vCtrl", "txTrs01", "txTrs23", "txTrs45", "txTrs67", "vDithAlp", "nDirLit",
            "nPtLit", "nSpotLit", "nHemiLit", "nSSLoop", "jitter", "Scat", "sdplane", "scSM", "scSM2", "vLPlane",
            "vTimer", "vS2VZ", "vSMDF", "vSMOf", "vCbW2S", "mWV", "vATest", "vS2LZ", "fLSize", "scSMD",
            "scSM2D", "nSFilter", "fogParam1For3PL", "fogParam2For3PL"};
        for (const char* n : kShared) base.push_back({n, 1, 4, 0});
        for (int i = 0; i < 8; ++i) {
            ownNames.push_back("gMaterial" + std::to_string(i));
        }
        for (const std::string& n : ownNames) own.push_back({n.c_str(), 2, 4, 0});
        baseDescriptor = {nullptr, 0, static_cast<uint32_t>(base.size()), base.data()};
        derived = {&baseDescriptor, baseDescriptor.ownCount, static_cast<uint32_t>(own.size()), own.data()};
        int32_t row = 0;
        for (const auto& e : base) map[e.name] = row++;
        for (const auto& e : own) map[e.name] = row++;
        for (const auto& e : base) queries.push_back(e.name);
        for (const auto& e : own) queries.push_back(e.name);
    }
    std::vector<jxgl::ParameterDescriptorEntry> base, own;
    std::vector<std::string> ownNames;
    jxgl::ParameterDescriptor baseDescriptor{}, derived{};
    absl::flat_hash_map<std::string_view, int32_t> map;
    std::vector<const char*> queries;
};

void BM_ParameterDescriptor(benchmark::State& state) {
    static Parameters p;
    for (auto _ : state) {
        for (const char* q : p.queries) benchmark::DoNotOptimize(jxgl::FindShaderParameterIndex(&p.derived, q));
    }
}
BENCHMARK(BM_ParameterDescriptor);

void BM_ParameterFlatHashMap(benchmark::State& state) {
    static Parameters p;
    for (auto _ : state) {
        for (const char* q : p.queries) benchmark::DoNotOptimize(p.map.find(q));
    }
}
BENCHMARK(BM_ParameterFlatHashMap);

} // namespace shader_lookup_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_FeatureRegistry", "BM_FeatureFlatHashMap", "feature lookup time / absl::flat_hash_map time");
    reporter.PrintRatio("BM_ParameterDescriptor", "BM_ParameterFlatHashMap",
                        "parameter lookup time / absl::flat_hash_map time");
    return 0;
}
