#pragma once
// CVantorApplication: the game's application object. The process entry calls Initialize,
// then Run and Shutdown when Initialize succeeded.
//
// Initialize creates the engine system, starts the global game systems, loads the start-up
// data (startup.h: every type, the packages, the display, the three database waves and the
// held objects), starts the late game systems and checks the sound device (none: a close
// request with code 3). An Initialize that fails tears down whatever it had made, threads
// included, before it answers false. Run hands the main thread to the engine's main loop on
// the frame task graph 0xBD13A52E and the render graph 0x4C54A89C; Shutdown undoes
// Initialize in reverse.
//
// The application is the frame task graph's callback handler: the graph's application-
// callback node with timing value 1 (kFrameBeginTiming) opens every engine frame with
// OnFrameBegin, after pacing the frame to the frame rate; the untimed node is the view
// callback.
//
// Besides being the engine's application it is the game's process-wide context: game code
// reads the system pointer, the frame step, the stage byte, the held object references and
// the request word directly.
//
// Each frame passes OnFrameBegin once (frame timing, request bits, the game flow step) and
// the renderer's frame end once (OnRenderFrameEnd: one window message, the store callbacks,
// the render meter). A WM_QUIT seen by the frame end sets request bit 0x1; the next frame
// begin stops the main loop.

#include "app/shell/app_host.h"
#include "app/systems/engine_setup.h"
#include "app/application/frame_timing.h"
#include "app/application/object_ref_group.h"
#include "app/application/startup.h"
#include "engine/core/database/database_chain.h"
#include "engine/core/services/frame_meter.h"
#include "engine/core/task/task_callback_handler.h"
#include "engine/physics/geometry/frustum.h"
#include "engine/render/render_application.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {
class IWindowSystem;
class IStore;
namespace input {
class IInputSystem;
}
}
namespace quon {
class CQuonSystem;
class CTaskContext;
struct CResourceHeader;
}
namespace jxgl {
class CLockObject;
class CTexture;
}

/// Camera layouts the request bits apply.
inline constexpr uint32_t kCameraLayoutSplit = 0xB82579E4u;
inline constexpr uint32_t kCameraLayoutAlt = 0x0CB76BD7u;

/// Name hashes of the held objects, in entry order.
inline constexpr uint32_t kSharedObjectName = 0x61AD16CFu;
inline constexpr uint32_t kCameraGroupNames[7] = {0x38D04576u, 0x7BFD5B20u, 0x36C14145u, 0xF03C937Fu,
                                                  0x1F3FB203u, 0x937EEA62u, 0xE17F5C21u};
inline constexpr uint32_t kViewGroupNames[7] = {0x175E5FDBu, 0x175E5FDBu, 0x27FABDE8u, 0x27FABDE8u,
                                                0x175E5FDBu, 0x175E5FDBu, 0};
inline constexpr uint32_t kObjectPairANames[2] = {0x3F1332C4u, 0x07A37D0Fu};
inline constexpr uint32_t kCallGroupNames[6] = {0xE65D70AEu, 0xF0792D7Du, 0x0DF449AEu,
                                                0x44F973B9u, 0x3E3E42CDu, 0x12AAC2Cu};
inline constexpr uint32_t kListGroupNames[4] = {0x4BAEAED6u, 0x93A75767u, 0x6AB10A8Eu, 0x2781C3E5u};
inline constexpr uint32_t kObjectPairBNames[2] = {0xFD5CA92Eu, 0x1CA04A44u};
inline constexpr uint32_t kMainViewName = 0xE1B6A687u;
inline constexpr uint32_t kCommonObjectNames[18] = {
    0x9D253571u, 0xE7FBD59Du, 0xBEA80976u, 0xA8ED3030u, 0x3627E1B1u, 0x45A0F6C7u, 0x18C86C69u, 0x0EBA1D12u, 0xF7C57A53u,
    0x47A42FA8u, 0x48C7B32Du, 0xC7C4773Bu, 0x7BB9D36Du, 0x7549C822u, 0xDD50021Fu, 0xD50F0811u, 0x93637E41u, 0x13D2F0E5u};
