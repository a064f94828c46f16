// The two shared allocator variants the engine uses, instantiated once here so that users
// of the header compile none of the template body.

#include "engine/core/memory/shared_memory_allocator_impl.h"

namespace quon {

template class CSharedMemoryAllocator<16, 16, 8, 8, 256>;
template class CSharedMemoryAllocator<16, 16, 8, 8, 16>;

} // namespace quon
