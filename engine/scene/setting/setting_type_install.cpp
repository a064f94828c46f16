// The scene settings' rows of the type catalogue (see setting_type_install.h).

#include "engine/scene/setting/setting_type_install.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/setting/vantor_common_setting.h"

namespace quon {

namespace setting_type_install {

template <typename T, T* (*Get)()>
ITypeInfo* AsTypeInfo() {
    return Get();
}

const SSettingTypeRow kRows[] = {
    {kVantorCommonSettingTypeHash, &AsTypeInfo<CVantorCommonSettingTypeInfo, &GetVantorCommonSettingTypeInfo>},
};

// The step of every row: registers the row's type info under the row's hash.
bool RegisterRow(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments&) {
    for (const SSettingTypeRow& row : kRows) {
        if (row.hash == step.hash) return RegisterTypeInfo(system, step.hash, row.get());
    }
    return false;
}

} // namespace setting_type_install

std::span<const SSettingTypeRow> SettingTypeRows() { return setting_type_install::kRows; }

std::uint32_t InstallSettingTypeRegistrationSteps() {
    std::uint32_t installed = 0;
    for (const SSettingTypeRow& row : setting_type_install::kRows) {
        if (SetTypeRegistrationStep(row.hash, &setting_type_install::RegisterRow)) ++installed;
    }
    return installed;
}

void RemoveSettingTypeRegistrationSteps() {
    for (const SSettingTypeRow& row : setting_type_install::kRows) SetTypeRegistrationStep(row.hash, nullptr);
}

} // namespace quon
