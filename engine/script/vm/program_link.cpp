// Program linking: link-table entries for referred evaluators, the space remap table, and
// resolving imports by name against the referred programs' symbols.
//
// Space n >= 2 of this program is link entry n - 2. A referred program numbers its own
// links the same way; remap[entry.remapBase + k - 2] is this program's space for that
// program's space k, so addresses stored in the referred program's variables translate.

#include "engine/script/vm/evaluator.h"
#include "engine/script/vm/instance.h"
#include "engine/script/vm/program.h"

namespace zor {

namespace {

/// Deepest chain of programs merged through each other's links.
constexpr uint32_t kMaxMergeDepth = 64;

bool MatchesExpectedType(uint16_t expected, uint16_t actual) {
    switch (expected) {
    case VT_Integer:
    case VT_Boolean:
    case VT_Decimal:
    case VT_String: return actual == expected;
    case 6: return actual == VT_ScriptFunction || actual == VT_NativeFunction;
    case VT_Array:
    case VT_Struct: return actual == expected;
    default: return false;   // 0 and every other expected type
    }
}

}  // namespace

int32_t CProgram::FindLinkOf(const CEvaluator* evaluator) const {
    for (uint32_t i = 0; i < m_links.count; ++i) {
        if (m_links.data[i].evaluator == evaluator) return static_cast<int32_t>(i);
    }
    return -1;
}

void CProgram::MergeLinks(CProgram* linked, uint32_t depth) {
    if (linked == nullptr || linked == this || depth >= kMaxMergeDepth) return;
    // Entries appended by this loop sit together at [first, last); each has its own links
    // merged afterwards, in order, starting at the remap position recorded as its base.
    const uint32_t first = m_links.count;
    const uint32_t linkedCount = linked->m_links.count;
    for (uint32_t i = 0; i < linkedCount; ++i) {
        const LinkEntry& theirs = linked->m_links.data[i];
        const int32_t position = FindLinkOf(theirs.evaluator);
        uint32_t space = 0;
        if (position >= 0) {
            space = static_cast<uint32_t>(position) + 2;
        } else {
            space = m_links.count + 2;
            LinkEntry copy = theirs;
            copy.remapBase = 0;
            m_links.Push(m_allocator, copy);
        }
        m_remap.Push(m_allocator, static_cast<uint16_t>(space));
    }
    const uint32_t last = m_links.count;
    for (uint32_t i = first; i < last; ++i) {
        m_links.data[i].remapBase = static_cast<uint16_t>(m_remap.count);
        MergeLinks(m_links.data[i].program, depth + 1);
    }
}

uint16_t CProgram::AddLink(CEvaluator* evaluator) {
    const uint32_t r = m_remap.count;
    const int32_t existing = FindLinkOf(evaluator);
    if (existing >= 0) return static_cast<uint16_t>(existing + 2);
    const uint32_t position = m_links.count;
    CProgram* program = evaluator->GetProgram();
    LinkEntry entry;
    entry.window = program->GetCodeWindow();
    entry.window.cursor = entry.window.begin;
    entry.evaluator = evaluator;
    entry.instance = evaluator->GetInstance();
    entry.program = program;
    entry.remapBase = static_cast<uint16_t>(r);
    // A full fixed table appends nothing; the space number is still handed out, and every
    // access through it fails because no entry exists for it.
    m_links.Push(m_allocator, entry);
    MergeLinks(program, 0);
    return static_cast<uint16_t>(position + 2);
}

bool CProgram::Link(CEvaluator* referred) {
    if (referred == nullptr || referred->GetScopeDepth() == 0 || referred->GetProgram() == nullptr) return false;
    const uint16_t space = AddLink(referred);
    CProgram& module = Module();
    const CProgram* target = referred->GetProgram();
    CInstance* instance = referred->GetInstance();
    module.m_unresolved.count = 0;
    for (uint32_t i = 0; i < module.m_imports.count; ++i) {
        ImportEntry& import = module.m_imports.data[i];
        const char* text = "";
        uint64_t length = 0;
        uint32_t hash = 0;
        if (import.nameIndex < module.m_names.count) {
            const NameEntry& name = module.m_names.data[import.nameIndex];
            text = name.text;
            length = name.length;
            hash = name.hash;
        }
        const SymbolEntry* symbol = target->FindSymbol(text, length, hash);
        if (symbol == nullptr) {
            module.m_unresolved.Push(m_allocator, static_cast<uint16_t>(i));
            continue;
        }
        const uint16_t g = symbol->variableIndex;
        if (instance == nullptr || instance->GetSlotCount() <= g) return false;
        // Compared in the referred evaluator's own context, references followed first.
        VariableAddress address = VariableAddress::Make(0, g);
        Slot* slot = referred->SlotAt(address);
        if (slot == nullptr || !referred->FollowReference(&slot, &address)) return false;
        if (!MatchesExpectedType(import.expectedType, slot->type)) return false;
        import.resolvedAddress = VariableAddress::Make(space, g).raw;
    }
    return true;
}

}  // namespace zor
