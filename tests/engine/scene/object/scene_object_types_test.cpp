// The generic scene object types: paths and parents, creation defaults, normalisation and
// clamps, the objects each keeps (and gives back), failed creates that leave every count and
// byte as they were, and the transform-only behaviours of Null, GlobalEmpty and Release.

#include "engine/scene/object/scene_object_types.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/scene/object/scene_objects.h"
#include "engine/scene/placeable/empty_type_info.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace scene_object_types_test {

// Property values by name.
class Values {
public:
    Values& Word(const char* name, std::uint32_t value, std::uint32_t type = 5) { return Words(name, {value}, type); }
    Values& Words(const char* name, std::vector<std::uint32_t> words, std::uint32_t type = 5) {
        m_words.push_back(std::move(words));
        return Add(name, type, static_cast<std::uint32_t>(m_words.back().size()), m_words.back().data());
    }
    Values& Floats(const char* name, std::vector<float> floats) {
        m_floats.push_back(std::move(floats));
        return Add(name, 8, static_cast<std::uint32_t>(m_floats.back().size()), m_floats.back().data());
    }
    Values& Byte(const char* name, std::uint8_t byte) {
        m_bytes.push_back({byte});
        return Add(name, 1, 1, m_bytes.back().data());
    }
    quon::PropertyValueList List() const { return {static_cast<std::uint32_t>(m_values.size()), m_values.data()}; }

private:
    Values& Add(const char* name, std::uint32_t type, std::uint32_t count, const void* data) {
        m_values.push_back({quon::MakeTypeCode(type, count), quon::TypePathHash(name), name, 1, data});
        return *this;
    }
    std::deque<std::vector<std::uint32_t>> m_words;
    std::deque<std::vector<float>> m_floats;
    std::deque<std::vector<std::uint8_t>> m_bytes;
    std::vector<quon::PropertyValue> m_values;
};

template <class T>
T* Placeable(quon::CObjectRecord* record) {
    return static_cast<T*>(static_cast<quon::IPlaceable*>(record->instance));
}

class SceneObjects : public ::testing::Test {
protected:
    void SetUp() override {
        std::uint32_t count = 0;
        quon::IObjectTypeInfo* const* types = quon::GetSceneObjectTypeInfos(&count);
        ASSERT_TRUE(fixture.system->BeginTypeRegistration(64));
        quon::ITypeInfo* const own[] = {&fixture.root, &fixture.object, &fixture.thing, &object3D, &placeable, &effect};
        for (quon::ITypeInfo* type : own) ASSERT_TRUE(quon::RegisterTypeInfo(system(), type->GetHash(), type));
        for (std::uint32_t i = 0; i < count; ++i) ASSERT_TRUE(quon::RegisterTypeInfo(system(), types[i]->GetHash(), types[i]));
        ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    }
    void TearDown() override {
        for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) (*it)->Release(nullptr, system());
    }
    quon::CQuonSystem* system() { return fixture.system.get(); }
    quon::CObjectRecord* Create(std::uint32_t hash, const Values& values) {
        const quon::PropertyValueList list = values.List();
        quon::CObjectRecord* record = system()->CreateObject(nullptr, quon::GetSceneObjectTypeInfo(hash), &list, 0);
        if (record == nullptr) return nullptr;
        m_records.push_back(record);
        for (int i = 0; i < 8 && !record->ProceedSetup(nullptr, system()); ++i) {
        }
        return record;
    }
    // An object of `type` named `hash`.
    quon::CObjectRecord* Named(quon::IObjectTypeInfo* type, std::uint32_t hash, const Values& values = Values()) {
        const quon::PropertyValueList list = values.List();
        quon::CObjectRecord* record = system()->CreateObject(nullptr, type, &list, 0);
        m_handles.emplace_back();
        m_handles.back().target = record;
        EXPECT_TRUE(quon::RegisterObjectName(system(), nullptr, hash, &m_handles.back()));
        m_records.push_back(record);
        return record;
    }
    void Drop(quon::CObjectRecord* record) {
        record->Release(nullptr, system());
        m_records.erase(std::find(m_records.begin(), m_records.end(), record));
    }

    // The types outlive the fixture, whose shutdown detaches them.
    test::TestType object3D{"3D", quon::kObject3DTypeHash, {quon::kObjectTypeHash}};
    test::TestType placeable{"Placeable", quon::kPlaceableTypeHash, {quon::kObject3DTypeHash}};
    test::TestType effect{"WorldPQ", 0xE736B039u, {quon::kPlaceableTypeHash}};
    test::QuonSystemFixture fixture;
    std::deque<quon::CObjectHandle> m_handles;
    std::vector<quon::CObjectRecord*> m_records;
};

