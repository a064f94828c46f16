#pragma once
// Test support for code objects and parameter objects: a system object with the script
// types registered, a script environment, a recording host function, and helpers that
// assemble a listing and create a named code object from it.
//
//   test::CodeFixture fx;
//   test::CodeSpec spec;
//   spec.listing = "...";
//   quon::CObjectRecord* record = fx.CreateCode(0xC0DE, spec);
//   quon::CCodeObject* code = quon::GetCodeObject(record);

#include "engine/core/database/data_file_types.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/script/vm/call_arena.h"
#include "engine/script/vm/environment.h"
#include "engine/script/vm/evaluator.h"
#include "engine/script/host/host_function_registry.h"
#include "engine/script/code/script_code.h"
#include "engine/script/code/script_parameter.h"
#include "engine/script/code/script_parameter_map.h"
#include "engine/script/host/script_intrinsics.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tools/script/script_assembler.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace test {

/// What the recording host function saw on its last call.
struct RecordedCall {
    int calls = 0;
    std::vector<zor::Value> arguments;
    quon::CObjectRecord* firstObject = nullptr;   ///< element 0 of the handle in argument 0
    std::uint32_t handleCount = 0;                ///< element count of that handle
    uint64_t arenaCapacity = 0;                   ///< bytes of the run's call arena
    const void* debugInfo = nullptr;              ///< the running evaluator's debug information
};
inline RecordedCall g_recorded;

/// "quon::test::Record": keeps its arguments; resolves argument 0 as an object handle.
inline uint16_t RecordArguments(zor::CHostCallContext* context) {
    ++g_recorded.calls;
    g_recorded.arguments.assign(context->GetArgumentCount(), zor::Value{});
    if (!context->GetArguments(g_recorded.arguments.data())) return 0xFFFF;
    g_recorded.firstObject = nullptr;
    g_recorded.handleCount = 0;
    auto* run = static_cast<zor::ScriptRunRecord*>(context->GetUserData());
    g_recorded.arenaCapacity = run != nullptr ? run->capacity : 0;
    g_recorded.debugInfo = context->GetEvaluator()->GetDebugInformation();
    int32_t handle = 0;
    if (run != nullptr && !g_recorded.arguments.empty() && g_recorded.arguments[0].GetInteger(&handle)) {
        if (const zor::ScriptHandleRecord* record = zor::FindHandleRecord(run, handle)) {
            g_recorded.handleCount = zor::HandleCountOf(record->typeCode);
            if (void* element = zor::ResolveHandleElement(run, handle, 0, 8)) {
                g_recorded.firstObject = *static_cast<quon::CObjectRecord**>(element);
            }
        }
    }
    return 0;
}

inline constexpr uint32_t kRecordHash = quon::HostFunctionTypePathHash("quon::test::Record");
inline constexpr uint32_t kNoCallbackHash = quon::HostFunctionTypePathHash("quon::test::NoCallback");
inline const quon::HostFunctionDeclaration kRecordDeclaration{"quon::test::Record", "*_", &RecordArguments, ""};
inline const quon::HostFunctionDeclaration kNoCallbackDeclaration{"quon::test::NoCallback", "_", nullptr, ""};

/// One code object to create.
struct CodeSpec {
    std::string listing;                       ///< assembled when `image` is empty
    std::vector<uint8_t> image;
    std::vector<uint8_t> debugInfo;
    std::vector<uint32_t> referredCode;
    std::vector<uint32_t> hostFunctions;
    std::vector<uint32_t> referredObjects;
    std::optional<std::array<uint8_t, 8>> parameters;
    bool withByteCode = true;
};

/// A property value over bytes the caller keeps alive.
inline quon::PropertyValue MakeValue(uint32_t elementType, uint32_t count, const char* name, const void* data) {
    quon::PropertyValue v;
    v.typeCode = quon::MakeTypeCode(elementType, count);
    v.nameHash = quon::TypePathHash(name);
    v.name = name;
    v.data = data;
    return v;
}

