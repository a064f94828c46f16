// Creating a model placeable from its values: the defaults, the values it normalises and
// counts, the objects it resolves (with the fallbacks), the references it keeps and gives
// back (also when the create fails), the members it derives, and cloning a live model.

#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/scene/model_placeable/object/records/model_record_list.h"
#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace model_creation_test {

using model_placeable_fixture::ModelFixture;
using model_placeable_fixture::Values;
using quon::CObjectRecord;
using quon::impl_jxgl::CModelPlaceable;

constexpr std::uint32_t kDisplayset = 0x100, kOther = 0x101, kScene = 0x200, kDefaultScene = 0xF43035BEu,
                        kFallback = 0x8611B1F0u;

Values WithDisplayset() { return Values().U32("DisplaysetObjectNameHash", {kDisplayset}); }

class ModelCreation : public testing::Test, public ModelFixture {};

TEST_F(ModelCreation, OnlyADisplaysetGivesTheDefaults) {
    CObjectRecord* ds = Named(displayset, kDisplayset);
    CObjectRecord* record = Create(WithDisplayset());
    ASSERT_NE(record, nullptr);
    CModelPlaceable* m = Model(record);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->displaysetRecord, ds);
    EXPECT_EQ(ds->GetUserCount(), 2u) << "the fixture's and the model's";
    const float rotation[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    EXPECT_EQ(std::memcmp(m->worldRotation, rotation, sizeof(rotation)), 0);
    EXPECT_EQ(m->worldScale[0], 1.0f);
    EXPECT_EQ(m->worldScale[2], 1.0f);
    EXPECT_EQ(m->partsSet, -1.0f);
    EXPECT_EQ(m->expressionAnimationFrame, -1);
    EXPECT_EQ(m->boundingCollisionGroupId, 1u);
    EXPECT_EQ(m->previewVisibilitySet, -1);
    EXPECT_EQ(m->physicsSceneRecord, nullptr);
    EXPECT_EQ(m->physicsEntityList, nullptr);
    EXPECT_EQ(m->partMask[3], ~0ull);
    EXPECT_EQ(m->fadePerView[15], 1.0f);
    EXPECT_EQ(m->renderFlags, 0u);
    EXPECT_EQ(m->selectRenderParts, nullptr);
    EXPECT_EQ(record->state.load() & 0x0FF00000u, 0x0C000000u) << "steps 0 to 5 pending, 6 and 7 done";
    EXPECT_FALSE(record->IsReady());
}

TEST_F(ModelCreation, WorldQuaternionIsStoredAtUnitLength) {
    Named(displayset, kDisplayset);
    struct Case {
        std::vector<float> given;
        float stored[4];
    };
    const Case cases[] = {
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{0, 3, 0, 4}, {0, 0.6f, 0, 0.8f}},
        {{0, 0, 0, 0}, {0, 0, -1, 0}},  // a zero quaternion takes the default rotation
    };
    for (const Case& c : cases) {
        CModelPlaceable* m = Model(Create(WithDisplayset().F32("WorldQuaternion", c.given)));
        ASSERT_NE(m, nullptr);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(m->worldRotation[k], c.stored[k]) << k;
    }
}

TEST_F(ModelCreation, RenderPartSelectionCountsByItsLowEightBits) {
    Named(displayset, kDisplayset);
    struct Case {
        std::uint32_t count;
        bool copied;
        std::uint32_t flagBits;
    };
    for (const Case& c : {Case{256, false, 0}, Case{257, true, 1}, Case{3, true, 3}}) {
        std::vector<std::uint32_t> ids(c.count);
        for (std::uint32_t i = 0; i < c.count; ++i) ids[i] = i + 7;
        CModelPlaceable* m = Model(Create(WithDisplayset().U32("SelectRenderParts", ids)));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->selectRenderParts != nullptr, c.copied) << c.count;
        EXPECT_EQ((m->renderFlags >> 8) & 0xFFu, c.flagBits) << c.count;
        if (c.copied) {
            EXPECT_EQ(m->selectRenderParts[c.count - 1], c.count + 6) << "every id copied";
        }
    }
}

