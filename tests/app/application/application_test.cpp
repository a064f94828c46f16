// The application object's hooks: frame timing (frame-rate field and step clamping), request
// bits, the quit path through the frame end, holds on the render lock, the movie hooks, the
// render feature mask, the call group's guard and the held object references.

#include "app/application/application.h"

#include "app/shell/app_globals.h"
#include "app/application/frame_timing.h"
#include "app/application/movie_paths.h"
#include "app/application/player_cameras.h"
#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/movie/movie_manager.h"
#include "engine/render/frame_view.h"
#include "game/flow/game_state_manager.h"
#include "engine/core/system/quon_system_run.h"
#include "game/view/graphics_settings.h"
#include "game/view/view_manager.h"
#include "platform/window/window_headless.h"
#include "tests/app/app_heaps_fixture.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace application_test {

TEST(FrameTiming, TheFrameRateFieldPicksTheDivisor) {
    struct Case {
        bool record;
        int32_t field;
        uint32_t divisor;
    };
    const Case cases[] = {{false, 0, 1}, {true, -1, 1}, {true, 0, 1}, {true, 1, 1},
                          {true, 2, 2},  {true, 3, 3},  {true, 5, 1}};
    for (const Case& c : cases) {
        SGraphicsSettings settings{c.field, 0, 0};
        EXPECT_EQ(FrameDivisorFromField(c.record ? &settings : nullptr), c.divisor) << c.field;
    }
}

TEST(FrameTiming, AMeasuredStepLiesBetweenOneAndFourFrames) {
    struct Case {
        uint64_t elapsedMs;
        float step;
        float expected;
    };
    const float frame60 = 1.0f / 60.0f;
    const Case cases[] = {
        {100, frame60, 4.0f * frame60},  // a long stall counts four frames
        {5, frame60, frame60},           // a short frame still counts one
        {30, frame60, 0.03f},            // in between: as measured
        {200, 0.05f, 0.2f},              // 20 frames per second
        {0, frame60, frame60},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(MeasuredFrameStep(c.step, c.elapsedMs * 1000, 1000000), c.expected, 1e-6f) << c.elapsedMs;
    }
    EXPECT_EQ(MeasuredFrameStep(frame60, 12345, 0), frame60) << "no tick rate: one frame";
}

TEST(FrameTiming, TheFeatureMask) {
    SGraphicsSettings switches{0, 1, 1};
    struct Case {
        const char* what;
        bool stage;
        bool ui;
        uint32_t requests;
        const SGraphicsSettings* graphics;
        bool eventScene;
        uint32_t mask;
    };
    const Case cases[] = {
        {"no stage, no UI object", false, false, 0, nullptr, false, 0},
        {"stage", true, false, 0, nullptr, false, 0x3FFFFFFu & 0xFF5BBFFFu},
        {"UI object allows", false, true, 0, nullptr, false, 0x3FFFFFFu & 0xFF5BBFFFu},
        {"request 0x10", true, false, 0x10, nullptr, false, 0x3FFFFFFu & 0xFF5BBFFFu & ~0x100u},
        {"both effect switches", true, false, 0, &switches, false, 0x3FFFFFFu & 0xFF5BBFFFu & ~0x1020000u},
        {"event scene drops bit 2", true, false, 0, nullptr, true, 0x3FFFFFFu & 0xFF5BBFFBu},
    };
    for (const Case& c : cases) {
        SRenderSettingsInputs in;
        in.stageActive = c.stage;
        in.uiAllowsFeatures = c.ui;
        in.requestFlags = c.requests;
        in.graphics = c.graphics;
        in.eventScene = c.eventScene;
        in.eventDropsFeature2 = true;
        in.eventStep = 0.5f;
        const SRenderSettings s = MakeRenderSettings(in);
        EXPECT_EQ(s.featureMask, c.mask) << c.what;
        EXPECT_EQ(s.featureMask & ((1u << 14) | (1u << 18) | (1u << 21) | (1u << 23)), 0u) << c.what;
        EXPECT_FLOAT_EQ(s.frameStep, c.eventScene ? 0.5f : 1.0f / 60.0f) << c.what;
    }
    SRenderSettingsInputs split;
    split.splitScreen = true;
    EXPECT_EQ(MakeRenderSettings(split).splitBits, 0x1C0u);
    const SRenderSettings startup = MakeStartupRenderSettings();
    EXPECT_EQ(startup.featureMask, 0u);
    EXPECT_EQ(startup.word3, 0u);
    EXPECT_FLOAT_EQ(startup.frameStep, 1.0f / 60.0f);
    EXPECT_EQ(startup.word12, 1u);
}

