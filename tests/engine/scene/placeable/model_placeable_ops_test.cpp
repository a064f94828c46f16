// Tests of engine/scene/placeable/model_placeable_ops.cpp: the record a model draws with, the
// variant index and its holder, the value triple and factors down the attachment tree (a
// cycle ends the walk), and the release of attached effects and sound handles on a system.

#include "engine/scene/placeable/model_placeable_ops.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/core/object_ops/property_ops.h"
#include "engine/core/task/list_container.h"
#include "engine/effect/effect_instance.h"
#include "engine/scene/placeable/effect_placeable_ops.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace model_placeable_ops_test {

using quon::SModelPlaceableParts;

struct Holder final : quon::VariantHolder {
    void OnVariantChanged(std::uint32_t index) override { changes.push_back(index); }
    std::vector<std::uint32_t> changes;
};

/// A model with three variants.
struct VariantModel {
    VariantModel() {
        resource.instance = &table;
        table.variantCount = 3;
        table.drawRecords = draws;
        table.holderEntries = entries;
        model.flags = SModelPlaceableParts::kHasVariants;
        model.resource = &resource;
        model.variantHolder = &holder;
    }
    quon::CObjectRecord resource, variantRecords[3], overrideRecord;
    quon::CObjectRecord* draws[3] = {&variantRecords[0], &variantRecords[1], &variantRecords[2]};
    int entryTokens[3] = {};
    void* entries[3] = {&entryTokens[0], nullptr, &entryTokens[2]};
    quon::SModelVariantTable table;
    Holder holder;
    SModelPlaceableParts model;
};

TEST(ModelPlaceableOps, DrawResourceChoosesOverrideBaseOrVariant) {
    VariantModel v;
    quon::CObjectRecord base;
    SModelPlaceableParts plain;
    plain.resource = &base;
    EXPECT_EQ(quon::GetModelDrawResource(&plain, nullptr, nullptr), &base);
    plain.resource = nullptr;
    EXPECT_EQ(quon::GetModelDrawResource(&plain, nullptr, nullptr), nullptr);

    v.model.variantIndex = 1.7f;
    EXPECT_EQ(quon::GetModelDrawResource(&v.model, nullptr, nullptr), &v.variantRecords[1]);
    v.model.variantIndex = 3.0f;  // past the table (set directly, not through the setter)
    EXPECT_EQ(quon::GetModelDrawResource(&v.model, nullptr, nullptr), nullptr);
    v.model.variantIndex = 0.0f;

    v.model.overrideRecord = &v.overrideRecord;
    v.model.flags2 = SModelPlaceableParts::kOverrideSelected;
    EXPECT_EQ(quon::GetModelDrawResource(&v.model, nullptr, nullptr), &v.variantRecords[0]) << "flag bit 0 clear";
    v.model.flags |= SModelPlaceableParts::kOverrideAllowed;
    const quon::SModelDrawPass forcing{quon::SModelDrawPass::kForceBase}, plainPass{};
    EXPECT_EQ(quon::GetModelDrawResource(&v.model, nullptr, &plainPass), &v.overrideRecord);
    EXPECT_EQ(quon::GetModelDrawResource(&v.model, nullptr, &forcing), &v.variantRecords[0]);
    v.model.variantHolder = nullptr;
    EXPECT_EQ(quon::GetModelDrawResource(&v.model, nullptr, &forcing), &v.overrideRecord) << "no holder: no forcing";
}

