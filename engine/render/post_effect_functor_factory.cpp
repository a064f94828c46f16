// The post-effect functor factories (see post_effect_functor_factory.h).

#include "engine/render/post_effect_functor_factory.h"

#include "engine/core/object/type_path_hash.h"

namespace quon {

std::uint32_t FunctorNameHash(std::string_view name) {
    if (name.empty()) return 0;
    return static_cast<std::uint32_t>(static_cast<std::int8_t>(name[0])) + TypePathHash(name);
}

namespace post_effect_functor_factory {

constexpr const char* kNames[kPostEffectFunctorFactoryCount] = {
    "PostEffectFunctorDefault",    "PostEffectFunctorDOFMerge",        "PostEffectFunctorMGF",
    "PostEffectFunctorOnce",       "PostEffectFunctorSwitchTex",       "PostEffectFunctorRenderStar",
    "BrightnessAndContrast",       "ImabeBasedColorCorrect",           "PostEffectFunctorMRT",
    "PostEffectFunctorRenderLensFlare", "PostEffectFunctorRenderAnamorphicStar", "PostEffectFunctorRenderHexDOF",
};

/// The factories, their hashes filled in at static initialisation.
struct Factories {
    Factories() {
        for (std::uint32_t i = 0; i < kPostEffectFunctorFactoryCount; ++i) {
            entries[i].name = kNames[i];
            entries[i].hash = FunctorNameHash(kNames[i]);
        }
    }
    PostEffectFunctorFactory entries[kPostEffectFunctorFactoryCount];
};

Factories& Table() {
    static Factories factories;
    return factories;
}

} // namespace post_effect_functor_factory

PostEffectFunctorFactory* PostEffectFunctorFactories() { return post_effect_functor_factory::Table().entries; }

PostEffectFunctorFactory* LinkPostEffectFunctorFactories() {
    PostEffectFunctorFactory* factories = PostEffectFunctorFactories();
    for (std::uint32_t i = 0; i < kPostEffectFunctorFactoryCount; ++i) {
        factories[i].next = i + 1 < kPostEffectFunctorFactoryCount ? &factories[i + 1] : nullptr;
    }
    return factories;
}

const PostEffectFunctorFactory* FindPostEffectFunctorFactory(std::uint32_t nameHash) {
    // The chain is a fixed list: walk at most its length, whatever the links say.
    const PostEffectFunctorFactory* factory = LinkPostEffectFunctorFactories();
    for (std::uint32_t i = 0; factory != nullptr && i < kPostEffectFunctorFactoryCount; ++i, factory = factory->next) {
        if (factory->Matches(nameHash)) return factory;
    }
    return nullptr;
}

} // namespace quon
