#pragma once
// Spreadsheet data tables: IExcelData, the interface every table object has, and
// CExcelDataTmpl<S>, the template that holds one table image and answers rows of S in place.
//
//   CUnitTypeExcelData* table = ...;                 // made by its creator (excel_data_registry.h)
//   table->Load();                                   // the archive entry, into application heap 0
//   const SUnitType& row = table->GetRow(5);         // the all-zero default row when absent
//   const char* text = table->GetText(row.bytes);    // a text column at the row's start
//
// Table image (little-endian): u32 row count, u32 second word (kept, not interpreted), 8
// unread bytes, then the rows back to back, each sizeof(S) bytes. A text column is a u32
// distance from the column itself to a zero-terminated string further on in the image.
//
// The image carries no size or checksum, so Bind checks it: an image too short for its
// header and rows binds as unbound (no rows), and a text column that points outside its
// image, or whose string has no terminator inside it, reads as "". Readers therefore never
// test anything: a missing table, row or text reads as zeros or "".

#include "game/memory/app_memory_allocator.h"

#include <cstdint>

/// The bytes of a table image's header.
inline constexpr uint32_t kExcelImageHeaderSize = 16;

/// One spreadsheet table, whatever its row type (objects live in application heap 0).
class IExcelData : public CMemoryBase<0> {
public:
    /// `tableId`: 1..247 for the manager's tables, 0 for tables made outside it.
    explicit IExcelData(int32_t tableId) : m_tableId(tableId) {}
    /// Frees the image (the template's destructor).
    virtual ~IExcelData() = default;
    IExcelData(const IExcelData&) = delete;
    IExcelData& operator=(const IExcelData&) = delete;

    /// Reads the table's archive entry and binds it; true when an image was loaded.
    virtual bool Load() = 0;
    /// Lays the row view over `image` (`size` bytes, owned by the caller unless Load made it);
    /// answers the first row, or null when the image is too short for what its header says.
    virtual const void* Bind(void* image, uint32_t size) = 0;
    /// Overwrites the whole loaded image with `size` bytes of `source` when `size` equals the
    /// bound image's size and is not 0; the row view is not taken again.
    virtual void Copy(const void* source, uint32_t size) = 0;
    /// The archive entry of the table class (0..2460 for a loadable table).
    virtual int32_t GetArchiveEntryId() const = 0;
    /// Rows of the bound image; 0 while unbound.
    virtual uint32_t GetRowCount() const = 0;

    /// The id the table was made under.
    int32_t GetTableId() const { return m_tableId; }

protected:
    int32_t m_tableId = 0;
    int32_t m_reserved = -1;  // set at construction; nothing reads it
};

/// The row-type-independent body of every table class: the image and its row view.
class CExcelDataBase : public IExcelData {
public:
    CExcelDataBase(int32_t tableId, int32_t archiveEntryId, uint32_t rowSize)
        : IExcelData(tableId), m_archiveEntryId(archiveEntryId), m_rowSize(rowSize) {}
    ~CExcelDataBase() override;

    bool Load() override;
    const void* Bind(void* image, uint32_t size) override;
    void Copy(const void* source, uint32_t size) override;
    int32_t GetArchiveEntryId() const override { return m_archiveEntryId; }
    uint32_t GetRowCount() const override { return m_rowCount; }

    /// The header's second word (0 while unbound).
    uint32_t GetSecondWord() const { return m_secondWord; }
    /// Bytes between rows (the row struct's size).
    uint32_t GetRowSize() const { return m_rowSize; }
    /// The string a text column at `column` names: "" for a default row (value 0), for a column
    /// outside the image, and for a string that leaves the image or has no terminator in it.
    const char* GetText(const void* column) const;
    /// The bytes of row `index`, or null when unbound or out of range (for readers that take
    /// the table by id rather than by class).
    const uint8_t* GetRowBytes(uint32_t index) const { return RowAddress(index); }

protected:
    /// Row `index` in the image, or null when unbound or out of range.
    uint8_t* RowAddress(uint32_t index) const {
        return (m_rows != nullptr && index < m_rowCount) ? m_rows + uint64_t{index} * m_rowSize : nullptr;
    }

private:
    void ReleaseImage();

    int32_t m_archiveEntryId = 0;
    uint32_t m_rowSize = 0;
    uint8_t* m_image = nullptr;  // owned when Load made it (freed to application heap 0)
    uint8_t* m_rows = nullptr;
    uint32_t m_rowCount = 0;
    uint32_t m_secondWord = 0;
    uint32_t m_imageSize = 0;
    bool m_ownsImage = false;
};

/// A table over row struct S: rows are read in place, as S.
template <class S>
class CExcelDataTmpl : public CExcelDataBase {
public:
    /// The static all-zero default row of S.
    static const S& DefaultRow() {
        static const S row{};
        return row;
    }

    CExcelDataTmpl(int32_t tableId, int32_t archiveEntryId)
        : CExcelDataBase(tableId, archiveEntryId, sizeof(S)) {}

    /// Row `index`, or the default row when the table is unbound or the index is out of range.
    const S& GetRow(uint32_t index) const {
        const uint8_t* row = RowAddress(index);
        return row != nullptr ? *reinterpret_cast<const S*>(row) : DefaultRow();
    }
    /// Row `index` for changing in place, or null (the default row is never handed out to write).
    S* GetMutableRow(uint32_t index) { return reinterpret_cast<S*>(RowAddress(index)); }
};