TEST(ModelPlaceableOps, VariantIndexIsClampedAndTheHolderHearsOfChangesOnce) {
    VariantModel v;
    struct Case {
        float x;
        float stored;
    };
    for (const Case& c : {Case{-3.0f, 0.0f}, Case{1.5f, 1.5f}, Case{7.0f, 2.0f}, Case{2.0f, 2.0f}}) {
        quon::SetModelVariantIndex(&v.model, nullptr, c.x);
        EXPECT_EQ(v.model.variantIndex, c.stored) << c.x;
    }
    // -3 stored 0 (no move from 0), 1.5 then 2: the same index twice is heard once.
    EXPECT_EQ(v.holder.changes, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(v.holder.currentEntry, &v.entryTokens[2]);
    quon::SetModelVariantIndex(&v.model, nullptr, 1.0f);
    EXPECT_EQ(v.holder.currentEntry, &v.entryTokens[2]) << "variant 1 has no entry: the holder keeps its own";

    SModelPlaceableParts plain;
    Holder holder;
    plain.variantHolder = &holder;
    quon::SetModelVariantIndex(&plain, nullptr, 5.0f);
    EXPECT_EQ(plain.variantIndex, 0.0f);
    EXPECT_TRUE(holder.changes.empty());
}

TEST(ModelPlaceableOps, TriplesAndFactorsReachTheTreeAndStopAtACycle) {
    // root -> a -> b -> a (a cycle); root -> null.
    SModelPlaceableParts root, a, b;
    quon::CObjectRecord aRecord, bRecord;
    aRecord.instance = &a;
    bRecord.instance = &b;
    quon::CObjectRecord* rootChildren[] = {&aRecord, nullptr};
    quon::CObjectRecord* aChildren[] = {&bRecord};
    quon::CObjectRecord* bChildren[] = {&aRecord};
    root.children = {rootChildren, 2};
    a.children = {aChildren, 1};
    b.children = {bChildren, 1};
    float rootFactors[2] = {}, aFactors[2] = {}, bFactors[1] = {};
    root.factors = rootFactors, root.factorCount = 2;
    a.factors = aFactors, a.factorCount = 2;
    b.factors = bFactors, b.factorCount = 1;

    quon::SetModelValueTriple(&root, 1, 2, 3, false);
    EXPECT_EQ(root.values[2], 3u);
    EXPECT_EQ(a.values[0], 0u);
    quon::SetModelValueTriple(&root, 4, 5, 6, true);
    EXPECT_EQ(a.values[1], 5u);
    EXPECT_EQ(b.values[2], 6u);

    struct Case {
        float x;
        float stored;
    };
    for (const Case& c : {Case{1.5f, 1.0f}, Case{-0.5f, 0.0f}, Case{0.25f, 0.25f}}) {
        quon::SetModelClampedFactor(&root, nullptr, c.x, true, 0);
        EXPECT_EQ(rootFactors[0], c.stored);
        EXPECT_EQ(bFactors[0], c.stored);
    }
    // Index 1 lies past b's factors: b is left alone, the others take it.
    bFactors[0] = 9.0f;
    quon::SetModelClampedFactor(&root, nullptr, 0.5f, true, 1);
    EXPECT_EQ(aFactors[1], 0.5f);
    EXPECT_EQ(bFactors[0], 9.0f);
}

/// A type whose objects take the instance the test gives them and leave it to the test.
class OwnedInstanceType final : public test::TestType {
public:
    using TestType::TestType;
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord* record,
                const quon::PropertyValueList*) override {
        record->instance = next;
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord* record) override {
        ++destroys;
        record->instance = nullptr;
    }
    void* next = nullptr;
};

struct Handles final : quon::IActiveHandles {
    void StopActiveHandles(quon::CQuonSystem*) override { ++stops; }
    void ReleaseHandleIds(quon::CQuonSystem*) override { ++idReleases; }
    int stops = 0;
    int idReleases = 0;
};

struct Emitter final : jxgl::IEffectEmitter {
    void Start() override {}
    void TakeValue(float) override {}
    void TakeParameter(std::uint32_t, float) override {}
    bool IsAlive() const override { return alive; }
    bool alive = true;
};

/// An effect placeable with one instance of one emitter, playing or finished.
struct Effect {
    explicit Effect(bool playing, std::uint32_t flags = 0) {
        emitter.alive = playing;
        instance.emitters = emitters;
        instance.emitterCount = 1;
        instance.playing = true;
        set.count = 1;
        set.instances = instances;
        parts.instanceSet = &set;
        parts.flags = flags;
    }
    Emitter emitter;
    jxgl::IEffectEmitter* emitters[1] = {&emitter};
    jxgl::EffectInstance instance;
    jxgl::EffectInstance* instances[1] = {&instance};
    quon::SEffectInstanceSet set;
    quon::SEffectPlaceableParts parts;
};

class ReleaseAttachmentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &effectType, &handlesType, &derivedHandlesType,
                          &containerType, &otherType});
    }
    ~ReleaseAttachmentsTest() override {
        if (container != nullptr) container->Clear(nullptr, fixture.system.get());
        for (quon::CObjectRecord* record : held) record->Release(nullptr, fixture.system.get());
    }
    /// A new object of `type` over `instance`; the test holds one reference, the caller's
    /// list another.
    quon::CObjectRecord* Make(OwnedInstanceType& type, void* instance) {
        type.next = instance;
        quon::CObjectRecord* record = fixture.system->CreateObject(nullptr, &type, nullptr, 0);
        record->AddRef();
        held.push_back(record);
        return record;
    }
    void MakeContainer() {
        container = std::make_unique<quon::CArrayListContainerObject>(containerSlots, 8, 0, 0, nullptr);
        containerHandle.target = Make(containerType, container.get());
        ASSERT_TRUE(quon::RegisterObjectName(fixture.system.get(), nullptr, quon::kLingeringEffectContainerName,
                                             &containerHandle));
    }

    // The types outlive the system that lists them.
    OwnedInstanceType effectType{"WorldPQ", quon::kEffectWorldPQTypeHash, {quon::kObjectTypeHash}};
    OwnedInstanceType handlesType{"ActiveHandles", quon::kSoundActiveHandlesTypeHash, {quon::kObjectTypeHash}};
    OwnedInstanceType derivedHandlesType{"Derived", 0x1234567u, {quon::kSoundActiveHandlesTypeHash}};
    OwnedInstanceType containerType{"List", 0x7654321u, {quon::kObjectTypeHash}};
    OwnedInstanceType otherType{"Other", 0x1111111u, {quon::kObjectTypeHash}};
    test::QuonSystemFixture fixture;
    quon::CObjectRecord* containerSlots[8] = {};
    std::unique_ptr<quon::CArrayListContainerObject> container;
    quon::CObjectHandle containerHandle;
    std::vector<quon::CObjectRecord*> held;
};

