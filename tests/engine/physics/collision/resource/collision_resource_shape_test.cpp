// Shapes made from builder-written collision files, and the collision owner's contact counts,
// locked flag and locked world operations.

#include "tests/engine/physics/collision/collision_test_support.h"

#include "engine/core/base/bit_lock.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/physics/collision/resource/collision_file.h"
#include "engine/physics/collision/resource/collision_resource_shape.h"
#include "tools/physics/collision_file_writer.h"

namespace collision_resource_shape_test {

using collision_test_support::CollisionFixture;

class CollisionResourceShape : public CollisionFixture {
protected:
    jxgl::CollisionSet* Load(const tools::CollisionFileSpec& spec) {
        const std::vector<uint8_t> bytes = tools::BuildCollisionFile(spec);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        return system->LoadCollisionSet(stream);
    }
};

TEST_F(CollisionResourceShape, TheFirstShapeOfAFileIsCopiedAndOutlivesTheSet) {
    tools::CollisionFileSpec spec;
    spec.primitives = {tools::CollisionAxisShape(3, {1, 2, 3}, 1.5f, 0.25f), tools::CollisionSphere({9, 9, 9}, 4.0f)};
    jxgl::CollisionSet* set = Load(spec);
    ASSERT_NE(set, nullptr);
    jxgl::CCollisionShape* shape = jxgl::CreateShapeFromCollisionSet(system, set);
    ASSERT_NE(shape, nullptr);
    EXPECT_NE(shape, set->Shape(0));
    EXPECT_EQ(shape->kind, set->Shape(0)->kind);
    set->Release();
    EXPECT_EQ(shape->GetCenter().y, 2.0f) << "the copy keeps its data after the set goes";
    EXPECT_EQ(shape->Data<jxgl::Capsule>().radius, 0.25f);
    shape->Release();
    EXPECT_EQ(jxgl::CreateShapeFromCollisionSet(system, nullptr), nullptr);
    EXPECT_EQ(jxgl::CreateShapeFromCollisionSet(nullptr, set), nullptr);
}

TEST_F(CollisionResourceShape, ContactCountsClearAndTheLockedFlagSetsWithOrWithoutTheSection) {
    jxgl::SContactEntry contacts[3];
    for (jxgl::SContactEntry& c : contacts) {
        c.count = 5;
        c.rest[0] = 7;
    }
    jxgl::SCollisionOwner owner;
    owner.contacts = contacts;
    owner.contactCount = 3;
    jxgl::ClearContactCounts(&owner);
    for (const jxgl::SContactEntry& c : contacts) {
        EXPECT_EQ(c.count, 0u);
        EXPECT_EQ(c.rest[0], 7u) << "only the count word";
    }
    owner.flags = 0x10;
    jxgl::SetLockedFlag(&owner);
    EXPECT_EQ(owner.flags, 0x11u);
    owner.flags = 0;
    owner.cursors[1] = 2;  // a queue being worked through: the flag changes inside the section
    jxgl::SetLockedFlag(&owner);
    EXPECT_EQ(owner.flags, 1u);
    EXPECT_EQ(owner.section.load(), 0u) << "the section is given back";
}

// The owner whose lock a sleeping waiter finds busy; the sleep gives it back.
jxgl::SCollisionOwner* g_busyOwner = nullptr;
std::uint32_t g_sleeps = 0;
void ReleaseOnSleep(std::uint32_t) {
    ++g_sleeps;
    g_busyOwner->lockWord.fetch_and(~jxgl::SCollisionOwner::kLockBit);
}

TEST_F(CollisionResourceShape, ALockedOperationWaitsForTheBitAndRunsOnTheWorld) {
    jxgl::SCollisionOwner owner;
    owner.world = reinterpret_cast<jxgl::CCollisionWorld*>(0x40);
    owner.lockWord.store(jxgl::SCollisionOwner::kLockBit | 0x100u);  // held, with another bit beside it
    g_busyOwner = &owner;
    g_sleeps = 0;
    const quon::SleepFunction previous = quon::SetSleepFunction(&ReleaseOnSleep);
    struct Seen {
        jxgl::CCollisionWorld* world = nullptr;
        std::uint32_t lockWord = 0;
    } seen;
    jxgl::CallLockedCollisionOp(&owner, nullptr, [](jxgl::CCollisionWorld* world, jxgl::SCollisionOwner* o, void* argument) {
        auto* s = static_cast<Seen*>(argument);
        s->world = world;
        s->lockWord = o->lockWord.load();
    }, &seen);
    quon::SetSleepFunction(previous);
    EXPECT_EQ(g_sleeps, 1u) << "slept once while the bit was busy";
    EXPECT_EQ(seen.world, owner.world);
    EXPECT_EQ(seen.lockWord, jxgl::SCollisionOwner::kLockBit | 0x100u) << "run under the bit";
    EXPECT_EQ(owner.lockWord.load(), 0x100u) << "the bit given back, the other kept";
}

} // namespace collision_resource_shape_test
