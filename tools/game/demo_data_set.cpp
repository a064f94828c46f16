#include "tools/game/demo_data_set.h"

#include "tools/base/data_set.h"
#include "tools/base/link_data_writer.h"
#include "tools/data/excel_table_writer.h"
#include "tools/game/startup_data_writer.h"
#include "tools/sound/sound_bank_writer.h"
#include "tools/ui/ui_layout_database_writer.h"

namespace tools {

void WriteDemoDataSet(const std::filesystem::path& folder) {
    for (const char* sub : {"asset/release", "movie", "dlc_data", "sound"}) {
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
    // The sound library's configuration bank: its output graph, voices and categories.
    WriteBytesFile(folder / "sound/jxsl2_config.bin", BuildSoundConfigurationBank(DefaultSoundConfiguration()));
    WriteTextFile(folder / "ironvale.cfg",
                  "# Ironvale program settings for the demo data set.\n"
                  "headless=1\n"
                  "close_after_frames=600\n"
                  "demo_pad=4\n");
}

} // namespace tools
