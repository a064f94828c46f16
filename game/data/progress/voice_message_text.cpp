// The voice-message texts of the current scenario (voice_message_text.h).

#include "game/data/progress/voice_message_text.h"

#include "engine/core/base/byte_reader.h"
#include "engine/file/archive/chunked_entry.h"
#include "engine/file/archive/file_thread_context.h"
#include "engine/file/archive/link_data_archive.h"
#include "engine/file/game/game_services.h"
#include "engine/core/memory/memory_allocator.h"
#include "game/data/table/excel_data_tables.h"
#include "game/data/table/excel_row.h"
#include "game/memory/app_memory_allocator.h"
#include "platform/base/log.h"

#include <cstring>

namespace voice_message_text {

CVoiceMessageText g_object;
bool g_exists = false;
ContentPackQuery g_packQuery = nullptr;
const SAllocTag kTextTag{kGameRequester, 0, nullptr};
constexpr int32_t kFirstScenarioFile = 1407;
constexpr int32_t kFirstContentFile = 2205;
constexpr int32_t kSharedEventFile = 1536;
constexpr int32_t kLastArchiveEntry = 2460;
constexpr uint32_t kTextScenarioOffset = 40;  // u16 of the scenario-control row

void Unload(CVoiceMessageText& text, int32_t table) {
    text.views[table].Reset();
    text.loaded[table] = 0;
    text.loadedScenario = -1;
}

// Decodes sub-entry `index` of the file into the table's buffer and binds its view; false
// when the sub-entry lies outside the file, is refused, or decodes to the buffer's size or more.
bool LoadTable(CVoiceMessageText& text, int32_t table, const uint8_t* file, uint64_t fileSize) {
    const uint32_t count = jxgl::LoadU32(file);
    const uint64_t pairEnd = 4 + uint64_t{8} * (uint64_t(table) + 1);
    if (uint32_t(table) >= count || pairEnd > fileSize) return false;
    const uint64_t offset = jxgl::LoadU32(file + pairEnd - 8);
    const uint64_t size = jxgl::LoadU32(file + pairEnd - 4);
    if (offset > fileSize || size > fileSize - offset) return false;
    SChunkedEntryHeader header;
    if (!ParseChunkedEntryHeader(file + offset, size, size, header)) return false;
    if (header.totalSize >= CVoiceMessageText::kBufferSizes[table]) return false;
    SChunkedEntryPart part;
    part.entry = file + offset;
    part.entrySize = size;
    if (!DecodeChunkedEntryPart(part, text.buffers[table], header.totalSize)) return false;
    return text.views[table].Bind(text.buffers[table], header.totalSize);
}

} // namespace voice_message_text

using namespace voice_message_text;

void SetVoiceTextPackQuery(ContentPackQuery query) { g_packQuery = query; }

bool InitVoiceMessageText() {
    g_exists = true;
    bool ok = true;
    for (int32_t i = 0; i < 2; ++i) {
        if (g_object.buffers[i] == nullptr) {
            g_object.buffers[i] = static_cast<uint8_t*>(
                GetAppHeap(5).AllocateZeroed(CVoiceMessageText::kBufferSizes[i], kTextTag));
        }
        ok = ok && g_object.buffers[i] != nullptr;
        g_object.views[i].Reset();
        g_object.loaded[i] = 0;
    }
    g_object.loadedScenario = -1;
    return ok;
}

void FreeVoiceMessageText() {
    if (!g_exists) return;
    for (int32_t i = 0; i < 2; ++i) {
        g_object.views[i].Reset();
        g_object.loaded[i] = 0;
        if (g_object.buffers[i] != nullptr) GetAppHeap(5).Free(g_object.buffers[i]);
        g_object.buffers[i] = nullptr;
    }
    g_object.loadedScenario = -1;
    g_exists = false;
}

CVoiceMessageText* VoiceMessageText() { return g_exists ? &g_object : nullptr; }

int32_t ScenarioVoiceTextFile(int32_t scenario) {
    if (scenario < 0 || scenario > 299) return -1;
    int32_t file = kFirstScenarioFile;
    if (scenario < 200) {
        file = kFirstScenarioFile + scenario;
    } else if (const int32_t c = scenario - 200; c < 64 && g_packQuery != nullptr && g_packQuery(160 + c)) {
        file = kFirstContentFile + c;
    }
    const int32_t text = RowU16(ExcelRow<CScenarioCtrlExcelData>(uint32_t(scenario)), kTextScenarioOffset);
    if (text != scenario && text < 200) file = kFirstScenarioFile + text;
    if (scenario >= 70 && scenario <= 127) file = kSharedEventFile;
    return file;
}

void LoadScenarioVoiceText(int32_t scenario) {
    if (!g_exists) return;
    CVoiceMessageText& text = g_object;
    const bool isScenario = scenario >= 0 && scenario <= 299;
    for (int32_t i = 0; i < 2; ++i) {
        if (text.loaded[i] != 0 && (!isScenario || text.loadedScenario != scenario)) Unload(text, i);
    }
    const int32_t file = ScenarioVoiceTextFile(scenario);
    if (file < 0 || file > kLastArchiveEntry) return;
    if (text.loaded[0] != 0 && text.loaded[1] != 0) return;
    CLinkDataArchive* archive = LinkDataArchive();
    jxgl::IMemoryAllocator* heap = GameFileDataHeap();
    if (archive == nullptr || heap == nullptr) return;
    const uint64_t fileSize = archive->GetEntrySize(file);
    if (fileSize < 4) return;
    auto* bytes = static_cast<const uint8_t*>(archive->Load(file, nullptr, 0, 0, heap));
    if (bytes == nullptr) return;
    for (int32_t i = 0; i < 2; ++i) {
        if (text.loaded[i] != 0 || text.buffers[i] == nullptr) continue;
        if (LoadTable(text, i, bytes, fileSize)) {
            text.loaded[i] = 1;
        } else {
            platform::Log(platform::LogLevel::Warning, "voice texts: table " + std::to_string(i) + " of file " +
                                                           std::to_string(file) + " not loaded");
        }
    }
    text.loadedScenario = scenario;
    heap->Free(const_cast<uint8_t*>(bytes));
}
