#pragma once
// Argument access of host functions: the cursor over a host function's arguments, the
// readers that turn (handle, index) argument pairs into element addresses, and the
// accessors of one element of an object's member.
//
//   uint16_t ScaleVectors(zor::CHostCallContext* ctx) {          // "nArrayNum, hOut, iOut, hIn, iIn"
//       zor::ScriptRunRecord* run = static_cast<zor::ScriptRunRecord*>(ctx->GetUserData());
//       zor::ScriptArgumentCursor cursor;
//       if (!zor::BeginArgumentCursor(&cursor, run, ctx)) return 0xFFFF;
//       void* at[2];
//       const bool ok = zor::ReadHandleElements(run, {zor::kPairR0, zor::kPair16}, at);
//       zor::EndArgumentCursor(run);
//       if (!ok) return 0;                                     // a bad handle: change nothing
//       ...
//   }
//
// Every handle and index comes from a script, so every reader checks both: a handle that
// names no handle record of the run, an index outside the record's elements, or an argument
// that is not an Integer yields null, never an address outside the array. Readers consume
// their pair whether it resolves or not, so the following pairs stay in step.

#include "engine/script/vm/call_arena.h"
#include "engine/script/vm/script_value.h"

#include <cstdint>
#include <initializer_list>

namespace quon {
struct CObjectRecord;
struct PropertyDescriptor;
}

