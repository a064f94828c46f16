#pragma once
// What every GPU resource object reaches when it dies: the allocator its memory came from,
// the five memory counters, and the device lists (vertex declarations, input signatures)
// with the lock that guards them. The device owns one record and publishes it; resources
// find it through GetResourceServices, as the device dies only after all of them.
//
//   jxgl::SResourceServices* services = jxgl::GetResourceServices();
//   services->Add(jxgl::E_MemoryCounter::S_Buffer, bytes);

#include "platform/base/result.h"

#include <atomic>
#include <cstdint>

namespace jxgl {

class CLockObject;
class CShaderProgram;
class CVertexDeclaration;
class CInputSignature;
class IMemoryAllocator;
}
namespace platform::gpu {
class IGpuDevice;
}
namespace jxgl {

/// The five memory counters, in the overlay's order.
enum class E_MemoryCounter : uint32_t { S_Texture = 0, D_Texture = 1, S_Buffer = 2, D_Buffer = 3, Shader = 4 };
inline constexpr uint32_t kMemoryCounterCount = 5;

/// Shared state of the device's resources.
struct SResourceServices {
    /// Allocator of resource objects (null: objects come from the C++ heap).
    IMemoryAllocator* allocator = nullptr;
    /// Approximate video memory by counter. Changed with relaxed atomic adds: they are
    /// statistics, exact at any quiet moment and read for display only.
    std::atomic<int64_t> counters[kMemoryCounterCount] = {};
    /// Guards the two lists below and the input-layout caches hanging from the signatures.
    CLockObject* listLock = nullptr;
    CVertexDeclaration* declarations = nullptr;
    CInputSignature* signatures = nullptr;
    /// The GPU device input layouts are made on (null before set-up).
    platform::gpu::IGpuDevice* gpuDevice = nullptr;
    /// Held around the immediate-context calls of resource locks (null: none, the caller
    /// keeps the immediate context to itself).
    CLockObject* contextLock = nullptr;
    /// Where a failing GPU call of a resource operation is reported (null: nowhere).
    void (*reportError)(void* user, platform::HResult hr, const char* what) = nullptr;
    void* reportUser = nullptr;
    /// Takes a shader program whose last reference went while recorded commands may still
    /// name it (the recording device): true when it keeps the program until the replay has
    /// passed them; null or false: the program dies at once. Runs on the releasing thread,
    /// which is the recording thread for any program the device has recorded.
    bool (*retireProgram)(void* user, CShaderProgram* program) = nullptr;
    void* retireUser = nullptr;

    void Report(platform::HResult hr, const char* what) const {
        if (reportError != nullptr) reportError(reportUser, hr, what);
    }

    void Add(E_MemoryCounter counter, int64_t bytes) {
        counters[static_cast<uint32_t>(counter)].fetch_add(bytes, std::memory_order_relaxed);
    }
    void Subtract(E_MemoryCounter counter, int64_t bytes) {
        counters[static_cast<uint32_t>(counter)].fetch_sub(bytes, std::memory_order_relaxed);
    }
    int64_t Get(E_MemoryCounter counter) const {
        return counters[static_cast<uint32_t>(counter)].load(std::memory_order_relaxed);
    }
};

/// The published record (the device's; a process-wide fallback when no device exists, so
/// resources made in tests without a device still count).
SResourceServices* GetResourceServices();
/// Publishes a record (null restores the fallback).
void SetResourceServices(SResourceServices* services);

} // namespace jxgl
