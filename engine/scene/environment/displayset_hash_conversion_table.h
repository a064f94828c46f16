#pragma once
// The instance of a displayset hash conversion table object: it maps a key hash to the name
// hash of the displayset object to show instead, so that one database entry can stand for
// several looks (a costume key picks the model).
//
//   auto* table = static_cast<quon::IDisplaysetHashConversionTable*>(record->instance);
//   std::uint32_t name = table->Convert(keyHash);   // 0: the key converts to nothing

#include <cstdint>

namespace quon {

class IDisplaysetHashConversionTable {
public:
    /// The object name hash `keyHash` converts to, 0 for none.
    virtual std::uint32_t Convert(std::uint32_t keyHash) const = 0;

protected:
    ~IDisplaysetHashConversionTable() = default;
};

} // namespace quon