inline constexpr uint32_t kEnvironmentObjectName = 0x910603ACu;

/// Where the render settings of a frame go (the main view's render-settings sink).
class IRenderSettingsSink {
public:
    /// Receives the record.
    virtual void ReceiveRenderSettings(const SRenderSettings& settings) = 0;
    /// Receives the frame rate as an integer.
    virtual void ReceiveFrameRate(int32_t rate) = 0;

protected:
    ~IRenderSettingsSink() = default;
};

/// The object every callGroup entry is: operation 1 runs with a context.
class ICallGroupObject {
public:
    virtual ~ICallGroupObject() = default;
    virtual void Call(quon::CTaskContext* context) = 0;
};

/// The movie request of GetMoviePath: 16 bytes, then the path buffer.
struct SMovieRequest {
    uint64_t header[2] = {};
    char path[1024] = {};
};

/// The movie settings record of GetMovieSettings.
struct SMovieSettings {
    uint32_t mode = 0;
    uint32_t pad = 0;
    uint64_t value = 0;
    uint8_t flag = 0;
};

/// An effect or sound event of the engine (dope-sheet keys, effect placeables).
struct SEffectEventRequest {
    uint32_t nameHash = 0;  ///< the event's name hash
    uint32_t id = 0;        ///< the effect or sound it names
    uint32_t flags = 0;
};

/// A voice event: the sound id in, the listener bits, volume and group value out.
struct SVoiceEventRequest {
    uint32_t soundId = 0;
    uint32_t listenerBits = 0;
    float volume = 0.0f;
    uint32_t group = 0;
    uint32_t playArgument = 0;
};

/// The object that receives an object scalar (its operation 30).
class IObjectScalarTarget {
public:
    virtual bool ApplyScalar(uint32_t argument, uint64_t wideArgument) = 0;

protected:
    ~IObjectScalarTarget() = default;
};

/// An object scalar request: the scalar of `source` into `*out` once `target` took the
/// arguments.
struct SObjectScalarRequest {
    quon::CObjectRecord* source = nullptr;
    IObjectScalarTarget* target = nullptr;
    uint32_t argument = 0;
    uint64_t wideArgument = 0;
    float* out = nullptr;
};

/// The status of a movie player, handed to the application every frame.
struct SMovieStatus {
    const void* player = nullptr;
    uint32_t status = 0;
};

/// The game's services the event hooks forward to (installed by the game; any may be null).
struct SGameEventServices {
    bool (*requestEffect)(quon::CTaskContext* context, const SEffectEventRequest* request) = nullptr;
    bool (*requestSound)(quon::CTaskContext* context, const SEffectEventRequest* request) = nullptr;
    /// The hash-to-effect map: the effect data id of an event name, -1 for none.
    int32_t (*effectIdForHash)(uint32_t nameHash) = nullptr;
    /// The sound row of a voice (-1 for none) in the event scene (true) or the game's variant.
    int32_t (*voiceRowFor)(uint32_t soundId, bool eventScene) = nullptr;
    /// The SE manager's play of a sound row.
    bool (*playVoiceRow)(uint32_t row, uint32_t playArgument) = nullptr;
    /// The model scalar of character `index` (false: no such character).
    bool (*characterScalar)(uint32_t index, float* value) = nullptr;
    /// The UI framework's screen-layout resource request.
    bool (*requestLayoutResource)(quon::CTaskContext* context, void* request, uint32_t value) = nullptr;
};
/// Installs (or removes, with null) the services; the caller keeps them alive.
void SetGameEventServices(const SGameEventServices* services);
/// The first movie player whose status the application was handed (null before any).
const void* FirstMoviePlayer();

/// The object scalar's property during an event scene, and the character index property.
inline constexpr uint32_t kScalarPropertyName = 0x6FF9A530u;
inline constexpr uint32_t kCharacterIndexProperty = 0x91F731C1u;

