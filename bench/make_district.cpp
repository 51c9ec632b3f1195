// Writes a generated district (or one huge building) as a DXF drawing for the whole-process measurements
// of bench/district_runs:  make_district BUILDINGS OUT.dxf   or   make_district --huge VERTICES OUT.dxf
#include <cstdlib>
#include <iostream>
#include <string>

#include "districts.h"
#include "host/dxf.h"

int main(int argc, char** argv) {
  using namespace tovi;
  const bool huge = argc == 4 && std::string(argv[1]) == "--huge";
  if (argc != 3 && !huge) {
    std::cerr << "usage: make_district BUILDINGS OUT.dxf | --huge VERTICES OUT.dxf\n";
    return 2;
  }
  const int count = std::atoi(argv[huge ? 2 : 1]);
  if (count < 1 || (huge && count < 3)) {
    std::cerr << "make_district: a positive count is needed\n";
    return 2;
  }
  const std::string layerName = "建物";
  Drawing drawing;
  Layer layer;
  layer.name = layerName;
  layer.color = 3;
  drawing.AddLayer(layer);
  std::vector<Entity> entities;
  if (huge) {
    entities.push_back(bench::FlutedTowerEntity(count, layerName));
  } else {
    entities = bench::MixedDistrictEntities(count, layerName);
  }
  for (Entity& e : entities) drawing.AddEntity(std::move(e));
  const DxfSaveResult saved = SaveDxf(drawing, argv[huge ? 3 : 2]);
  if (!saved.ok) {
    std::cerr << "make_district: " << saved.error << '\n';
    return 1;
  }
  return 0;
}
