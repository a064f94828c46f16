#pragma once
// Script call-ins: the fixed script entry points native code calls on a code object, and
// the runner that makes one call.
//
//   quon::CObjectRecord* objects[2] = {a, b};
//   float out = 0;
//   const quon::ScriptCallArgument args[] = {
//       quon::ScriptCallArgument::Objects(objects, zor::MakeHandleTypeCode(zor::HANDLE_Object, 2)),
//       quon::ScriptCallArgument::Decimal(0.5), quon::ScriptCallArgument::DecimalOut(&out)};
//   bool ok = quon::CallScriptFunctionV(code, context, &system, quon::kCallInUpdateBehaviorAd, args, 3);
//
// A call builds its scratch block (on the runner's stack up to 16384 bytes, else from the
// system's main allocator), lays the call arena over it, creates the call evaluator and the
// instance clone in it, pushes the inputs by the signature letters (A: a handle array over
// the caller's records, pushed as its Integer handle; b Boolean; d Decimal; i Integer), runs
// the entry point and writes the outputs back only when the run finished without a fault
// and returned exactly the values the letters after the underscore name.

#include <cstdint>

namespace quon {

class CCodeObject;
class CQuonSystem;
class CTaskContext;
struct CObjectRecord;

/// {full name, letters, name hash} of one entry point.
struct ScriptCallSignature {
    const char* fullName = nullptr;
    const char* letters = nullptr;
    std::uint32_t nameHash = 0;   ///< HashScriptName of the full name
};

/// The entry points the engine calls.
extern const ScriptCallSignature kCallInUpdateTimelineList;       ///< "iAbd_id"
extern const ScriptCallSignature kCallInUpdateBehaviorAd;         ///< "Ad_"
extern const ScriptCallSignature kCallInUpdateBehaviorAAd;        ///< "AAd_"
extern const ScriptCallSignature kCallInEvaluateScript;           ///< "AA_"
extern const ScriptCallSignature kCallInUpdateObjectWithScript;   ///< "AA_"
extern const ScriptCallSignature kCallInUpdateWithScript;         ///< "A_"
extern const ScriptCallSignature kCallInRenderScript;             ///< "Ai_i"
extern const ScriptCallSignature kCallInApplyMotionWithScript;    ///< "dAA_"
extern const ScriptCallSignature kCallInUpdatePoseOperatorWithScript;  ///< "AAA_"
/// Every call-in above, in table order.
extern const ScriptCallSignature* const kScriptCallIns[9];

/// One input or output of a call, in letter order (inputs, then outputs).
struct ScriptCallArgument {
    enum EKind : std::uint8_t { InInteger, InDecimal, InBoolean, InObjects, OutInteger, OutDecimal, OutBoolean };
    EKind kind = InInteger;
    std::int32_t integer = 0;
    double decimal = 0;
    std::uint8_t boolean = 0;
    void* data = nullptr;           ///< objects: the array; outputs: where the value goes
    std::uint32_t typeCode = 0;     ///< objects: handle type and count

    static ScriptCallArgument Integer(std::int32_t v) { ScriptCallArgument a; a.kind = InInteger; a.integer = v; return a; }
    static ScriptCallArgument Decimal(double v) { ScriptCallArgument a; a.kind = InDecimal; a.decimal = v; return a; }
    static ScriptCallArgument Boolean(std::uint8_t v) { ScriptCallArgument a; a.kind = InBoolean; a.boolean = v; return a; }
    static ScriptCallArgument Objects(void* records, std::uint32_t typeCode) {
        ScriptCallArgument a; a.kind = InObjects; a.data = records; a.typeCode = typeCode; return a;
    }
    static ScriptCallArgument IntegerOut(std::int32_t* out) { ScriptCallArgument a; a.kind = OutInteger; a.data = out; return a; }
    static ScriptCallArgument DecimalOut(float* out) { ScriptCallArgument a; a.kind = OutDecimal; a.data = out; return a; }
    static ScriptCallArgument BooleanOut(std::uint8_t* out) { ScriptCallArgument a; a.kind = OutBoolean; a.data = out; return a; }
};

/// Calls the entry point `signature` of `code` with `arguments` (`count` of them, one per
/// letter). True when the run finished, no fault occurred and the results matched the
/// output letters; the outputs are written only then. False, running nothing, when an
/// argument does not match its letter, the letters are malformed or the entry point is
/// missing.
bool CallScriptFunctionV(CCodeObject* code, CTaskContext* context, CQuonSystem* system,
                         const ScriptCallSignature& signature, const ScriptCallArgument* arguments,
                         std::uint32_t count);

}  // namespace quon