TEST(MoviePaths, IndicesAndLanguageVariants) {
    struct Case {
        uint32_t index;
        uint32_t language;
        const char* path;
    };
    const Case cases[] = {
        {0, 1, "./movie/JX_LOGO_EN.bin"}, {0, 0, "./movie/JX_LOGO.bin"},   {2, 6, "./movie/ATTENTION_TC.bin"},
        {2, 1, "./movie/ATTENTION.bin"},  {23, 1, "./movie/JX_LOGO.bin"},  {3, 1, "./movie/MV000.bin"},
        {63, 1, "./movie/MV060.bin"},     {64, 1, "./movie/MVNAR00.bin"},  {79, 1, "./movie/JX_LOGO.bin"},
        {82, 1, "./movie/MVG02.bin"},     {61, 1, "./movie/JX_LOGO.bin"},  {60, 1, "./movie/MV057.bin"},
    };
    for (const Case& c : cases) {
        char path[64] = "untouched";
        ASSERT_TRUE(BuildMoviePath(c.index, c.language, path, sizeof path)) << c.index;
        EXPECT_STREQ(path, c.path) << c.index;
    }
    char path[16] = "untouched";
    EXPECT_FALSE(BuildMoviePath(83, 1, path, sizeof path));
    EXPECT_FALSE(BuildMoviePath(0xFFFFFFFFu, 1, path, sizeof path));
    EXPECT_STREQ(path, "untouched");
    char small[8];
    ASSERT_TRUE(BuildMoviePath(3, 1, small, sizeof small));
    EXPECT_STREQ(small, "./movie") << "cut to the buffer, terminated";
}

/// A fresh application object with core services (for the lock and the time counter).
class ApplicationTest : public ::testing::Test {
protected:
    ApplicationTest() {
        g_graphicsSettings = nullptr;
        app.windowSystem = &windows;
        // The hooks need only the meters and the render lock of a start-up.
        app.StartMeters(static_cast<uint64_t>(jxgl::EngineServices()->GetCounterFrequency()));
        app.renderLock = jxgl::CreateLockObject(jxgl::EngineServices());
        std::snprintf(app.assetRoot, sizeof app.assetRoot, "%s", kStartupAssetRoot);
    }
    ~ApplicationTest() override {
        app.ReleaseHeldObjects();
        app.renderLock->Release();
        g_graphicsSettings = nullptr;
        SetMovieManager(nullptr);
    }

    test::ServicesInBlock services;
    platform::HeadlessWindowSystem windows;
    CVantorApplication app;
};

TEST_F(ApplicationTest, FrameBeginPublishesTheRateAndStepWithoutAStage) {
    SGraphicsSettings settings{3, 0, 0};
    g_graphicsSettings = &settings;
    app.OnFrameBegin(nullptr, nullptr);
    EXPECT_EQ(g_frameRate.divisor[0], 3u);
    EXPECT_EQ(g_frameRate.rate[1], 20u);
    EXPECT_FLOAT_EQ(app.frameStep, 0.05f);
    EXPECT_EQ(app.frameCount, 1u);
    EXPECT_EQ(app.inFrameBegin, 0);
    EXPECT_EQ(app.vsyncMeter.GetCount(), 1u);
    settings.frameRate = 5;
    app.OnFrameBegin(nullptr, nullptr);
    EXPECT_EQ(g_frameRate.divisor[0], 1u);
    EXPECT_FLOAT_EQ(app.frameStep, 1.0f / 60.0f);
}

