// A big generated plan for the load/save benchmarks and the memory measurements: a district of
// buildings (closed LWPOLYLINEs with a thickness), site lines, tree circles and labels on a few layers.
#pragma once

#include <cmath>
#include <string>

#include "host/drawing.h"
#include "host/dxf.h"

namespace tovi::bench {

inline Drawing BigDrawing(int entities) {
  Drawing d;
  for (const char* layer : {"建物", "敷地", "樹木", "文字"}) d.AddLayer(Layer{layer, 3});
  for (int i = 0; i < entities; ++i) {
    const double x = 12000.0 * (i % 400) + 0.123 * i, y = 15000.0 * (i / 400) - 0.077 * i;
    Entity e;
    switch (i % 4) {
      case 0:
        e = MakeLwPolyline({{{x, y, 0}, 0}, {{x + 9000.5, y, 0}, 0}, {{x + 9000.5, y + 7300.25, 0}, 0}, {{x, y + 7300.25, 0}, 0}},
                           true);
        e.thickness = 3000.0 * (1 + i % 7);
        e.layer = "建物";
        break;
      case 1:
        e = MakeLine({x - 500.0, y - 500.0, 0}, {x + 11000.0, y - 500.0, 0});
        e.layer = "敷地";
        break;
      case 2:
        e = MakeCircle({x + 10500.0, y + 12000.0, 0}, 1500.0 + i % 11);
        e.layer = "樹木";
        break;
      default:
        e = MakeText("棟 " + std::to_string(i), {x + 100.0, y + 100.0, 0}, 350.0);
        e.layer = "文字";
        break;
    }
    d.AddEntity(std::move(e));
  }
  return d;
}

inline std::string BigDrawingDxf(int entities) { return WriteDxfString(BigDrawing(entities)); }

}  // namespace tovi::bench