/// How a run of the frame loop ended, for the run report.
enum class ERunEnd : uint8_t {
    NotRun,         ///< Run was never called
    WindowClosed,   ///< the close protocol destroyed the window and WM_QUIT arrived
    QuitRequested,  ///< WM_QUIT arrived without the window being destroyed first
    FrameLimit,     ///< the frame limit given at start-up was reached
    NoSoundDevice,  ///< start-up found no sound device and asked the window to close (code 3)
    GraphEnded,     ///< the frame task graph finished by itself
};

/// The timing value of the application-callback node that opens every engine frame.
inline constexpr uint32_t kFrameBeginTiming = 1;

class CVantorApplication final : public quon::impl_jxgl::IApplication,
                                 public quon::ITaskCallbackHandler,
                                 public IAppHost {
public:
    /// Creates the engine and loads the start-up data (see the file comment); false skips Run
    /// and Shutdown, with everything it made already torn down.
    bool Initialize();
    /// Runs the engine's main loop until the frame graph stops (the quit bit, a finished graph).
    void Run();
    /// Tears down what Initialize set up, in reverse; safe on a partial start-up and again.
    void Shutdown();

    /// The untimed application-callback node (the view callback): refreshes the view flags.
    void ExecuteOnPreBeginRegisterLight(quon::CTaskContext* task, quon::CQuonSystem* system,
                                        quon::CObjectRecord** view) override;
    /// A timed application-callback node: kFrameBeginTiming paces the frame to the frame
    /// rate and runs OnFrameBegin; other values do nothing.
    void ExecuteTimed(quon::CTaskContext* task, quon::CQuonSystem* system, uint32_t timing) override;

    // --- the host of the layers below (app_host.h) ---
    void SetRequest(uint32_t bits) override { requestFlags.fetch_or(bits, std::memory_order_acq_rel); }
    bool TakeRequest(uint32_t bits) override {
        return (requestFlags.fetch_and(~bits, std::memory_order_acq_rel) & bits) != 0;
    }
    bool HasEngineSystem() const override { return system != nullptr; }
    quon::CQuonSystem* GetEngineSystem() const override { return system; }
    bool IsStageActive() const override { return stageActive.load(std::memory_order_acquire) == 1; }
    platform::input::IInputSystem* GetInputSystem() const override { return inputSystem; }
    uint32_t CountClosingFrame() override { return ++closingFrames; }
    void ResetClosingFrames() override { closingFrames = 0; }

    /// The effect service's answer to the event (false without one).
    bool PlayEffectEvent(quon::CTaskContext* context, const SEffectEventRequest* request);
    /// Frees the first effect request slot of the event's effect (ids 0..7999); always true.
    bool StopEffectEvent(quon::CTaskContext* context, const SEffectEventRequest* request);
    /// The sound request service's answer to the event (false without one).
    bool PlaySoundEvent(quon::CTaskContext* context, const SEffectEventRequest* request);
    /// Moves the sound listeners to the players' views; always false.
    bool UpdateSoundListeners();
    /// Resolves a voice to its sound row and plays it; false over a movie, for an unknown
    /// voice or without an SE manager.
    bool ResolveVoiceEvent(quon::CTaskContext* context, SVoiceEventRequest* request);
    /// The scalar of the request's source object (see application_hooks.cpp); true without a
    /// source.
    bool ResolveObjectScalar(quon::CTaskContext* context, SObjectScalarRequest* request);
    /// The UI framework's screen-layout resource request (false without one).
    bool RequestLayoutResource(quon::CTaskContext* context, void* request, uint32_t value);
    /// A movie player's status: remembered as the first player when none was seen, handed on
    /// while the movie manager plays.
    void OnMovieStatus(quon::CTaskContext* context, const SMovieStatus* status);

    /// Renderer requests are always allowed.
    bool AllowRendererRequest(uint32_t request, uint32_t valueA, uint64_t valueB) override {
        (void)request, (void)valueA, (void)valueB;
        return true;
    }
    /// The renderer's graphics frame has begun: the view flags are refreshed.
    void OnRenderFrameBegin() override;
    /// The renderer's frame end: one window message (WM_QUIT sets request bit 0x1 and is
    /// not dispatched), the cursor, the store callbacks and the render meter.
    void OnRenderFrameEnd() override;

    /// The engine's frame begin: frame timing, request bits, the game flow step, the player
    /// frustums and the update meters (see application.cpp).
    void OnFrameBegin(quon::CTaskContext* context, quon::CQuonSystem* frameSystem);
    /// The render settings of this frame into `sink` (the record, then the frame rate).
    SRenderSettings FillRenderSettings(quon::CTaskContext* context, IRenderSettingsSink* sink);

    /// Takes (true) or gives back (false) hold A: the render lock plus bit 0x2. Taking a hold
    /// already held and giving back one not held do nothing. False without a render lock.
    bool SetHoldA(bool hold) { return SetHold(kRequestHoldA, hold); }
    /// As SetHoldA with bit 0x4, on the same lock.
    bool SetHoldB(bool hold) { return SetHold(kRequestHoldB, hold); }
    /// While hold A is held, *word becomes 0. Answers the request word.
    uint32_t GateRequestA(quon::CTaskContext* context, uint32_t* word);
    /// While hold B is held, or an event state of 4..8 runs and bit 0 of `flags` is clear,
    /// *firstWord becomes 0.
    void GateRequestB(quon::CTaskContext* context, uint32_t* firstWord, uint32_t flags, int32_t eventState);

    /// The current movie's path (language variants applied) into the request; untouched
    /// without a movie manager or for an index outside 0..82.
    void GetMoviePath(quon::CTaskContext* context, SMovieRequest* request);
    /// Mode 1, flag byte 0.
    void GetMovieSettings(quon::CTaskContext* context, SMovieSettings* out);
    /// Calls operation 1 of callGroup entry `index`; false for an index outside 0..5 or an
    /// entry without an instance.
    bool CallGroupObject(quon::CTaskContext* context, uint32_t index);
    /// Refreshes the idle byte of each view context of the main view.
    void RefreshViewContextFlags();
    /// Lays the two player cameras out for screen layout `layoutHash`: each camera that exists
    /// takes the hash, its player's viewport from the view manager (aspect from the render
    /// size) and rebuilds; then the building frame is reset at the next frame boundary.
    /// Nothing without a system.
    void ApplyCameraLayout(uint32_t layoutHash);
    /// Counts the frame and rebuilds the player frustums from the view manager's cameras:
    /// player 1's always, player 2's while its view is shown (secondViewActive says which).
    void UpdatePlayerFrustums();
    /// The render width over the render height of the engine's renderer (16/9 without one).
    float RenderAspect() const;
    /// Slot 43 and 44.
    uint8_t GetQuietFlag() const { return quietFlag; }
    const char* GetAssetRoot() const { return assetRoot; }

    /// Starts the four meters with the core services' tick rate and clears the frame times.
    void StartMeters(uint64_t ticksPerSecond);
    /// Releases every held object reference (the shutdown's two halves) and clears the
    /// groups; safe to call again.
    void ReleaseHeldObjects();
    /// Whether no object reference is held.
    bool HoldsNoObjects() const;

    quon::CQuonSystem* system = nullptr;
    /// What CreateEngineSystem made (kept for DestroyEngineSystem).
    SEngineObjects engineObjects;
    /// The loaded database chain of the system (made with the system, freed after it).
    std::unique_ptr<quon::CDatabaseChain> databaseChain;
    /// The package analyzer block (startup.cpp), from the system's main allocator.
    void* packageAnalyzer = nullptr;
    /// The resources held for the whole run.
    quon::CResourceHeader** preloadedResources = nullptr;
    uint32_t preloadedCount = 0;
    /// The 2x1 unordered-access texture.
    jxgl::CTexture* tinyUavTexture = nullptr;
    /// What the start-up did (run report).
    SStartupReport startupReport;
    /// Request and state bits; other threads read them, so every change is atomic.
    std::atomic<uint32_t> requestFlags{0};
    SObjectRefEntry sharedObject;
    CObjectRefGroup<7> cameraGroup;
    CObjectRefGroup<7> viewGroup;
    CObjectRefGroup<2> objectPairA;
    CObjectRefGroup<6> callGroup;
    CObjectRefGroup<4> listGroup;   ///< container, stage member, two permanent members
    CObjectRefGroup<2> objectPairB;
    CObjectRefGroup<1> mainView;
    quon::CQuonSystem* databaseSystem = nullptr;
    char assetRoot[1024] = {};
    jxgl::CLockObject* renderLock = nullptr;
    quon::CObjectRecord* commonObjects[18] = {};
    quon::CObjectRecord* environmentObject = nullptr;
    /// The view frustums of player 1 and player 2, rebuilt at every frame begin.
    jxgl::Frustum frustum[2];
    quon::CFrameMeter updateMeter;
    uint64_t lastUpdateTime = 0;
    quon::CFrameMeter renderMeter;
    uint64_t lastRenderTime = 0;
    quon::CFrameMeter appUpdateMeter;
    quon::CFrameMeter vsyncMeter;
    uint64_t lastFrameBeginTime = 0;
    /// Seconds the current frame advances.
    float frameStep = 0.0f;
    uint32_t frameCount = 0;
    /// 1 while a stage is active (the renderer tints the scene otherwise).
    std::atomic<uint8_t> stageActive{0};
    uint8_t eventFlag = 0;
    uint8_t secondViewActive = 0;
    uint8_t inFrameBegin = 0;
    uint8_t quietFlag = 0;
    uint8_t viewContextIdle[4] = {};
    void* engineArena = nullptr;
    uint32_t renderFramesBegun = 0;
    uint32_t renderFramesEnded = 0;
    /// Frames whose graphics were presented to the window.
    uint32_t framesPresented = 0;
    /// Set when a frame begin saw the quit bit; the loop ends after this turn.
    std::atomic<bool> loopStopped{false};
    /// Set when Initialize asked the window to close for want of a sound device.
    bool soundClosePosted = false;
    /// Engine frames: time between frame begins (ticks of counterFrequency).
    uint64_t frameTicksTotal = 0;
    uint64_t frameTicksWorst = 0;
    uint32_t frameTickSamples = 0;
    uint64_t counterFrequency = 0;
    /// The last movie status handed on and how many were.
    uint32_t lastMovieStatus = 0;
    std::atomic<uint32_t> movieStatuses{0};
    /// Calls of the view callback.
    std::atomic<uint32_t> viewCallbacks{0};

    // Shell-side run state (set by the process entry, read for the run report).
    platform::IWindowSystem* windowSystem = nullptr;
    /// The input system the global systems start-up hands the input layer (may be null).
    platform::input::IInputSystem* inputSystem = nullptr;
    /// The store platform whose callbacks the frame end runs (may be null).
    platform::IStore* store = nullptr;
    uint32_t frameLimit = 0;     ///< 0: no limit; at the limit a user close request is posted
    std::atomic<uint32_t> framesRun{0};  ///< engine frames begun
    uint32_t closingFrames = 0;  ///< frames since g_appClosing was seen
    ERunEnd runEnd = ERunEnd::NotRun;

private:
    bool SetHold(uint32_t bit, bool hold);
    bool RunStartup();
    void PaceFrame(uint64_t ticksPerSecond);
    void CountFrame();
    uint64_t m_lastPacedFrame = 0;
    uint64_t m_lastFrameBeginForReport = 0;
    bool m_limitPosted = false;
};

/// One line for the run report.
const char* DescribeRunEnd(ERunEnd end);

/// The single application object.
extern CVantorApplication g_application;
