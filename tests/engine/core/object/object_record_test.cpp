// Object records: the life cycle of the two counts, saturation at the 15-bit limits, the
// stepwise set-up, creation with property tables, the link property and lookups by name.

#include "engine/core/object/object_record.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/base/task_context.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace object_record_test {

namespace {

using quon::CObjectRecord;
using quon::MakeTypeCode;
using quon::PropertyValue;
using quon::PropertyValueList;

std::uint32_t Word(std::uint32_t refs, std::uint32_t users) { return refs | users << 16; }

class ObjectRecordTest : public ::testing::Test {
protected:
    void SetUp() override { fixture.Register({&fixture.root, &fixture.object, &fixture.thing}); }

    CObjectRecord* Create(std::uint64_t argument = 0) {
        return fixture.system->CreateObject(nullptr, &fixture.thing, nullptr, argument);
    }
    std::uint64_t Used() { return fixture.services.Allocator().GetUsedSize(); }

    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
};

TEST_F(ObjectRecordTest, LastReleaseDestroysTheInstanceAndFreesTheRecord) {
    const std::uint64_t before = Used();
    CObjectRecord* record = Create();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->counts.load(), Word(1, 1));
    EXPECT_EQ(record->state.load(), 0u);
    EXPECT_EQ(record->typeInfo, &fixture.thing);
    EXPECT_EQ(record->memoryKind, 1u);
    ASSERT_NE(record->instance, nullptr);
    EXPECT_EQ(record->AddRef(), 2u);
    EXPECT_EQ(record->counts.load(), Word(2, 2));
    EXPECT_EQ(record->Release(nullptr, system), 1u);
    EXPECT_EQ(fixture.thing.destroys, 0);
    EXPECT_EQ(record->Release(nullptr, system), 0u);
    EXPECT_EQ(fixture.thing.destroys, 1);
    EXPECT_EQ(Used(), before);
}

TEST_F(ObjectRecordTest, LookupReferenceKeepsTheRecordAfterTheInstanceIsGone) {
    const std::uint64_t before = Used();
    CObjectRecord* record = Create();
    quon::CObjectHandle handle;
    handle.target = record;
    ASSERT_TRUE(quon::RegisterObjectName(system, nullptr, 0xCAFE, &handle));
    EXPECT_EQ(record->handleChain, &handle);

    quon::CObjectHandle* found = system->FindObject(nullptr, 0xCAFE);
    ASSERT_EQ(found, &handle);
    EXPECT_EQ(quon::GetHandleTarget(found), record);
    EXPECT_EQ(record->counts.load(), Word(2, 1));
    // Giving a lookup back on a record held once restores (1, 1) and frees nothing.
    EXPECT_EQ(quon::ReleasePackedObjectRef(record, nullptr, system), 1u);
    EXPECT_EQ(record->counts.load(), Word(1, 1));

    ASSERT_EQ(system->FindObject(nullptr, 0xCAFE), &handle);
    EXPECT_EQ(record->Release(nullptr, system), 0u);  // (1, 0): instance destroyed, record kept
    EXPECT_EQ(fixture.thing.destroys, 1);
    EXPECT_EQ(record->instance, nullptr);
    EXPECT_EQ(record->counts.load(), Word(1, 0));
    quon::ReleaseObjectHandle(&handle, nullptr, system);  // (0, 0): detached and freed
    EXPECT_EQ(handle.target, nullptr);
    EXPECT_EQ(fixture.thing.destroys, 1);
    // The name table keeps its pool; only the record's memory came back.
    EXPECT_EQ(Used(), before);
    EXPECT_EQ(system->FindObject(nullptr, 0xCAFE), nullptr);  // the handle designates nothing now
}

