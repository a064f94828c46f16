// Catalogue rows of the scene's types (see setting_type_install.h).

#include "engine/scene/setting/setting_type_install.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/setting/standard_manager.h"
#include "engine/scene/setting/vantor_character_setting.h"
#include "engine/scene/setting/vantor_common_setting.h"
#include "engine/scene/setting/vantor_event_settings.h"
#include "engine/scene/setting/vantor_stage_setting.h"

#include <algorithm>
#include <vector>

namespace quon {

namespace setting_type_install {

template <typename T, T* (*Get)()>
ITypeInfo* AsTypeInfo() {
    return Get();
}

const STypeInfoRow kSettingRows[] = {
    {kVantorCommonSettingTypeHash, &AsTypeInfo<CVantorCommonSettingTypeInfo, &GetVantorCommonSettingTypeInfo>},
    {kVantorEventSettingTypeHash, &AsTypeInfo<CVantorEventSettingTypeInfo, &GetVantorEventSettingTypeInfo>},
    {kVantorScreenLayoutSettingTypeHash,
     &AsTypeInfo<CVantorScreenLayoutSettingTypeInfo, &GetVantorScreenLayoutSettingTypeInfo>},
    {kVantorScreenLayoutCommonSettingTypeHash,
     &AsTypeInfo<CVantorScreenLayoutCommonSettingTypeInfo, &GetVantorScreenLayoutCommonSettingTypeInfo>},
    {kVantorSequenceSettingTypeHash, &AsTypeInfo<CVantorSequenceSettingTypeInfo, &GetVantorSequenceSettingTypeInfo>},
    {kVantorStageSettingTypeHash, &AsTypeInfo<CVantorStageSettingTypeInfo, &GetVantorStageSettingTypeInfo>},
    {kVantorStageVisibilitySetTypeHash,
     &AsTypeInfo<CVantorStageVisibilitySetTypeInfo, &GetVantorStageVisibilitySetTypeInfo>},
    {kVantorCharacterSettingTypeHash,
     &AsTypeInfo<CVantorCharacterSettingTypeInfo, &GetVantorCharacterSettingTypeInfo>},
    {kStandardManagerTypeHash, &AsTypeInfo<CStandardManagerTypeInfo, &GetStandardManagerTypeInfo>},
};

// Every row installed so far (start-up thread only, before the registration runs).
std::vector<STypeInfoRow>& InstalledRows() {
    static std::vector<STypeInfoRow> s_rows;
    return s_rows;
}

// The step of every installed row: registers the row's type info under the row's hash.
bool RegisterRow(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments&) {
    for (const STypeInfoRow& row : InstalledRows()) {
        if (row.hash == step.hash) return RegisterTypeInfo(system, step.hash, row.get());
    }
    return false;
}

} // namespace setting_type_install

std::uint32_t InstallTypeInfoRows(std::span<const STypeInfoRow> rows) {
    std::uint32_t installed = 0;
    for (const STypeInfoRow& row : rows) {
        if (!SetTypeRegistrationStep(row.hash, &setting_type_install::RegisterRow)) continue;
        std::vector<STypeInfoRow>& known = setting_type_install::InstalledRows();
        auto same = std::find_if(known.begin(), known.end(), [&](const STypeInfoRow& e) { return e.hash == row.hash; });
        if (same != known.end()) {
            *same = row;
        } else {
            known.push_back(row);
        }
        ++installed;
    }
    return installed;
}

void RemoveTypeInfoRows(std::span<const STypeInfoRow> rows) {
    for (const STypeInfoRow& row : rows) SetTypeRegistrationStep(row.hash, nullptr);
}

std::span<const STypeInfoRow> SettingTypeRows() { return setting_type_install::kSettingRows; }

std::uint32_t InstallSettingTypeRegistrationSteps() { return InstallTypeInfoRows(SettingTypeRows()); }

void RemoveSettingTypeRegistrationSteps() { RemoveTypeInfoRows(SettingTypeRows()); }

} // namespace quon
