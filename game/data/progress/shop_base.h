#pragma once
// CShopBase: the base of the five shops the progress object holds (item shops, weapon shop,
// skill-gem shop, stable shop): a fixed-capacity list of 32-bit entries and the shop's extra
// byte. The shops' stock rules and buying build on it.
//
//   CShopBase shop;
//   shop.Construct(64, 1);
//   shop.Destroy();

#include <cstdint>

class CShopBase {
public:
    virtual ~CShopBase() { Destroy(); }
    /// Allocates the entry buffer (capacity entries, count 0) and sets the extra byte.
    bool Construct(uint32_t capacity, uint8_t extra);
    /// Frees the entry buffer.
    void Destroy();
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetCount() const { return m_count; }
    uint8_t GetExtra() const { return m_extra; }

protected:
    uint32_t* m_entries = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    uint8_t m_extra = 0;
};