TEST_F(ObjectRecordTest, AUserCountThatReachesTheLimitSticksAndTheObjectIsNeverFreed) {
    CObjectRecord* record = Create();
    // 32766 holders; two more AddRefs, the second past what 15 bits can count.
    record->counts.store(Word(0x7FFE, 0x7FFE));
    EXPECT_EQ(record->AddRef(), 0x7FFFu);
    EXPECT_NE(record->AddRef(), 0u) << "an AddRef always holds";
    EXPECT_EQ(record->counts.load(), Word(0x7FFF, 0x7FFF)) << "bits 15 and 31 stay clear";
    // The count no longer knows how many holders there are, so no release brings it down:
    // the holder whose AddRef did not count still finds the object alive.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(record->Release(nullptr, system), 0x7FFFu);
    quon::CObjectHandle handle;
    handle.target = record;
    EXPECT_TRUE(handle.Acquire(nullptr, system));
    EXPECT_EQ(quon::ReleasePackedObjectRef(record, nullptr, system), 0x7FFFu);
    EXPECT_EQ(record->counts.load(), Word(0x7FFF, 0x7FFF));
    EXPECT_EQ(fixture.thing.destroys, 0);
    EXPECT_NE(record->instance, nullptr);
    // The test hands the record back by hand (a saturated record is kept for the run).
    record->counts.store(Word(1, 1));
    record->Release(nullptr, system);
    EXPECT_EQ(fixture.thing.destroys, 1);
}

TEST_F(ObjectRecordTest, AReferenceCountAtTheLimitSticksWhileUsersStillCount) {
    const std::uint64_t before = Used();
    CObjectRecord* record = Create();
    // References saturated by lookups; the user count is still exact.
    record->counts.store(Word(0x7FFF, 1));
    quon::CObjectHandle handle;
    handle.target = record;
    EXPECT_TRUE(handle.Acquire(nullptr, system)) << "a lookup on a saturated record holds";
    EXPECT_EQ(quon::ReleasePackedObjectRef(record, nullptr, system), 0x7FFFu);
    EXPECT_EQ(record->AddRef(), 2u);
    EXPECT_EQ(record->counts.load(), Word(0x7FFF, 2));
    EXPECT_EQ(record->Release(nullptr, system), 1u);
    EXPECT_EQ(record->Release(nullptr, system), 0u);
    // The last user destroyed the instance; the record stays, its references uncountable.
    EXPECT_EQ(fixture.thing.destroys, 1);
    EXPECT_EQ(record->instance, nullptr);
    EXPECT_EQ(record->counts.load(), Word(0x7FFF, 0));
    EXPECT_GT(Used(), before);
    record->counts.store(Word(1, 0));
    quon::ReleasePackedObjectRef(record, nullptr, system);
    EXPECT_EQ(Used(), before);
}

TEST_F(ObjectRecordTest, ReleasesWithNothingToReleaseAreRefused) {
    CObjectRecord* record = Create();
    record->counts.store(Word(3, 0));
    EXPECT_EQ(record->Release(nullptr, system), 0u);
    EXPECT_EQ(record->counts.load(), Word(3, 0));
    record->counts.store(Word(2, 2));
    EXPECT_EQ(quon::ReleasePackedObjectRef(record, nullptr, system), 2u);  // no lookup reference held
    EXPECT_EQ(record->counts.load(), Word(2, 2));
    record->counts.store(Word(1, 1));
    record->Release(nullptr, system);
}

TEST_F(ObjectRecordTest, ArgumentChoosesTheCreateOperation) {
    CObjectRecord* plain = Create(0);
    EXPECT_EQ(fixture.thing.argumentCreates, 0);
    CObjectRecord* withArgument = Create(77);
    EXPECT_EQ(fixture.thing.argumentCreates, 1);
    EXPECT_EQ(fixture.thing.lastArgument, 77u);
    EXPECT_EQ(fixture.thing.creates, 2);  // the base forwards to Create
    plain->Release(nullptr, system);
    withArgument->Release(nullptr, system);
}