TEST_F(ModelCreation, MaterialReplacementPairs) {
    Named(displayset, kDisplayset);
    CModelPlaceable* flat = Model(Create(WithDisplayset().U32("MaterialReplacementNameHash", {1, 2, 3, 4, 5})));
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->materialReplacementPairCount, 2u);
    EXPECT_EQ(flat->materialReplacement[4], 5u) << "the odd last value is copied";
    CModelPlaceable* single = Model(Create(WithDisplayset().U32("MaterialReplacementNameHash", {9})));
    EXPECT_EQ(single->materialReplacement, nullptr);
    CModelPlaceable* table = Model(Create(WithDisplayset()
                                              .U32("MaterialReplacementNameHash", {1, 2, 3, 4})
                                              .U32("MaterialReplacementNameHashes", {10, 20})
                                              .U32("MaterialReplacementObjectNames", {11, 21})));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->materialReplacementPairCount, 2u);
    const std::uint32_t interleaved[4] = {10, 11, 20, 21};
    EXPECT_EQ(std::memcmp(table->materialReplacement, interleaved, sizeof(interleaved)), 0);
}

TEST_F(ModelCreation, AdditionalModelArraysOfDifferentLengthsReferenceNothing) {
    Named(displayset, kDisplayset);
    std::vector<quon::SResourceTableRecord> records;
    for (std::uint32_t h : {0x700u, 0x701u, 0x702u}) records.push_back({h, 0xAAAA, 3u << 24});
    ASSERT_TRUE(system->GetResourceManager().BuildTable(system, records.data(), 3));
    CModelPlaceable* uneven = Model(Create(WithDisplayset()
                                               .U32("AdditionalModelObjectDatabaseResourceHashArray", {0x700, 0x701, 0x702})
                                               .U32("AdditionalModelObjectDatabaseEntryHashArray", {1, 2})));
    ASSERT_NE(uneven, nullptr);
    EXPECT_EQ(uneven->additionalModelCount, 0u);
    EXPECT_EQ(system->FindResourceByHash(0x700)->GetRefCount(), 0u);
    CObjectRecord* even = Create(WithDisplayset()
                                     .U32("AdditionalModelObjectDatabaseResourceHashArray", {0x700, 0, 0x702})
                                     .U32("AdditionalModelObjectDatabaseEntryHashArray", {1, 2, 3}));
    ASSERT_NE(even, nullptr);
    EXPECT_EQ(Model(even)->additionalModelCount, 3u);
    EXPECT_EQ(Model(even)->additionalModelEntryHashes[2], 3u);
    EXPECT_EQ(system->FindResourceByHash(0x700)->GetRefCount(), 1u);
    EXPECT_EQ(system->FindResourceByHash(0x701)->GetRefCount(), 0u);
    Release(even);
    EXPECT_EQ(system->FindResourceByHash(0x700)->GetRefCount(), 0u) << "the record's list gave it back";
}

TEST_F(ModelCreation, TheSceneFallsBackToTheDefaultSceneOnlyForPhysicsUsers) {
    CObjectRecord* scene = Named(fixture.thing, kDefaultScene);
    Named(displayset, kDisplayset);
    EXPECT_EQ(Model(Create(WithDisplayset()))->physicsSceneRecord, nullptr);
    CObjectRecord* resource = Named(fixture.thing, 0x300);
    CModelPlaceable* withResource = Model(Create(WithDisplayset().U32("ResourcePhysicsObjectNameHash", {0x300})));
    EXPECT_EQ(withResource->physicsSceneRecord, scene);
    EXPECT_EQ(withResource->resourcePhysicsRecord, resource);
    CObjectRecord* named = Named(fixture.thing, kScene);
    CModelPlaceable* explicitScene = Model(Create(WithDisplayset().U32("PhysSceneObjectNameHash", {kScene})));
    EXPECT_EQ(explicitScene->physicsSceneRecord, named);
    EXPECT_EQ(explicitScene->resourcePhysicsRecord, nullptr);
}

