#pragma once
// The UI framework's memory: every table the UI objects, layout instances and the layout
// manager make comes zeroed from the UI heap (application heap 4) under one requester tag.
//
//   auto* panes = static_cast<CPane**>(UIAllocate(count * sizeof(CPane*)));
//   UIFree(panes);

#include <cstdint>

/// Requester tag of every allocation of the UI framework.
inline constexpr uint16_t kUIRequester = 48;
/// Zeroed memory from the UI heap (application heap 4) with the UI's requester tag; null
/// when the heap cannot serve it or `bytes` is 0.
void* UIAllocate(uint64_t bytes);
/// Returns memory from UIAllocate; null is ignored.
void UIFree(void* block);