TEST_F(ObjectRecordTest, RefusedCreateLeavesNothingAllocated) {
    const std::uint64_t before = Used();
    fixture.thing.createResult = false;
    EXPECT_EQ(Create(), nullptr);
    EXPECT_EQ(system->CreateObject(nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(Used(), before);
}

TEST_F(ObjectRecordTest, SetupRunsInStepsUntilReady) {
    fixture.thing.setupStepsPerCall = 3;
    CObjectRecord* record = Create();
    EXPECT_FALSE(record->ProceedSetup(nullptr, system));  // steps 0..2
    EXPECT_EQ(record->state.load(), 0x7u << 20);
    EXPECT_FALSE(record->ProceedSetup(nullptr, system));  // steps 3..5
    EXPECT_TRUE(record->ProceedSetup(nullptr, system));   // steps 6..7
    EXPECT_EQ(record->state.load(), CObjectRecord::kStepMask);
    EXPECT_TRUE(record->IsReady());
    EXPECT_EQ(fixture.thing.setupCalls, 3);
    // Ready: answered at once, without the type and without touching the lock bit.
    EXPECT_TRUE(record->ProceedSetup(nullptr, system));
    EXPECT_EQ(fixture.thing.setupCalls, 3);
    std::uint32_t step = 99;
    EXPECT_FALSE(record->LockForSetup(nullptr, &step));
    EXPECT_EQ(step, 99u);
    EXPECT_EQ(record->state.load() & CObjectRecord::kSetupLock, 0u);
    record->Release(nullptr, system);
}

TEST_F(ObjectRecordTest, LockForSetupNamesTheFirstStepNotDone) {
    CObjectRecord* record = Create();
    record->state.store(0x0B00000u);  // steps 0, 1 and 3 done
    std::uint32_t step = 0;
    ASSERT_TRUE(record->LockForSetup(nullptr, &step));
    EXPECT_EQ(step, 2u);
    EXPECT_NE(record->state.load() & CObjectRecord::kSetupLock, 0u);
    record->FinishSetupSteps(3);
    EXPECT_EQ(record->state.load(), 0x0F00000u);  // lock released, other steps kept
    record->Release(nullptr, system);
}

TEST_F(ObjectRecordTest, FailedSetupDestroysTheInstanceAndCountsAsReady) {
    fixture.thing.setupFails = true;
    CObjectRecord* record = Create();
    EXPECT_TRUE(record->ProceedSetup(nullptr, system));
    EXPECT_EQ(fixture.thing.destroys, 1);
    EXPECT_EQ(record->instance, nullptr);
    EXPECT_TRUE(record->IsReady());
    EXPECT_EQ(record->state.load() & CObjectRecord::kSetupLock, 0u);
    EXPECT_TRUE(record->ProceedSetup(nullptr, system));
    EXPECT_EQ(fixture.thing.setupCalls, 1);
    record->Release(nullptr, system);
    EXPECT_EQ(fixture.thing.destroys, 1);  // never destroyed twice
}

TEST_F(ObjectRecordTest, FindObjectWithHashZeroAnswersNullWithoutLocking) {
    system->NameTableLock().store(quon::kExclusiveLockValue);  // a writer inside: a lookup would wait
    EXPECT_EQ(system->FindObject(nullptr, 0), nullptr);
    system->NameTableLock().store(0);
}

TEST_F(ObjectRecordTest, NameTableFindsEveryNameAcrossNodeSplits) {
    constexpr std::uint32_t kCount = 700;  // beyond the table's capacity of 64: it grows
    std::vector<CObjectRecord*> records;
    std::vector<quon::CObjectHandle> handles(kCount);
    for (std::uint32_t i = 0; i < kCount; ++i) {
        records.push_back(Create());
        handles[i].target = records.back();
        // Scattered hashes, inserted in an order unrelated to their sort order.
        ASSERT_TRUE(quon::RegisterObjectName(system, nullptr, (i * 2654435761u) | 1u, &handles[i]));
    }
    EXPECT_EQ(quon::GetObjectNameCount(system->GetNameTable()), kCount);
    for (std::uint32_t i = 0; i < kCount; ++i) {
        quon::CObjectHandle* found = system->FindObject(nullptr, (i * 2654435761u) | 1u);
        ASSERT_EQ(found, &handles[i]) << i;
        quon::ReleaseObjectHandle(found, nullptr, system);
    }
    EXPECT_EQ(system->FindObject(nullptr, 2), nullptr);
    EXPECT_FALSE(quon::RegisterObjectName(system, nullptr, 0, &handles[0]));
    for (CObjectRecord* record : records) record->Release(nullptr, system);
}

TEST(ObjectRecordCreators, TypedCreatorsPassTheirValuesToTheRegisteredType) {
    // Stands in for the render graph, task graph and scene database types.
    test::TestType systemFolder{"System", quon::TypePathHash("TypeInfo::Object::System"), {quon::kObjectTypeHash}};
    test::TestType taskGraph{"TaskGraph", quon::kTaskGraphTypeHash, {systemFolder.GetHash()}};
    test::TestType sceneDatabase{"SceneDatabase", quon::kSceneDatabaseTypeHash, {systemFolder.GetHash()}};
    taskGraph.descriptors = {test::Declared(MakeTypeCode(5, 1), "FileHash")};
    sceneDatabase.descriptors = {test::Declared(MakeTypeCode(5, 1), "FileHash"),
                                 test::Declared(MakeTypeCode(5, 1), "Flags")};
    test::QuonSystemFixture local;
    local.Register({&local.root, &local.object, &systemFolder, &taskGraph, &sceneDatabase});
    quon::CQuonSystem* s = local.system.get();

    EXPECT_EQ(s->CreateRenderGraphObject(nullptr, 5), nullptr);  // not registered
    CObjectRecord* graph = s->CreateTaskGraphObject(nullptr, 0xBD13A52Eu);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(taskGraph.lastValues.size(), 1u);
    EXPECT_EQ(taskGraph.lastValues[0].nameHash, quon::TypePathHash("FileHash"));
    EXPECT_EQ(taskGraph.lastWords[0], 0xBD13A52Eu);

    CObjectRecord* database = s->CreateSceneDatabaseObject(nullptr, 0x1234, 0x40000000u);
    ASSERT_NE(database, nullptr);
    ASSERT_EQ(sceneDatabase.lastValues.size(), 2u);
    EXPECT_EQ(sceneDatabase.lastWords[0], 0x1234u);
    EXPECT_EQ(sceneDatabase.lastValues[1].nameHash, quon::TypePathHash("Flags"));
    EXPECT_EQ(sceneDatabase.lastWords[1], 0x40000000u);
    graph->Release(nullptr, s);
    database->Release(nullptr, s);
}

// Records with their own property index.
class PropertyTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.thing.layout = {test::Declared(MakeTypeCode(8, 1), "Speed"), test::Declared(MakeTypeCode(4, 1), "Count")};
        fixture.thing.layout[0].annotation = 0;
        fixture.thing.layout[1].annotation = 4;
        fixture.thing.descriptors = fixture.thing.layout;
        fixture.Register({&fixture.root, &fixture.object, &fixture.thing});
    }
    test::QuonSystemFixture fixture{quon::kConfigPropertyTables};
    quon::CQuonSystem* system = fixture.system.get();
};

