// Tests of app/application_hooks.cpp: the effect request slot freed by a stop, the object
// scalar's early answers and its target, the voice gate of a playing movie, and the movie
// status hook.

#include "app/application/application.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/core/object_ops/property_ops.h"
#include "engine/core/services/core_services.h"
#include "engine/movie/movie_manager.h"
#include "game/view/view_manager.h"
#include "tests/app/app_heaps_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace application_hooks_test {

int32_t EffectIdFor(uint32_t nameHash) { return nameHash == 0xE1u ? 7 : nameHash == 0xE2u ? 8000 : -1; }
bool NoCharacter(uint32_t, float*) { return false; }

/// An object scalar target that takes or refuses the arguments.
class ScalarTarget final : public IObjectScalarTarget {
public:
    bool ApplyScalar(uint32_t argument, uint64_t wideArgument) override {
        seen = argument + wideArgument;
        return accept;
    }
    bool accept = true;
    uint64_t seen = 0;
};

class ApplicationHooks : public test::AppHeapsFixture {
protected:
    ApplicationHooks() {
        services.effectIdForHash = &EffectIdFor;
        services.characterScalar = &NoCharacter;
        SetGameEventServices(&services);
    }
    ~ApplicationHooks() override {
        SetGameEventServices(nullptr);
        SetMovieManager(nullptr);
    }
    SGameEventServices services;
    CVantorApplication app;
};

TEST_F(ApplicationHooks, StopEffectEventFreesTheFirstSlotOfTheEffectOnly) {
    ASSERT_TRUE(CEffectRequestTable::Create(jxgl::EngineServices()));
    CEffectRequestTable* table = GetEffectRequestTable();
    table->slots[3] = 7;
    table->slots[9] = 7;
    table->slots[4] = 8000;
    struct Case {
        uint32_t nameHash;
        uint32_t slot3, slot9, slot4;
    };
    // Each call frees at most one slot; ids outside 0..7999 and unknown names free none.
    for (const Case& c : {Case{0xE2u, 7, 7, 8000}, Case{0x99u, 7, 7, 8000}, Case{0xE1u, 0xFFFFFFFFu, 7, 8000},
                          Case{0xE1u, 0xFFFFFFFFu, 0xFFFFFFFFu, 8000}}) {
        const SEffectEventRequest request{c.nameHash, 0, 0};
        EXPECT_TRUE(app.StopEffectEvent(nullptr, &request)) << std::hex << c.nameHash;
        EXPECT_EQ(table->slots[3], c.slot3);
        EXPECT_EQ(table->slots[9], c.slot9);
        EXPECT_EQ(table->slots[4], c.slot4);
    }
    const SEffectEventRequest request{0xE1u, 0, 0};
    EXPECT_FALSE(app.PlayEffectEvent(nullptr, &request)) << "no effect service";
    EXPECT_FALSE(app.PlaySoundEvent(nullptr, &request)) << "no sound service";
    CEffectRequestTable::Destroy();
}

TEST_F(ApplicationHooks, ObjectScalarAndVoiceEvents) {
    float value = -1.0f;
    SObjectScalarRequest none;
    none.out = &value;
    EXPECT_TRUE(app.ResolveObjectScalar(nullptr, &none)) << "no source: nothing to do";
    EXPECT_EQ(value, -1.0f);

    // A source whose character index property names character 5 (none exists), or 3000
    // (outside the characters: the scalar stays 0).
    std::uint32_t words[1] = {5};
    quon::CObjectRecord source;
    source.instance = words;
    quon::PropertyDescriptor index;
    index.typeCode = 1;
    index.nameHash = kCharacterIndexProperty;
    index.annotation = 0;
    const quon::PropertyDescriptor* descriptors[1] = {&index};
    std::uint32_t keys[1] = {kCharacterIndexProperty};
    quon::SRecordPropertyIndex table{descriptors, keys, 1};
    source.propertyIndex = &table;
    ScalarTarget target;
    SObjectScalarRequest request{&source, &target, 3, 4, &value};
    EXPECT_FALSE(app.ResolveObjectScalar(nullptr, &request)) << "no character 5";
    words[0] = 3000;
    EXPECT_TRUE(app.ResolveObjectScalar(nullptr, &request));
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(target.seen, 7u) << "the target took both arguments";
    target.accept = false;
    value = -1.0f;
    EXPECT_FALSE(app.ResolveObjectScalar(nullptr, &request));
    EXPECT_EQ(value, -1.0f) << "nothing written when the target refuses";

    CMovieManager movies;
    SetMovieManager(&movies);
    SVoiceEventRequest voice{42, 0, 5.0f, 9, 0};
    movies.phase = EMoviePhase::Play;
    EXPECT_FALSE(app.ResolveVoiceEvent(nullptr, &voice)) << "no voices over a movie";
    EXPECT_EQ(voice.listenerBits, 0u);
    movies.phase = EMoviePhase::Idle;
    EXPECT_FALSE(app.ResolveVoiceEvent(nullptr, &voice)) << "no sound rows";
    EXPECT_EQ(voice.listenerBits, 1u);
    EXPECT_EQ(voice.volume, 0.0f);
    EXPECT_EQ(voice.soundId, 42u);
}

TEST_F(ApplicationHooks, MovieStatusRemembersTheFirstPlayerAndFollowsThePlayPhase) {
    CMovieManager movies;
    SetMovieManager(&movies);
    int playerA = 0, playerB = 0;
    const SMovieStatus first{&playerA, 3};
    app.OnMovieStatus(nullptr, &first);
    EXPECT_EQ(app.movieStatuses.load(), 0u) << "not handed on outside the play phase";
    movies.phase = EMoviePhase::Play;
    const SMovieStatus second{&playerB, 6};
    app.OnMovieStatus(nullptr, &second);
    EXPECT_EQ(app.movieStatuses.load(), 1u);
    EXPECT_EQ(app.lastMovieStatus, 6u);
    EXPECT_EQ(FirstMoviePlayer(), &playerA) << "the first player stays";
}

} // namespace application_hooks_test
