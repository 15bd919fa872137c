#pragma once
// The settings of the rain outside the settings file: the Qt Quick item's properties, a Plasma
// wallpaper's configuration and an SDDM theme's name each key of the file by its section and key
// run together (GeneralVarNum; the item with a small first letter, generalVarNum, as QML wants
// of a property). Their values are read exactly as the file's: one out of range, empty or no
// number becomes what the file's reader puts in its place.
#include <QVariant>
#include <functional>
#include <string>

#include "core/screen.h"
#include "settings/settings.h"
#include "settings/settingstable.h"

namespace tess {

// "GeneralVarNum" for General.VarNum.
std::string ConfigNameOf(const TSettingKey& key);
// "generalVarNum" for General.VarNum.
std::string PropertyNameOf(const TSettingKey& key);

// The settings that `valueOf` gives for each key, over the defaults for a frame of `size`. A
// value QML leaves undefined (or null) is no value: the key keeps its default. True and false
// are 1 and 0, numbers are written out in full, text is read as the file's text would be.
TSettings SettingsFromValues(const std::function<QVariant(const TSettingKey&)>& valueOf,
                             ScreenSize size);

}  // namespace tess
