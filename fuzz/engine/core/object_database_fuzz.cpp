// Feeds arbitrary bytes to the object-database reader. A refused file must leave the heap as
// it was; in an accepted one every indexed entry, its property table and its values lie inside
// the entry, and resolving an entry (references fail: the system has no files) builds a value
// list whose values all point inside the loaded block.

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/database/object_database.h"
#include "engine/core/system/quon_system.h"
#include "engine/file/stream/input_stream_memory.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "tools/base/object_database_writer.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using fuzz_heap::Check;
using fuzz_heap::Heap;

quon::CQuonSystem& System() {
    static std::unique_ptr<quon::CQuonSystem> system = fuzz_heap::MakeSystem();
    return *system;
}

} // namespace

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    tools::ObjectDatabaseSpec spec;
    seeds->push_back(tools::BuildObjectDatabase(spec));
    spec.bindingHash = 0xB1u;
    spec.entries = {tools::InstanceEntry(0x30u, 0x1234u, {tools::U32Property(0x77u, {7, 8})}),
                    tools::ReferenceEntry(0x10u, 0xD0u, 0x30u, {tools::U32Property(0x77u, {9})}),
                    tools::InstanceEntry(0x20u, 0x1234u, {{1, 3, 0x88u, {1, 2, 3}}, {11, 1, 0x99u, std::vector<std::uint8_t>(64, 1)}})};
    seeds->push_back(tools::BuildObjectDatabase(spec));
    spec.headerPadding = 8;
    seeds->push_back(tools::BuildObjectDatabase(spec));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    jxgl::CMemoryAllocator& heap = Heap();
    quon::CQuonSystem& system = System();
    const std::uint64_t before = heap.GetUsedSize();
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, data, 0, size);
    quon::CObjectDatabase* database = quon::CObjectDatabase::Load(stream, &heap, 0, (size & 1) != 0);
    if (database == nullptr) {
        Check(heap.GetUsedSize() == before);
        return 0;
    }
    const auto* begin = reinterpret_cast<const std::uint8_t*>(database);
    const std::uint8_t* end = begin + heap.GetBlockSize(database);
    std::vector<std::uint8_t> buffer;
    for (std::uint32_t i = 0; i < database->GetEntryCount(); ++i) {
        const void* entry = database->GetEntryAt(i);
        Check(entry != nullptr && database->FindEntry(database->GetNameHashAt(i)) == entry);
        quon::SObjectEntryView view;
        Check(quon::ParseObjectEntry(entry, view));
        const auto* bytes = static_cast<const std::uint8_t*>(entry);
        Check(bytes >= begin && bytes + view.size <= end);
        if (!view.IsInstance() && !view.IsReference()) continue;
        std::uint64_t valueBytes = 0;
        for (std::uint32_t k = 0; k < view.propertyCount; ++k) {
            std::uint32_t type = 0, count = 0, name = 0;
            view.GetProperty(k, &type, &count, &name);
            Check(type <= quon::E_PropertyTriple);
            valueBytes += std::uint64_t{count} * quon::GetPropertyElementSize(quon::MakeTypeCode(type, 1));
        }
        Check(view.values + valueBytes <= bytes + view.size);

        quon::CEntryChain chain;
        if (chain.Resolve(nullptr, &system, entry, nullptr)) {
            Check(view.IsInstance() && chain.bufferSize <= view.size * 3 + 16);
            buffer.assign(chain.bufferSize, 0);
            const quon::PropertyValueList* list = chain.BuildValueList(&system, buffer.data(), buffer.size(), nullptr);
            Check(list != nullptr && list->count <= view.propertyCount);
            for (std::uint32_t k = 0; k < list->count; ++k) {
                const auto* value = static_cast<const std::uint8_t*>(list->values[k].data);
                Check(value >= bytes && value + quon::GetPropertyValueSize(list->values[k].typeCode) <= bytes + view.size);
            }
        }
        chain.ReleaseResources(&system);
    }
    quon::CObjectDatabase::Release(database, &heap);
    Check(heap.GetUsedSize() == before);
    return 0;
}