TEST_F(ModelCreation, EntityUnitsWithBodiesAreFiledByKeyAndHoldTheScene) {
    CObjectRecord* scene = Named(fixture.thing, kScene);
    Named(displayset, kDisplayset);
    int bodies[2];
    entity.nextBody = &bodies[0];
    entity.nextKey = 9;
    CObjectRecord* a = Named(entity, 0x600);
    entity.nextBody = nullptr;
    CObjectRecord* bodiless = Named(entity, 0x601);
    entity.nextBody = &bodies[1];
    entity.nextKey = 4;
    CObjectRecord* b = Named(entity, 0x602);
    CObjectRecord* record = Create(WithDisplayset()
                                       .U32("PhysSceneObjectNameHash", {kScene})
                                       .U32("PhysEntityObjectNameHash", {0x600, 0x601, 0x999, 0x602}));
    ASSERT_NE(record, nullptr);
    quon::CModelRecordList* list = Model(record)->physicsEntityList;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 2u);
    EXPECT_EQ(list->GetAt(0), b);
    EXPECT_EQ(list->GetAtWithKey(1, 9), a);
    EXPECT_EQ(static_cast<quon::CPhysicsEntityUnit*>(a->instance)->heldRecord, scene);
    EXPECT_EQ(static_cast<quon::CPhysicsEntityUnit*>(bodiless->instance)->heldRecord, nullptr);
    EXPECT_EQ(a->GetRefCount(), 2u) << "the list's own reference";
    EXPECT_EQ(a->GetUserCount(), 1u);
    Release(record);
    EXPECT_EQ(a->GetRefCount(), 1u);
}

TEST_F(ModelCreation, DisplaysetFallsBackToTheFixedObject) {
    CObjectRecord* fallback = Named(displayset, kFallback);
    CModelPlaceable* m = Model(Create(Values().U32("DisplaysetObjectNameHash", {0x999})));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->displaysetRecord, fallback);
    EXPECT_EQ(m->names.displayset, kFallback);
}

TEST(ModelCreationFailure, WithoutDisplaysetOrFallbackEveryReferenceGoesBack) {
    ModelFixture f;
    CObjectRecord* scene = f.Named(f.fixture.thing, kScene);
    CObjectRecord* dope = f.Named(f.fixture.thing, 0x400);
    CObjectRecord* script = f.Named(f.fixture.thing, 0x401);
    const std::uint64_t used = f.fixture.services.Allocator().GetUsedSize();
    EXPECT_EQ(f.Create(Values()
                           .U32("DisplaysetObjectNameHash", {0x999})
                           .U32("PhysSceneObjectNameHash", {kScene})
                           .U32("StaticDopeSheetObjectNameHash", {0x400, 0x400})
                           .U32("PoseScripCodeObjectNameHash", {0x401})
                           .U32("SelectRenderParts", {1, 2})),
              nullptr);
    for (CObjectRecord* r : {scene, dope, script}) {
        EXPECT_EQ(r->GetRefCount(), 1u);
        EXPECT_EQ(r->GetUserCount(), 1u);
    }
    EXPECT_EQ(f.fixture.services.Allocator().GetUsedSize(), used) << "every array returned";
}

TEST_F(ModelCreation, ObjectsResolvedButNotKeptAreGivenBack) {
    Named(displayset, kDisplayset);
    CObjectRecord* script = Named(fixture.thing, 0x401);
    CObjectRecord* textures = Named(fixture.thing, 0x402);
    CObjectRecord* record = Create(WithDisplayset()
                                       .U32("PoseScripCodeObjectNameHash", {0x401})
                                       .U32("AnimationTexturesObjectNameHash", {0x402}));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(script->GetUserCount(), 1u);
    EXPECT_EQ(textures->GetUserCount(), 1u);
}

