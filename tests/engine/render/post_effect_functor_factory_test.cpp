// The post-effect functor factories: the functor name hash and the lookup of each factory
// by the hash of its own name.

#include "engine/render/post_effect_functor_factory.h"

#include "engine/core/object/type_path_hash.h"

#include <gtest/gtest.h>

#include <set>

namespace post_effect_functor_factory_test {

TEST(PostEffectFunctorFactory, TheNameHashIsTheFirstBytePlusTheTypePathHash) {
    EXPECT_EQ(quon::FunctorNameHash("BrightnessAndContrast"), quon::TypePathHash("BrightnessAndContrast") + 66u);
    EXPECT_EQ(quon::FunctorNameHash(""), 0u);
    // Bytes are signed: a byte above 0x7F counts negative.
    EXPECT_EQ(quon::FunctorNameHash("\xFF"), static_cast<uint32_t>(-1) + static_cast<uint32_t>(-31));
}

TEST(PostEffectFunctorFactory, EveryNameFindsExactlyItsOwnFactory) {
    const quon::PostEffectFunctorFactory* first = quon::LinkPostEffectFunctorFactories();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "PostEffectFunctorDefault");
    std::set<uint32_t> hashes;
    uint32_t linked = 0;
    for (const quon::PostEffectFunctorFactory* f = first; f != nullptr; f = f->next) {
        ++linked;
        hashes.insert(f->hash);
        EXPECT_EQ(quon::FindPostEffectFunctorFactory(quon::FunctorNameHash(f->name)), f) << f->name;
    }
    EXPECT_EQ(linked, quon::kPostEffectFunctorFactoryCount);
    EXPECT_EQ(hashes.size(), quon::kPostEffectFunctorFactoryCount);
    EXPECT_STREQ(quon::PostEffectFunctorFactories()[11].name, "PostEffectFunctorRenderHexDOF");
    EXPECT_EQ(quon::FindPostEffectFunctorFactory(quon::TypePathHash("BrightnessAndContrast")), nullptr)
        << "the plain type path hash is not the functor's";
}

} // namespace post_effect_functor_factory_test
