#pragma once
// Test support for the model placeable: a system with the model's type tree registered
// (TypeInfo::Object::3D::Placeable with its Model and Chain folders, the model type and the
// component types), named test objects, and property value lists built by name.
//
//   model_placeable_test::ModelFixture f;
//   f.Named(f.displayset, 0x100);                     // an object named 0x100
//   CObjectRecord* r = f.Create(Values().U32("DisplaysetObjectNameHash", {0x100}));

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"
#include "engine/physics/collision/world/collision_system.h"
#include "engine/physics/entity/physics_entity_unit.h"
#include "engine/scene/display/displayset_catalogue.h"
#include "engine/scene/display/displayset_instance.h"
#include "engine/scene/display/model_displayset.h"
#include "engine/scene/environment/displayset_hash_conversion_table.h"
#include "engine/scene/placeable/empty_object.h"
#include "engine/scene/model_placeable/model_component_types.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/model_placeable/model_placeable_type_info.h"
#include "engine/scene/model_placeable/object/records/model_placeable_types.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

namespace model_placeable_fixture {

using quon::CObjectRecord;

/// Property values of a create, named by their text.
class Values {
public:
    Values& U32(const char* name, std::vector<std::uint32_t> words) { return Add(quon::TypePathHash(name), name, 5, words.data(), words.size()); }
    Values& U8(const char* name, std::uint8_t value) {
        std::uint32_t word = value;
        return Add(quon::TypePathHash(name), name, 1, &word, 1, 1);
    }
    Values& S32(const char* name, std::int32_t value) { return Add(quon::TypePathHash(name), name, 4, &value, 1); }
    Values& F32(const char* name, std::vector<float> floats) { return Add(quon::TypePathHash(name), name, 8, floats.data(), floats.size()); }
    /// A value named by its hash only (the extra values outside every table).
    Values& Extra(std::uint32_t hash, std::uint32_t type, std::uint32_t count) {
        std::vector<std::uint32_t> zero(std::max<std::uint32_t>(count, 1), 0);
        return Add(hash, "", type, zero.data(), count);
    }
    quon::PropertyValueList List() const { return {static_cast<std::uint32_t>(m_list.size()), m_list.data()}; }

private:
    Values& Add(std::uint32_t hash, const char* name, std::uint32_t type, const void* data, std::size_t count,
                std::size_t size = 4) {
        m_storage->emplace_back(std::max<std::size_t>(count * size, 16));
        if (count > 0) std::memcpy(m_storage->back().data(), data, count * size);
        static const char kAnnotation[] = "";
        m_list.push_back({quon::MakeTypeCode(type, static_cast<std::uint32_t>(count)), hash, name,
                          reinterpret_cast<std::uintptr_t>(kAnnotation), m_storage->back().data()});
        return *this;
    }
    std::shared_ptr<std::deque<std::vector<std::uint8_t>>> m_storage = std::make_shared<std::deque<std::vector<std::uint8_t>>>();
    std::vector<quon::PropertyValue> m_list;
};

/// A physics entity unit whose body and key the test sets before creating it.
class EntityType : public test::TestType {
public:
    EntityType() : test::TestType("EntityUnit", 0xC48ECC39u, {quon::kObjectTypeHash}) {}
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record, const quon::PropertyValueList*) override {
        auto* unit = new quon::CPhysicsEntityUnit();
        unit->body = nextBody;
        unit->bodyKey = nextKey;
        record->instance = unit;
        return true;
    }
    void Destroy(quon::CTaskContext* context, quon::CQuonSystem* system, CObjectRecord* record) override {
        auto* unit = static_cast<quon::CPhysicsEntityUnit*>(record->instance);
        unit->SetHeldRecord(nullptr, context, system);
        delete unit;
        record->instance = nullptr;
    }
    void* nextBody = nullptr;
    std::uint32_t nextKey = 0;
};

/// A displayset hash conversion table mapping `key` to `converted`.
class TableType : public test::TestType,
                  public quon::IDisplaysetHashConversionTableTypeInfo,
                  public quon::IDisplaysetHashConversionTable {
public:
    TableType() : test::TestType("Table", 0xC0DE0010u, {quon::kObjectTypeHash}) {}
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record, const quon::PropertyValueList*) override {
        record->instance = static_cast<quon::IDisplaysetHashConversionTable*>(this);
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record) override { record->instance = nullptr; }
    const quon::IDisplaysetHashConversionTable* ConversionTableOf(const CObjectRecord& record) const override {
        return static_cast<const quon::IDisplaysetHashConversionTable*>(record.instance);
    }
    std::uint32_t Convert(std::uint32_t keyHash) const override { return keyHash == key ? converted : 0; }
    std::uint32_t key = 0;
    std::uint32_t converted = 0;
};