TEST_F(PropertyTableTest, DeclaredValuesAreNotCopied) {
    const float speed = 2.0f;
    const PropertyValue values[] = {{MakeTypeCode(8, 1), quon::TypePathHash("Speed"), "Speed", 1, &speed}};
    const PropertyValueList list{1, values};
    CObjectRecord* record = system->CreateObject(nullptr, &fixture.thing, &list, 0);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->propertyIndex, nullptr);
    EXPECT_EQ(record->propertyIndex->count, 2u);  // the layout descriptors only
    const quon::PropertyDescriptor* found = record->FindPropertyByHash(quon::TypePathHash("Count"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->typeCode & quon::kTypeCodeInRecord, 0u);
    EXPECT_EQ(found->annotation, 4u);
    record->Release(nullptr, system);
}

TEST_F(PropertyTableTest, ExtraAndMarkedValuesAreCopiedIntoTheRecord) {
    const float vector[4] = {1, 2, 3, 4};
    const std::uint8_t flag = 7;
    const std::uint32_t marked = 0xFEEDu;
    const PropertyValue values[] = {
        {MakeTypeCode(1, 1), quon::TypePathHash("Flag"), "Flag", 0, &flag},            // extra: no annotation
        {MakeTypeCode(10, 1), quon::TypePathHash("Colour"), "Colour", 0, vector},      // 16-byte aligned copy
        {MakeTypeCode(5, 1) | quon::kTypeCodeCopied, quon::TypePathHash("Marked"), "Marked", 1, &marked},
    };
    const PropertyValueList list{3, values};
    CObjectRecord* record = system->CreateObject(nullptr, &fixture.thing, &list, 0);
    ASSERT_NE(record, nullptr);
    const quon::SRecordPropertyIndex& index = *record->propertyIndex;
    ASSERT_EQ(index.count, 5u);
    for (std::uint32_t i = 1; i < index.count; ++i) EXPECT_LE(index.keys[i - 1], index.keys[i]);
    for (std::uint32_t i = 0; i < index.count; ++i) EXPECT_EQ(index.descriptors[i]->nameHash, index.keys[i]);

    const quon::PropertyDescriptor* colour = record->FindPropertyByHash(quon::TypePathHash("Colour"));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->typeCode, MakeTypeCode(10, 1) | 0xC0000000u);
    EXPECT_EQ(colour->annotation % 16, 0u);
    const auto* copy = static_cast<const float*>(record->GetPropertyAddress(*colour));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy) % 16, 0u);
    EXPECT_EQ(copy[3], 4.0f);
    const quon::PropertyDescriptor* flagCopy = record->FindPropertyByHash(quon::TypePathHash("Flag"));
    ASSERT_NE(flagCopy, nullptr);
    EXPECT_EQ(*static_cast<const std::uint8_t*>(record->GetPropertyAddress(*flagCopy)), 7);
    const quon::PropertyDescriptor* markedCopy = record->FindPropertyByHash(quon::TypePathHash("Marked"));
    ASSERT_NE(markedCopy, nullptr);
    EXPECT_EQ(*static_cast<const std::uint32_t*>(record->GetPropertyAddress(*markedCopy)), 0xFEEDu);
    EXPECT_EQ(record->FindPropertyByHash(quon::TypePathHash("Absent")), nullptr);
    record->Release(nullptr, system);
}

