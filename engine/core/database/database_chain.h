#pragma once
// The chain of loaded databases: every scene database the system has loaded, newest first,
// grouped into generations. Loading a database starts a new generation, pushing one adds it
// to the newest generation, popping removes the newest generation whole. One load is in
// progress at a time; it advances by polling from the main thread.
//
//   quon::CDatabaseChain chain(&system);
//   chain.LoadDatabase(nullptr, fileHash, false, false);
//   while (!chain.PollDatabaseLoading(nullptr)) quon::YieldThread();
//   ...
//   chain.PopDatabase(nullptr);
//
// The generation counter (bits 0..15), the chain lock (bit 17) and the load-in-progress bit
// (bit 18) live in the system's state word; the counter and bit 18 change only under the
// chain lock. The chain keeps one small node per database, so a database whose instance is
// gone (its set-up failed) still knows its links and never cuts the chain.

#include <cstdint>

namespace quon {

class CQuonSystem;
class CTaskContext;
class CDatabaseHandle;
struct CObjectRecord;
struct CResourceHeader;

/// The loaded database chain of one system.
class CDatabaseChain {
public:
    /// Option bits passed with a database (the scene database's option word).
    static constexpr std::uint32_t kSkipKnownNames = 0x40000000u;
    static constexpr std::uint32_t kKeepFile = 0x20000000u;

    explicit CDatabaseChain(CQuonSystem* system) : m_system(system) {}
    /// Pops every generation still loaded.
    ~CDatabaseChain();
    CDatabaseChain(const CDatabaseChain&) = delete;
    CDatabaseChain& operator=(const CDatabaseChain&) = delete;

    /// Creates a scene database for `fileHash`, starts a new generation with it and marks a
    /// load in progress. False, changing nothing, when the database cannot be created.
    bool LoadDatabase(CTaskContext* context, std::uint32_t fileHash, bool skipKnownNames, bool keepFile);
    /// As LoadDatabase, but the database joins the newest generation. False at once on an
    /// empty chain.
    bool PushSceneDatabase(CTaskContext* context, std::uint32_t fileHash, bool skipKnownNames, bool keepFile);
    /// Advances the load in progress; true when none is (the newest database is set up, or its
    /// set-up failed and it was removed, or it was popped or unloaded before it finished).
    bool PollDatabaseLoading(CTaskContext* context);
    /// Removes the newest generation; false when there is none.
    bool PopDatabase(CTaskContext* context);
    /// Removes the database loaded from the file named `resourceHash`; false when none is
    /// loaded, or when it started a generation that has older ones behind it.
    bool UnloadDatabase(CTaskContext* context, std::uint32_t resourceHash);
    /// Whether a database of the file named `resourceHash` is in the chain.
    bool IsDatabaseLoaded(CTaskContext* context, std::uint32_t resourceHash);
    /// CSceneDatabase::ListObjects on the database of `resourceHash`; false when not loaded.
    bool ListDatabaseObjects(CTaskContext* context, std::uint32_t resourceHash, std::uint32_t* hashes,
                             std::uint32_t maxFound, std::uint32_t firstPosition, std::uint32_t typeHash,
                             std::uint32_t* visited, std::uint32_t* found);
    /// Registers `record` in the newest database under `nameHash` with `displayName` and takes
    /// a reference and a user on it for the database. Null on an empty chain or a refusal.
    CDatabaseHandle* AddObjectToNewestDatabase(CTaskContext* context, CObjectRecord* record, const char* displayName,
                                               std::uint32_t nameHash);
    /// Pops every generation and forgets a load in progress. Pops at most the generations it
    /// finds; a generation a release started meanwhile is logged and set back to 0.
    void Shutdown(CTaskContext* context);

    /// The newest database's record, or null.
    CObjectRecord* GetHead() const { return m_head != nullptr ? m_head->record : nullptr; }
    /// The generation counter.
    std::uint32_t GetGeneration() const;
    /// Databases in the chain.
    std::uint32_t GetCount() const;

private:
    struct SNode {
        CObjectRecord* record = nullptr;
        CResourceHeader* file = nullptr;
        std::uint32_t generation = 0;
        SNode* older = nullptr;  ///< the head when this database started a generation
        SNode* same = nullptr;   ///< the head when this database was pushed
    };

    bool Add(CTaskContext* context, std::uint32_t fileHash, bool skipKnownNames, bool keepFile, bool push);
    void Lock(CTaskContext* context);
    void Unlock(std::uint32_t alsoClear);
    void SetGeneration(std::uint32_t generation);
    std::uint32_t NameHashOf(const SNode* node);
    SNode* Find(std::uint32_t resourceHash, SNode** previous);
    static SNode* Next(const SNode* node) { return node->same != nullptr ? node->same : node->older; }
    // Keeps the scene database's own link fields equal to the node's.
    static void MirrorLinks(SNode* node);
    void ReleaseNode(CTaskContext* context, SNode* node);

    CQuonSystem* m_system;
    SNode* m_head = nullptr;
};

} // namespace quon
