/*
 * The table of every settings key: its section and name, kind, default, range, fallback, the
 * dialog controls that show it and an accessor to its field in TSettings. Small constexpr builders
 * fill each entry so that only the accessor matching its kind is set. The reader, the writer, the
 * dialog and the help all walk SettingKeys() in table order. IntegerOf and SetInteger carry
 * integers and flags alike as int32_t, and HighFor replaces the fixed top with a screen bound
 * where a key has one.
 */
#include "settings/settingstable.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "settings/settings.h"

namespace tess {

namespace {

using K = TValueKind;
using B = TScreenBound;

// A checked key: a stored value below `low` or above HighFor's top is replaced by `fallback`, not
// clamped to the nearer end. A `bound` other than kNone makes HighFor ignore `high`.
// `settlesFirst` makes LoadSettings load the key before the rest of its section, since the
// section's screen bounds read it.
constexpr TSettingKey Integer(const char* section, const char* key, int32_t def, int32_t low,
                              int32_t high, int32_t fallback, const char* controls,
                              const char* meaning, int32_t& (*field)(TSettings&),
                              B bound = B::kNone, bool settlesFirst = false) {
  // Positional aggregate initialisation, so the order must follow the struct's members; `user` is
  // not given and keeps its own initializer.
  return {section,  key,          K::kInteger, def,     true,  low,     high,   bound,
          fallback, settlesFirst, controls,    meaning, field, nullptr, nullptr};
}
// An unchecked integer: `ranged` is false, so LoadKey keeps any parsed value and RangeText says
// "any". Zero low and high are never compared, and the fallback simply repeats the default.
constexpr TSettingKey AnyInteger(const char* section, const char* key, int32_t def,
                                 const char* controls, const char* meaning,
                                 int32_t& (*field)(TSettings&)) {
  return {section, key,   K::kInteger, def,     false, 0,       0,      B::kNone,
          def,     false, controls,    meaning, field, nullptr, nullptr};
}
// A flag is held as 0 or 1 in the default and fallback, so it travels through the same integer
// paths as numbers. With `ranged` false, MappedKeys gives it radio buttons, never a slider.
constexpr TSettingKey Boolean(const char* section, const char* key, bool def, const char* controls,
                              const char* meaning, bool& (*field)(TSettings&)) {
  return {section,     key,   K::kBoolean, def ? 1 : 0, false,   0,     0,      B::kNone,
          def ? 1 : 0, false, controls,    meaning,     nullptr, field, nullptr};
}
// Marks a key as the wallpaper's: Written stores it only with kWallpapersToo or when the file
// already has its section.
constexpr TSettingKey WallpapersKey(TSettingKey key) {
  key.user = TKeyUser::kWallpaper;
  return key;
}
// Marks a key as the idle watcher's: kIdleWatchersOnly writes these keys and nothing else.
constexpr TSettingKey IdleWatchersKey(TSettingKey key) {
  key.user = TKeyUser::kIdleWatcher;
  return key;
}
// Text keys have no number: DefaultText reports "empty", and LoadKey keeps the value already in
// the record when the file lacks the key.
constexpr TSettingKey Text(const char* section, const char* key, const char* controls,
                           const char* meaning, std::string& (*field)(TSettings&)) {
  return {section, key,   K::kText, 0,       false,   0,       0,    B::kNone,
          0,       false, controls, meaning, nullptr, nullptr, field};
}

// clang-format off
const std::array<TSettingKey, 28> kKeys = {{
  Integer("General", "SimColor", 2, 1, 3, 2, "RB1 RB2 RB3",
          "symbol colour: 1 red, 2 green, 3 blue",
          [](TSettings& s) -> int32_t& { return s.General.SimColor; }),
  AnyInteger("General", "BGColor", 0, "TB1",
             "background colour, red in the low byte (the dialog writes greys)",
             [](TSettings& s) -> int32_t& { return s.General.BGColor; }),
  Boolean("General", "BGPic", false, "CB1",
          "draw the background picture (only when the file exists)",
          [](TSettings& s) -> bool& { return s.General.BGPic; }),
  Text("General", "BGPicPath", "E1",
       "path of a Windows bitmap (`.bmp`) stretched over the screen",
       [](TSettings& s) -> std::string& { return s.General.BGPicPath; }),
  Integer("General", "VarNum", 1, 1, 3, 1, "RB4 RB5 RB6",
          "scene: 1 zooming, 2 drifting, 3 chains",
          [](TSettings& s) -> int32_t& { return s.General.VarNum; }),
  Integer("General", "Laying", 0, 0, 3, 0, "PC1", "the dialog page open at the last OK",
          [](TSettings& s) -> int32_t& { return s.General.Laying; }),

  Integer("FirstVar", "SimCount", 55, 10, 100, 55, "TB2", "zooming symbols",
          [](TSettings& s) -> int32_t& { return s.FirstVar.SimCount; }),
  Integer("FirstVar", "Moving", 1, 1, 3, 1, "RB7 RB8 RB9", "1 approach, 2 recede, 3 both",
          [](TSettings& s) -> int32_t& { return s.FirstVar.Moving; }),
  Boolean("FirstVar", "ChBrightness", true, "RB10 RB11", "brightness pulses",
          [](TSettings& s) -> bool& { return s.FirstVar.ChBrightness; }),
  Integer("FirstVar", "MovingSpeed", 10, 1, 10, 10, "TB3", "zoom speed",
          [](TSettings& s) -> int32_t& { return s.FirstVar.MovingSpeed; }),
  Integer("FirstVar", "ChBrightnessSpeed", 1, 1, 10, 1, "TB4", "pulse speed",
          [](TSettings& s) -> int32_t& { return s.FirstVar.ChBrightnessSpeed; }),
  Integer("FirstVar", "MinSimSize", 10, 10, 100, 10, "", "smallest size in pixels",
          [](TSettings& s) -> int32_t& { return s.FirstVar.MinSimSize; }),
  Integer("FirstVar", "MaxSimSize", 110, 20, 110, 110, "", "largest size in pixels",
          [](TSettings& s) -> int32_t& { return s.FirstVar.MaxSimSize; }),

  Integer("SecondVar", "SimCount", 55, 10, 100, 55, "TB5", "drifting symbols",
          [](TSettings& s) -> int32_t& { return s.SecondVar.SimCount; }),
  Boolean("SecondVar", "Moving", true, "RB12 RB13", "symbols move",
          [](TSettings& s) -> bool& { return s.SecondVar.Moving; }),
  Integer("SecondVar", "SimSize", 4, 1, 7, 4, "TB6", "size step: 5 × step + 10 pixels",
          [](TSettings& s) -> int32_t& { return s.SecondVar.SimSize; }),
  Integer("SecondVar", "MovingSpeed", 10, 1, 10, 10, "TB7", "movement speed",
          [](TSettings& s) -> int32_t& { return s.SecondVar.MovingSpeed; }),
  Integer("SecondVar", "ChBrightnessSpeed", 1, 1, 10, 1, "TB8", "pulse speed",
          [](TSettings& s) -> int32_t& { return s.SecondVar.ChBrightnessSpeed; }),

  Integer("ThirdVar", "ChainsCount", 10, 10, 300, 10, "TB9", "chains",
          [](TSettings& s) -> int32_t& { return s.ThirdVar.ChainsCount; }, B::kChains),
  Integer("ThirdVar", "SimCount", 15, 5, 100, 15, "TB10", "symbols per chain",
          [](TSettings& s) -> int32_t& { return s.ThirdVar.SimCount; }, B::kChainLength),
  // Missing keys default to 7, but an out-of-range stored speed becomes 10.
  Integer("ThirdVar", "MovSpeed", 7, 1, 10, 10, "TB11", "movement speed",
          [](TSettings& s) -> int32_t& { return s.ThirdVar.MovSpeed; }),
  Integer("ThirdVar", "RotSpeed", 7, 1, 10, 10, "TB12", "turning speed",
          [](TSettings& s) -> int32_t& { return s.ThirdVar.RotSpeed; }),
  Integer("ThirdVar", "SimSize", 4, 1, 7, 4, "TB13", "cell size step: 5 × step + 10 pixels",
          [](TSettings& s) -> int32_t& { return s.ThirdVar.SimSize; }, B::kNone, true),
  Integer("ThirdVar", "Rotation", 2, 1, 4, 2, "RB14 RB15 RB16 RB17",
          "1 no turning, 2–4 about axis 1–3",
          [](TSettings& s) -> int32_t& { return s.ThirdVar.Rotation; }),
  Boolean("ThirdVar", "RotDirection", true, "RB18 RB19", "1 forward, 0 reverse",
          [](TSettings& s) -> bool& { return s.ThirdVar.RotDirection; }),

  WallpapersKey(Integer("Wallpaper", "OnBattery", 1, 0, 2, 1, "",
                        "the wallpaper on battery: 0 paused, 1 half the frames, 2 as on mains",
                        [](TSettings& s) -> int32_t& { return s.Wallpaper.OnBattery; })),
  WallpapersKey(Integer("Wallpaper", "MaxFps", 60, 10, 60, 60, "",
                        "the wallpaper's most frames a second on mains, as whole refreshes "
                        "apart: 60/k at 60 Hz (25 gives 20)",
                        [](TSettings& s) -> int32_t& { return s.Wallpaper.MaxFps; })),
  IdleWatchersKey(Integer("Idle", "Seconds", 600, 10, 7200, 600, "",
                          "the idle watcher: seconds without input before it starts the saver",
                          [](TSettings& s) -> int32_t& { return s.Idle.Seconds; })),
}};
// clang-format on

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // The size check comes first, so std::equal never reads past the shorter view.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower takes unsigned char values, so bytes at or above 0x80 are cast before
           // comparison rather than passed as negative chars.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// A view of the static table, valid for the whole run. Keys of one section stay adjacent, which
// lets LoadSettings treat each run of equal sections as one section.
std::span<const TSettingKey> SettingKeys() {
  return kKeys;
}

// Splits at the first dot, so "thirdvar.SIMSIZE" finds ThirdVar.SimSize, and SimCount in three
// sections is told apart by its section. A name without a dot, or one with a second dot in its key
// part, finds nothing.
const TSettingKey* FindSettingKey(std::string_view name) {
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return nullptr;
  for (const TSettingKey& k : kKeys) {
    if (EqualsNoCase(name.substr(0, dot), k.section) && EqualsNoCase(name.substr(dot + 1), k.key))
      return &k;
  }
  return nullptr;
}

// Reads through the same accessors that SetInteger writes. A flag yields 1 or 0, and a text key
// yields 0.
int32_t TSettingKey::IntegerOf(const TSettings& settings) const {
  auto& s = const_cast<TSettings&>(settings);  // the accessors only read here
  if (integer != nullptr) return integer(s);
  if (boolean != nullptr) return boolean(s) ? 1 : 0;
  return 0;
}

// Text keys give their string as stored; all others give decimal digits, with flags as "1" or "0".
std::string TSettingKey::ValueText(const TSettings& settings) const {
  if (text != nullptr) return text(const_cast<TSettings&>(settings));  // only read
  return std::to_string(IntegerOf(settings));
}

// Any non-zero value sets a flag. For a text key neither accessor is set, so the call changes
// nothing.
void TSettingKey::SetInteger(TSettings& settings, int32_t value) const {
  if (integer != nullptr) integer(settings) = value;
  if (boolean != nullptr) boolean(settings) = value != 0;
}

// Example: a 1920×1080 screen with size step 4 has a cell of 30 pixels. ChainsCount's top is then
// 1920 / 30 = 64, and ThirdVar.SimCount's top is 3 × 1080 / 4 / 30 = 27.
int32_t TSettingKey::HighFor(ScreenSize screen, int32_t simSizeStep) const {
  switch (bound) {
    case TScreenBound::kChains:
      return ChainsBound(screen.W, simSizeStep);
    case TScreenBound::kChainLength:
      return ChainLengthBound(screen.H, simSizeStep);
    case TScreenBound::kNone:
      break;
  }
  return high;
}

// Screen-bounded keys are described in words, because the help text is written without a screen to
// measure.
std::string TSettingKey::RangeText() const {
  if (kind == TValueKind::kBoolean) return "0/1";
  if (kind == TValueKind::kText) return "";
  if (!ranged) return "any";
  switch (bound) {
    case TScreenBound::kChains:
      return std::to_string(low) + " to screen width / cell";
    case TScreenBound::kChainLength:
      return std::to_string(low) + " to ¾ screen height / cell";
    case TScreenBound::kNone:
      break;
  }
  return std::to_string(low) + "–" + std::to_string(high);
}

// A flag's default shows as 1 or 0, the form the file stores.
std::string TSettingKey::DefaultText() const {
  return kind == TValueKind::kText ? "empty" : std::to_string(defaultValue);
}

}  // namespace tess