class CodeFixture {
public:
    /// `extraTypes`: further types the test needs registered with the script types.
    explicit CodeFixture(std::initializer_list<quon::ITypeInfo*> extraTypes = {}) {
        quon::CQuonSystem* system = System();
        EXPECT_TRUE(system->BeginTypeRegistration(64));
        for (quon::ITypeInfo* type : extraTypes) EXPECT_TRUE(quon::RegisterTypeInfo(system, type->GetHash(), type));
        for (quon::ITypeInfo* type : {static_cast<quon::ITypeInfo*>(&fx.root), static_cast<quon::ITypeInfo*>(&fx.object),
                                      static_cast<quon::ITypeInfo*>(&fx.thing), static_cast<quon::ITypeInfo*>(&behavior),
                                      static_cast<quon::ITypeInfo*>(&param), static_cast<quon::ITypeInfo*>(&map),
                                      static_cast<quon::ITypeInfo*>(&binaryFile)}) {
            EXPECT_TRUE(quon::RegisterTypeInfo(system, type->GetHash(), type));
        }
        EXPECT_TRUE(quon::RegisterScriptFolderTypeInfos(system));
        EXPECT_TRUE(quon::RegisterScriptHostFunction<kRecordHash>(system, kRecordDeclaration));
        EXPECT_TRUE(quon::RegisterScriptHostFunction<kNoCallbackHash>(system, kNoCallbackDeclaration));
        EXPECT_TRUE(quon::RegisterFrameObjectTypeInfo(system));
        EXPECT_TRUE(quon::RegisterParallelObjectTypeInfo(system));
        EXPECT_TRUE(quon::RegisterMap2DObjectTypeInfo(system));
        EXPECT_TRUE(quon::RegisterTimelineFolderTypeInfo(system));
        EXPECT_TRUE(quon::RegisterTimelineScriptObjectTypeInfo(system));
        EXPECT_TRUE(quon::RegisterCodeObjectTypeInfo(system));
        EXPECT_TRUE(system->CloseTypeRegistration());
        environment = zor::CEnvironment::Create(&fx.services.Allocator());
        EXPECT_TRUE(quon::SetScriptEnvironment(system, environment));
        g_recorded = RecordedCall{};
    }
    ~CodeFixture() {
        // Newest first: a code object holds references on the objects it was made after.
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            if (*it != nullptr) (*it)->Release(nullptr, System());
        }
        records.clear();
        quon::SetScriptEnvironment(System(), nullptr);
        if (environment != nullptr) environment->Destroy();
    }
    CodeFixture(const CodeFixture&) = delete;
    CodeFixture& operator=(const CodeFixture&) = delete;

    quon::CQuonSystem* System() { return fx.system.get(); }
    uint64_t Used() { return fx.services.Allocator().GetUsedSize(); }

    /// Creates an object of `type` from `values`; when it exists and `name` is not 0,
    /// registers it under `name`. The fixture releases it at the end.
    quon::CObjectRecord* Create(quon::IObjectTypeInfo* type, const std::vector<quon::PropertyValue>& values,
                                uint32_t name = 0) {
        quon::PropertyValueList list{static_cast<uint32_t>(values.size()), values.data()};
        quon::CObjectRecord* record = System()->CreateObject(nullptr, type, &list, 0);
        if (record == nullptr) return nullptr;
        records.push_back(record);
        if (name != 0) {
            quon::CObjectHandle& handle = handles.emplace_back();
            handle.target = record;
            EXPECT_TRUE(quon::RegisterObjectName(System(), nullptr, name, &handle));
        }
        return record;
    }

    /// The values of a code object as a database would give them.
    std::vector<quon::PropertyValue> CodeValues(const CodeSpec& spec) {
        std::vector<uint8_t>& image = storage.emplace_back(spec.image);
        if (image.empty() && spec.withByteCode) {
            tools::ScriptAssembler assembler;
            EXPECT_TRUE(assembler.Assemble(spec.listing)) << assembler.Error();
            image = assembler.Image();
        }
        std::vector<quon::PropertyValue> values;
        if (spec.withByteCode) values.push_back(MakeValue(quon::E_PropertyUInt8, uint32_t(image.size()), "ByteCode", image.data()));
        if (!spec.debugInfo.empty()) {
            values.push_back(MakeValue(quon::E_PropertyUInt8, uint32_t(spec.debugInfo.size()), "DebugInfo", spec.debugInfo.data()));
        }
        const auto words = [&](const std::vector<uint32_t>& list, const char* name) {
            if (list.empty()) return;
            values.push_back(MakeValue(quon::E_PropertyUInt32, uint32_t(list.size()), name, list.data()));
        };
        words(spec.referredCode, "ReferredScriptCode");
        words(spec.hostFunctions, "ReferredHostFunction");
        words(spec.referredObjects, "ReferredObjectHashArray");
        if (spec.parameters) {
            values.push_back(MakeValue(quon::E_PropertyUInt8, 8, "EvaluatorParameters", spec.parameters->data()));
        }
        return values;
    }

    quon::CObjectRecord* CreateCode(uint32_t name, const CodeSpec& spec) {
        return Create(quon::GetCodeObjectTypeInfo(), CodeValues(spec), name);
    }

    // Declared before the system, so they outlive its shutdown.
    TestType behavior{"Behavior", quon::kCodeParentBehaviorHash, {quon::kObjectTypeHash}};
    TestType param{"Param", quon::kParamFolderTypeHash, {quon::kObjectTypeHash}};
    TestType map{"Map", quon::kMapFolderTypeHash, {quon::kObjectTypeHash}};
    quon::CBinaryFileTypeInfo binaryFile;
    std::deque<quon::CObjectHandle> handles;
    std::deque<std::vector<uint8_t>> storage;
    QuonSystemFixture fx;
    zor::CEnvironment* environment = nullptr;
    std::vector<quon::CObjectRecord*> records;
};

}  // namespace test