TEST(ApplicationHost, TheApplicationIsTheHostOfTheLayersBelow) {
    ASSERT_EQ(GetAppHost(), static_cast<IAppHost*>(&g_application));
    const uint32_t before = g_application.requestFlags.load();
    GetAppHost()->SetRequest(kRequestDisplayReset);
    EXPECT_TRUE(g_application.TakeRequest(kRequestDisplayReset));
    EXPECT_EQ(g_application.requestFlags.load(), before & ~kRequestDisplayReset);
}

TEST_F(ApplicationTest, RequestBitsAreHandledAtFrameBegin) {
    app.SetRequest(kRequestLayoutSplit | kRequestLayoutAlt | kRequestResetViewTime | kRequestStageLoaded |
                   kRequestDisplayReset);
    app.OnFrameBegin(nullptr, nullptr);
    EXPECT_EQ(app.requestFlags.load(), kRequestDisplayReset) << "the renderer's bit is left to the renderer";
    EXPECT_FALSE(app.loopStopped);
}

TEST_F(ApplicationTest, AQuitMessageIsNeverDispatchedAndStopsTheLoopAtTheNextFrameBegin) {
    windows.PostQuitMessage(0);
    app.OnRenderFrameEnd();
    EXPECT_EQ(app.requestFlags.load() & kRequestQuit, kRequestQuit);
    EXPECT_FALSE(app.loopStopped);
    app.OnFrameBegin(nullptr, nullptr);
    EXPECT_TRUE(app.loopStopped);
    EXPECT_EQ(app.requestFlags.load() & kRequestQuit, kRequestQuit) << "the bit stays set";
    EXPECT_EQ(app.renderMeter.GetCount(), 1u);
}

// A state that counts the turns the application gives it.
class CTurnCountingState final : public IGameState {
public:
    bool Enter() override { return true; }
    void Exit() override {}
    void Update(float) override {}
    void OnAppTurn(uint64_t argument) override {
        ++turns;
        lastArgument = argument;
    }
    uint32_t GetStateId() const override { return kGameStateStartup; }
    static inline int turns = 0;
    static inline uint64_t lastArgument = 0;
};

class ApplicationStatesTest : public test::AppHeapsFixture {
protected:
    ApplicationStatesTest() {
        EXPECT_TRUE(GetAppHeap(7).Initialize(m_heap7.Data(), m_heap7.Size(), 7));  // the states' heap
        app.windowSystem = &windows;
        app.StartMeters(static_cast<uint64_t>(jxgl::EngineServices()->GetCounterFrequency()));
    }
    test::AlignedBlock m_heap7{std::size_t{1} << 20};
    platform::HeadlessWindowSystem windows;
    CVantorApplication app;
};

TEST_F(ApplicationStatesTest, TheRenderFrameEndGivesTheTopStateItsTurnWithTheFrame) {
    app.OnRenderFrameEnd();  // no manager: nothing to call
    const GameStateFactoryFunction saved = GameStateFactory[kGameStateStartup];
    GameStateFactory[kGameStateStartup] = []() -> IGameState* { return new CTurnCountingState(); };
    ASSERT_TRUE(CGameStateManager::Create());
    app.OnRenderFrameEnd();  // an empty stack: nothing either
    EXPECT_EQ(CTurnCountingState::turns, 0);
    GetGameStateManager()->ApplyRequests();  // the start-up push
    ASSERT_EQ(GetGameStateManager()->Depth(), 1u);
    app.OnRenderFrameEnd();
    EXPECT_EQ(CTurnCountingState::turns, 1);
    EXPECT_EQ(CTurnCountingState::lastArgument, 3u) << "the third rendered frame";
    CGameStateManager::Destroy();
    GameStateFactory[kGameStateStartup] = saved;
}

