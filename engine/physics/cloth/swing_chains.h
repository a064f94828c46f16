#pragma once
// Swing-bone chains: the set of secondary-motion chains of a model that the swing simulation
// drives, built from a swing file the resource layer has read and checked. This build keeps
// no chains yet: BuildSwingChains takes over the file's parameter and version and leaves the
// set empty, so users see a swing set with zero chains.
//
//   jxgl::SwingBody body;
//   jxgl::InitSwingBody(&body);
//   jxgl::BuildSwingChains(&body, &reader, nullptr, allocator);
//   ...
//   jxgl::DestroySwingChains(&body);

#include <cstdint>

namespace jxgl {

class IMemoryAllocator;

/// One chain; destroyed through its own operation.
struct SwingChain {
    void (*destroy)(SwingChain* chain, std::uint32_t argument) = nullptr;
};

/// The chain set of one swing file.
struct SwingBody {
    SwingChain* chains = nullptr;
    std::int32_t chainCount = 0;
    std::uint64_t words[600][2] = {};
    IMemoryAllocator* allocator = nullptr;  ///< owns `chains`
    float parameter = 0.0f;                 ///< the parameter block's first float
    std::uint32_t version = 0;
    std::uint32_t setUp = 0;
};

/// A swing file in memory with its checked header (filled by the resource layer).
struct SwingFileReader {
    std::uint32_t version = 0;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t position = 0;
    std::uint8_t* buffer = nullptr;
    std::uint8_t header[12] = {};
    std::uint8_t parameters[16] = {};
    std::uint32_t elementValue = 0;   ///< 72 once the header is accepted
    std::uint8_t accepted = 0;
    IMemoryAllocator* allocator = nullptr;
};

/// No chains, the words cleared, no allocator, the set-up word 1.
void InitSwingBody(SwingBody* body);
/// Builds the chains of an accepted file into `body`; takes over the parameter block's first
/// float and the version. False (the body without chains) when the reader was not accepted.
bool BuildSwingChains(SwingBody* body, const SwingFileReader* reader, const void* skeleton, IMemoryAllocator* allocator);
/// Destroys every chain (argument 0) and frees the array, when the body has chains, an
/// owning allocator and a count that is not negative; the body is left without chains.
void DestroySwingChains(SwingBody* body);

} // namespace jxgl
