#pragma once
// A loaded script program: the tables of one byte-code image, its symbol index, and the link
// table through which it reaches the variables of other evaluators' programs.
//
//   zor::ProgramCreateInfo info;
//   info.allocator = heap; info.environment = env; info.linkCapacity = 4; info.remapCapacity = 8;
//   zor::CProgram* program = zor::CProgram::Create(info);
//   if (!program->Load(reader)) { program->Destroy(); ... }     // bytes stay the caller's
//   zor::EntryPoint entry;
//   program->FindEntryPoint("main", &entry);
//
// Image layout (little-endian): stamp (u8 length + text), names, symbols, imports, lists
// A, B and C, built-in bindings, string constants, u32 code-block size, a pad byte that
// puts the code block at an even distance from the image start, then the code block:
// u16 tag 53, u16 global count G, G initial 8-byte slots, instructions to the block end.
// Names, strings and code are not copied: the program points into the image bytes.

#include "engine/script/vm/script_memory.h"
#include "engine/script/vm/script_value.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zor {

class CEnvironment;
class CEvaluator;
class CInstance;
class CProgram;
class IByteReader;
namespace dispatch {
struct DecodedStep;
}

/// The format stamp every byte-code image begins with.
inline constexpr const char kByteCodeStamp[] = "2011-04-29T14:26:48+0900";
/// The tag of the code block.
inline constexpr uint16_t kCodeBlockTag = 53;
/// Symbol kind of a global that can be called as an entry point.
inline constexpr uint32_t kSymbolKindEntryPoint = 1;
/// Resolved address of an import that no link has found.
inline constexpr uint32_t kUnresolvedAddress = 0xFFFFFFFFu;

struct NameEntry {
    const char* text;
    uint64_t length;
    uint32_t hash;
};

struct SymbolEntry {
    uint32_t kind;
    uint16_t variableIndex;
    uint16_t nameIndex;
};

struct ImportEntry {
    uint32_t resolvedAddress;
    uint16_t nameIndex;
    uint16_t expectedType;
};

struct BuiltinBindingEntry {
    uint32_t builtinIndex;
    uint16_t globalIndex;
};

/// A string constant; a tag-4 value points at one of these.
struct StringEntry {
    const char* text;
    uint16_t length;
};

/// A window of code inside an image; offsets are counted from `base`.
struct CodeWindow {
    const uint8_t* base = nullptr;
    uint32_t begin = 0;
    uint32_t end = 0;
    uint32_t cursor = 0;
};

/// One referred evaluator; its space number is its position + 2.
struct LinkEntry {
    CodeWindow window;
    CEvaluator* evaluator = nullptr;
    CInstance* instance = nullptr;
    CProgram* program = nullptr;
    uint16_t remapBase = 0;   ///< where the referred program's spaces start in the remap table
};

/// A callable global: {0, address {space 0, variable index}, valid}.
struct EntryPoint {
    uint32_t reserved = 0;
    VariableAddress address;
    uint8_t valid = 0;
};

/// Creation record of a program.
struct ProgramCreateInfo {
    jxgl::IMemoryAllocator* allocator = nullptr;
    CEnvironment* environment = nullptr;            ///< required
    jxgl::IMemoryAllocator* secondAllocator = nullptr;  ///< accepted, not used
    uint16_t linkCapacity = 0;
    uint16_t remapCapacity = 0;
    CProgram* moduleOwner = nullptr;   ///< share this loaded program's tables instead of loading
    uint8_t storageMode = 0;           ///< bit 0: link tables grow on demand
    /// No pre-decoded opcode table and no decoded steps: saves 17 bytes per code byte, the code
    /// is decoded as it runs (and no instruction runs are fused).
    bool decodeInPlace = false;
};

class CProgram {
public:
    /// None when the environment or allocator is missing or an allocation fails.
    static CProgram* Create(const ProgramCreateInfo& info);
    /// Releases every table, then the program.
    void Destroy();

    /// Reads one image; false on any short read, bad stamp, bad table index or code block
    /// that does not fit. A failed program must be destroyed, not used.
    bool Load(IByteReader* reader);

    /// The symbol named `text` (with the caller's hash of it), or null.
    const SymbolEntry* FindSymbol(const char* text, std::size_t length, uint32_t hash) const;
    const SymbolEntry* FindSymbol(const char* text) const;
    /// A kind-1 symbol whose variable is a global; false otherwise.
    bool FindEntryPoint(const char* text, std::size_t length, uint32_t hash, EntryPoint* out) const;
    bool FindEntryPoint(const char* text, EntryPoint* out) const;

    /// Links against the referred evaluator and resolves the imports by name; false when
    /// the evaluator is not bound, a found import lies outside its instance, or a found
    /// import fails its type check.
    bool Link(CEvaluator* referred);
    /// The space number of `evaluator`, appending a link entry (and merging the referred
    /// program's own links) when it has none yet.
    uint16_t AddLink(CEvaluator* evaluator);