TEST_F(ApplicationTest, AHoldTakenTwiceIsReleasedOnce) {
    ASSERT_NE(app.renderLock, nullptr);
    EXPECT_TRUE(app.SetHoldA(true));
    EXPECT_TRUE(app.SetHoldA(true));  // already held: the lock is not entered again
    uint32_t word = 7;
    EXPECT_EQ(app.GateRequestA(nullptr, &word) & kRequestHoldA, kRequestHoldA);
    EXPECT_EQ(word, 0u);
    EXPECT_TRUE(app.SetHoldA(false));
    EXPECT_EQ(app.requestFlags.load() & kRequestHoldA, 0u);
    bool entered = false;
    std::thread other([&] {
        entered = app.renderLock->TryEnter();
        if (entered) app.renderLock->Leave();
    });
    other.join();
    EXPECT_TRUE(entered) << "one release left the lock free";
    EXPECT_TRUE(app.SetHoldA(false));  // not held: nothing
    word = 7;
    app.GateRequestA(nullptr, &word);
    EXPECT_EQ(word, 7u);
}

TEST_F(ApplicationTest, GateBClosesForHoldBAndEventStates) {
    struct Case {
        bool hold;
        int32_t eventState;
        uint32_t flags;
        uint32_t expected;
    };
    const Case cases[] = {{false, 0, 0, 9}, {true, 0, 0, 0}, {false, 4, 0, 0},
                          {false, 8, 0, 0}, {false, 9, 0, 9}, {false, 5, 1, 9}};
    for (const Case& c : cases) {
        app.SetHoldB(c.hold);
        uint32_t word = 9;
        app.GateRequestB(nullptr, &word, c.flags, c.eventState);
        EXPECT_EQ(word, c.expected) << c.hold << " " << c.eventState << " " << c.flags;
    }
    app.SetHoldB(false);
}

TEST_F(ApplicationTest, MovieHooks) {
    CMovieManager movies;
    SetMovieManager(&movies);
    g_languageCode = 6;
    movies.currentMovie = 2;
    SMovieRequest request;
    app.GetMoviePath(nullptr, &request);
    EXPECT_STREQ(request.path, "./movie/ATTENTION_TC.bin");
    movies.currentMovie = 83;
    std::strcpy(request.path, "kept");
    app.GetMoviePath(nullptr, &request);
    EXPECT_STREQ(request.path, "kept");
    g_languageCode = 1;

    SMovieSettings settings;
    settings.flag = 5;
    app.GetMovieSettings(nullptr, &settings);
    EXPECT_EQ(settings.mode, 1u);
    EXPECT_EQ(settings.flag, 0);
    EXPECT_STREQ(app.GetAssetRoot(), "./asset/release");
    EXPECT_EQ(app.GetQuietFlag(), 0);
}

/// Objects named like the application's fixed references, in a system of their own.
class HeldObjectsTest : public ::testing::Test {
protected:
    void SetUp() override { fixture.Register({&fixture.root, &fixture.object, &fixture.thing}); }
    ~HeldObjectsTest() override {
        // The creation's reference: the instance is destroyed and the record cut from its name.
        for (auto& h : handles) {
            if (h->record != nullptr) h->record->Release(nullptr, fixture.system.get());
        }
    }
    quon::CObjectRecord* Name(uint32_t hash) {
        quon::CObjectRecord* record = fixture.system->CreateObject(nullptr, &fixture.thing, nullptr, 0);
        handles.push_back(std::make_unique<Named>());
        handles.back()->handle.target = record;
        handles.back()->record = record;
        EXPECT_TRUE(quon::RegisterObjectName(fixture.system.get(), nullptr, hash, &handles.back()->handle));
        return record;
    }
    struct Named {
        quon::CObjectHandle handle;
        quon::CObjectRecord* record = nullptr;
    };

    // The handles outlive the system that lists them.
    std::vector<std::unique_ptr<Named>> handles;
    test::QuonSystemFixture fixture;
};

