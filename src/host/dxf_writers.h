// The two DXF writers behind SaveDxf: one that makes a fresh AutoCAD 2000 file from the model, and one
// that writes a drawing back into the file it was read from, keeping what the host does not model.
#pragma once

#include <string>

#include "host/dxf.h"
#include "host/dxf_out.h"
#include "host/dxf_source.h"

namespace tovi {

struct DxfWriteOutput {
  DxfPieces text;
  int entitiesWritten = 0;
  int danglingSkipped = 0;
};

// `steps` (when given) counts each entity written.
DxfWriteOutput WriteNewDxf(const Drawing& drawing, const DxfSaveOptions& options, ProgressSteps* steps = nullptr);
DxfWriteOutput WriteSourceDxf(const Drawing& drawing, const DxfSource& source, ProgressSteps* steps = nullptr);

// The groups of a loaded entity whose modelled values changed: those from the model, the others as
// read, each in its place.
void WriteMergedEntity(GroupSink& o, const Entity& e, std::string_view raw, char lineEnd, std::string_view handle,
                       const NewHandleFn& newHandle);
// A layer record as read with the modelled values (colour, on/off, frozen, locked, linetype) put in.
void WriteMergedLayer(GroupSink& o, const Layer& layer, std::string_view raw, char lineEnd);

}  // namespace tovi
