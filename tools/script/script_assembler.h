#pragma once
// Byte-code assembler of the data builder: turns a readable listing into a script image the
// program loader reads, so tests write programs as a few lines.
//
//   tools::ScriptAssembler a;
//   bool ok = a.Assemble(R"(
//       .global fib func:fib        ; global 0: a script function at label fib
//       .export fib                 ; symbol kind 1: an entry point
//   fib:
//       EnterScope int:0            ; one local, the parameter
//       PushScopedRef 1 0
//       AssignMany 1
//       PushScoped 1 0
//       ReturnUnwind
//   )");
//   std::vector<uint8_t> image = a.Image();
//
// Listing lines (';' starts a comment):
//   label:                          a code position
//   Opcode operands                 an instruction by name (or `op N` for any number);
//                                   u16 operands take numbers or global names, jump operands
//                                   a number or a label (made relative; JumpBack negates),
//                                   EnterScope takes slots, PushString a number or "text";
//                                   counted operands (PushIntConstants...) list values only;
//                                   decimals are numbers or raw bits written 0x...
//   .global NAME slot               a global variable; NAME may be '-' (anonymous)
//   .export NAME [KIND]             a symbol for global NAME (kind 1 by default)
//   .symbol NAME INDEX KIND         a symbol with an explicit variable index
//   .import NAME TYPE               an import with its expected variable type (a number)
//   .name TEXT HASH                 a name with an explicit hash (else HashScriptName)
//   .list A|B|C v...                values of list A, B or C
//   .builtin B G                    a built-in binding {built-in index, global index}
//   .string "text"                  a string constant
//   .stamp "text"                   replaces the format stamp
//   .codetag N                      replaces the code-block tag 53
//   .u8 N / .u16 N / .i32 N         raw bytes and words in the code
// Slots are TYPE:VALUE with TYPE one of int, bool, dec, str, func (VALUE a label: its
// absolute code offset), native, array, struct, refslot, import, progref, evrefslot, evref,
// or tN for a raw type number; the value is a number (dec: a float).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

class ScriptAssembler {
public:
    /// Parses and lays out a listing; false with Error() set on bad input.
    bool Assemble(std::string_view listing);
    /// The image of the last successful Assemble.
    const std::vector<uint8_t>& Image() const { return m_image; }
    const std::string& Error() const { return m_error; }
    /// Absolute code offset (from the image start) of `label`, or -1.
    int64_t LabelOffset(std::string_view label) const;
    /// Index of the global named `name`, or -1.
    int32_t GlobalIndex(std::string_view name) const;
    /// Image offset of the code block (its u16 tag).
    size_t CodeBlockOffset() const { return m_codeBlockOffset; }
    /// Image offset of the first instruction.
    size_t CodeBegin() const { return m_codeBegin; }

private:
    struct Fixup {
        size_t at;            // position in m_code (or global slot index for globals)
        std::string label;
        int kind;             // 0 relative i32, 1 negated relative i32, 2 absolute u32
        size_t after;         // code position the relative offset counts from
    };
    struct GlobalSlot {
        uint32_t payload = 0;
        uint16_t type = 0;
        std::string label;    // func:label
    };
    struct Symbol {
        uint16_t name, variable, kind;
    };

    bool Fail(size_t line, std::string_view message, std::string_view detail = {});
    uint16_t NameIndex(std::string_view text);
    bool ParseSlot(std::string_view token, GlobalSlot* out);
    bool Layout();

    std::vector<uint8_t> m_image;
    std::string m_error;
    std::string m_stamp;
    uint16_t m_codeTag = 53;
    std::vector<std::pair<std::string, uint32_t>> m_names;
    std::vector<Symbol> m_symbols;
    std::vector<std::pair<uint16_t, uint16_t>> m_imports;
    std::vector<uint16_t> m_lists[3];
    std::vector<std::pair<uint16_t, uint16_t>> m_builtins;
    std::vector<std::string> m_strings;
    std::vector<GlobalSlot> m_globals;
    std::map<std::string, uint16_t, std::less<>> m_globalNames;
    std::vector<uint8_t> m_code;
    std::vector<Fixup> m_fixups;
    std::vector<Fixup> m_slotFixups;   // inline EnterScope slots (at = payload position in m_code)
    std::map<std::string, size_t, std::less<>> m_labels;
    size_t m_codeBlockOffset = 0;
    size_t m_codeBegin = 0;
};

/// The instructions of a code window as a listing with numeric operands; assembling it
/// gives back the same bytes. Stops with an `.u16` line at an unknown or cut instruction.
std::string DisassembleScriptCode(const uint8_t* code, size_t size);

/// One source name, code range or symbol of a debug-information image.
struct ScriptDebugText {
    std::string text;
    uint32_t hash = 0;
};
struct ScriptDebugRange {
    uint32_t codeOffset = 0;
    uint16_t first = 0;
    uint16_t second = 0;
};

/// A debug-information image: source names, code ranges, debug symbols.
std::vector<uint8_t> BuildScriptDebugInfo(const std::vector<ScriptDebugText>& sourceNames,
                                          const std::vector<ScriptDebugRange>& ranges,
                                          const std::vector<ScriptDebugText>& symbols);

}  // namespace tools
