// The name hashes against the values stored data uses.

#include "engine/core/object/type_path_hash.h"
#include "engine/core/object/type_info.h"

#include <gtest/gtest.h>

#include <string>

namespace type_path_hash_test {

namespace {

struct SHashCase {
    const char* path;
    std::uint32_t expected;
};

// Every type path whose hash the object system quotes.
constexpr SHashCase kQuotedPaths[] = {
    {"TypeInfo", 0xEAA73D68u},
    {"TypeInfo::Object", 0x6EDDB107u},
    {"TypeInfo::Object::Empty", 0xF1FBFFBAu},
    {"TypeInfo::Object::Folder", 0x63026395u},
    {"TypeInfo::Object::ResourceKeeper", 0xBB5CC587u},
    {"TypeInfo::Resource::System", 0x6961F4A5u},
    {"TypeInfo::Resource::System::ObjectDatabaseFile", 0x20A6A0BBu},
    {"TypeInfo::Resource::System::NameDatabaseFile", 0xBF6B52C7u},
    {"TypeInfo::Object::System::RenderGraph", 0x60985F9Eu},
    {"TypeInfo::Object::System::TaskGraph", 0xAF57014Du},
    {"TypeInfo::Object::System::SceneDatabase", 0x1DC64B2Fu},
    {"TypeInfo::Object::3D::Placeable::Model::WorldPQ", 0xC4B9B28Du},
    {"TypeInfo::Object::3D::Placeable::Effect::WorldPQ", 0xE736B039u},
};

TEST(TypePathHash, MatchesEveryQuotedTypePath) {
    for (const SHashCase& c : kQuotedPaths) {
        EXPECT_EQ(quon::TypePathHash(c.path), c.expected) << c.path;
    }
}

TEST(TypePathHash, ConstantsOfTheObjectSystemAreThePathHashes) {
    EXPECT_EQ(quon::kRootTypeHash, quon::TypePathHash("TypeInfo"));
    EXPECT_EQ(quon::kObjectTypeHash, quon::TypePathHash("TypeInfo::Object"));
    EXPECT_EQ(quon::kRenderGraphTypeHash, quon::TypePathHash("TypeInfo::Object::System::RenderGraph"));
    EXPECT_EQ(quon::kTaskGraphTypeHash, quon::TypePathHash("TypeInfo::Object::System::TaskGraph"));
    EXPECT_EQ(quon::kSceneDatabaseTypeHash, quon::TypePathHash("TypeInfo::Object::System::SceneDatabase"));
    EXPECT_EQ(quon::kNameDatabaseFileTypeHash, quon::TypePathHash("TypeInfo::Resource::System::NameDatabaseFile"));
}

TEST(TypePathHash, TakesBytesAsSigned) {
    // "Café" in UTF-8: 0xC3 0xA9 add as -61 and -87. Unsigned bytes would give 0x2B4EBA52.
    EXPECT_EQ(quon::TypePathHash("Caf\xC3\xA9"), 0x685E9A52u);
}

TEST(TypePathHash, EmptyAndNullNamesHashToZero) {
    EXPECT_EQ(quon::TypePathHash(""), 0u);
    EXPECT_EQ(quon::TypePathHash(static_cast<const char*>(nullptr)), 0u);
}

TEST(TypePathHash, RunningStateEqualsHashingTheJoinedPath) {
    quon::STypePathHashState state;
    EXPECT_EQ(state.hash, 0u);
    EXPECT_EQ(state.length, 0u);
    EXPECT_EQ(state.multiplier, 1u);
    for (const char* piece : {"TypeInfo", "::", "Object", "::", "System", "::", "TaskGraph"}) {
        quon::AppendTypePathHash(state, piece);
    }
    EXPECT_EQ(state.hash, 0xAF57014Du);
    EXPECT_EQ(state.length, std::string("TypeInfo::Object::System::TaskGraph").size());
}

TEST(OptionNameHash, MultipliesBy27OverSignedBytes) {
    const SHashCase cases[] = {
        {"", 0u},
        {"a", 97u},
        {"ab", 97u * 27u + 98u},
        {"DIFFUSE_MAP", 0x08E1707Fu},
        {"Caf\xC3\xA9", 0x023D8DC6u},
    };
    for (const SHashCase& c : cases) EXPECT_EQ(quon::OptionNameHash(c.path), c.expected) << c.path;
}

} // namespace

}  // namespace type_path_hash_test
