#pragma once
// Act queries: the small services through which game code asks about characters by act index
// (0..2543), player number (0, 1) or handle. Every one tolerates an invalid index, a missing
// manager or character and answers a fixed default: false, -1, 0, side 3 or the point
// (0, 0, 0, 1). They read the act table without locks, during the frame phases.

#include "game/act/act_data_mgr.h"

#include <cstdint>

/// A handle with the character it named when it was set (none when never set).
struct SActReference {
    ActHandle handle = kActHandleNone;
    CActDataBase* character = nullptr;
};

/// The act index of local player 0 or 1's character (-1: none); kept by the battle.
void SetLocalPlayerActIndex(int32_t player, int32_t actIndex);
int32_t GetLocalPlayerActIndex(int32_t player);

/// The reference is set, and its handle is alive (IsActAlive).
bool IsActHandleAlive(const SActReference& reference);
/// The handle is alive (IsActAlive).
bool IsActHandleLive(const ActHandle* handle);
/// Queues the release of the handle's character; nothing for a handle that is not alive (a
/// stale handle never reaches whoever reuses its index).
void RemoveActByHandle(const ActHandle* handle);
/// The table holds a character at the index (also while it is queued for release).
bool IsActPresent(int32_t actIndex);
/// The character at the index, or none.
CActDataBase* GetAct(int32_t actIndex);
/// The character exists and its status flag bit 16 is clear.
bool IsActShown(int32_t actIndex);
/// Both given and their act indices equal.
bool IsSameAct(CActDataBase* a, CActDataBase* b);
/// -1 for none; a clone's source character index (kinds 24..31), else its own index.
int32_t GetSourceActIndex(CActDataBase* character);

/// Position of local player 0 or 1's character; (0, 0, 0, 1) otherwise.
SActVec4 GetLocalPlayerPosition(int32_t player);
/// Direction of local player 0 or 1's character; 0 otherwise.
float GetLocalPlayerDirection(int32_t player);
/// Root point of the character at the index; (0, 0, 0, 1) otherwise.
SActVec4 GetActRootPoint(int32_t actIndex);
/// Direction of the character at the index; 0 otherwise.
float GetActDirection(int32_t actIndex);
/// The model's node 1 when loaded, else the character's position; (0, 0, 0, 1) otherwise.
SActVec4 GetActLockPoint(int32_t actIndex);
/// GetActLockPoint for a live handle; (0, 0, 0, 1) for a stale or none handle.
SActVec4 GetPlayerLockPoint(const SActReference& reference);
/// The character's weapon id; -1 otherwise.
int32_t GetActWeaponId(int32_t actIndex);
/// Kinds 19, 20 and 22.
bool IsGalleryAct(int32_t actIndex);
/// Sets bit 54 (`second`) or bit 53 of local player 0 or 1's character's status flags.
void MarkPlayerStatus(int32_t player, bool second);
