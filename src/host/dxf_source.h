// What a drawing read from a DXF file (AutoCAD 2000 or later) keeps of the file beyond its model: the
// text itself, into which every RawGroups points, and where the parts the host does not model sat.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/dxf_text.h"
#include "host/entity.h"

namespace tovi {

// A TABLE as read: its own records, and the entries the drawing does not hold (all of them for the
// tables the host does not model; ByBlock/ByLayer, layout block records and the like for the others).
struct DxfRawTable {
  std::string name;  // "VPORT", "LAYER", …
  RawGroups head;    // the TABLE record
  RawGroups end;     // the ENDTAB record
  std::vector<RawGroups> entries;
  std::string handle;      // the table's handle (owner of new records)
  std::size_t read = 0;    // records the table held in the file (its head is rewritten only when this changes)
};

// A block the drawing does not hold: a layout's (*Model_Space, *Paper_Space…), or a second definition of
// a name. The host keeps it as read.
struct DxfRawBlock {
  std::string name;
  RawGroups head;  // BLOCK
  RawGroups end;   // ENDBLK
  std::vector<RawGroups> entities;
};

enum class DxfPartKind { Raw, Header, Tables, Blocks, Entities };

// A SECTION in file order; `raw` covers the whole section for Raw and Header.
struct DxfPart {
  DxfPartKind kind = DxfPartKind::Raw;
  RawGroups raw;
};

struct DxfSource {
  std::string text;
  char lineEnd = '\n';
  std::string acadver;      // $ACADVER, "AC1015" or later
  std::string dwgcodepage;  // $DWGCODEPAGE as read
  DxfCodepage codepage = DxfCodepage::Unknown;

  std::vector<DxfPart> parts;
  std::vector<DxfRawTable> tables;
  // BLOCKS in file order: a block kept as read (index into rawBlocks) or a drawing's block by name (-1).
  struct BlockSlot {
    int raw = -1;
    std::string name;
  };
  std::vector<BlockSlot> blockOrder;
  std::vector<DxfRawBlock> rawBlocks;
  std::vector<RawGroups> paperEntities;  // ENTITIES in paper space (group 67 = 1)
  std::string modelSpaceRecord;          // handle of *Model_Space's BLOCK_RECORD
  std::string layerPlotStyle;            // group 390 of the first layer: new layers take it too
  // Every handle of the file, sorted, in two lists (each handle is kept once): new objects avoid them all.
  std::vector<std::uint64_t> handles;  // those of everything but the entities below
  // Handles of the entities of model space and the blocks as read: the objects an erased one owned
  // (its extension dictionary, say) are not written.
  std::vector<std::uint64_t> entityHandles;

  std::string_view Bytes(const RawGroups& r) const { return std::string_view(text).substr(r.offset, r.size); }
  const DxfRawTable* FindTable(std::string_view name) const;
  bool HoldsHandle(std::uint64_t handle) const;
  std::uint64_t LargestHandle() const;  // 0 when the file has none
};

// Calls `fn(code, value)` for each group in `bytes` (whole groups as a DxfSource holds them), values
// trimmed as the tokenizer trims them. Stops early when fn returns false.
void ForEachRawGroup(std::string_view bytes, char lineEnd, const std::function<bool(int, std::string_view)>& fn);

class Drawing;

// The DXF type ("HATCH") and layer (UTF-8) of an entity the drawing keeps as read; empty for others.
struct KeptEntityInfo {
  std::string type;
  std::string layer;
};
KeptEntityInfo DescribeKept(const Drawing& drawing, ObjectId id);

// Handles are hex numbers; nothing for text that is not one (or 0).
std::optional<std::uint64_t> ParseHandle(std::string_view text);
std::string FormatHandle(std::uint64_t handle);

}  // namespace tovi
