// Creates model placeables and the model's component objects from arbitrary property lists.
// The input is a type choice followed by value records {property choice, element type,
// count, bytes}; a property choice names one of the chosen type's properties or one of the
// model's extra values, and every value's data is a buffer of exactly its size. A few named
// objects exist for the values to refer to. A refused create leaves the heap as it was; an
// accepted object is set up, cloned (models), released, and gives every byte back.

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/model_placeable/model_component_types.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/model_placeable/model_placeable_type_info.h"
#include "engine/scene/model_placeable/object/records/model_placeable_types.h"
#include "fuzz/engine/core/fuzz_heap.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace model_placeable_fuzz {

using fuzz_heap::Check;

// A plain object type (a folder of the type tree, or the type of the named test objects).
class CPlainType final : public quon::IObjectTypeInfo {
public:
    CPlainType(const char* name, std::uint32_t hash, std::uint32_t parent) : m_name(name), m_hash(hash), m_parent(parent) {}
    std::uint32_t GetDescriptors(quon::PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override {
        *out = m_name;
        return out;
    }
    std::uint32_t GetHash() override { return m_hash; }
    std::uint32_t GetParentCount() override { return m_parent != 0 ? 1 : 0; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? m_parent : 0; }
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord* record, const quon::PropertyValueList*) override {
        record->instance = &m_payload;
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord* record) override { record->instance = nullptr; }
    bool RecordHook(quon::CObjectRecord*, quon::CQuonSystem*) override { return true; }
    std::uint32_t GetLayoutDescriptors(quon::PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    bool ProceedSetup(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord*, std::uint32_t* step,
                      std::uint8_t*) override {
        *step = 8;
        return true;
    }
    bool ReadPropertyValue(quon::CObjectRecord*, std::uint32_t, quon::PropertyValueList*) override { return false; }

private:
    const char* m_name;
    std::uint32_t m_hash;
    std::uint32_t m_parent;
    int m_payload = 0;
};

CPlainType g_root{"TypeInfo", quon::kRootTypeHash, 0};
CPlainType g_object{"Object", quon::kObjectTypeHash, quon::kRootTypeHash};
CPlainType g_3d{"3D", quon::kObject3DTypeHash, quon::kObjectTypeHash};
CPlainType g_placeable{"Placeable", quon::kPlaceableTypeHash, quon::kObject3DTypeHash};
CPlainType g_modelFolder{"Model", quon::kModelFolderTypeHash, quon::kPlaceableTypeHash};
CPlainType g_chain{"Chain", quon::kPlaceableChainTypeHash, quon::kPlaceableTypeHash};
CPlainType g_thing{"Thing", 0xF0220001u, quon::kObjectTypeHash};

// Names the values may refer to; each names a plain object.
const std::uint32_t kNames[] = {0x100, 0x101, 0x102, quon::kFallbackDisplaysetObjectHash,
                                quon::kDefaultPhysicsSceneObjectHash, quon::kVisibilitySetObjectHash};

struct SWorld {
    std::unique_ptr<quon::CQuonSystem> system = fuzz_heap::MakeSystem();
    std::deque<quon::CObjectHandle> handles;
    std::vector<quon::CObjectRecord*> named;

