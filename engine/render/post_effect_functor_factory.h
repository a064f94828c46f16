#pragma once
// The post-effect functor factories: one constant factory per post-effect functor, found by
// the functor name hash of its name. The factories' hashes are computed once before the
// program runs; the post-effect manager links them into one chain in a fixed order.
//
//   quon::LinkPostEffectFunctorFactories();
//   const quon::PostEffectFunctorFactory* f =
//       quon::FindPostEffectFunctorFactory(quon::FunctorNameHash("PostEffectFunctorMGF"));

#include <cstdint>
#include <string_view>

namespace quon {

/// The functor name hash: the first byte (signed) plus the type path hash of the name.
std::uint32_t FunctorNameHash(std::string_view name);

/// One factory: its name, the hash of that name and the next factory of the chain.
struct PostEffectFunctorFactory {
    const char* name = nullptr;
    std::uint32_t hash = 0;
    PostEffectFunctorFactory* next = nullptr;

    /// Whether this factory makes the functor of `nameHash`.
    bool Matches(std::uint32_t nameHash) const { return hash == nameHash; }
};

/// Number of factories.
inline constexpr std::uint32_t kPostEffectFunctorFactoryCount = 12;

/// The factories in chain order ("PostEffectFunctorDefault" first).
PostEffectFunctorFactory* PostEffectFunctorFactories();
/// Links the factories in chain order (the last one's next is null); answers the first.
PostEffectFunctorFactory* LinkPostEffectFunctorFactories();
/// Walks the chain from the first factory for the factory of `nameHash`; null when none.
const PostEffectFunctorFactory* FindPostEffectFunctorFactory(std::uint32_t nameHash);

} // namespace quon
