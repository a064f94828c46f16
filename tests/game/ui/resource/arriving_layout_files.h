#pragma once
// Test support for layout loads that wait for their files.
//
//   test::ArrivingLayoutFiles files;
//   world.manager.SetLayoutFileSource(&files);
//   ... loads ...; files.arrived.insert(700); ... files.Count("wait") ...

#include "game/ui/layout/layout_registry.h"
#include "tests/game/ui/layout_fixture.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace test {

/// Layout files fetched by a resource system: a file asked for is on its way until the test
/// lets it arrive (or someone waits for the files); a layout without a file is never on its
/// way. The log keeps the order of asks, waits and reads.
class ArrivingLayoutFiles : public RegistryLayoutFiles {
public:
    bool IsLayoutFilePending(uint32_t id) override {
        if (asked.insert(id).second) log.push_back("ask " + std::to_string(id));
        const SLayoutRegistryEntry& entry = GetLayoutRegistryEntry(id);
        const bool hasFile = entry.panes.count != 0 || entry.animations.count != 0 || entry.packageTextures.count != 0;
        return hasFile && arrived.count(id) == 0;
    }
    void WaitForLayoutFiles() override {
        log.push_back("wait");
        arrived.insert(asked.begin(), asked.end());
    }
    bool GetLayoutFile(uint32_t id, const uint8_t** data, uint64_t* size) override {
        log.push_back("read " + std::to_string(id));
        return RegistryLayoutFiles::GetLayoutFile(id, data, size);
    }
    void ReleaseLayoutFile(uint32_t id) override { asked.erase(id); }
    size_t Count(const std::string& what) const { return size_t(std::count(log.begin(), log.end(), what)); }

    std::set<uint32_t> asked, arrived;
    std::vector<std::string> log;
};

} // namespace test