TEST_F(ModelCreation, DestroyBringsEveryCountBackToItsBaseline) {
    std::vector<CObjectRecord*> objects = {Named(displayset, kDisplayset), Named(fixture.thing, kScene),
                                           Named(fixture.thing, 0x400), Named(fixture.thing, 0x402),
                                           Named(fixture.thing, 0x403), Named(displayset, 0x404),
                                           Named(chainChild, 0x405), Named(chainChild, 0x406),
                                           Named(fixture.thing, 0x407), Named(destruction, 0x408),
                                           Named(fixture.thing, quon::kCollisionVisualizerObjectHash),
                                           Named(fixture.thing, quon::kVisibilitySetObjectHash)};
    const std::uint64_t used = fixture.services.Allocator().GetUsedSize();
    CObjectRecord* record = Create(WithDisplayset()
                                       .U32("PhysSceneObjectNameHash", {kScene})
                                       .U32("StaticDopeSheetObjectNameHash", {0x400, 0x999, 0x400})
                                       .U32("ForcePartsSetObjectNameHash", {0x402})
                                       .U32("ExpressionAnimationDataObjectNameHash", {0x403})
                                       .U32("AppendDisplaysetObjectNameHash", {0x404, 0x999})
                                       .U32("ChildObjectNameHashArray", {0x405, 0x407, 0x406})
                                       .U32("ChildObjectOIDNameHashArray", {51, 52, 53})
                                       .U32("ModelPropertyAnimationHash", {0x402})
                                       .U32("DestructionDisplaysetObjectNameHash", {0x408})
                                       .U32("AdditionalRegisteredObjectArray", {0x407, 0x999})
                                       .U32("IsUnitBoneTranslation", {5})
                                       .U32("UpdateStepFlag", {1}));
    ASSERT_NE(record, nullptr);
    CModelPlaceable* m = Model(record);
    EXPECT_EQ(m->staticDopeSheetCount[0], 3u);
    EXPECT_EQ(m->staticDopeSheets[1], nullptr);
    EXPECT_EQ(m->staticDopeSheets[2], objects[2]);
    EXPECT_EQ(m->attachedDrawCount, 1u);
    EXPECT_EQ(m->attachedDraws[0]->serialNumber, 0xFFFFFFFFu);
    EXPECT_EQ(m->attachedDraws[0]->displaysetRecord, objects[5]);
    EXPECT_EQ(m->childObjectCount, 2u) << "0x407 is no chain";
    EXPECT_EQ(m->GetChildCount(), 2u);
    EXPECT_EQ(m->childObjectIds[0], 51u);
    EXPECT_EQ(m->childObjectIds[1], 53u) << "each child keeps the id given beside its name";
    EXPECT_EQ(m->destructionDisplaysetRecord, objects[9]);
    EXPECT_EQ(m->stateFlags & 1u, 1u);
    EXPECT_EQ(m->additionalRegisteredObjects[0], objects[8]) << "not a placeable: kept as it is";
    EXPECT_EQ(m->additionalRegisteredObjects[1], nullptr);
    EXPECT_EQ(m->unitBoneTranslations[0], 1u);
    EXPECT_EQ(m->unitBoneTranslations[1], 5u);
    ASSERT_NE(m->updateStepBuffer, nullptr);
    float f;
    std::memcpy(&f, m->updateStepBuffer + 80, 4);
    EXPECT_EQ(f, -1.0f);
    EXPECT_EQ(objects[2]->GetUserCount(), 3u) << "two dope-sheet slots";
    Release(record);
    for (CObjectRecord* r : objects) {
        EXPECT_EQ(r->GetRefCount(), 1u);
        EXPECT_EQ(r->GetUserCount(), 1u);
    }
    EXPECT_EQ(fixture.services.Allocator().GetUsedSize(), used);
}

TEST_F(ModelCreation, TheTableReplacesTheDisplaysetByKey) {
    table.key = 0x77;
    table.converted = kOther;
    CObjectRecord* tableRecord = Named(table, 0x500);
    CObjectRecord* first = Named(displayset, kDisplayset);
    CObjectRecord* other = Named(displayset, kOther);
    CModelPlaceable* converted = Model(Create(WithDisplayset()
                                                  .U32("DisplaysetHashConversionTableHash", {0x500})
                                                  .U32("DisplaysetHashConversionKeyHash", {0x77})));
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->displaysetRecord, other);
    EXPECT_EQ(first->GetUserCount(), 1u) << "the first displayset was given back";
    CModelPlaceable* unconverted = Model(Create(WithDisplayset()
                                                    .U32("DisplaysetHashConversionTableHash", {0x500})
                                                    .U32("DisplaysetHashConversionKeyHash", {0x78})));
    EXPECT_EQ(unconverted->displaysetRecord, first);
    EXPECT_EQ(tableRecord->GetUserCount(), 1u);
}

TEST_F(ModelCreation, ATableHashNamingAnObjectOfAnotherTypeConvertsNothing) {
    CObjectRecord* first = Named(displayset, kDisplayset);
    Named(displayset, kOther);
    CModelPlaceable* model = Model(Create(WithDisplayset()
                                              .U32("DisplaysetHashConversionTableHash", {kOther})
                                              .U32("DisplaysetHashConversionKeyHash", {0x77})));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->displaysetRecord, first);
}