/// A displayset instance with a box the test sets.
class BoxDisplayset final : public quon::DisplaysetInstance {
public:
    void GetDrawItems(std::uint32_t, float, const quon::DrawItem** items, std::uint32_t* count) override {
        *items = nullptr;
        *count = 0;
    }
    bool GetLocalBounds(float* outMin, float* outMax) override {
        if (!hasBox) return false;
        for (int k = 0; k < 3; ++k) {
            outMin[k] = min[k];
            outMax[k] = max[k];
        }
        return true;
    }
    bool hasBox = true;
    float min[3] = {-1.0f, -1.0f, -1.0f};
    float max[3] = {1.0f, 1.0f, 1.0f};
};

/// Displaysets of a kind the model binds no pose for; each instance a BoxDisplayset.
class BoxDisplaysetType : public test::TestType {
public:
    BoxDisplaysetType(const char* name, std::uint32_t hash) : test::TestType(name, hash, {quon::k3DFolderTypeHash}) {}
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record, const quon::PropertyValueList*) override {
        auto* box = new BoxDisplayset();
        last = box;
        record->instance = static_cast<quon::DisplaysetInstance*>(box);
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record) override {
        delete static_cast<BoxDisplayset*>(static_cast<quon::DisplaysetInstance*>(record->instance));
        record->instance = nullptr;
    }
    BoxDisplayset* last = nullptr;  ///< the instance made last
};

/// A chain placeable whose instance is a CEmptyObject at (1, 2, 3).
class PlaceableChildType : public test::TestType {
public:
    PlaceableChildType() : test::TestType("Child", 0xC0DE0200u, {quon::kPlaceableChainTypeHash}) {}
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record, const quon::PropertyValueList*) override {
        const float position[3] = {1, 2, 3}, rotation[4] = {0, 0, 0, 1}, scale[3] = {1, 1, 1};
        record->instance = static_cast<quon::IPlaceable*>(new quon::CEmptyObject(position, rotation, scale));
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem* system, CObjectRecord* record) override {
        auto* object = static_cast<quon::CEmptyObject*>(static_cast<quon::IPlaceable*>(record->instance));
        object->ReleaseAttachment(system);
        delete object;
        record->instance = nullptr;
    }
};

/// The process's collision system for one test: the running one, or one made (and released)
/// here.
class CollisionSystemScope {
public:
    explicit CollisionSystemScope(jxgl::IMemoryAllocator* allocator) : system(jxgl::GetCollisionSystem()) {
        if (system == nullptr) {
            system = jxgl::CreateCollisionSystem(allocator, 1, nullptr, 64, false, nullptr);
            own = true;
        }
    }
    ~CollisionSystemScope() {
        if (own && system != nullptr) system->Release();
    }
    CollisionSystemScope(const CollisionSystemScope&) = delete;
    CollisionSystemScope& operator=(const CollisionSystemScope&) = delete;
    jxgl::CCollisionSystem* system;
    bool own = false;
};

/// A Model displayset without resources (its instance as the create would leave it); the
/// test sets the members it needs. The type must outlive the fixture's system.
class BareModelDisplaysetType : public test::TestType {
public:
    BareModelDisplaysetType() : test::TestType("Model", quon::kModelDisplaysetTypeHash, {quon::k3DFolderTypeHash}) {}
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record, const quon::PropertyValueList*) override {
        last = new quon::ModelDisplaysetInstance();
        record->instance = static_cast<quon::DisplaysetInstance*>(last);
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record) override {
        delete static_cast<quon::ModelDisplaysetInstance*>(static_cast<quon::DisplaysetInstance*>(record->instance));
        record->instance = nullptr;
    }
    quon::ModelDisplaysetInstance* last = nullptr;
};