namespace zor {

/// Pair ordinals (from 1) whose element step the cursor can hold.
inline constexpr uint32_t kMaxCursorPairs = 15;

/// The reading position of a host function in its arguments (on the host function's stack).
struct ScriptArgumentCursor {
    const Value* values = nullptr;     ///< the arguments, first first
    int32_t nextValue = 1;             ///< index of the next value to read
    int32_t pairOrdinal = 1;           ///< pairs read so far, plus 1
    int32_t executeCount = 0;          ///< the function's "nArrayNum"
    int32_t stepDistance = 0;          ///< 0: no steps; else distance from ordinal to the step argument
    int32_t steps[kMaxCursorPairs + 1] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint32_t valueCount = 0;           ///< arguments in `values`; nothing is read at or beyond it
};

/// Reads the arguments of `context` into the run's argument buffer (or into `buffer` when
/// given, which must hold the argument count), sets the cursor up (next value 1, pair
/// ordinal 1, no steps), takes argument 0 as the execute count when it is an Integer, and
/// stores the context and the cursor in the run record. False, with nothing popped, when
/// the run has no buffer big enough or the arguments cannot be read.
bool BeginArgumentCursor(ScriptArgumentCursor* cursor, ScriptRunRecord* run, CHostCallContext* context,
                         Value* buffer = nullptr);
/// For host functions with an argument buffer of their own: reserves room for the call's
/// arguments (plus `extraBytes` behind them) through `scope` and reads the arguments into
/// it. Null, with nothing popped, when the arena cannot hold them or they cannot be read;
/// release the scope before returning either way.
Value* ReadArgumentsIntoScope(ScriptArenaScope* scope, CHostCallContext* context, uint64_t extraBytes = 0);
/// Sets a cursor over arguments already read (count values) and stores it in the run.
void AttachArgumentCursor(ScriptArgumentCursor* cursor, ScriptRunRecord* run, const Value* values, uint32_t count);
/// Clears the run record's context and cursor (the end of the host function).
void EndArgumentCursor(ScriptRunRecord* run);

/// The Integer at argument `position`; false when out of range or not an Integer.
inline bool CursorInteger(const ScriptArgumentCursor* cursor, int64_t position, int32_t* out) {
    if (cursor == nullptr || cursor->values == nullptr || position < 0 || position >= cursor->valueCount) return false;
    const Value& v = cursor->values[position];
    if (v.tag != VALUE_Integer) return false;
    *out = v.payload.i;
    return true;
}

/// Records the step of pair `ordinal` from the argument at the cursor's step distance
/// (1 when that argument is missing or not an Integer); a negative distance only applies
/// when `honourNegative`.
void RecordPairStep(ScriptArgumentCursor* cursor, int32_t ordinal, bool honourNegative);

namespace detail {
// One pair: consumes the handle and the index, records the pair's step, resolves with
// `stride`. A pair that is not two Integers designates nothing.
inline void* ReadPair(ScriptRunRecord* run, uint32_t stride, bool honourNegative) {
    ScriptArgumentCursor* cursor = run != nullptr ? run->cursor : nullptr;
    if (cursor == nullptr) return nullptr;
    const int32_t ordinal = cursor->pairOrdinal++;
    int32_t handle = 0;
    int32_t index = 0;
    const bool haveHandle = CursorInteger(cursor, cursor->nextValue, &handle);
    const bool haveIndex = CursorInteger(cursor, int64_t{cursor->nextValue} + 1, &index);
    cursor->nextValue += 2;
    if (cursor->stepDistance != 0) RecordPairStep(cursor, ordinal, honourNegative);
    return haveHandle && haveIndex ? ResolveHandleElement(run, handle, index, stride) : nullptr;
}
}  // namespace detail

/// Reads the next (handle, index) pair with element kind 0..8 (kinds 2, 5 and 8 address
/// 4-byte elements, the others 16-byte ones) and records the pair's step. Null when the
/// kind is above 8, the run has no cursor, or the pair does not resolve; the pair is
/// consumed in every case.
inline void* ReadHandleElement(ScriptRunRecord* run, uint32_t kind) {
    void* result = detail::ReadPair(run, kind % 3 == 2 && kind <= 8 ? 4u : 16u, kind >= 3);
    return kind <= 8 ? result : nullptr;
}

/// One position of a multi-pair read: the element size and the kind it is read with
/// (a negative kind reads the pair directly with its size).
struct HandlePairSpec {
    uint8_t elementSize;
    int8_t kind;
};
inline constexpr HandlePairSpec kPairR0{16, 0};
inline constexpr HandlePairSpec kPairR1{16, 1};
inline constexpr HandlePairSpec kPairR2{4, 2};
inline constexpr HandlePairSpec kPair16{16, -1};
inline constexpr HandlePairSpec kPair4{4, -1};

/// Reads one pair per description in `specs`, in order, into `out`; directly read positions honour a negative
/// step distance whatever their size. True when every position resolved (failed positions
/// are null; every pair is consumed).
inline bool ReadHandleElements(ScriptRunRecord* run, const HandlePairSpec* specs, uint32_t count, void** out) {
    bool all = true;
    for (uint32_t i = 0; i < count; ++i) {
        const HandlePairSpec& spec = specs[i];
        void* p = spec.kind >= 0 ? ReadHandleElement(run, static_cast<uint32_t>(spec.kind))
                                 : detail::ReadPair(run, spec.elementSize, true);
        out[i] = p;
        all = all && p != nullptr;
    }
    return all;
}
inline bool ReadHandleElements(ScriptRunRecord* run, std::initializer_list<HandlePairSpec> specs, void** out) {
    return ReadHandleElements(run, specs.begin(), static_cast<uint32_t>(specs.size()), out);
}

/// The object record at element `index` of an object handle array; null when the handle
/// names no object array or the index is outside it.
quon::CObjectRecord* ResolveObjectHandle(const ScriptRunRecord* run, int64_t handle, int64_t index);

// --- one element of an object's member --------------------------------------------------------
// The member is a property descriptor of the object's type: with bit 30 of its type code it
// lies at its byte offset from the record's start, otherwise at that offset in the instance.
// Each accessor requires the member's element size (64 matrix, 16 vector, 8 eight-byte value)
// and an index below the member's element count; otherwise it answers null / false.

/// Address of 4x4 matrix element `index`.
float* ObjectMemberMatrixAddress(quon::CObjectRecord* record, const quon::PropertyDescriptor& member, int64_t index);
/// Address of vector element `index`.
float* ObjectMemberVectorAddress(quon::CObjectRecord* record, const quon::PropertyDescriptor& member, int64_t index);
/// Reads 8-byte element `index`.
bool ReadObjectMember8(quon::CObjectRecord* record, const quon::PropertyDescriptor& member, int64_t index,
                       uint64_t* out);
/// Copies a 64-byte matrix into element `index`.
bool WriteObjectMemberMatrix(quon::CObjectRecord* record, const quon::PropertyDescriptor& member, int64_t index,
                             const float* matrix16);
/// Copies a 16-byte vector into element `index`.
bool WriteObjectMemberVector(quon::CObjectRecord* record, const quon::PropertyDescriptor& member, int64_t index,
                             const float* vector4);
/// Stores an 8-byte value into element `index`.
bool WriteObjectMember8(quon::CObjectRecord* record, const quon::PropertyDescriptor& member, int64_t index,
                        uint64_t value);

}  // namespace zor
