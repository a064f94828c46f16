#pragma once
// CScreenLayoutResourceLoader: where the layout manager's layout files come from. A layout id
// names a row of the screen-layout resource hash table (table 12); the row's hash names a
// layout object ("StaticScreenLayout") in the layout database resource; the object names the
// layout file, a "JSCLFile" resource, whose bytes the manager builds its pool of layout
// objects from. The loader also keeps the shared off-screen object that off-screen layouts
// make their render targets from, and the request records of the layouts asked for.
//
//   CScreenLayoutResourceLoader loader(EngineSystem());
//   loader.KeepSharedOffScreenObject();           // start-up, once the resources are indexed
//   GetScreenLayoutManager()->SetLayoutFileSource(&loader);
//   loader.RequestLayoutLoad(28);                 // record, then ProcessRequests
//   loader.Unload(28);
//   loader.ReleaseSharedOffScreenObject();        // shutdown, before the manager goes
//
// The layout database is referenced from the first layout asked for until the loader goes;
// a layout file from the request of its load until the manager built from it. Taking that
// reference starts the file's load, so every layout of a batch is on its way before any is
// waited for: a request whose file has not arrived stays pending (the manager's
// ServicePendingLoads looks again) instead of holding the frame. Every failure along the
// chain is logged once per layout id and answers no file.
// Threads: the UI thread (and a game state's loading thread through the resource list,
// under its lock); nothing here locks.

#include "game/ui/layout/screen_layout_manager.h"

#include <cstdint>

namespace quon {
class CQuonSystem;
struct CResourceHeader;
}
namespace jxgl::scl {
struct SStaticScreenLayoutEntry;
}

/// Name hash of the layout database resource.
inline constexpr uint32_t kLayoutDatabaseHash = 0x208BE13Au;
/// Name hash of the shared off-screen object in the layout database.
inline constexpr uint32_t kSharedOffScreenObjectHash = 0xE0D0BB40u;

/// One request record: a layout id asked for (above 1077: free), whether its load ran, and
/// how many layout objects it gave (0 while its file is on its way).
struct SLayoutLoadRequest {
    int32_t layoutId = -1;
    int32_t started = 0;
    uint32_t resultCount = 0;
};

class CScreenLayoutResourceLoader final : public ILayoutFileSource, public ILayoutLoadRequests {
public:
    /// Request records: room for every layout id at once, so no request is ever dropped.
    static constexpr uint32_t kRequestCapacity = CScreenLayoutManager::kLayoutCount;

    /// Over the object system's resources, loading into `manager` (null: the published one).
    explicit CScreenLayoutResourceLoader(quon::CQuonSystem* system, CScreenLayoutManager* manager = nullptr)
        : m_system(system), m_manager(manager) {}
    ~CScreenLayoutResourceLoader() override;
    CScreenLayoutResourceLoader(const CScreenLayoutResourceLoader&) = delete;
    CScreenLayoutResourceLoader& operator=(const CScreenLayoutResourceLoader&) = delete;

    // --- the chain ------------------------------------------------------------------------
    /// The layout object hash of an id (table 12, row = id); 0 means no layout.
    static uint32_t LayoutObjectHash(uint32_t layoutId);
    /// Follows the chain to the layout file's bytes, waiting for the file when it has not
    /// arrived; the file stays referenced until ReleaseLayoutFile. False (logged once per id)
    /// when a link is missing.
    bool GetLayoutFile(uint32_t layoutId, const uint8_t** data, uint64_t* size) override;
    void ReleaseLayoutFile(uint32_t layoutId) override;
    /// References the id's layout file (which starts its load) and answers whether it is
    /// still on its way; false once it is there, failed, or when a link is missing.
    bool IsLayoutFilePending(uint32_t layoutId) override;
    /// Waits for every referenced layout file that has not arrived: all were asked for
    /// already, so the resource system loads them in the same cycles and the wait is paid once.
    void WaitForLayoutFiles() override;
    /// The layout object's "NumOfAdditionalTextures" and "NumOfAdditionalPanes"; false when
    /// the chain does not reach the object.
    bool GetLayoutRoom(uint32_t layoutId, uint32_t* textures, uint32_t* panes) override;
    ILayoutLoadRequests* LoadRequests() override { return this; }

    // --- request records --------------------------------------------------------------------
    /// Writes the id into the first free record (unless a record holds it) and starts the
    /// records not started yet; false for an id above 1077 or when a load failed.
    bool RequestLayoutLoad(uint32_t layoutId) override;
    /// Runs the manager's load for every record with an id that has not started (a load
    /// whose file is on its way counts as started and gave no objects yet), and looks again
    /// at started loads that still wait for their file; a load that fails frees its record
    /// and makes the answer false.
    bool ProcessRequests() override;
    /// Unloads the layout through the manager and frees its record (once the layout is gone:
    /// an unload waiting for the last user keeps it until then); false when no record holds
    /// the id.
    bool Unload(uint32_t layoutId) override;
    /// The manager unloaded the layout by itself: its record is freed.
    void LayoutUnloaded(uint32_t layoutId) override;
    const SLayoutLoadRequest& Request(uint32_t index) const { return m_requests[index]; }

    // --- the shared off-screen object ---------------------------------------------------------
    /// Makes the shared off-screen object from the layout database and keeps it when it got
    /// an instance; its absence is no error (logged). Once.
    void KeepSharedOffScreenObject();
    void ReleaseSharedOffScreenObject();
    /// The kept object record, or null.
    void* SharedOffScreenObject() const { return m_sharedObject; }
    /// Makes the layout database's object of a name hash and steps its set-up until it is
    /// ready (yielding between steps); null without a database or when the object cannot be
    /// made or gets no instance.
    void* CreateDatabaseObject(uint32_t nameHash);
    /// Releases an object CreateDatabaseObject made; nothing for null.
    void ReleaseDatabaseObject(void* object);

private:
    /// Starts the records not started yet; with `lookAgain` also the started ones that wait
    /// for their file (a new request leaves those to the manager's pass).
    bool Process(bool lookAgain);
    /// The loaded layout database (referenced once), or null.
    quon::CResourceHeader* LayoutDatabase();
    bool Refuse(uint32_t layoutId, const char* reason);
    /// The layout object of an id; false (logged once) when a link is missing.
    bool FindLayoutObject(uint32_t layoutId, jxgl::scl::SStaticScreenLayoutEntry& layout);
    /// The id's layout file, referenced once until ReleaseLayoutFile; null (logged once) when
    /// a link is missing.
    quon::CResourceHeader* ReferenceLayoutFile(uint32_t layoutId);

    CScreenLayoutManager* Manager() const { return m_manager != nullptr ? m_manager : GetScreenLayoutManager(); }

    quon::CQuonSystem* m_system;
    CScreenLayoutManager* m_manager;
    quon::CResourceHeader* m_database = nullptr;
    quon::CResourceHeader* m_files[CScreenLayoutManager::kLayoutCount] = {};
    uint8_t m_warned[CScreenLayoutManager::kLayoutCount] = {};
    SLayoutLoadRequest m_requests[kRequestCapacity];
    void* m_sharedObject = nullptr;
};
