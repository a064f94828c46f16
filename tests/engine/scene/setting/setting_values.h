#pragma once
// A creation's property values built by name for the setting tests: u32 scalars, u32 arrays
// and name arrays ('|' separates texts: "A|B|" is two texts, each ended by its NUL).
//
//   test::SettingValues values;
//   values.Words("ObjectDatabaseNameHashArray", {1, 2}).Names("ResourceSetNameArray", "A|B|");
//   const quon::PropertyValueList list = values.List();

#include "engine/core/object/type_info.h"
#include "engine/core/object/type_path_hash.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace test {

class SettingValues {
public:
    SettingValues& Word(const char* name, std::uint32_t value) { return Words(name, {value}); }
    SettingValues& Words(const char* name, std::vector<std::uint32_t> words) {
        m_words.push_back(std::move(words));
        m_values.push_back({quon::MakeTypeCode(quon::E_PropertyUInt32, static_cast<std::uint32_t>(m_words.back().size())),
                            quon::TypePathHash(name), name, 1, nullptr});
        return *this;
    }
    SettingValues& Names(const char* name, std::string texts) {
        for (char& c : texts) c = c == '|' ? '\0' : c;
        m_texts.push_back(std::move(texts));
        m_values.push_back({quon::MakeTypeCode(quon::E_PropertyUInt8, static_cast<std::uint32_t>(m_texts.back().size())),
                            quon::TypePathHash(name), name, 1, nullptr});
        return *this;
    }
    /// Hides the values of `name` from the type (they keep their place in the list).
    SettingValues& Without(const char* name) {
        for (quon::PropertyValue& value : m_values) {
            if (value.nameHash == quon::TypePathHash(name)) value.nameHash = 0xDEADu;
        }
        return *this;
    }
    /// The list over this object's own storage (taken anew on each call, so copies work).
    quon::PropertyValueList List() {
        std::size_t w = 0, t = 0;
        for (quon::PropertyValue& value : m_values) {
            value.data = quon::TypeCodeElementType(value.typeCode) == quon::E_PropertyUInt32
                             ? static_cast<const void*>(m_words[w++].data())
                             : static_cast<const void*>(m_texts[t++].data());
        }
        return {static_cast<std::uint32_t>(m_values.size()), m_values.data()};
    }

private:
    std::deque<std::vector<std::uint32_t>> m_words;
    std::deque<std::string> m_texts;
    std::vector<quon::PropertyValue> m_values;
};

} // namespace test
