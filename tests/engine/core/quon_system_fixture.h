#pragma once
// Test support for the object system: a system object over core services in a test-owned
// block, and small type infos whose behaviour each test sets.
//
//   test::QuonSystemFixture fixture;                       // registry not opened yet
//   test::TestType root("TypeInfo", 0xEAA73D68, {});
//   fixture.Register({&root, &object, &thing});            // opens, registers, closes
//   CObjectRecord* record = fixture.system->CreateObject(nullptr, &thing, &values, 0);

#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/object/type_info.h"
#include "engine/core/object/type_path_hash.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace test {

/// An object type whose answers the test sets. Its instance is a heap int.
class TestType : public quon::IObjectTypeInfo {
public:
    TestType(std::string name, std::uint32_t hash, std::vector<std::uint32_t> parents)
        : m_name(std::move(name)), m_hash(hash), m_parents(std::move(parents)) {}

    std::vector<quon::PropertyDescriptor> descriptors;  ///< what GetDescriptors writes
    std::vector<quon::PropertyDescriptor> layout;       ///< what GetLayoutDescriptors writes
    bool nullType = false;
    bool attachResult = true;
    bool createResult = true;
    std::uint32_t setupStepsPerCall = 8;  ///< steps one ProceedSetup call completes
    bool setupFails = false;
    std::atomic<int> creates{0};
    std::atomic<int> argumentCreates{0};
    std::atomic<int> destroys{0};
    std::function<void()> onDestroy;  ///< run by each Destroy (empty: nothing)
    std::atomic<int> setupCalls{0};
    int attaches = 0;
    int detaches = 0;
    std::uint64_t lastArgument = 0;
    std::vector<quon::PropertyValue> lastValues;  ///< the values of the last Create
    std::vector<std::uint32_t> lastWords;         ///< the first u32 of each of them

    bool Attach(quon::CQuonSystem*) override {
        ++attaches;
        return attachResult;
    }
    void Detach(quon::CQuonSystem*) override { ++detaches; }
    std::uint32_t GetDescriptors(quon::PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        return Write(descriptors, out, maxCount, first);
    }
    const char** GetName(const char** out) override {
        *out = m_name.c_str();
        return out;
    }
    std::uint32_t GetHash() override { return m_hash; }
    std::uint32_t GetParentCount() override { return static_cast<std::uint32_t>(m_parents.size()); }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index < m_parents.size() ? m_parents[index] : 0; }
    bool IsNullType() override { return nullType; }
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord* record,
                const quon::PropertyValueList* values) override {
        ++creates;
        lastValues.clear();
        lastWords.clear();
        for (std::uint32_t i = 0; values != nullptr && i < values->count; ++i) {
            lastValues.push_back(values->values[i]);
            std::uint32_t word = 0;
            const std::uint32_t size = quon::GetPropertyValueSize(values->values[i].typeCode);
            if (values->values[i].data != nullptr) std::memcpy(&word, values->values[i].data, std::min<std::uint32_t>(4, size));
            lastWords.push_back(word);
        }
        if (!createResult) return false;
        record->instance = new int(42);
        return true;
    }
    bool CreateWithArgument(quon::CTaskContext* context, quon::CQuonSystem* system, quon::CObjectRecord* record,
                            const quon::PropertyValueList* values, std::uint64_t argument) override {
        ++argumentCreates;
        lastArgument = argument;
        return quon::IObjectTypeInfo::CreateWithArgument(context, system, record, values, argument);
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord* record) override {
        ++destroys;
        if (onDestroy) onDestroy();
        delete static_cast<int*>(record->instance);
        record->instance = nullptr;
    }
    bool RecordHook(quon::CObjectRecord*, quon::CQuonSystem*) override { return true; }
    std::uint32_t GetLayoutDescriptors(quon::PropertyDescriptor* out, std::uint32_t maxCount,
                                       std::uint32_t first) override {
        return Write(layout, out, maxCount, first);
    }
    bool ProceedSetup(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord*, std::uint32_t* step,
                      std::uint8_t* failed) override {
        ++setupCalls;
        if (setupFails) {
            *failed = 1;
            return false;
        }
        *step = std::min<std::uint32_t>(8, *step + setupStepsPerCall);
        return *step == 8;
    }
    bool ReadPropertyValue(quon::CObjectRecord*, std::uint32_t, quon::PropertyValueList*) override { return false; }

private:
    static std::uint32_t Write(const std::vector<quon::PropertyDescriptor>& from, quon::PropertyDescriptor* out,
                               std::uint32_t maxCount, std::uint32_t first) {
        std::uint32_t written = 0;
        while (written < maxCount && first + written < from.size()) {
            out[written] = from[first + written];
            ++written;
        }
        return written;
    }

    std::string m_name;
    std::uint32_t m_hash;
    std::vector<std::uint32_t> m_parents;
};

/// A descriptor as a type declares it (annotation: a shared empty text).
inline quon::PropertyDescriptor Declared(std::uint32_t typeCode, const char* name) {
    static const char kEmpty[] = "";
    return {typeCode, quon::TypePathHash(name), name, reinterpret_cast<std::uintptr_t>(kEmpty)};
}

/// A system object over core services in an 8 MiB block. The standard tree: TypeInfo,
/// TypeInfo::Object and TypeInfo::Object::Thing (the test's object type).
class QuonSystemFixture {
public:
    explicit QuonSystemFixture(std::uint32_t configFlags = 0, quon::CRendererBase* renderer = nullptr,
                               quon::CSoundSceneManagerBase* soundSceneManager = nullptr)
        : services(std::size_t{8} << 20) {
        quon::SQuonSystemSetup setup;
        setup.mainAllocator = &services.Allocator();
        setup.secondAllocator = &services.Allocator();
        setup.configFlags = configFlags;
        setup.renderer = renderer;
        setup.soundSceneManager = soundSceneManager;
        setup.objectCapacity = 64;
        system = std::make_unique<quon::CQuonSystem>(setup);
    }
    ~QuonSystemFixture() {
        if (system != nullptr) system->Shutdown();
        system.reset();
    }

    /// Opens the registry, registers every type under its own hash, closes it.
    void Register(std::initializer_list<quon::ITypeInfo*> types, std::uint32_t capacity = 64) {
        ASSERT_TRUE(system->BeginTypeRegistration(capacity));
        for (quon::ITypeInfo* type : types) ASSERT_TRUE(quon::RegisterTypeInfo(system.get(), type->GetHash(), type));
        ASSERT_TRUE(system->CloseTypeRegistration());
    }

    ServicesInBlock services;
    std::unique_ptr<quon::CQuonSystem> system;
    TestType root{"TypeInfo", quon::kRootTypeHash, {}};
    TestType object{"Object", quon::kObjectTypeHash, {quon::kRootTypeHash}};
    TestType thing{"Thing", quon::TypePathHash("TypeInfo::Object::Thing"), {quon::kObjectTypeHash}};
};

} // namespace test
