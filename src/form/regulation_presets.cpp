// The regulation's table as presets, and the handlers that apply them.
#include "form/regulation_presets.h"

#include <cmath>
#include <cstdio>

namespace tovi {

const std::vector<RegulationPreset>& RegulationPresets() {
  // Zones (い), planes (は) and limits (に) of the table; the local ordinance names the clause and, for
  // the middle-rise and other zones, which of the two planes.
  static const std::vector<RegulationPreset> presets = {
      {"低層住専・田園住居", 1.5, "(一)", 3.0, 2.0, 2.0, 1.5},
      {"低層住専・田園住居", 1.5, "(二)", 4.0, 2.5, 3.0, 2.0},
      {"低層住専・田園住居", 1.5, "(三)", 5.0, 3.0, 4.0, 3.0},
      {"中高層住専", 4.0, "(一)", 3.0, 2.0, 2.0, 1.5},
      {"中高層住専", 4.0, "(二)", 4.0, 2.5, 3.0, 2.0},
      {"中高層住専", 4.0, "(三)", 5.0, 3.0, 4.0, 3.0},
      {"中高層住専", 6.5, "(一)", 3.0, 2.0, 2.0, 1.5},
      {"中高層住専", 6.5, "(二)", 4.0, 2.5, 3.0, 2.0},
      {"中高層住専", 6.5, "(三)", 5.0, 3.0, 4.0, 3.0},
      {"住居・近商・準工", 4.0, "(一)", 4.0, 2.5, 3.0, 2.0},
      {"住居・近商・準工", 4.0, "(二)", 5.0, 3.0, 4.0, 3.0},
      {"住居・近商・準工", 6.5, "(一)", 4.0, 2.5, 3.0, 2.0},
      {"住居・近商・準工", 6.5, "(二)", 5.0, 3.0, 4.0, 3.0},
      {"指定なし(イ)", 1.5, "(一)", 3.0, 2.0, 2.0, 1.5},
      {"指定なし(イ)", 1.5, "(二)", 4.0, 2.5, 3.0, 2.0},
      {"指定なし(イ)", 1.5, "(三)", 5.0, 3.0, 4.0, 3.0},
      {"指定なし(ロ)", 4.0, "(一)", 3.0, 2.0, 2.0, 1.5},
      {"指定なし(ロ)", 4.0, "(二)", 4.0, 2.5, 3.0, 2.0},
      {"指定なし(ロ)", 4.0, "(三)", 5.0, 3.0, 4.0, 3.0},
  };
  return presets;
}

std::string HoursText(double hours) {
  char text[32];
  std::snprintf(text, sizeof text, std::fabs(hours * 10.0 - std::round(hours * 10.0)) < 1e-9 ? "%.1f" : "%g", hours);
  return text;
}

std::string PresetItem(const RegulationPreset& preset, bool hokkaido) {
  char plane[16];
  std::snprintf(plane, sizeof plane, "%gm", preset.plane);
  const double t1 = hokkaido ? preset.hokkaidoT1 : preset.t1;
  const double t2 = hokkaido ? preset.hokkaidoT2 : preset.t2;
  return std::string(preset.zone) + " " + plane + " " + preset.clause + " " + HoursText(t1) + "/" + HoursText(t2) +
         "h";
}

std::vector<std::string> PresetItems(bool hokkaido) {
  std::vector<std::string> items;
  for (const RegulationPreset& p : RegulationPresets()) items.push_back(PresetItem(p, hokkaido));
  return items;
}

void ShadowCheckZoneChange(Controls& controls) {
  const int index = controls.itemIndex("ShadowCheckZone");
  const auto& presets = RegulationPresets();
  if (index < 0 || index >= static_cast<int>(presets.size())) return;
  const RegulationPreset& p = presets[static_cast<std::size_t>(index)];
  const bool hokkaido = controls.checked("ShadowCheckHokkaido");
  controls.setText("ShadowCheckT1", HoursText(hokkaido ? p.hokkaidoT1 : p.t1));
  controls.setText("ShadowCheckT2", HoursText(hokkaido ? p.hokkaidoT2 : p.t2));
  controls.setText("Edit4", HoursText(p.plane));
}

void ShowZonesForHokkaido(Controls& controls) {
  const int index = controls.itemIndex("ShadowCheckZone");
  controls.setItems("ShadowCheckZone", PresetItems(controls.checked("ShadowCheckHokkaido")));
  controls.setItemIndex("ShadowCheckZone", index);
}

void ShadowCheckHokkaidoClick(Controls& controls) {
  ShowZonesForHokkaido(controls);
  ShadowCheckZoneChange(controls);
}

}  // namespace tovi