TEST_F(HeldObjectsTest, GroupsHoldOneReferencePerUseAndReleaseEverything) {
    quon::CQuonSystem* system = fixture.system.get();
    quon::CObjectRecord* camera = Name(kCameraGroupNames[0]);
    const uint32_t countsBefore = camera->counts.load();

    CVantorApplication app;
    app.system = system;
    EXPECT_TRUE(app.cameraGroup.Resolve(system, 0, kCameraGroupNames[0]));
    EXPECT_TRUE(app.cameraGroup.Resolve(system, 0, kCameraGroupNames[0]));
    EXPECT_EQ(app.cameraGroup.UseCount(0), 2u);
    EXPECT_EQ(camera->GetUserCount(), 3u);
    EXPECT_FALSE(app.cameraGroup.Resolve(system, 1, 0x12345678u)) << "no such object";
    EXPECT_FALSE(app.cameraGroup.Resolve(system, 7, kCameraGroupNames[0])) << "outside the group";
    EXPECT_TRUE(app.cameraGroup.Release(0));
    EXPECT_EQ(app.cameraGroup.Record(0), camera);
    EXPECT_FALSE(app.cameraGroup.Release(3));

    quon::CObjectRecord* shared = FindObjectInstance(system, kCameraGroupNames[0]);
    ASSERT_EQ(shared, camera);
    app.sharedObject = {shared, 1};
    EXPECT_TRUE(app.callGroup.Resolve(system, 2, kCameraGroupNames[0]));
    EXPECT_FALSE(app.HoldsNoObjects());

    app.ReleaseHeldObjects();
    app.ReleaseHeldObjects();  // everything is already null: nothing more
    EXPECT_TRUE(app.HoldsNoObjects());
    EXPECT_EQ(app.cameraGroup.System(), nullptr);
    EXPECT_EQ(camera->counts.load(), countsBefore);
}

TEST_F(HeldObjectsTest, CallGroupObjectRefusesIndicesOutsideTheGroupAndMissingEntries) {
    struct Counter : ICallGroupObject {
        int calls = 0;
        void Call(quon::CTaskContext*) override { ++calls; }
    };
    CVantorApplication app;
    for (uint32_t index : {0u, 5u, 6u, 100u, 0xFFFFFFFFu}) EXPECT_FALSE(app.CallGroupObject(nullptr, index)) << index;

    quon::CObjectRecord* record = Name(kCallGroupNames[5]);
    Counter counter;
    void* instance = record->instance;
    record->instance = &counter;
    ASSERT_TRUE(app.callGroup.Resolve(fixture.system.get(), 5, kCallGroupNames[5]));
    EXPECT_TRUE(app.CallGroupObject(nullptr, 5));
    EXPECT_FALSE(app.CallGroupObject(nullptr, 6));
    EXPECT_EQ(counter.calls, 1);
    app.callGroup.Reset();
    record->instance = instance;
}

TEST_F(HeldObjectsTest, TheViewTimeRequestClearsTheMainViewsPendingTimeOnly) {
    CVantorApplication app;
    app.StartMeters(static_cast<uint64_t>(jxgl::EngineServices()->GetCounterFrequency()));
    quon::CObjectRecord* record = Name(kMainViewName);
    quon::CFrameView view;
    view.pendingTime = 123456789;
    view.pendingTimeValue = 2.5f;
    void* instance = record->instance;
    record->instance = &view;

    // Without the main view the bit is taken all the same.
    app.SetRequest(kRequestResetViewTime);
    app.OnFrameBegin(nullptr, nullptr);
    EXPECT_EQ(app.requestFlags.load(), 0u);
    EXPECT_EQ(view.pendingTime, 123456789u);

    ASSERT_TRUE(app.mainView.Resolve(fixture.system.get(), 0, kMainViewName));
    app.OnFrameBegin(nullptr, nullptr);
    EXPECT_EQ(view.pendingTime, 123456789u) << "only on request";
    app.SetRequest(kRequestResetViewTime);
    app.OnFrameBegin(nullptr, nullptr);
    EXPECT_EQ(view.pendingTime, 0u);
    EXPECT_EQ(view.pendingTimeValue, 2.5f);
    EXPECT_EQ(app.requestFlags.load(), 0u);
    app.mainView.Reset();
    record->instance = instance;
}

TEST_F(HeldObjectsTest, WaitObjectReadyGivesBackObjectsWithoutAnInstance) {
    quon::CQuonSystem* system = fixture.system.get();
    EXPECT_FALSE(WaitObjectReady(system, nullptr));
    quon::CObjectRecord* record = Name(0xABCDu);
    quon::CObjectRecord* found = FindObjectInstance(system, 0xABCDu);
    ASSERT_EQ(found, record);
    EXPECT_TRUE(WaitObjectReady(system, found));
    found->Release(nullptr, system);
}