    SWorld() {
        Check(system->BeginTypeRegistration(64));
        quon::ITypeInfo* types[] = {&g_root, &g_object, &g_3d, &g_placeable, &g_modelFolder, &g_chain, &g_thing,
                                    quon::impl_jxgl::GetModelPlaceableTypeInfo()};
        for (quon::ITypeInfo* t : types) Check(quon::RegisterTypeInfo(system.get(), t->GetHash(), t));
        std::uint32_t count = 0;
        const std::uint32_t* hashes = quon::impl_jxgl::GetModelComponentTypeHashes(&count);
        for (std::uint32_t i = 0; i < count; ++i) {
            Check(quon::RegisterTypeInfo(system.get(), hashes[i], quon::impl_jxgl::GetModelComponentTypeInfo(hashes[i])));
        }
        Check(system->CloseTypeRegistration());
        for (std::uint32_t hash : kNames) {
            quon::CObjectRecord* record = system->CreateObject(nullptr, hash == 0x102 ? static_cast<quon::IObjectTypeInfo*>(&g_chain) : &g_thing, nullptr, 0);
            Check(record != nullptr);
            handles.emplace_back();
            handles.back().target = record;
            Check(quon::RegisterObjectName(system.get(), nullptr, hash, &handles.back()));
            named.push_back(record);
        }
    }
};

SWorld& World() {
    static SWorld world;
    return world;
}

// The type an input creates and the name hashes its property choices pick from.
quon::IObjectTypeInfo* TypeOf(std::uint8_t choice) {
    std::uint32_t count = 0;
    const std::uint32_t* hashes = quon::impl_jxgl::GetModelComponentTypeHashes(&count);
    const std::uint32_t pick = choice % (count + 1);
    if (pick == count) return quon::impl_jxgl::GetModelPlaceableTypeInfo();
    return quon::impl_jxgl::GetModelComponentTypeInfo(hashes[pick]);
}

std::uint32_t PropertyHash(quon::IObjectTypeInfo* type, std::uint8_t choice) {
    const std::uint32_t extras[] = {quon::kPulseKeyValueHash, quon::kPulseModeValueHash, quon::kPulseTimingBValueHash,
                                    quon::kPulseParamsBValueHash, quon::kPulseTimingAValueHash,
                                    quon::kPulseParamsAValueHash, quon::kAttachedTimeScaleValueHash};
    if (choice >= 0xF0) return extras[choice % 7];
    quon::PropertyDescriptor d;
    return type->GetDescriptors(&d, 1, choice % 64) == 1 ? d.nameHash : choice;
}

// Element types a value may carry: u8, s32, u32, f32.
std::uint32_t ElementOf(std::uint8_t choice) {
    const std::uint32_t types[] = {1, 4, 5, 8};
    return types[choice % 4];
}

} // namespace model_placeable_fuzz

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    // Records {property choice, element choice (0 u8, 1 s32, 2 u32, 3 f32), count, words}.
    auto record = [](std::vector<std::uint8_t>& seed, std::uint8_t property, std::uint8_t element,
                     std::vector<std::uint32_t> words) {
        seed.push_back(property);
        seed.push_back(element);
        seed.push_back(static_cast<std::uint8_t>(words.size()));
        for (std::uint32_t w : words) {
            for (int k = 0; k < 4; ++k) seed.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
        }
    };
    std::vector<std::uint8_t> model{8};  // the model placeable
    record(model, 0, 2, {0x100});
    record(model, 8, 2, {1, 2, 3});
    record(model, 2, 3, {0, 0, 0, 0});
    record(model, 17, 2, {0x101, 0x999});
    record(model, 36, 2, {0x102});
    record(model, 38, 2, {0x101});
    record(model, 34, 2, {1, 2, 3, 4, 5});
    seeds->push_back(model);
    std::vector<std::uint8_t> sorted{6};  // Sorted
    record(sorted, 0, 2, {0x100, 0x101});
    record(sorted, 1, 2, {5, 1});
    seeds->push_back(sorted);
    std::vector<std::uint8_t> illusion{2};  // ModelIllusionParams
    record(illusion, 0, 2, {7, 3, 5});
    record(illusion, 1, 3, {0x3F800000u, 0, 0});
    seeds->push_back(illusion);
    std::vector<std::uint8_t> bone{1};  // ManipulateBone
    record(bone, 1, 2, {0x100, 0x101, 0x999});
    record(bone, 4, 2, {9});
    seeds->push_back(bone);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace model_placeable_fuzz;
    if (size < 1) return 0;
    SWorld& world = World();
    quon::CQuonSystem* system = world.system.get();
    quon::IObjectTypeInfo* type = TypeOf(data[0]);
    std::deque<std::vector<std::uint8_t>> buffers;
    std::vector<quon::PropertyValue> values;
    static const char kAnnotation[] = "";
    std::size_t at = 1;
    while (at + 3 <= size && values.size() < 64) {
        const std::uint32_t hash = PropertyHash(type, data[at]);
        const std::uint32_t element = ElementOf(data[at + 1]);
        const std::uint32_t count = data[at + 2];
        at += 3;
        const std::size_t bytes = std::size_t{count} * (element == 1 ? 1 : 4);
        buffers.emplace_back(bytes + 1, 0);
        const std::size_t take = std::min(bytes, size - at);
        if (take > 0) std::memcpy(buffers.back().data(), data + at, take);
        at += take;
        values.push_back({quon::MakeTypeCode(element, count), hash, "", reinterpret_cast<std::uintptr_t>(kAnnotation),
                          buffers.back().data()});
    }
    const quon::PropertyValueList list{static_cast<std::uint32_t>(values.size()), values.data()};
    const std::uint64_t used = fuzz_heap::Heap().GetUsedSize();
    quon::CObjectRecord* record = system->CreateObject(nullptr, type, &list, 0);
    if (record != nullptr) {
        for (int i = 0; i < 3 && !record->ProceedSetup(nullptr, system); ++i) {
        }
        if (type == quon::impl_jxgl::GetModelPlaceableTypeInfo() && record->instance != nullptr) {
            if (quon::CObjectRecord* copy = type->CloneObject(nullptr, system, record)) copy->Release(nullptr, system);
        }
        record->Release(nullptr, system);
    }
    for (quon::CObjectRecord* named : world.named) {
        Check(named->GetRefCount() == 1 && named->GetUserCount() == 1);
    }
    Check(fuzz_heap::Heap().GetUsedSize() == used);
    return 0;
}