TEST_F(ModelCreation, ExtraValuesSetThePulseAndTimeScaleBits) {
    Named(displayset, kDisplayset);
    Values all = WithDisplayset();
    all.Extra(quon::kPulseKeyValueHash, 4, 1).Extra(quon::kPulseModeValueHash, 4, 1);
    all.Extra(quon::kPulseTimingBValueHash, 8, 2).Extra(quon::kPulseParamsBValueHash, 8, 4);
    all.Extra(quon::kPulseTimingAValueHash, 8, 2).Extra(quon::kPulseParamsAValueHash, 8, 4);
    all.Extra(quon::kAttachedTimeScaleValueHash, 8, 1);
    CModelPlaceable* m = Model(Create(all));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->renderFlags & 0x30000000u, 0x30000000u);
    Values five = WithDisplayset();
    five.Extra(quon::kPulseKeyValueHash, 4, 1).Extra(quon::kPulseModeValueHash, 5, 1);  // wrong element type
    five.Extra(quon::kPulseTimingBValueHash, 8, 2).Extra(quon::kPulseParamsBValueHash, 8, 4);
    five.Extra(quon::kPulseTimingAValueHash, 8, 2).Extra(quon::kPulseParamsAValueHash, 8, 4);
    EXPECT_EQ(Model(Create(five))->renderFlags & 0x30000000u, 0u);
}

TEST_F(ModelCreation, ACloneCarriesTheLiveValues) {
    CObjectRecord* ds = Named(displayset, kDisplayset);
    Named(fixture.thing, 0x400);
    Named(chainChild, 0x405);
    CObjectRecord* record = Create(WithDisplayset()
                                       .F32("WorldPosition", {1, 2, 3})
                                       .U8("Flag", 0x8)
                                       .U32("SelectRenderParts", {4, 5})
                                       .U32("StaticDopeSheetObjectNameHash", {0x400})
                                       .U32("MaterialReplacementNameHash", {1, 2, 3, 4})
                                       .U32("ChildObjectNameHashArray", {0x405})
                                       .U32("ChildObjectOIDNameHashArray", {61})
                                       .U32("BehaviorHash", {0xBEEF})
                                       .F32("PartsSet", {2.0f}));
    ASSERT_NE(record, nullptr);
    Model(record)->SetWorldPosition(quon::Vector4{7, 8, 9, 1});
    Model(record)->groupMask = 0x55;
    CObjectRecord* copy = quon::impl_jxgl::GetModelPlaceableTypeInfo()->CloneObject(nullptr, system, record);
    ASSERT_NE(copy, nullptr);
    created.push_back(copy);
    CModelPlaceable* c = Model(copy);
    EXPECT_EQ(c->displaysetRecord, ds);
    EXPECT_EQ(c->worldPosition[0], 7.0f);
    EXPECT_EQ(c->groupMask, 0x55u);
    EXPECT_EQ(c->renderFlags & 0xFFFFu, 0x208u);
    EXPECT_EQ(c->selectRenderParts[1], 5u);
    EXPECT_EQ(c->staticDopeSheetCount[0], 1u);
    EXPECT_EQ(c->materialReplacementPairCount, 2u);
    EXPECT_EQ(c->materialReplacement[3], 4u);
    EXPECT_EQ(c->childObjectCount, 1u);
    EXPECT_EQ(c->childObjectIds[0], 61u);
    EXPECT_EQ(c->behaviorHash, 0xBEEFu);
    EXPECT_EQ(c->partsSet, 2.0f);
    EXPECT_NE(c->serialNumber, Model(record)->serialNumber);
}

TEST(ModelSerialNumbers, AreUniqueAcrossThreads) {
    constexpr int kThreads = 4, kEach = 2000;
    std::vector<std::vector<std::uint32_t>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&got, t] {
            for (int i = 0; i < kEach; ++i) got[t].push_back(quon::impl_jxgl::NextPlaceableSerialNumber());
        });
    }
    for (std::thread& t : threads) t.join();
    std::set<std::uint32_t> all;
    for (const auto& v : got) all.insert(v.begin(), v.end());
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
}

} // namespace model_creation_test
