// Tests of the character kinds and the character base: kinds 0..66 as one table (group,
// category, whether there is a composition and which module classes it takes), the shared
// compositions, the member order, and the order in which a character's life and frame reach
// its modules.

#include "game/act/act_compositions.h"

#include "game/act/act_data_base.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace act_compositions_test {

struct BlockDeleter {
    void operator()(void* block) const { ::operator delete(block, std::align_val_t{16}); }
};
using Block = std::unique_ptr<void, BlockDeleter>;
Block NewBlock(std::size_t size) { return Block(::operator new(size, std::align_val_t{16})); }

TEST(ActCompositionsTest, KindsMapToTheirGroupCategoryAndComposition) {
    struct Row {
        int32_t first, last, group, category;
        bool composed;
    };
    const std::vector<Row> rows = {
        {0, 9, 0, 0, true},     {10, 11, 0, 0, false},  {12, 14, 0, 0, true},   {15, 16, 0, 0, false},
        {17, 22, 0, 0, true},   {23, 23, 1, 2, true},   {24, 31, 2, 1, true},   {32, 32, 3, 1, true},
        {33, 33, 4, 2, true},   {34, 45, 5, 2, true},   {46, 46, 5, 2, false},  {47, 47, 5, 3, true},
        {48, 51, 5, 2, true},   {52, 64, 6, 2, true},   {65, 66, 7, 2, true},
    };
    for (const Row& row : rows) {
        for (int32_t kind = row.first; kind <= row.last; ++kind) {
            SCOPED_TRACE(kind);
            const SActKindInfo& info = GetActKindInfo(kind);
            EXPECT_EQ(info.kind, kind);
            EXPECT_EQ(info.group, row.group);
            EXPECT_EQ(GetActKindGroup(kind), row.group);
            EXPECT_EQ(GetActKindCategory(kind), row.category);
            EXPECT_EQ(info.construct != nullptr, row.composed);
            if (!row.composed) continue;
            EXPECT_LE(info.size, GetActGroupBlockSize(row.group)) << "the group's blocks hold every composition";
            Block block = NewBlock(info.size);
            CActDataBase* character = info.construct(block.get());
            const void* modules[] = {character->GetAction(), character->GetCollision(), character->GetInput(),
                                     character->GetModel(),  character->GetMotion(),    character->GetPosition(),
                                     character->GetEffect(), character->GetBehavior(), character->GetDopeSheet()};
            for (const void* module : modules) {
                EXPECT_LT(static_cast<const void*>(character->GetStatus()), module) << "the status module comes first";
            }
            EXPECT_FALSE(character->IsActive());
            character->~CActDataBase();
        }
    }
    EXPECT_EQ(GetActKindInfo(-1).construct, nullptr);
    EXPECT_EQ(GetActKindInfo(67).construct, nullptr);
}

TEST(ActCompositionsTest, FiftyNineCompositionsServeTheKinds) {
    std::set<CActDataBase* (*)(void*)> compositions;
    for (int32_t kind = 0; kind < kActKindCount; ++kind) {
        if (GetActKindInfo(kind).construct != nullptr) compositions.insert(GetActKindInfo(kind).construct);
    }
    EXPECT_EQ(compositions.size(), 59u);
    EXPECT_EQ(GetActKindInfo(19).construct, GetActKindInfo(20).construct);
    EXPECT_EQ(GetActKindInfo(27).construct, GetActKindInfo(28).construct);
    EXPECT_EQ(GetActKindInfo(28).construct, GetActKindInfo(29).construct);
    EXPECT_NE(GetActKindInfo(22).construct, GetActKindInfo(19).construct) << "the vehicle's status differs";
}

TEST(ActCompositionsTest, KindsTakeTheModuleClassesOfTheirRow) {
    struct Expect {
        int32_t kind;
        const std::type_info& action;
        const std::type_info& behavior;
        const std::type_info& dopeSheet;
    };
    const std::vector<Expect> expects = {
        {0, typeid(CActModuleActionMotNode), typeid(CActModuleBehaviorPc), typeid(CActModuleDopeSheet)},
        {5, typeid(CActModuleActionMotNode), typeid(CActModuleBehaviorNpc), typeid(CActModuleDopeSheet)},
        {12, typeid(CActModuleActionMotNodeOnlyMove), typeid(CActModuleBehaviorBase), typeid(CActModuleDopeSheetBase)},
        {34, typeid(CActModuleActionBase), typeid(CActModuleBehaviorBase), typeid(CActModuleDopeSheet)},
        {52, typeid(CActModuleActionAAD), typeid(CActModuleBehaviorBase), typeid(CActModuleDopeSheetBase)},
        {65, typeid(CActModuleActionItem), typeid(CActModuleBehaviorBase), typeid(CActModuleDopeSheetBase)},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.kind);
        const SActKindInfo& info = GetActKindInfo(e.kind);
        Block block = NewBlock(info.size);
        CActDataBase* character = info.construct(block.get());
        EXPECT_EQ(typeid(*character->GetAction()), e.action);
        EXPECT_EQ(typeid(*character->GetBehavior()), e.behavior);
        EXPECT_EQ(typeid(*character->GetDopeSheet()), e.dopeSheet);
        character->~CActDataBase();
    }
}

