#include "tools/data_set.h"

#include "tools/excel_table_writer.h"
#include "tools/link_data_writer.h"
#include "tools/startup_data_writer.h"
#include "tools/ui_layout_database_writer.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tools {

void WriteFileWhole(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) throw std::runtime_error("cannot write " + temp.string());
    }
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error) {
        std::filesystem::remove(temp, error);
        throw std::runtime_error("cannot replace " + path.string());
    }
}

void WriteTextFile(const std::filesystem::path& path, std::string_view text) {
    WriteFileWhole(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void WriteDemoDataSet(const std::filesystem::path& folder) {
    for (const char* sub : {"asset/release", "movie", "dlc_data"}) {
        std::filesystem::create_directories(folder / sub);
    }
    StartupDataOptions startup;
    startup.withLayouts = true;
    // Short screen animations: the demo pad answers the start-up's notices within a few
    // hundred frames, so a short run reaches the title.
    startup.layoutAnimationFrames = 6;
    WriteStartupData(folder / "asset/release", startup);
    // The game archive: every table (empty but the layout hash table), in the common pair
    // and each language pair.
    ExcelTableSet tables;
    tables.Set(12, UILayoutHashTable(AllUILayoutIds()));
    LinkDataPair common, language;
    tables.AddTo(common, language);
    common.WriteFiles(folder, "");
    for (const char* code : {"JP", "EN", "FR", "IT", "GR", "SP", "TC", "HN", "SC"}) language.WriteFiles(folder, code);
    WriteTextFile(folder / "ironvale.cfg",
                  "# Ironvale program settings for the demo data set.\n"
                  "headless=1\n"
                  "close_after_frames=600\n"
                  "demo_pad=4\n");
}

} // namespace tools