/// Two player camera objects and a view manager in heap 0.
class PlayerCamerasTest : public HeldObjectsTest {
protected:
    static constexpr std::size_t kHeapBytes = std::size_t{1} << 20;
    void SetUp() override {
        fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &CameraFolder(), &Perspective()});
        ASSERT_TRUE(GetAppHeap(0).Initialize(heap.Data(), kHeapBytes, 0));
        ASSERT_TRUE(CViewManager::Create());
        views = GetViewManager();
        system = fixture.system.get();
        app.system = system;
        for (uint32_t player = 0; player < 2; ++player) {
            quon::CObjectRecord* record = system->CreateObject(nullptr, &Perspective(), nullptr, 0);
            handles.push_back(std::make_unique<Named>());
            handles.back()->handle.target = record;
            handles.back()->record = record;
            ASSERT_TRUE(quon::RegisterObjectName(system, nullptr, kCameraGroupNames[player], &handles.back()->handle));
            originals[player] = record->instance;
            record->instance = static_cast<quon::IPlaceable*>(&cameras[player]);
            records[player] = record;
            ASSERT_TRUE(app.cameraGroup.Resolve(system, player, kCameraGroupNames[player]));
        }
    }
    ~PlayerCamerasTest() override {
        app.ReleaseHeldObjects();
        // The creation's reference goes back with the record's own instance.
        for (auto& named : handles) {
            for (uint32_t player = 0; player < 2; ++player) {
                if (named->record == nullptr || named->record != records[player]) continue;
                named->record->instance = originals[player];
                named->record->Release(nullptr, system);
                named->record = nullptr;
            }
        }
        CViewManager::Destroy();
        TeardownAppHeaps();
    }

    // The types outlive every system that lists them.
    static test::TestType& CameraFolder() {
        static test::TestType type{"Camera", quon::kCameraTypeHash, {quon::kObjectTypeHash}};
        return type;
    }
    static test::TestType& Perspective() {
        static test::TestType type{"Perspective", quon::kPerspectiveCameraTypeHash, {quon::kCameraTypeHash}};
        return type;
    }
    test::AlignedBlock heap{kHeapBytes};
    quon::impl_jxgl::CCameraObject cameras[2] = {
        {{0.0f, 1.0f, 5.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 1.0f, false},
        {{0.0f, 1.0f, -5.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, 1.0f, false}};
    quon::CObjectRecord* records[2] = {};
    void* originals[2] = {};
    quon::CQuonSystem* system = nullptr;
    CViewManager* views = nullptr;
    CVantorApplication app;
};

TEST_F(PlayerCamerasTest, ASplitLayoutGivesEachPlayerItsViewportAndResetsTheBuildingFrame) {
    views->players[0].viewport[0] = 960;  // left half: width, height, left, top
    views->players[1].viewport[0] = 960;
    views->players[1].viewport[2] = 960;
    views->players[1].viewportExtra = 5;
    app.SetRequest(kRequestLayoutSplit);
    app.OnFrameBegin(nullptr, nullptr);

    EXPECT_EQ(app.requestFlags.load() & kRequestLayoutSplit, 0u);
    for (uint32_t player = 0; player < 2; ++player) {
        const quon::impl_jxgl::CCameraObject& camera = cameras[player];
        EXPECT_EQ(camera.GetLayoutHash(), kCameraLayoutSplit) << player;
        EXPECT_FLOAT_EQ(camera.GetViewport().x, player == 0 ? 0.0f : 0.5f);
        EXPECT_FLOAT_EQ(camera.GetViewport().width, 0.5f);
        EXPECT_FLOAT_EQ(camera.GetViewport().height, 1.0f);
        EXPECT_FLOAT_EQ(camera.Camera().m_aspect, 8.0f / 9.0f) << "half of a 16:9 render";
        EXPECT_EQ(camera.LayoutApplications(), 1u);
    }
    EXPECT_EQ(cameras[1].GetViewport().extra, 5u);
    EXPECT_EQ(system->MainLoop().HandOver().GetFrameRequests(), quon::CRenderJobHandOver::kFrameReset);

    app.SetRequest(kRequestLayoutAlt);
    app.system = nullptr;  // no system: nothing is laid out
    app.OnFrameBegin(nullptr, nullptr);
    EXPECT_EQ(cameras[0].GetLayoutHash(), kCameraLayoutSplit);
    EXPECT_EQ(app.requestFlags.load() & kRequestLayoutAlt, 0u);
}

TEST_F(PlayerCamerasTest, AStageLoadResetsBothCamerasAndNotifiesTheRendererOnce) {
    for (quon::impl_jxgl::CCameraObject& camera : cameras) {
        camera.SetLayoutHash(kCameraLayoutSplit);
        camera.Adjustments().eyeOffset[1] = 4.0f;
        camera.Adjustments().zoom = 0.5f;
    }
    const uint32_t top = 0x80000000u;
    app.SetRequest(kRequestStageLoaded);
    app.OnFrameBegin(nullptr, system);
    for (const quon::impl_jxgl::CCameraObject& camera : cameras) {
        EXPECT_EQ(camera.GetLayoutHash(), 0u);
        EXPECT_FLOAT_EQ(camera.Camera().m_eye.y, 1.0f) << "back at the base view";
        EXPECT_FLOAT_EQ(camera.Camera().m_fieldOfView, 1.0f);
        EXPECT_EQ(camera.LayoutApplications(), 1u);
    }
    EXPECT_EQ(system->MainLoop().HandOver().GetFrameRequests(), quon::CRenderJobHandOver::kFrameNotify);
    EXPECT_EQ(system->GetState() & top, top);
    EXPECT_EQ(app.requestFlags.load() & kRequestStageLoaded, 0u);
    EXPECT_FALSE(ResetCameraObject(system, nullptr));
    system->StateWord().fetch_and(~top);
}

TEST_F(PlayerCamerasTest, FrustumsFollowTheViewManagersCamerasAndPlayerTwosViewState) {
    jxgl::CCamera& first = views->players[0].camera;
    first.Setup({0.0f, 0.0f, 10.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, *jxgl::CCamera::GetWorldUp(), 0.0f, 1.0f, 1.0f, 100.0f,
                1.0f, 0.0f);
    views->players[1].camera = views->players[0].camera;
    views->players[1].camera.m_modeFlags |= jxgl::CCamera::kSwapNearFar;
    jxgl::Frustum expected;
    jxgl::FrustumSetFromMatrix(&expected, &first.m_viewProjection, false, kPlayerFrustumMode);
    auto same = [](const jxgl::Plane& a, const jxgl::Plane& b) {
        return a.nx == b.nx && a.ny == b.ny && a.nz == b.nz && a.d == b.d;
    };

    struct Case {
        int32_t secondState;
        uint8_t secondActive;
    };
    const Case cases[] = {{2, 0}, {-1, 0}, {0, 1}, {1, 1}};
    for (const Case& c : cases) {
        app.frustum[1] = jxgl::Frustum{};
        views->players[1].viewState = c.secondState;
        const uint32_t frames = app.frameCount;
        app.UpdatePlayerFrustums();
        EXPECT_EQ(app.frameCount, frames + 1);
        EXPECT_EQ(app.secondViewActive, c.secondActive) << c.secondState;
        for (int i = 0; i < 6; ++i) EXPECT_TRUE(same(app.frustum[0].planes[i], expected.planes[i])) << i;
        // Player 2's camera has reversed depth: its depth planes trade places.
        EXPECT_EQ(same(app.frustum[1].planes[4], expected.planes[5]), c.secondActive == 1) << c.secondState;
    }

    CViewManager::Destroy();
    app.frustum[0] = jxgl::Frustum{};
    app.UpdatePlayerFrustums();
    EXPECT_EQ(app.secondViewActive, 0);
    EXPECT_EQ(app.frustum[0].planes[0].d, 0.0f) << "no view manager: nothing to build from";
}

} // namespace application_test