TEST_F(PropertyTableTest, ManyCopiedValuesAreSortedThroughScratchMemory) {
    constexpr std::uint32_t kCount = 600;  // beyond the stack's 512 cells
    std::vector<std::uint32_t> data(kCount);
    std::vector<PropertyValue> values(kCount);
    for (std::uint32_t i = 0; i < kCount; ++i) {
        data[i] = i;
        values[i] = {MakeTypeCode(5, 1), (i * 2654435761u) | 1u, nullptr, 0, &data[i]};
    }
    const PropertyValueList list{kCount, values.data()};
    CObjectRecord* record = system->CreateObject(nullptr, &fixture.thing, &list, 0);
    ASSERT_NE(record, nullptr);
    for (std::uint32_t i = 1; i < record->propertyIndex->count; ++i) {
        ASSERT_LE(record->propertyIndex->keys[i - 1], record->propertyIndex->keys[i]);
    }
    for (std::uint32_t i = 0; i < kCount; i += 37) {
        const quon::PropertyDescriptor* found = record->FindPropertyByHash((i * 2654435761u) | 1u);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*static_cast<const std::uint32_t*>(record->GetPropertyAddress(*found)), i);
    }
    record->Release(nullptr, system);
}

TEST_F(PropertyTableTest, LinkPropertyHoldsTheNamedObjectUntilTheInstanceGoes) {
    CObjectRecord* target = system->CreateObject(nullptr, &fixture.thing, nullptr, 0);
    quon::CObjectHandle handle;
    handle.target = target;
    ASSERT_TRUE(quon::RegisterObjectName(system, nullptr, 0xA11CE, &handle));

    const std::uint32_t name = 0xA11CE;
    const PropertyValue link[] = {{MakeTypeCode(5, 1), CObjectRecord::kLinkPropertyHash, nullptr, 0, &name}};
    const PropertyValueList list{1, link};
    CObjectRecord* holder = system->CreateObject(nullptr, &fixture.thing, &list, 0);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->linked, target);
    EXPECT_EQ(target->counts.load(), Word(2, 2));  // the lookup was given back

    const std::uint32_t missing = 0xDEAD;
    const PropertyValue broken[] = {{MakeTypeCode(5, 1), CObjectRecord::kLinkPropertyHash, nullptr, 0, &missing}};
    const PropertyValueList brokenList{1, broken};
    CObjectRecord* orphan = system->CreateObject(nullptr, &fixture.thing, &brokenList, 0);
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->linked, nullptr);
    orphan->Release(nullptr, system);

    holder->Release(nullptr, system);  // its instance goes and with it the link
    EXPECT_EQ(target->counts.load(), Word(1, 1));
    target->Release(nullptr, system);
}

