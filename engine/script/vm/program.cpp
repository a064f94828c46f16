// Byte-code image loader and symbol index.

#include "engine/script/vm/program.h"

#include "engine/script/vm/byte_reader.h"
#include "engine/script/vm/dispatch_table.h"
#include "engine/script/vm/environment.h"
#include "engine/script/vm/opcodes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zor {

namespace {

template <class T>
bool ReadValue(IByteReader* reader, T* out) {
    return reader->Read(out, sizeof(T));
}

/// Byte-wise comparison; of two names with a common prefix the longer is greater.
int CompareNames(const char* a, uint64_t aLength, const char* b, uint64_t bLength) {
    const uint64_t n = std::min(aLength, bLength);
    const int c = n == 0 ? 0 : std::memcmp(a, b, n);
    if (c != 0) return c;
    if (aLength == bLength) return 0;
    return aLength < bLength ? -1 : 1;
}

}  // namespace

namespace program {

// States of the decoded steps.

constexpr uint8_t kStepsEmpty = 0;
constexpr uint8_t kStepsMaking = 1;
constexpr uint8_t kStepsReady = 2;

}  // namespace program

CProgram* CProgram::Create(const ProgramCreateInfo& info) {
    if (info.allocator == nullptr || info.environment == nullptr) return nullptr;
    void* memory = ScriptAllocate(info.allocator, sizeof(CProgram));
    if (memory == nullptr) return nullptr;
    auto* program = new (memory) CProgram();
    program->m_allocator = info.allocator;
    program->m_environment = info.environment;
    program->m_moduleOwner = info.moduleOwner;
    program->m_decodeInPlace = info.decodeInPlace;
    const bool growable = (info.storageMode & 1) != 0;
    program->m_links.growable = growable;
    program->m_remap.growable = growable;
    bool ok = true;
    if (growable) {
        ok = program->m_links.Reserve(info.allocator, info.linkCapacity) &&
             program->m_remap.Reserve(info.allocator, info.remapCapacity);
    } else {
        // One block holds both tables; neither can grow.
        const uint64_t linkBytes = uint64_t{info.linkCapacity} * sizeof(LinkEntry);
        const uint64_t remapBytes = (uint64_t{info.remapCapacity} * 2 + 15) & ~uint64_t{15};
        program->m_linkBlock = ScriptAllocate(info.allocator, linkBytes + remapBytes);
        ok = program->m_linkBlock != nullptr;
        if (ok) {
            auto* base = static_cast<uint8_t*>(program->m_linkBlock);
            program->m_links.data = reinterpret_cast<LinkEntry*>(base);
            program->m_links.capacity = info.linkCapacity;
            program->m_remap.data = reinterpret_cast<uint16_t*>(base + linkBytes);
            program->m_remap.capacity = info.remapCapacity;
        }
    }
    if (ok) {
        program->m_scratch = static_cast<uint8_t*>(ScriptAllocate(info.allocator, 256));
        ok = program->m_scratch != nullptr;
    }
    if (!ok) {
        program->Destroy();
        return nullptr;
    }
    return program;
}

void CProgram::ReleaseTables() {
    jxgl::IMemoryAllocator* a = m_allocator;
    m_strings.Release(a);
    m_bindings.Release(a);
    for (int i = 2; i >= 0; --i) m_lists[i].Release(a);
    m_unresolved.Release(a);
    m_imports.Release(a);
    ScriptFree(a, m_dispatch);
    m_dispatch = nullptr;
    ScriptFree(a, m_steps);
    m_steps = nullptr;
    m_stepsState.store(0, std::memory_order_relaxed);
    ScriptFree(a, m_bucketStarts);
    m_bucketStarts = nullptr;
    m_bucketCount = 0;
    m_symbols.Release(a);
    m_names.Release(a);
    m_loaded = false;
}

void CProgram::Destroy() {
    jxgl::IMemoryAllocator* a = m_allocator;
    ScriptFree(a, m_scratch);
    m_remap.Release(a);
    m_links.Release(a);
    ScriptFree(a, m_linkBlock);
    ReleaseTables();
    this->~CProgram();
    ScriptFree(a, this);
}

bool CProgram::CheckStamp(IByteReader* reader) {
    uint8_t length = 0;
    if (!ReadValue(reader, &length) || length > 128) return false;
    char text[129 + 1];
    if (!reader->Read(text, length)) return false;
    text[length] = '\0';
    return std::strcmp(text, kByteCodeStamp) == 0;
}

