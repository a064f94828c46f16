// Container type tests over a small hand-made registry: the two forms for List, Array and
// Stack, walks through parents of parents, unregistered parents and looping registries.

#include "engine/core/object/object_container_types.h"

#include "engine/core/object/type_info.h"
#include "platform/base/log_sink.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace object_container_types_test {

namespace {

constexpr std::uint32_t kObject = 0x6EDDB107u;
constexpr std::uint32_t kContainer = 0x11110001u;
constexpr std::uint32_t kMyArray = 0x11110002u;  // a type deriving from Array
constexpr std::uint32_t kMissing = 0x11110003u;  // a parent nobody registered
constexpr std::uint32_t kOrphan = 0x11110004u;
constexpr std::uint32_t kLoopA = 0x11110005u;
constexpr std::uint32_t kLoopB = 0x11110006u;

// A type info with a hash and parent hashes, nothing else.
class FakeType final : public quon::ITypeInfo {
public:
    FakeType(std::uint32_t hash, std::vector<std::uint32_t> parents) : m_hash(hash), m_parents(std::move(parents)) {}
    std::uint32_t GetDescriptors(quon::PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override {
        *out = "";
        return out;
    }
    std::uint32_t GetHash() override { return m_hash; }
    std::uint32_t GetParentCount() override { return static_cast<std::uint32_t>(m_parents.size()); }
    std::uint32_t GetParentHash(std::uint32_t index) override {
        return index < m_parents.size() ? m_parents[index] : 0;
    }

private:
    std::uint32_t m_hash;
    std::vector<std::uint32_t> m_parents;
};

struct Registry {
    Registry() {
        for (FakeType* type : {&object, &container, &list, &array, &stack, &myArray, &orphan, &loopA, &loopB}) {
            types[type->GetHash()] = type;
        }
    }
    static quon::ITypeInfo* Find(const void* context, std::uint32_t hash) {
        const auto& types = static_cast<const Registry*>(context)->types;
        auto it = types.find(hash);
        return it != types.end() ? it->second : nullptr;
    }
    bool Derives(FakeType& type, std::uint32_t hash) const { return quon::IsDerivedFromType(&type, hash, &Find, this); }
    bool IsOrDerives(FakeType& type, std::uint32_t hash) const {
        return quon::IsTypeOrDerivedFrom(&type, hash, &Find, this);
    }

    FakeType object{kObject, {0xEAA73D68u}};
    FakeType container{kContainer, {kObject}};
    FakeType list{quon::kListTypeHash, {kContainer}};
    FakeType array{quon::kArrayTypeHash, {quon::kListTypeHash}};
    FakeType stack{quon::kStackTypeHash, {kContainer}};
    // The unregistered parent comes first: the walk must go on to Array.
    FakeType myArray{kMyArray, {kMissing, quon::kArrayTypeHash}};
    FakeType orphan{kOrphan, {kMissing}};
    FakeType loopA{kLoopA, {kLoopB}};
    FakeType loopB{kLoopB, {kLoopA}};
    std::map<std::uint32_t, quon::ITypeInfo*> types;
};

TEST(ContainerTypes, BothFormsForListArrayAndStack) {
    Registry r;
    struct Case {
        FakeType& type;
        std::uint32_t hash;
        bool derives;
        bool isOrDerives;
    };
    const Case cases[] = {
        {r.array, quon::kListTypeHash, true, true},    // an Array is a List
        {r.list, quon::kListTypeHash, false, true},    // List is List, not derived from it
        {r.list, quon::kArrayTypeHash, false, false},  // a List is no Array
        {r.array, quon::kArrayTypeHash, false, true},
        {r.myArray, quon::kArrayTypeHash, true, true},
        {r.myArray, quon::kListTypeHash, true, true},  // through a parent of a parent
        {r.stack, quon::kStackTypeHash, false, true},
        {r.stack, quon::kListTypeHash, false, false},
        {r.myArray, quon::kStackTypeHash, false, false},
        {r.orphan, quon::kListTypeHash, false, false},  // an unregistered parent matches nothing
        {r.orphan, kMissing, true, true},               // but its own hash still counts
        {r.loopA, quon::kListTypeHash, false, false},   // a looping registry ends
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.Derives(c.type, c.hash), c.derives) << std::hex << c.type.GetHash() << " / " << c.hash;
        EXPECT_EQ(r.IsOrDerives(c.type, c.hash), c.isOrDerives) << std::hex << c.type.GetHash() << " / " << c.hash;
    }
}

TEST(ContainerTypes, ATypeWhoseTwoParentsAreItselfEndsAfterBoundedWork) {
    // Each level of the walk doubles: two parents, both the type itself. Bounded by depth
    // alone that is 2^64 visits; the walk must stop after a bounded number of lookups.
    FakeType self{0x11110007u, {0x11110007u, 0x11110007u}};
    struct Counted {
        FakeType* type;
        mutable std::uint64_t lookups = 0;
    } counted{&self};
    const auto find = [](const void* context, std::uint32_t hash) -> quon::ITypeInfo* {
        const auto* c = static_cast<const Counted*>(context);
        // A walk past a million lookups is unbounded for this test's purpose: end it here.
        if (++c->lookups > 1000000 || hash != c->type->GetHash()) return nullptr;
        return c->type;
    };
    int lines = 0;
    platform::LogSink previous = platform::SetLogSink([&](platform::LogLevel, std::string_view) { ++lines; });
    EXPECT_FALSE(quon::IsDerivedFromType(&self, quon::kListTypeHash, find, &counted));
    platform::SetLogSink(std::move(previous));
    EXPECT_LE(counted.lookups, quon::kMaxTypeWalk);
    EXPECT_EQ(lines, 1) << "the cut walk says so once";
    EXPECT_TRUE(quon::IsDerivedFromType(&self, 0x11110007u, find, &counted)) << "its own parent hash still matches";
}

TEST(ContainerTypes, NullTypesAndMissingRegistriesAnswerFalse) {
    Registry r;
    EXPECT_FALSE(quon::IsDerivedFromType(nullptr, quon::kListTypeHash, &Registry::Find, &r));
    EXPECT_FALSE(quon::IsTypeOrDerivedFrom(nullptr, quon::kListTypeHash, &Registry::Find, &r));
    EXPECT_FALSE(quon::IsListType(nullptr, nullptr));
    // Without a registry only the direct parents and the own hash can match.
    EXPECT_TRUE(quon::IsDerivedFromList(&r.array, nullptr));
    EXPECT_FALSE(quon::IsDerivedFromList(&r.myArray, nullptr));
    EXPECT_TRUE(quon::IsArrayType(&r.array, nullptr));
    EXPECT_TRUE(quon::IsStackType(&r.stack, nullptr));
    EXPECT_FALSE(quon::IsDerivedFromStack(&r.stack, nullptr));
    EXPECT_FALSE(quon::IsDerivedFromArray(&r.array, nullptr));
}

} // namespace

}  // namespace object_container_types_test
