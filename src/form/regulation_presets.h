// The zones of the shadow regulation (Building Standards Act Art. 56-2, table 4) as presets of the
// 判定 group: the measurement plane and the two limits of each clause, and the shorter limits and day
// (9:00-15:00) of Hokkaido.
#pragma once

#include <string>
#include <vector>

#include "form/controls.h"

namespace tovi {

struct RegulationPreset {
  const char* zone;    // the zones, shortened
  double plane;        // metres above the average ground
  const char* clause;  // the clause of the table the local ordinance names
  double t1, t2;       // hours: between the 5 m and 10 m lines, beyond the 10 m line
  double hokkaidoT1, hokkaidoT2;
};

const std::vector<RegulationPreset>& RegulationPresets();
// The zone the window starts with: the middle-rise zones at 4 m, 4 h / 2.5 h, as the plane height and
// the limit edits start.
inline constexpr int kDefaultPreset = 4;

// The preset's item text, with the limits of Hokkaido when asked.
std::string PresetItem(const RegulationPreset& preset, bool hokkaido);
// The items of the zone box for the day chosen.
std::vector<std::string> PresetItems(bool hokkaido);

// Hours as the limits are shown: one decimal at least ("4.0", "2.5", "2.25").
std::string HoursText(double hours);

// A zone chosen: its limits into the limit edits and its plane into the plane height (Edit4).
void ShadowCheckZoneChange(Controls& controls);
// The zone items name the limits of the day the Hokkaido box chooses; the chosen zone stays chosen.
void ShowZonesForHokkaido(Controls& controls);
// Hokkaido switched: the zone items and the limits of the chosen zone follow.
void ShadowCheckHokkaidoClick(Controls& controls);

}  // namespace tovi