TEST_F(SceneObjects, PathsHashesAndParents) {
    struct Row {
        const char* path;
        std::uint32_t hash;
    } rows[] = {
        {"TypeInfo::Object::3D::Placeable::GlobalEmpty", quon::kGlobalEmptyTypeHash},
        {"TypeInfo::Object::3D::Placeable::Null", quon::kNullTypeHash},
        {"TypeInfo::Object::3D::Placeable::Release", quon::kReleaseTypeHash},
        {"TypeInfo::Object::3D::Placeable::ColorBox", quon::kColorBoxTypeHash},
        {"TypeInfo::Object::3D::Placeable::ColorSphere", quon::kColorSphereTypeHash},
        {"TypeInfo::Object::3D::Placeable::GeometryScene", quon::kGeometrySceneTypeHash},
        {"TypeInfo::Object::3D::Placeable::GVDCollisionScene", quon::kGVDCollisionSceneTypeHash},
        {"TypeInfo::Object::3D::Placeable::UnionBox", quon::kUnionBoxTypeHash},
        {"TypeInfo::Object::3D::Placeable::Constraint", quon::kConstraintTypeHash},
        {"TypeInfo::Object::3D::Placeable::ProjectionMap", quon::kProjectionMapTypeHash},
        {"TypeInfo::Object::3D::Placeable::Octree", quon::kOctreeTypeHash},
        {"TypeInfo::Object::3D::Placeable::OctreeUpdatedContainer", quon::kOctreeUpdatedContainerTypeHash},
        {"TypeInfo::Object::3D::OctreeManager", quon::kOctreeManagerTypeHash},
        {"TypeInfo::Object::3D::StaticConstraintUtil", quon::kStaticConstraintUtilTypeHash},
        {"TypeInfo::Object::3D::VisibilitySetFlag", quon::kVisibilitySetFlagTypeHash},
        {"TypeInfo::Object::3D::VisibilitySet", quon::kVisibilitySetTypeHash},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(quon::TypePathHash(row.path), row.hash) << row.path;
        quon::IObjectTypeInfo* type = quon::GetSceneObjectTypeInfo(row.hash);
        ASSERT_NE(type, nullptr) << row.path;
        const char* name = nullptr;
        type->GetName(&name);
        const std::string path = row.path;
        EXPECT_EQ(path.substr(path.rfind(':') + 1), name);
        const bool placeableType = path.find("::Placeable::") != std::string::npos;
        EXPECT_EQ(type->GetParentHash(0), placeableType ? quon::kPlaceableTypeHash : quon::kObject3DTypeHash) << row.path;
        EXPECT_EQ(type->GetParentHash(1), 0u);
    }
    quon::PropertyDescriptor out[4];
    EXPECT_EQ(quon::GetSceneObjectTypeInfo(quon::kNullTypeHash)->GetLayoutDescriptors(out, 4, 0), 3u);
    EXPECT_EQ(out[2].annotation, quon::EmptyObjectScaleOffset());
    EXPECT_EQ(quon::GetSceneObjectTypeInfo(quon::kConstraintTypeHash)->GetDescriptors(out, 4, 15), 1u);
    EXPECT_EQ(out[0].nameHash, quon::TypePathHash("DirectOrientationGain"));
}