// A status that overrides only the body operations: the outer ones reach the overrides.
class CBodyStatus final : public CActModuleStatusBase {
public:
    int32_t GetBodyType() const override { return 3; }
    float GetBodySizeA() const override { return 42.0f; }
    float GetBodySizeB() const override { return 7.0f; }
    float GetBodySizeC() const override { return 9.0f; }
    int32_t GetScalePercent() const override { return 150; }
};

TEST(ActModuleBasesTest, DefaultsForwardThroughOverridesAndAnswerNeutralValues) {
    CBodyStatus status;
    EXPECT_EQ(status.GetOuterBodyType(), 3);
    EXPECT_EQ(status.GetOuterBodySizeA(), 42.0f);
    EXPECT_EQ(status.GetOuterBodySizeB(), 7.0f);
    EXPECT_EQ(status.GetOuterBodySizeC(), 9.0f);
    EXPECT_FLOAT_EQ(status.GetScaleRatio(), 1.5f);

    class CCommandInput final : public CActModuleInputBase {
    public:
        uint64_t GetCommandWord(int32_t) const override { return 0x00ABCDEF00123456ull; }
    } input;
    EXPECT_EQ(input.GetHeldBits(0), 0xABCDEFu);
    EXPECT_EQ(input.GetTriggerBits(0), 0x123456u);
    EXPECT_TRUE(IsActAngleUnset(input.CActModuleInputBase::GetDirection()));

    class CGuardedModel final : public CActModuleModelBase {
    public:
        mutable int calls = 0;
        uint64_t GetModelInstance(int32_t, int32_t) const override {
            ++calls;
            return 77;
        }
    } model;
    EXPECT_EQ(model.GetModelInstanceGuarded(1, 0), 0u);
    EXPECT_EQ(model.GetModelInstanceGuarded(-5, 0), 0u);
    EXPECT_EQ(model.calls, 0) << "a non-zero first argument answers 0 without calling further";
    EXPECT_EQ(model.GetModelInstanceGuarded(0, 0), 77u);

    CActModuleStatusBase plain;
    plain.AddStatusFlags(kActFlagPlayer2);
    EXPECT_EQ(plain.GetPlayerSlot(), 1);
    plain.AddStatusFlags(kActFlagPlayer1);
    EXPECT_EQ(plain.GetPlayerSlot(), 0);
    EXPECT_TRUE(plain.IsPlayerCharacter());
    plain.m_kind = 33;
    EXPECT_TRUE(plain.IsLinkedKind());
    plain.AddStatusFlags((1ull << 53) | (1ull << 3) | (1ull << 26));
    plain.RollFrameFlags();
    EXPECT_EQ(plain.GetFlags() & ((1ull << 3) | (1ull << 25) | (1ull << 26) | (1ull << 53)), 1ull << 25);
}

TEST(ActModuleBasesTest, AngleToWrapsIntoMinusPiToPi) {
    const SActVec4 origin{1.0f, 0.0f, 1.0f, 1.0f};
    EXPECT_EQ(AngleTo(origin, origin), 0.0f);
    EXPECT_NEAR(AngleTo(origin, SActVec4{2.0f, 0.0f, 1.0f, 1.0f}), kActPi / 2, 1e-6f);
    EXPECT_NEAR(AngleTo(origin, SActVec4{1.0f, 0.0f, 0.0f, 1.0f}), kActPi, 1e-6f) << "straight back is pi";
    EXPECT_NEAR(WrapActAngle(-kActPi), kActPi, 1e-6f) << "-pi maps to pi";
    EXPECT_NEAR(WrapActAngle(3 * kActPi / 2), -kActPi / 2, 1e-5f);
}

