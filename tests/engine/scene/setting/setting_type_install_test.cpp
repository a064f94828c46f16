// The scene's catalogue rows (settings, input manager, frame task nodes): installed steps register the real type infos in
// their rows' places, under the path the registry computes, and the count stays the
// catalogue's.

#include "engine/scene/setting/setting_type_install.h"

#include "engine/scene/frame/frame_type_install.h"

#include "engine/core/catalogue/register_all_type_infos.h"
#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/object/type_info.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace setting_type_install_test {

TEST(SettingTypeInstall, RealTypeInfosTakeTheirRowsInTheCatalogueOrder) {
    test::QuonSystemFixture fixture;
    ASSERT_EQ(quon::InstallSettingTypeRegistrationSteps(), quon::SettingTypeRows().size());
    ASSERT_EQ(quon::InstallFrameTypeRegistrationSteps(), quon::FrameTypeRows().size());
    const quon::TypeRegistrationOptions startup{1, 0, 1};
    ASSERT_TRUE(fixture.system->BeginTypeRegistration(2048));
    const bool ok = quon::RegisterAllTypeInfos(fixture.system.get(), nullptr, &startup);
    quon::RemoveSettingTypeRegistrationSteps();
    quon::RemoveFrameTypeRegistrationSteps();
    ASSERT_TRUE(ok);
    ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    EXPECT_EQ(fixture.system->GetTypeCount(), quon::kTypeCatalogueTypeInfoCount);
    std::vector<quon::STypeInfoRow> rows(quon::SettingTypeRows().begin(), quon::SettingTypeRows().end());
    rows.insert(rows.end(), quon::FrameTypeRows().begin(), quon::FrameTypeRows().end());
    for (const quon::STypeInfoRow& row : rows) {
        EXPECT_EQ(fixture.system->GetTypeInfo(row.hash), row.get());
        EXPECT_EQ(quon::ComputeTypePathHash(row.get(), fixture.system.get()), row.hash) << "its path is its row's";
        EXPECT_EQ(quon::GetInstalledTypeRegistrationStep(row.hash), nullptr) << "removed";
    }
}

} // namespace setting_type_install_test