TEST(ObjectRecordConcurrency, ParallelHoldersDestroyTheInstanceExactlyOnce) {
    test::QuonSystemFixture fixture;
    fixture.Register({&fixture.root, &fixture.object, &fixture.thing});
    quon::CQuonSystem* system = fixture.system.get();
    for (int round = 0; round < 20; ++round) {
        CObjectRecord* record = system->CreateObject(nullptr, &fixture.thing, nullptr, 0);
        ASSERT_NE(record, nullptr);
        constexpr int kThreads = 4;
        constexpr int kTurns = 500;
        for (int t = 0; t < kThreads; ++t) record->AddRef();  // one hold per thread
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < kTurns; ++i) {
                    record->AddRef();
                    record->Release(nullptr, system);
                }
                record->Release(nullptr, system);
            });
        }
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(record->counts.load(), Word(1, 1));
        EXPECT_EQ(fixture.thing.destroys, round);
        record->Release(nullptr, system);
        EXPECT_EQ(fixture.thing.destroys, round + 1);
    }
}

// A scheduler task's context: every helping turn is counted; the third one lets the lock go.
class HelpingContext final : public quon::CTaskContext {
public:
    explicit HelpingContext(std::atomic<std::uint32_t>& word) : m_word(word) {}
    void HelpWhileWaiting(std::uint8_t* wakeOtherWorker, bool strictlyHigher) override {
        EXPECT_EQ(*wakeOtherWorker, 1);
        EXPECT_FALSE(strictlyHigher);
        if (++turns == 3) quon::ReleaseBitLock(m_word, CObjectRecord::kSetupLock);
    }
    int turns = 0;

private:
    std::atomic<std::uint32_t>& m_word;
};

TEST_F(ObjectRecordTest, TaskWaitingForTheSetupLockHelpsInsteadOfSleeping) {
    CObjectRecord* record = Create();
    record->state.fetch_or(CObjectRecord::kSetupLock);  // another thread is setting it up
    HelpingContext context(record->state);
    EXPECT_TRUE(record->ProceedSetup(&context, system));
    EXPECT_EQ(context.turns, 3);
    EXPECT_EQ(record->state.load(), CObjectRecord::kStepMask);
    record->Release(nullptr, system);
}

TEST(ObjectRecordConcurrency, OneThreadSetsUpWhileOthersPoll) {
    test::QuonSystemFixture fixture;
    fixture.thing.setupStepsPerCall = 1;
    fixture.Register({&fixture.root, &fixture.object, &fixture.thing});
    quon::CQuonSystem* system = fixture.system.get();
    CObjectRecord* record = system->CreateObject(nullptr, &fixture.thing, nullptr, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!record->ProceedSetup(nullptr, system)) quon::YieldThread();
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(record->IsReady());
    EXPECT_EQ(fixture.thing.setupCalls, 8);  // each step performed once, under the lock
    record->Release(nullptr, system);
}

} // namespace

}  // namespace object_record_test