TEST_F(SceneObjects, TransformOnlyDefaultsAndNodes) {
    for (std::uint32_t hash : {quon::kNullTypeHash, quon::kGlobalEmptyTypeHash, quon::kReleaseTypeHash}) {
        quon::CObjectRecord* record = Create(hash, Values());
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->IsReady());
        auto* object = Placeable<quon::CEmptyObject>(record);
        EXPECT_EQ(object->m_rotation[2], -1.0f);
        EXPECT_EQ(object->m_scale[1], 1.0f);
    }
    Values v;
    v.Floats("WorldPosition", {1, 2, 3}).Floats("WorldQuaternion", {0, 0, 0, 0}).Floats("WorldScale", {2, 0, 2});
    auto* null = Placeable<quon::CNullObject>(Create(quon::kNullTypeHash, v));
    EXPECT_EQ(null->m_rotation[2], -1.0f) << "a zero quaternion takes the default rotation";
    EXPECT_EQ(null->m_scale[1], 1.1920929e-5f);
    quon::PlaceableSRT srt;
    EXPECT_FALSE(null->GetNodeSRT(1, &srt, 0));
    ASSERT_TRUE(null->GetNodeSRT(-1, &srt, 0));
    EXPECT_EQ(srt.position[1], 2.0f);
    quon::PlaceableSRT node;
    node.position[0] = 1.0f;
    node.rotation[3] = 1.0f;
    null->SetNodeSRT(&node, 0);
    null->SetNodeSRT(&node, 3);  // other nodes: nothing
    EXPECT_EQ(null->nodePosition[0], 1.0f);
    ASSERT_TRUE(null->GetNodeSRT(0, &srt, 0));
    // Node (1, 0, 0) scaled by the world scale 2 and turned half round about z: (-2, 0, 0).
    EXPECT_NEAR(srt.position[0], 1.0f - 2.0f, 1e-5f);
    EXPECT_EQ(srt.scale[0], 2.0f);

    auto* global = Placeable<quon::CGlobalEmptyObject>(Create(quon::kGlobalEmptyTypeHash, v));
    const quon::VectorSRT parent;
    EXPECT_FALSE(global->Attach(system(), -1, 0, &parent, false));
    EXPECT_EQ(global->GetAttachment(), nullptr);
    global->AddWorldPosition(quon::Vector4{1, 1, 1, 0});
    quon::Vector4 world{};
    global->GetWorldPosition(&world);
    EXPECT_EQ(world.x, 2.0f);
    EXPECT_FALSE(global->Flag40());
}