TEST_F(ReleaseAttachmentsTest, EffectsLeaveBothListsStillPlayingOnesForTheContainer) {
    MakeContainer();
    Effect playing(true), finished(false), playingDying(true, quon::SEffectPlaceableParts::kDiesWithModel),
        playingKept(true), restarting(false);
    restarting.parts.playsLeft = -1;
    int notAnEffect = 0;
    quon::CObjectRecord* first[] = {Make(effectType, &playing.parts), Make(otherType, &notAnEffect), nullptr,
                                    Make(effectType, &finished.parts), Make(effectType, &restarting.parts)};
    quon::CObjectRecord* second[] = {Make(effectType, &playingDying.parts), Make(effectType, &playingKept.parts)};
    SModelPlaceableParts model;
    model.effects[0] = {first, 5};
    model.effects[1] = {second, 2};
    quon::CObjectRecord* const other = first[1];

    quon::ReleaseModelAttachments(&model, fixture.system.get(), quon::kReleaseEffects);
    EXPECT_EQ(model.effects[0].count, 2u);
    EXPECT_EQ(first[0], other) << "what is not an effect stays, in order";
    EXPECT_EQ(first[1], nullptr);
    EXPECT_EQ(model.effects[1].count, 0u);
    // playing, restarting (first list) and playingKept (second) outlive the model.
    ASSERT_EQ(container->Count(), 3u);
    EXPECT_EQ(container->At(0)->instance, &playing.parts);
    EXPECT_EQ(container->At(1)->instance, &restarting.parts);
    EXPECT_EQ(container->At(2)->instance, &playingKept.parts);
    for (quon::CObjectRecord* record : held) {
        // The list's reference went back: the test's own and the container's remain.
        if (record->instance == &finished.parts || record->instance == &playingDying.parts) {
            EXPECT_EQ(record->GetRefCount(), 1u);
        }
        if (record->instance == &playing.parts) {
            EXPECT_EQ(record->GetRefCount(), 2u);
        }
    }
    other->Release(nullptr, fixture.system.get());  // the list's
}

TEST_F(ReleaseAttachmentsTest, WithoutTheContainerEveryEffectIsReleased) {
    Effect playing(true);
    quon::CObjectRecord* first[] = {Make(effectType, &playing.parts)};
    SModelPlaceableParts model;
    model.effects[0] = {first, 1};
    quon::ReleaseModelAttachments(&model, fixture.system.get(), quon::kReleaseEffects | quon::kReleaseSoundHandles);
    EXPECT_EQ(model.effects[0].count, 0u);
    EXPECT_EQ(held[0]->GetUserCount(), 1u);
}

TEST_F(ReleaseAttachmentsTest, SoundHandlesOfTheListsAndTheModelAreStoppedAndCleared) {
    Handles own, listed, derived;
    int notHandles = 0;
    quon::CObjectRecord* sounds[] = {Make(handlesType, &listed), Make(otherType, &notHandles),
                                     Make(derivedHandlesType, &derived), nullptr};
    quon::CObjectRecord* const other = sounds[1];
    SModelPlaceableParts model;
    model.soundLists[1] = {sounds, 4};
    model.activeHandles = Make(handlesType, &own);

    quon::ReleaseModelAttachments(&model, fixture.system.get(), quon::kReleaseEffects);
    EXPECT_EQ(own.stops, 0) << "effects only";
    quon::ReleaseModelAttachments(&model, fixture.system.get(), quon::kReleaseSoundHandles);
    for (const Handles* h : {&own, &listed, &derived}) {
        EXPECT_EQ(h->stops, 1);
        EXPECT_EQ(h->idReleases, 1);
    }
    EXPECT_EQ(sounds[0], nullptr);
    EXPECT_EQ(sounds[1], other);
    EXPECT_EQ(sounds[2], nullptr);
    EXPECT_EQ(model.activeHandles, nullptr);
    other->Release(nullptr, fixture.system.get());  // the list's
    for (quon::CObjectRecord* record : held) EXPECT_EQ(record->GetUserCount(), 1u);
}

} // namespace model_placeable_ops_test