/// The system with the model family registered and a place for named test objects.
class ModelFixture {
public:
    ModelFixture() {
        using quon::impl_jxgl::GetModelComponentTypeInfo;
        fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &object3D, &placeable, &modelFolder, &chain,
                          &displayset, &destruction, &chainChild, &effect, &entity, &table, &placeableChild,
                          quon::impl_jxgl::GetModelPlaceableTypeInfo(),
                          GetModelComponentTypeInfo(quon::kClothCollisionTypeHash),
                          GetModelComponentTypeInfo(quon::kManipulateBoneTypeHash),
                          GetModelComponentTypeInfo(quon::kModelIllusionParamsTypeHash),
                          GetModelComponentTypeInfo(quon::kModelRenderPartsSetTypeContainerTypeHash),
                          GetModelComponentTypeInfo(quon::kModelPropertyAnimationTypeHash),
                          GetModelComponentTypeInfo(quon::kModelPropertyTypeHash),
                          GetModelComponentTypeInfo(quon::kSortedContainerTypeHash),
                          GetModelComponentTypeInfo(quon::kInstancesContainerTypeHash)});
    }
    ~ModelFixture() {
        for (CObjectRecord* r : created) {
            if (r != nullptr) r->Release(nullptr, system);
        }
        for (CObjectRecord* r : named) r->Release(nullptr, system);
    }
    /// An object of `type` registered under `hash`; the fixture keeps one reference.
    CObjectRecord* Named(test::TestType& type, std::uint32_t hash) {
        CObjectRecord* record = system->CreateObject(nullptr, &type, nullptr, 0);
        RegisterName(record, hash);
        named.push_back(record);
        return record;
    }
    /// Registers `record` under `hash` (the fixture does not take a reference).
    void RegisterName(CObjectRecord* record, std::uint32_t hash) {
        handles.emplace_back();
        handles.back().target = record;
        EXPECT_TRUE(quon::RegisterObjectName(system, nullptr, hash, &handles.back()));
    }
    /// A model made from `values`, released by the fixture (null when the create fails).
    CObjectRecord* Create(const Values& values) {
        const quon::PropertyValueList list = values.List();
        CObjectRecord* record = system->CreateObject(nullptr, quon::impl_jxgl::GetModelPlaceableTypeInfo(), &list, 0);
        if (record != nullptr) created.push_back(record);
        return record;
    }
    /// An object of component type `hash` made from `values`, released by the fixture.
    CObjectRecord* CreateComponent(std::uint32_t hash, const Values& values) {
        const quon::PropertyValueList list = values.List();
        CObjectRecord* record =
            system->CreateObject(nullptr, quon::impl_jxgl::GetModelComponentTypeInfo(hash), &list, 0);
        if (record != nullptr) created.push_back(record);
        return record;
    }
    /// Releases a model made by Create now.
    void Release(CObjectRecord* record) {
        auto it = std::find(created.begin(), created.end(), record);
        if (it != created.end()) *it = nullptr;
        record->Release(nullptr, system);
    }
    static quon::impl_jxgl::CModelPlaceable* Model(CObjectRecord* record) {
        return quon::impl_jxgl::CModelPlaceable::FromRecord(record);
    }

    // The types outlive the system, which detaches them when it shuts down.
    test::TestType object3D{"3D", quon::k3DFolderTypeHash, {quon::kObjectTypeHash}};
    test::TestType placeable{"Placeable", quon::kPlaceableTypeHash, {quon::k3DFolderTypeHash}};
    test::TestType modelFolder{"Model", quon::kModelFolderTypeHash, {quon::kPlaceableTypeHash}};
    test::TestType chain{"Chain", quon::kPlaceableChainTypeHash, {quon::kPlaceableTypeHash}};
    /// A displayset of a kind the model does not bind a pose for.
    BoxDisplaysetType displayset{"Plain", 0xC0DE0050u};
    BoxDisplaysetType destruction{"DestructionModel", quon::kDestructionModelDisplaysetTypeHash};
    test::TestType chainChild{"ChainChild", 0xC0DE0001u, {quon::kPlaceableChainTypeHash}};
    test::TestType effect{"Effect", 0xC0DE0002u, {quon::kPlaceableTypeHash}};
    EntityType entity;
    TableType table;
    PlaceableChildType placeableChild;
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
    std::deque<quon::CObjectHandle> handles;
    std::vector<CObjectRecord*> named, created;
};

} // namespace model_placeable_fixture
