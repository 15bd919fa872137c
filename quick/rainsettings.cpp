#include "quick/rainsettings.h"

#include <QString>
#include <cctype>

#include "settings/ini.h"

namespace tess {

namespace {

// The value as the file would hold it; nothing for a value that was never given.
std::optional<std::string> FileText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  if (value.typeId() == QMetaType::Bool) return value.toBool() ? "1" : "0";
  if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
    // QML's numbers are doubles: 3 is "3", as a person writes it; 3.5 stays what it is.
    return QString::number(value.toDouble(), 'g', 17).toStdString();
  }
  // A line of the file ends at its line break: what follows one would be lines of their own.
  const std::string text = value.toString().toStdString();
  return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

std::string ConfigNameOf(const TSettingKey& key) {
  return std::string(key.section) + key.key;
}

std::string PropertyNameOf(const TSettingKey& key) {
  std::string name = ConfigNameOf(key);
  name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  return name;
}

TSettings SettingsFromValues(const std::function<QVariant(const TSettingKey&)>& valueOf,
                             ScreenSize size) {
  IniDocument values;
  for (const TSettingKey& key : SettingKeys()) {
    if (!key.ForTheScene()) continue;
    if (const std::optional<std::string> text = FileText(valueOf(key))) {
      values.Set(key.section, key.key, *text);
    }
  }
  TSettings settings;
  SetDefaults(settings);
  LoadSettings(values, settings, size);
  return settings;
}

}  // namespace tess
