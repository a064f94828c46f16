#pragma once
// The instance of a displayset hash conversion table object: it maps a key hash to the name
// hash of the displayset object to show instead, so that one database entry can stand for
// several looks (a costume key picks the model).
//
//   auto* type = dynamic_cast<quon::IDisplaysetHashConversionTableTypeInfo*>(record->typeInfo);
//   const quon::IDisplaysetHashConversionTable* table = type ? type->ConversionTableOf(*record) : nullptr;
//   std::uint32_t name = table ? table->Convert(keyHash) : 0;   // 0: the key converts to nothing
//
// A record is asked through its type info, never by casting its instance: a name hash from data
// can name an object of any type.

#include <cstdint>

namespace quon {

struct CObjectRecord;

class IDisplaysetHashConversionTable {
public:
    /// The object name hash `keyHash` converts to, 0 for none.
    virtual std::uint32_t Convert(std::uint32_t keyHash) const = 0;

protected:
    ~IDisplaysetHashConversionTable() = default;
};

/// Implemented by the type info of a conversion-table object type.
class IDisplaysetHashConversionTableTypeInfo {
public:
    /// The table `record` holds, null while it has no instance.
    virtual const IDisplaysetHashConversionTable* ConversionTableOf(const CObjectRecord& record) const = 0;

protected:
    ~IDisplaysetHashConversionTableTypeInfo() = default;
};

} // namespace quon
