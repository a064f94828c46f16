// The reader table of the resource kinds; see resource_reader_hooks.h.

#include "engine/scene/resource/resource_reader_hooks.h"

#include <atomic>

namespace quon {

namespace resource_reader_hooks {

std::atomic<const SResourceReader*> g_readers[E_ReaderCount];

} // namespace resource_reader_hooks

void SetResourceReader(EResourceReader which, const SResourceReader* reader) {
    if (which < E_ReaderCount) resource_reader_hooks::g_readers[which].store(reader, std::memory_order_release);
}

const SResourceReader* GetResourceReader(EResourceReader which) {
    return which < E_ReaderCount ? resource_reader_hooks::g_readers[which].load(std::memory_order_acquire) : nullptr;
}

} // namespace quon
