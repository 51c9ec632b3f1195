// The built-in linetype table. Patterns are our own, in millimetres for 1:1 drawings in mm at a
// linetype scale of 1; the "2" variant is half size, as the usual naming suggests.
#include "host/linetypes.h"

namespace tovi {

const std::vector<Linetype>& BuiltinLinetypes() {
  static const std::vector<Linetype> table = {
      {"CONTINUOUS", "Solid line", {}, ""},
      {"HIDDEN", "Hidden __ __ __ __", {6.0, -3.0}, ""},
      {"HIDDEN2", "Hidden (.5x) _ _ _ _", {3.0, -1.5}, ""},
      {"DASHED", "Dashed __ __ __", {12.0, -6.0}, ""},
      {"CENTER", "Center ____ _ ____ _", {30.0, -6.0, 6.0, -6.0}, ""},
      {"DASHDOT", "Dash dot __ . __ .", {12.0, -6.0, 0.0, -6.0}, ""},
      {"PHANTOM", "Phantom ____ _ _ ____", {30.0, -6.0, 6.0, -6.0, 6.0, -6.0}, ""},
  };
  return table;
}

std::optional<Linetype> FindBuiltinLinetype(std::string_view name) {
  for (const Linetype& lt : BuiltinLinetypes())
    if (SameName(lt.name, name)) return lt;
  return std::nullopt;
}

}  // namespace tovi
