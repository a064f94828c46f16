// Act queries by index, player and handle (act_queries.h).

#include "game/act/act_queries.h"

#include <atomic>

namespace act_queries {

std::atomic<int32_t> g_playerActIndex[2] = {-1, -1};

CActDataBase* PlayerAct(int32_t player) {
    if (player < 0 || player > 1) return nullptr;
    return GetAct(g_playerActIndex[player].load(std::memory_order_relaxed));
}

} // namespace act_queries

void SetLocalPlayerActIndex(int32_t player, int32_t actIndex) {
    if (player >= 0 && player <= 1) act_queries::g_playerActIndex[player].store(actIndex, std::memory_order_relaxed);
}

int32_t GetLocalPlayerActIndex(int32_t player) {
    return player >= 0 && player <= 1 ? act_queries::g_playerActIndex[player].load(std::memory_order_relaxed) : -1;
}

bool IsActHandleAlive(const SActReference& reference) {
    return reference.character != nullptr && IsActHandleLive(&reference.handle);
}

bool IsActHandleLive(const ActHandle* handle) {
    const CActDataMgr* manager = GetActDataMgr();
    return manager != nullptr && manager->IsActAlive(handle);
}

void RemoveActByHandle(const ActHandle* handle) {
    CActDataMgr* manager = GetActDataMgr();
    if (manager == nullptr || handle == nullptr) return;
    if (CActDataBase* character = manager->GetActByHandle(*handle)) manager->RequestRelease(character);
}

bool IsActPresent(int32_t actIndex) { return GetAct(actIndex) != nullptr; }

CActDataBase* GetAct(int32_t actIndex) {
    const CActDataMgr* manager = GetActDataMgr();
    return manager != nullptr ? manager->GetActByIndex(actIndex) : nullptr;
}

bool IsActShown(int32_t actIndex) {
    CActDataBase* character = GetAct(actIndex);
    return character != nullptr && !character->GetStatus()->TestStatusFlags(1ull << 16);
}

bool IsSameAct(CActDataBase* a, CActDataBase* b) {
    return a != nullptr && b != nullptr && a->GetStatus()->GetActIndex() == b->GetStatus()->GetActIndex();
}

int32_t GetSourceActIndex(CActDataBase* character) {
    if (character == nullptr) return -1;
    CActModuleStatusBase* status = character->GetStatus();
    const int32_t kind = status->GetKind();
    if (kind >= 24 && kind <= 31) {
        // The clone keeps its source as the creating character's act index.
        return static_cast<int32_t>(static_cast<CActModuleStatusCloneUnit*>(status)->ownerValue);
    }
    return status->GetActIndex();
}

SActVec4 GetLocalPlayerPosition(int32_t player) {
    CActDataBase* character = act_queries::PlayerAct(player);
    return character != nullptr ? character->GetPosition()->Position() : kActHomePoint;
}

float GetLocalPlayerDirection(int32_t player) {
    CActDataBase* character = act_queries::PlayerAct(player);
    return character != nullptr ? character->GetPosition()->GetDirection() : 0.0f;
}

SActVec4 GetActRootPoint(int32_t actIndex) {
    CActDataBase* character = GetAct(actIndex);
    return character != nullptr ? *character->GetPosition()->GetRootPoint() : kActHomePoint;
}

float GetActDirection(int32_t actIndex) {
    CActDataBase* character = GetAct(actIndex);
    return character != nullptr ? character->GetPosition()->GetDirection() : 0.0f;
}

SActVec4 GetActLockPoint(int32_t actIndex) {
    CActDataBase* character = GetAct(actIndex);
    if (character == nullptr) return kActHomePoint;
    CActModuleModelBase* model = character->GetModel();
    if (model->IsLoaded() && model->HasNode(1)) {
        float matrix[16];
        model->GetNodeMatrix(1, matrix);
        return SActVec4{matrix[12], matrix[13], matrix[14], 1.0f};
    }
    return character->GetPosition()->Position();
}

SActVec4 GetPlayerLockPoint(const SActReference& reference) {
    // The serial is tested: a stale handle must not read whoever holds its index now.
    if (!IsActHandleLive(&reference.handle)) return kActHomePoint;
    return GetActLockPoint(static_cast<int32_t>(reference.handle & 0xFFFFFFu));
}

int32_t GetActWeaponId(int32_t actIndex) {
    CActDataBase* character = GetAct(actIndex);
    return character != nullptr ? character->GetStatus()->GetWeaponId() : -1;
}

bool IsGalleryAct(int32_t actIndex) {
    CActDataBase* character = GetAct(actIndex);
    if (character == nullptr) return false;
    const int32_t kind = character->GetStatus()->GetKind();
    return kind == 19 || kind == 20 || kind == 22;
}

void MarkPlayerStatus(int32_t player, bool second) {
    if (CActDataBase* character = act_queries::PlayerAct(player)) {
        character->GetStatus()->AddStatusFlags(second ? 1ull << 54 : 1ull << 53);
    }
}