// A composition of logging modules: the life and frame orders.
std::vector<std::string> g_log;
#define LOG_MODULE(Name, Base, EndType)                 \
    class Name final : public Base {                    \
    public:                                             \
        void Start() override { g_log.push_back(#Name " start"); } \
        EndType End() override {                        \
            g_log.push_back(#Name " end");              \
            return EndType();                           \
        }                                               \
    };
LOG_MODULE(LAction, CActModuleActionBase, void)
LOG_MODULE(LCollision, CActModuleCollisionBase, int32_t)
LOG_MODULE(LInput, CActModuleInputBase, void)
LOG_MODULE(LModel, CActModuleModelBase, void)
LOG_MODULE(LMotion, CActModuleMotionBase, void)
LOG_MODULE(LPosition, CActModulePositionBase, void)
LOG_MODULE(LEffect, CActModuleEffectBase, void)
LOG_MODULE(LBehavior, CActModuleBehaviorBase, void)
LOG_MODULE(LStatus, CActModuleStatusBase, void)
LOG_MODULE(LDopeSheet, CActModuleDopeSheetBase, int32_t)
#undef LOG_MODULE

TEST(ActDataBaseTest, ModulesStartAndEndInTheirOrdersAndAreLinked) {
    using Logged = CActDataTmpl<LAction, LCollision, LInput, LModel, LMotion, LPosition, LEffect, LBehavior, LStatus,
                                LDopeSheet>;
    Logged character;
    character.BindModules(5, 17, 0, SActVec4{-3.0f, 2.0f, 4.0f, 1.0f}, SActVec4{0.0f, 1.25f, 0.0f, 0.0f});
    CActModuleStatusBase* status = character.GetStatus();
    EXPECT_EQ(status->m_owner, &character);
    EXPECT_EQ(status->GetKind(), 5);
    EXPECT_EQ(status->GetActIndex(), 17);
    EXPECT_EQ(character.GetAction()->m_position, character.GetPosition());
    EXPECT_EQ(character.GetAction()->m_behavior, character.GetBehavior());
    EXPECT_EQ(character.GetModel()->m_motion, character.GetMotion());
    EXPECT_EQ(character.GetDopeSheet()->m_status, status);
    EXPECT_EQ(character.GetPosition()->Position().x, 0.0f) << "x kept at 0 or more";
    EXPECT_EQ(character.GetPosition()->Position().z, 4.0f);
    EXPECT_EQ(character.GetPosition()->GetDirection(), 1.25f);

    g_log.clear();
    character.StartModules();
    EXPECT_TRUE(character.IsActive());
    EXPECT_EQ(g_log, (std::vector<std::string>{"LStatus start", "LPosition start", "LAction start", "LCollision start",
                                               "LInput start", "LModel start", "LMotion start", "LEffect start",
                                               "LBehavior start"}));
    g_log.clear();
    character.EndModules();
    EXPECT_FALSE(character.IsActive());
    EXPECT_EQ(g_log, (std::vector<std::string>{"LBehavior end", "LEffect end", "LMotion end", "LInput end",
                                               "LCollision end", "LModel end", "LAction end", "LPosition end",
                                               "LStatus end"}));
}

// An action that logs the frame steps it is given.
class CFrameAction final : public CActModuleActionBase {
public:
    std::vector<std::string> steps;
    void BeginFrame() override { steps.push_back("begin"); }
    void SetFrameRate(float rate) override { steps.push_back("rate " + std::to_string(static_cast<int>(rate))); }
    void AlternativeStep() override { steps.push_back("alternative"); }
    void AfterBehaviourStep(bool) override { steps.push_back("after behaviour"); }
    void UpdateMotion(CActModuleMotionBase*) override { steps.push_back("motion"); }
    void ApplyMove(CActModulePositionBase*) override { steps.push_back("move"); }
    void ApplyExtraMove(CActModulePositionBase*, bool flag) override { steps.push_back(flag ? "extra 1" : "extra 0"); }
    void UpdateAfterCollision(CActModulePositionBase*) override { steps.push_back("after collision"); }
    void UpdateStatus(CActModuleStatusBase*) override { steps.push_back("status"); }
    void EndFrameMotionStep(CActModuleMotionBase*) override { steps.push_back("end motion"); }
};

TEST(ActDataBaseTest, TheFrameStepsFollowTheStatusFlags) {
    using Framed = CActDataTmpl<CFrameAction, CActModuleCollisionBase, CActModuleInputBase, CActModuleModelBase,
                                CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase,
                                CActModuleBehaviorBase, CActModuleStatusBase, CActModuleDopeSheetBase>;
    struct Case {
        const char* name;
        int32_t kind;
        uint64_t flags;
        std::vector<std::string> update;
        std::vector<std::string> post;
    };
    const std::vector<Case> cases = {
        {"plain", 5, 0, {"begin", "rate 2", "after behaviour", "motion", "move", "extra 0"}, {"after collision", "status"}},
        {"keeps its frame rate", 5, kActFlagKeepFrameRate, {"begin", "after behaviour", "motion", "move", "extra 0"},
         {"after collision", "status"}},
        {"alternative step", 5, kActFlagAlternativeStep, {"begin", "rate 2", "alternative", "motion"}, {"status"}},
        {"alternative without motion", 5, kActFlagAlternativeStep | kActFlagNoMotionInAlternative,
         {"begin", "rate 2", "alternative", "extra 1"}, {"status"}},
        {"an object still moves", 55, kActFlagAlternativeStep | kActFlagNoMotionInAlternative,
         {"begin", "rate 2", "alternative", "motion", "move"}, {"status"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Framed character;
        character.BindModules(c.kind, 3, 0, kActHomePoint, SActVec4{});
        character.StartModules();
        character.GetStatus()->AddStatusFlags(c.flags);
        auto* action = static_cast<CFrameAction*>(character.GetAction());
        character.UpdateAct(2.0f);
        EXPECT_EQ(action->steps, c.update);
        action->steps.clear();
        character.PreCollision();
        character.PostCollision();
        EXPECT_EQ(action->steps, c.post);
        action->steps.clear();
        character.EndFrame();
        EXPECT_EQ(action->steps, (std::vector<std::string>{"end motion"}));
    }
}

} // namespace act_compositions_test
