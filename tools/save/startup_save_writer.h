#pragma once
// Writes the save files the start-up meets: the five slots "SAVEDATA%02d.BIN" and the
// carry-over save "SAVEDATATRIAL.BIN", each a full save (an image of every record at the
// newest format, both battle snapshots zero) with the header values the slot check reads:
// the save time (its stamp), the format version and the saved option 10 (its load mode); a
// damaged slot is a file cut short.
//
//   std::vector<tools::StartupSaveFile> files =
//       tools::StartupSaveFiles({{1, 5}, {2, 9}, {4, 9}}, false, userId);   // equal stamps
//   for (const auto& file : files) write file.bytes to folder / file.name

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

/// One save slot of a start-up case.
struct StartupSlotSpec {
    int32_t slot = 0;         ///< 0..4
    uint64_t saveTime = 0;    ///< the header's save time
    uint32_t version = 39;    ///< the image's format version (40 and later keep 39's layout)
    uint8_t loadMode = 1;     ///< the header's saved option 10
    bool damaged = false;     ///< the file is cut short
};

/// A file of the save folder.
struct StartupSaveFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

/// The files of one start-up case: the slots given, and the carry-over save when asked.
std::vector<StartupSaveFile> StartupSaveFiles(const std::vector<StartupSlotSpec>& slots, bool carryOver,
                                              uint64_t userId);

} // namespace tools
