// The body shared by every table class: loading from the archive, binding, copying, text
// columns and release (see excel_data.h).

#include "game/data/table/excel_data.h"

#include "engine/file/archive/link_data_archive.h"

#include <cstring>

CExcelDataBase::~CExcelDataBase() { ReleaseImage(); }

void CExcelDataBase::ReleaseImage() {
    if (m_image != nullptr && m_ownsImage) GetAppHeap(0).Free(m_image);
    m_image = nullptr;
    m_ownsImage = false;
    m_rows = nullptr;
    m_rowCount = 0;
    m_secondWord = 0;
    m_imageSize = 0;
}

bool CExcelDataBase::Load() {
    const int32_t entry = GetArchiveEntryId();
    if (entry < 0 || entry >= kLinkDataEntryCount) return false;
    CLinkDataArchive* archive = LinkDataArchive();
    if (archive == nullptr) return false;
    void* image = archive->Load(entry, nullptr, 0, 0, &GetAppHeap(0));
    if (image == nullptr) return false;
    ReleaseImage();
    m_image = static_cast<uint8_t*>(image);
    m_ownsImage = true;
    Bind(image, archive->GetEntrySize(entry));
    return true;
}

const void* CExcelDataBase::Bind(void* image, uint32_t size) {
    auto* bytes = static_cast<uint8_t*>(image);
    if (bytes != m_image) {
        // An image of the caller's (the short-lived readers): never freed here.
        ReleaseImage();
        m_image = bytes;
    }
    m_rows = nullptr;
    m_rowCount = 0;
    m_secondWord = 0;
    m_imageSize = 0;
    if (bytes == nullptr || size < kExcelImageHeaderSize) return nullptr;
    uint32_t rowCount = 0;
    std::memcpy(&rowCount, bytes, 4);
    // The rows must lie inside the image; a header that claims more binds as unbound.
    if (uint64_t{rowCount} * m_rowSize > size - kExcelImageHeaderSize) return nullptr;
    std::memcpy(&m_secondWord, bytes + 4, 4);
    m_rowCount = rowCount;
    m_rows = bytes + kExcelImageHeaderSize;
    m_imageSize = size;
    return m_rows;
}

void CExcelDataBase::Copy(const void* source, uint32_t size) {
    if (size == 0 || size != m_imageSize || m_image == nullptr || source == nullptr) return;
    std::memmove(m_image, source, size);
}

const char* CExcelDataBase::GetText(const void* column) const {
    const auto* at = static_cast<const uint8_t*>(column);
    if (at == nullptr) return "";
    uint32_t distance = 0;
    std::memcpy(&distance, at, 4);
    if (distance == 0) return reinterpret_cast<const char*>(at);  // a default row's own zeros
    if (m_image == nullptr || m_imageSize == 0) return "";
    const uint8_t* end = m_image + m_imageSize;
    if (at < m_image || at + 4 > end) return "";
    if (distance >= static_cast<uint64_t>(end - at)) return "";
    const uint8_t* text = at + distance;
    if (std::memchr(text, 0, static_cast<size_t>(end - text)) == nullptr) return "";
    return reinterpret_cast<const char*>(text);
}
