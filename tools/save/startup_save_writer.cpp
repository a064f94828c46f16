// The save files of the start-up cases (startup_save_writer.h).

#include "tools/save/startup_save_writer.h"

#include "tools/save/save_image_writer.h"
#include "tools/save/save_writer.h"

#include <cstdio>
#include <cstring>

namespace tools {
namespace startup_save_writer {

constexpr int32_t kNewestVersion = 39;
constexpr uint64_t kHeaderAt = 4;               // the header record opens category 4
constexpr uint64_t kSaveTimeAt = kHeaderAt + 6;
constexpr uint64_t kSavedOption10At = kHeaderAt + 36;
constexpr uint64_t kCutShort = 100;

std::vector<uint8_t> Image(const StartupSlotSpec& spec) {
    std::vector<uint8_t> image = SaveImageWriter().Image(kNewestVersion);
    std::memcpy(image.data(), &spec.version, sizeof spec.version);
    std::memcpy(image.data() + kSaveTimeAt, &spec.saveTime, sizeof spec.saveTime);
    image[kSavedOption10At] = spec.loadMode;
    return image;
}

} // namespace startup_save_writer

std::vector<StartupSaveFile> StartupSaveFiles(const std::vector<StartupSlotSpec>& slots, bool carryOver,
                                              uint64_t userId) {
    std::vector<StartupSaveFile> files;
    auto add = [&](const StartupSlotSpec& slot, const std::string& name) {
        SaveFileSpec spec;
        spec.image = startup_save_writer::Image(slot);
        spec.slot = slot.slot;
        spec.userId = userId;
        std::vector<uint8_t> bytes = SaveFile(spec);
        if (slot.damaged) bytes.resize(bytes.size() - startup_save_writer::kCutShort);
        files.push_back({name, std::move(bytes)});
    };
    for (const StartupSlotSpec& slot : slots) {
        char name[32];
        std::snprintf(name, sizeof name, "SAVEDATA%02d.BIN", slot.slot);
        add(slot, name);
    }
    if (carryOver) add(StartupSlotSpec{}, "SAVEDATATRIAL.BIN");  // read with slot 0's keys
    return files;
}

} // namespace tools