bool CProgram::Load(IByteReader* reader) {
    if (m_moduleOwner != nullptr || m_loaded || reader == nullptr) return false;
    IByteBlock* block = reader->GetBlock();
    if (block == nullptr) return false;
    const uint8_t* base = block->GetBase();
    const uint64_t blockSize = block->GetSize();
    const uint64_t start = reader->Tell();
    jxgl::IMemoryAllocator* a = m_allocator;

    if (!CheckStamp(reader)) return false;

    // Names.
    uint16_t count = 0;
    if (!ReadValue(reader, &count) || !m_names.Reserve(a, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t length = 0;
        uint32_t hash = 0;
        if (!ReadValue(reader, &length) || !ReadValue(reader, &hash)) return false;
        m_names.data[m_names.count++] = NameEntry{reinterpret_cast<const char*>(base + reader->Tell()), length, hash};
        if (!reader->Skip(uint64_t{length} + 1)) return false;
    }

    // Symbols. Every name index must lie in the name table.
    if (!ReadValue(reader, &count) || !m_symbols.Reserve(a, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t v[3];
        if (!reader->Read(v, sizeof(v)) || v[0] >= m_names.count) return false;
        m_symbols.data[m_symbols.count++] = SymbolEntry{v[2], v[1], v[0]};
    }
    if (!BuildSymbolIndex()) return false;

    // Imports, all unresolved.
    if (!ReadValue(reader, &count) || !m_imports.Reserve(a, count) || !m_unresolved.Reserve(a, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t v[2];
        if (!reader->Read(v, sizeof(v)) || v[0] >= m_names.count) return false;
        m_imports.data[m_imports.count++] = ImportEntry{kUnresolvedAddress, v[0], v[1]};
        m_unresolved.data[m_unresolved.count++] = static_cast<uint16_t>(i);
    }

    // Lists A, B and C: kept, not interpreted.
    for (ScriptArray<uint16_t>& list : m_lists) {
        if (!ReadValue(reader, &count) || !list.Reserve(a, count)) return false;
        if (!reader->Read(list.data, uint64_t{count} * 2)) return false;
        list.count = count;
    }

    // Built-in bindings: the built-in index must name one of the 15 slots.
    if (!ReadValue(reader, &count) || !m_bindings.Reserve(a, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t v[2];
        if (!reader->Read(v, sizeof(v)) || v[0] >= kBuiltinSlotCount) return false;
        m_bindings.data[m_bindings.count++] = BuiltinBindingEntry{v[0], v[1]};
    }

    // String constants.
    if (!ReadValue(reader, &count) || !m_strings.Reserve(a, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t length = 0;
        if (!ReadValue(reader, &length)) return false;
        const uint64_t text = reader->Tell();
        if (!reader->Skip(uint64_t{length} + 1)) return false;
        // Host functions read the text as a terminated string: it must end in its NUL.
        if (base[text + length] != 0) return false;
        m_strings.data[m_strings.count++] = StringEntry{reinterpret_cast<const char*>(base + text), length};
    }

    // Code block, addressed in place.
    uint32_t size = 0;
    if (!ReadValue(reader, &size)) return false;
    if (((reader->Tell() - start) & 1) != 0) {
        uint8_t pad = 0;
        if (!ReadValue(reader, &pad)) return false;
    }
    const uint64_t c = reader->Tell();
    if (size < 4 || c + size > blockSize || c + size > 0xFFFFFFFFu) return false;
    uint16_t tag = 0;
    uint16_t globals = 0;
    std::memcpy(&tag, base + c, 2);
    std::memcpy(&globals, base + c + 2, 2);
    if (tag != kCodeBlockTag) return false;
    const uint64_t codeBegin = c + 4 + uint64_t{globals} * 8;
    if (codeBegin > c + size) return false;

    m_codeOffset = static_cast<uint32_t>(c);
    m_codeSize = size;
    m_globalCount = globals;
    m_initialSlots = base + c + 4;
    m_window = CodeWindow{base, static_cast<uint32_t>(codeBegin), static_cast<uint32_t>(c + size),
                          static_cast<uint32_t>(codeBegin)};
    BuildDispatchTable();
    m_loaded = true;
    return true;
}

void CProgram::BuildDispatchTable() {
    if (m_decodeInPlace) return;
    const uint32_t entries = m_window.end - m_window.begin + 1;
    m_dispatch = static_cast<uint8_t*>(ScriptAllocate(m_allocator, entries));
    if (m_dispatch == nullptr) return;   // optional: the evaluator decodes in place instead
    dispatch::BuildTable(m_window.base + m_window.begin, entries, true, m_dispatch);
    // Room for the decoded steps, filled on the first run so that running allocates nothing.
    m_steps = static_cast<dispatch::DecodedStep*>(
        ScriptAllocate(m_allocator, uint64_t{entries} * sizeof(dispatch::DecodedStep)));
    m_stepsState.store(program::kStepsEmpty, std::memory_order_relaxed);
}

const dispatch::DecodedStep* CProgram::GetDecodedSteps(const int32_t* handlers) const {
    const CProgram& module = Module();
    if (module.m_steps == nullptr) return nullptr;
    uint8_t state = module.m_stepsState.load(std::memory_order_acquire);
    if (state == program::kStepsReady) return module.m_steps;
    // The first run fills the room taken at load; a run on another thread meanwhile decodes
    // in place.
    if (state != program::kStepsEmpty ||
        !module.m_stepsState.compare_exchange_strong(state, program::kStepsMaking, std::memory_order_acquire)) {
        return nullptr;
    }
    const CodeWindow& w = module.m_window;
    dispatch::DecodeSteps(w.base + w.begin, w.end - w.begin + 1, w.begin, handlers, module.m_steps);
    module.m_stepsState.store(program::kStepsReady, std::memory_order_release);
    return module.m_steps;
}

bool CProgram::BuildSymbolIndex() {
    const uint32_t n = m_symbols.count;
    uint32_t mask = 0;
    if (n >= 2) {
        uint32_t p = 1;
        while (p < n) p <<= 1;
        mask = p - 1;
    }
    m_bucketMask = mask;
    m_bucketCount = mask + 2;
    m_bucketStarts = static_cast<const SymbolEntry**>(
        ScriptAllocate(m_allocator, uint64_t{m_bucketCount} * sizeof(const SymbolEntry*)));
    if (m_bucketStarts == nullptr) {
        m_bucketCount = 0;
        return false;
    }
    const NameEntry* names = m_names.data;
    auto bucketOf = [&](const SymbolEntry& s) { return names[s.nameIndex].hash & mask; };
    // By bucket ascending, then by name descending within a bucket.
    std::sort(m_symbols.data, m_symbols.data + n, [&](const SymbolEntry& x, const SymbolEntry& y) {
        const uint32_t bx = bucketOf(x);
        const uint32_t by = bucketOf(y);
        if (bx != by) return bx < by;
        const NameEntry& nx = names[x.nameIndex];
        const NameEntry& ny = names[y.nameIndex];
        return CompareNames(nx.text, nx.length, ny.text, ny.length) > 0;
    });
    uint32_t position = 0;
    for (uint32_t b = 0; b <= mask; ++b) {
        while (position < n && bucketOf(m_symbols.data[position]) < b) ++position;
        m_bucketStarts[b] = m_symbols.data + position;
    }
    m_bucketStarts[mask + 1] = m_symbols.data + n;
    return true;
}

const SymbolEntry* CProgram::FindSymbol(const char* text, std::size_t length, uint32_t hash) const {
    const CProgram& m = Module();
    if (m.m_symbols.count == 0 || m.m_bucketStarts == nullptr || text == nullptr) return nullptr;
    const uint32_t b = hash & m.m_bucketMask;
    if (b + 1 >= m.m_bucketCount) return nullptr;
    const SymbolEntry* lo = m.m_bucketStarts[b];
    const SymbolEntry* hi = m.m_bucketStarts[b + 1];
    // First entry whose name is not greater than the key (names descend within a bucket).
    while (lo < hi) {
        const SymbolEntry* mid = lo + (hi - lo) / 2;
        const NameEntry& name = m.m_names.data[mid->nameIndex];
        if (CompareNames(name.text, name.length, text, length) > 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (lo == m.m_bucketStarts[b + 1]) return nullptr;
    const NameEntry& name = m.m_names.data[lo->nameIndex];
    return CompareNames(name.text, name.length, text, length) == 0 ? lo : nullptr;
}

const SymbolEntry* CProgram::FindSymbol(const char* text) const {
    if (text == nullptr) return nullptr;
    return FindSymbol(text, std::strlen(text), HashScriptName(text));
}

bool CProgram::FindEntryPoint(const char* text, std::size_t length, uint32_t hash, EntryPoint* out) const {
    const SymbolEntry* symbol = FindSymbol(text, length, hash);
    if (symbol == nullptr || symbol->kind != kSymbolKindEntryPoint || symbol->variableIndex >= GetGlobalCount()) {
        return false;
    }
    out->reserved = 0;
    out->address = VariableAddress::Make(0, symbol->variableIndex);
    out->valid = 1;
    return true;
}

bool CProgram::FindEntryPoint(const char* text, EntryPoint* out) const {
    if (text == nullptr) return false;
    return FindEntryPoint(text, std::strlen(text), HashScriptName(text), out);
}

}  // namespace zor