TEST_F(SceneObjects, ReleaseDrawGivesTheQueueBack) {
    auto* release = Placeable<quon::CReleaseObject>(Create(quon::kReleaseTypeHash, Values()));
    release->Draw(nullptr, system(), nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(release->queueCount, 0u) << "an empty queue draws nothing";
    quon::CObjectRecord* held = Named(&fixture.thing, 0x51);
    const std::uint32_t counts = held->counts.load();
    ASSERT_TRUE(release->Enqueue(system(), held));
    ASSERT_TRUE(release->Enqueue(system(), held));
    EXPECT_EQ(held->GetUserCount(), 3u);
    release->Draw(nullptr, system(), nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(release->queueCount, 0u);
    EXPECT_EQ(held->counts.load(), counts);
    // What is still queued goes back with the object.
    quon::CObjectRecord* record = Create(quon::kReleaseTypeHash, Values());
    ASSERT_TRUE(Placeable<quon::CReleaseObject>(record)->Enqueue(system(), held));
    Drop(record);
    EXPECT_EQ(held->counts.load(), counts);
}

TEST_F(SceneObjects, ColourShapes) {
    auto* box = Placeable<quon::CColorShapeObject>(Create(quon::kColorBoxTypeHash, Values()));
    EXPECT_EQ(box->color, 0xFFFFFFFFu);
    EXPECT_EQ(box->m_rotation[3], 1.0f) << "the box's plain default rotation";
    auto* sphere = Placeable<quon::CColorShapeObject>(Create(quon::kColorSphereTypeHash, Values()));
    EXPECT_EQ(sphere->m_scale[0], 100.0f);
    EXPECT_EQ(sphere->m_scale[2], 100.0f);
    Values v;
    v.Floats("Radius", {5}).Word("Color", 0x11223344);
    sphere = Placeable<quon::CColorShapeObject>(Create(quon::kColorSphereTypeHash, v));
    EXPECT_EQ(sphere->m_scale[1], 5.0f);
    EXPECT_EQ(sphere->color, 0x11223344u);
}

TEST_F(SceneObjects, GroupsKeepWhatTheyFindAndSplitEffects) {
    quon::CObjectRecord* model = Named(quon::GetSceneObjectTypeInfo(quon::kNullTypeHash), 0x61);
    quon::CObjectRecord* fx1 = Named(&effect, 0x62);
    Named(&effect, 0x63);
    Values scene;
    scene.Words("Placeables", {0x61, 0x6F, 0x62});
    quon::CObjectRecord* record = Create(quon::kGeometrySceneTypeHash, scene);
    ASSERT_NE(record, nullptr);
    auto* group = Placeable<quon::CPlaceableGroupObject>(record);
    EXPECT_EQ(group->found.count, 2u) << "the missing name is skipped";
    EXPECT_EQ(group->named, 3u);
    EXPECT_EQ(group->found.records[2], nullptr);
    EXPECT_EQ(group->found.records[15], nullptr) << "room for 16";
    EXPECT_EQ(model->GetUserCount(), 2u);

    Values box;
    box.Words("Placeables", {0x62, 0x61, 0x63});
    auto* union_ = Placeable<quon::CPlaceableGroupObject>(Create(quon::kUnionBoxTypeHash, box));
    EXPECT_EQ(union_->effects.count, 2u);
    EXPECT_EQ(union_->others.count, 1u);
    EXPECT_EQ(union_->others.records[0], model);
    EXPECT_EQ(union_->attachmentId, -1);
    const std::uint32_t before = fx1->counts.load();
    Drop(record);
    EXPECT_EQ(fx1->counts.load(), before - 0x10001u) << "each kept object given back once";
}

TEST_F(SceneObjects, ConstraintPacksMaskedFieldsAndNeedsItsNamedGains) {
    Values v;
    v.Word("ConstraintAxisPerm", 15).Byte("ConstraintIsPin", 1).Word("ConstraintFlag", 0xFF).Word("ConstraintType", 2)
        .Floats("RelativeQuaternion", {0, 0, 2, 0});
    auto* c = Placeable<quon::CConstraintObject>(Create(quon::kConstraintTypeHash, v));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ((c->packed >> 4) & 0xFu, 7u) << "the axis permutation keeps 3 bits";
    EXPECT_NE(c->packed & 0x100u, 0u);
    EXPECT_EQ(c->packed & 0x3u, 3u);
    EXPECT_EQ((c->packed >> 2) & 0x3u, 2u) << "the flag no longer spills into the type";
    EXPECT_EQ((c->packed >> 9) & 0x7u, 7u);
    EXPECT_EQ(c->relativeRotation[2], 1.0f);
    EXPECT_EQ(c->directPositionGain, -1.0f);

    quon::CObjectRecord* gain = Named(&fixture.thing, 0x71);
    const std::uint32_t counts = gain->counts.load();
    const std::uint64_t used = fixture.services.Allocator().GetUsedSize();
    Values missing;
    missing.Word("PositionGainObjectNameHash", 0x71).Word("OrientationGainObjectNameHash", 0x7F);
    EXPECT_EQ(Create(quon::kConstraintTypeHash, missing), nullptr);
    EXPECT_EQ(gain->counts.load(), counts);
    EXPECT_EQ(fixture.services.Allocator().GetUsedSize(), used);
}

TEST_F(SceneObjects, OctreeLimitsAndEntries) {
    Values huge;
    huge.Word("MaxPlaceables", 100000);
    EXPECT_EQ(Placeable<quon::COctreeObject>(Create(quon::kOctreeTypeHash, huge))->capacity, 65533u);
    const std::uint64_t used = fixture.services.Allocator().GetUsedSize();
    Values thin;
    thin.Floats("WorldScale", {0.5f, 1, 1});
    EXPECT_EQ(Create(quon::kOctreeTypeHash, thin), nullptr);
    Values none;
    none.Word("MaxPlaceables", 0);
    EXPECT_EQ(Create(quon::kOctreeTypeHash, none), nullptr);
    EXPECT_EQ(fixture.services.Allocator().GetUsedSize(), used);

    quon::CObjectRecord* a = Named(quon::GetSceneObjectTypeInfo(quon::kNullTypeHash), 0x81);
    quon::CObjectRecord* thing = Named(&fixture.thing, 0x82);
    const std::uint32_t aCounts = a->counts.load();
    const std::uint32_t thingCounts = thing->counts.load();
    Values v;
    v.Words("Placeables", {0x81, 0x82, 0x8F}).Words("Types", {0x80000001u, 1, 1}).Floats("WorldPosition", {10, 0, 0})
        .Floats("WorldScale", {100, 50, 100});
    quon::CObjectRecord* record = Create(quon::kOctreeTypeHash, v);
    auto* octree = Placeable<quon::COctreeObject>(record);
    ASSERT_EQ(octree->count, 1u) << "a plain object and a missing name are skipped";
    EXPECT_EQ(octree->entries[0].type, 0x80000001u);
    EXPECT_EQ(octree->boundsMax[0], 110.0f);
    EXPECT_EQ(thing->counts.load(), thingCounts);
    Drop(record);
    EXPECT_EQ(a->counts.load(), aCounts) << "every entry goes back, whatever its type bits";
}

constexpr float kWalkZero[3] = {0, 0, 0}, kWalkIdentity[4] = {0, 0, 0, 1}, kWalkOne[3] = {1, 1, 1};

TEST_F(SceneObjects, OctreeWalksTheBehaviourOfItsBit31ObjectsAndKeepsTheViewpoint) {
    struct Counting final : quon::CEmptyObject {
        Counting() : CEmptyObject(kWalkZero, kWalkIdentity, kWalkOne) {}
        void UpdateBehavior(quon::CQuonSystem*, quon::CObjectRecord* own, float elapsed) override {
            ++updates;
            lastOwn = own;
            lastElapsed = elapsed;
        }
        int updates = 0;
        quon::CObjectRecord* lastOwn = nullptr;
        float lastElapsed = 0.0f;
    } walkedOne, skipped;
    quon::CObjectRecord records[3];
    records[0].instance = static_cast<quon::IPlaceable*>(&walkedOne);
    records[1].instance = static_cast<quon::IPlaceable*>(&skipped);  // no bit 31
    // records[2] has no instance
    quon::SOctreeEntry entries[3] = {{&records[0], 0x80000001u}, {&records[1], 1u}, {&records[2], 0x80000000u}};
    quon::COctreeObject octree(kWalkZero, kWalkIdentity, kWalkOne);
    octree.entries = entries;
    octree.count = 3;
    octree.BehaviourWalk(nullptr, fixture.system.get(), nullptr, 2.5f);
    EXPECT_EQ(octree.walked, 1u);
    EXPECT_EQ(walkedOne.updates, 1);
    EXPECT_EQ(walkedOne.lastOwn, &records[0]);
    EXPECT_EQ(walkedOne.lastElapsed, 2.5f);
    EXPECT_EQ(skipped.updates, 0);
    quon::VectorSRT viewpoint;
    viewpoint.position = {1, 2, 3, 1};
    static_cast<quon::IOctreePlaceable&>(octree).UpdateViewpoint(nullptr, viewpoint);
    EXPECT_EQ(octree.viewpoint.position.y, 2.0f);
    octree.entries = nullptr;
    octree.count = 0;
}

TEST_F(SceneObjects, PlainObjects) {
    quon::CObjectRecord* placeableRecord = Named(&fixture.thing, 0x91);
    const std::uint32_t counts = placeableRecord->counts.load();
    Values missing;
    missing.Word("PlaceableObjectNameHash", 0x91).Word("ConstraintObjectNameHash", 0x9F);
    EXPECT_EQ(Create(quon::kStaticConstraintUtilTypeHash, missing), nullptr);
    EXPECT_EQ(placeableRecord->counts.load(), counts);
    Named(&fixture.thing, 0x92);
    Values both;
    both.Word("PlaceableObjectNameHash", 0x91).Word("ConstraintObjectNameHash", 0x92)
        .Words("AppendScriptArgumentObjectNameHash", {0x91, 0, 0x9F, 0, 0, 0, 0, 0});
    quon::CObjectRecord* util = Create(quon::kStaticConstraintUtilTypeHash, both);
    ASSERT_NE(util, nullptr);
    auto* u = static_cast<quon::CStaticConstraintUtilObject*>(util->instance);
    EXPECT_EQ(u->objectId, -1);
    EXPECT_EQ(u->arguments[0], placeableRecord);
    EXPECT_EQ(u->arguments[2], nullptr);
    EXPECT_TRUE(util->IsReady());

    EXPECT_EQ(static_cast<quon::CVisibilitySetFlagObject*>(Create(quon::kVisibilitySetFlagTypeHash, Values())->instance)
                  ->visible, 1u);
    Named(quon::GetSceneObjectTypeInfo(quon::kVisibilitySetFlagTypeHash), 0xA1);
    Values set;
    set.Words("VisibilitySetFlags", {0xA1, 0xAF});
    auto* s = static_cast<quon::CVisibilitySetObject*>(Create(quon::kVisibilitySetTypeHash, set)->instance);
    EXPECT_EQ(s->autoClear, 1u);
    ASSERT_EQ(s->flags.count, 2u);
    EXPECT_NE(s->flags.records[0], nullptr);
    EXPECT_EQ(s->flags.records[1], nullptr);

    auto* manager = static_cast<quon::COctreeManagerObject*>(Create(quon::kOctreeManagerTypeHash, Values())->instance);
    EXPECT_EQ(manager->capacity, 512u);
    auto* container = Placeable<quon::COctreeUpdatedContainerObject>(Create(quon::kOctreeUpdatedContainerTypeHash, Values()));
    EXPECT_EQ(container->capacity, 1024u);
    EXPECT_EQ(container->m_rotation[3], 1.0f);
}

} // namespace scene_object_types_test