    // Module tables (those of the owning program when the module is shared).
    bool IsLoaded() const { return Module().m_loaded; }
    CEnvironment* GetEnvironment() const { return m_environment; }
    jxgl::IMemoryAllocator* GetAllocator() const { return m_allocator; }
    const CodeWindow& GetCodeWindow() const { return Module().m_window; }
    const uint8_t* GetImageBase() const { return Module().m_window.base; }
    uint16_t GetGlobalCount() const { return Module().m_globalCount; }
    /// The G initial slots inside the code block (unaligned bytes).
    const uint8_t* GetInitialSlots() const { return Module().m_initialSlots; }
    uint32_t GetCodeBlockSize() const { return Module().m_codeSize; }
    uint32_t GetCodeBlockOffset() const { return Module().m_codeOffset; }
    const ScriptArray<NameEntry>& GetNames() const { return Module().m_names; }
    const ScriptArray<SymbolEntry>& GetSymbols() const { return Module().m_symbols; }
    uint32_t GetSymbolBucketMask() const { return Module().m_bucketMask; }
    const ScriptArray<ImportEntry>& GetImports() const { return Module().m_imports; }
    const ScriptArray<uint16_t>& GetList(int which) const { return Module().m_lists[which]; }
    const ScriptArray<BuiltinBindingEntry>& GetBuiltinBindings() const { return Module().m_bindings; }
    const ScriptArray<StringEntry>& GetStrings() const { return Module().m_strings; }
    /// One byte per code offset from the window begin to its end, decoded once at load (the
    /// entries are laid out in dispatch_table.h). Null when the program was made to decode in
    /// place or the table could not be allocated; the code is then decoded as it runs.
    const uint8_t* GetDispatchTable() const { return Module().m_dispatch; }
    /// The decoded steps of the code window, one per entry of the opcode table (laid out in
    /// dispatch_table.h). Their room is taken at load; they are made from the code as it
    /// stands when the first evaluator runs the program, with that evaluator's `handlers`.
    /// Null without an opcode table, when the room could not be allocated, or while another
    /// thread is making them; the code is then decoded as it runs.
    const dispatch::DecodedStep* GetDecodedSteps(const int32_t* handlers) const;
    /// Import indices the most recent link left unresolved.
    const ScriptArray<uint16_t>& GetUnresolvedImports() const { return Module().m_unresolved; }

    // Link tables (always this program's own).
    uint32_t GetLinkCount() const { return m_links.count; }
    const LinkEntry* GetLink(uint32_t position) const {
        return position < m_links.count ? &m_links.data[position] : nullptr;
    }
    /// remap[position], or 0xFFFF when out of range.
    uint16_t GetRemap(uint32_t position) const {
        return position < m_remap.count ? m_remap.data[position] : 0xFFFF;
    }
    uint32_t GetRemapCount() const { return m_remap.count; }

private:
    CProgram() = default;
    ~CProgram() = default;
    const CProgram& Module() const { return m_moduleOwner != nullptr ? *m_moduleOwner : *this; }
    CProgram& Module() { return m_moduleOwner != nullptr ? *m_moduleOwner : *this; }

    bool CheckStamp(IByteReader* reader);
    bool BuildSymbolIndex();
    void MergeLinks(CProgram* linked, uint32_t depth);
    int32_t FindLinkOf(const CEvaluator* evaluator) const;
    void ReleaseTables();
    void BuildDispatchTable();

    jxgl::IMemoryAllocator* m_allocator = nullptr;
    CEnvironment* m_environment = nullptr;
    CProgram* m_moduleOwner = nullptr;
    bool m_loaded = false;
    bool m_decodeInPlace = false;

    ScriptArray<NameEntry> m_names;
    ScriptArray<SymbolEntry> m_symbols;
    const SymbolEntry** m_bucketStarts = nullptr;   // mask + 2 entries
    uint32_t m_bucketCount = 0;
    uint32_t m_bucketMask = 0;
    ScriptArray<ImportEntry> m_imports;
    ScriptArray<uint16_t> m_unresolved;
    ScriptArray<uint16_t> m_lists[3];
    ScriptArray<BuiltinBindingEntry> m_bindings;
    ScriptArray<StringEntry> m_strings;

    CodeWindow m_window;
    const uint8_t* m_initialSlots = nullptr;
    uint32_t m_codeOffset = 0;
    uint32_t m_codeSize = 0;
    uint16_t m_globalCount = 0;
    uint8_t* m_dispatch = nullptr;   // end - begin + 1 entries, see GetDispatchTable
    dispatch::DecodedStep* m_steps = nullptr;   // as many as opcode table entries
    // kStepsEmpty, then kStepsMaking while the first run fills them, then kStepsReady.
    mutable std::atomic<uint8_t> m_stepsState{0};

    ScriptArray<LinkEntry> m_links;
    ScriptArray<uint16_t> m_remap;
    void* m_linkBlock = nullptr;   // fixed storage of both link tables
    uint8_t* m_scratch = nullptr;  // 256 bytes, free for the program's own use
};

}  // namespace zor
