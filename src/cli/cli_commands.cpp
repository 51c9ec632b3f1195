// The commands of tovi-cli, by name.
#include <map>
#include <ostream>

#include "cli/cli.h"
#include "host/drawing.h"
#include "host/dxf_source.h"

namespace tovi {

namespace {

// Entity counts by kind and by layer (model space), one TSV row each, then the total.
int Info(CliContext& ctx) {
  std::map<std::string, int> kinds;
  std::map<std::string, int> layers;
  int total = 0;
  // Entities the host only carries (hatches, dimensions…) count too: they are part of the drawing.
  for (ObjectId id : ctx.drawing.ModelSpaceOrder()) {
    const Entity* e = ctx.drawing.Find(id);
    const KeptEntityInfo kept = e ? KeptEntityInfo{} : DescribeKept(ctx.drawing, id);
    if (!e && kept.type.empty()) continue;
    ++kinds[e ? std::string(e->DxfName()) : kept.type];
    ++layers[e ? e->layer.str() : kept.layer];
    ++total;
  }
  ctx.out << "group\tname\tcount\n";
  for (const auto& [name, count] : kinds) ctx.out << "kind\t" << name << '\t' << count << '\n';
  for (const auto& [name, count] : layers) ctx.out << "layer\t" << name << '\t' << count << '\n';
  ctx.out << "total\t\t" << total << '\n';
  return 0;
}

}  // namespace

void CommandRegistry::Register(const std::string& name, std::string summary, CliCommand run) {
  entries_[name] = Entry{std::move(summary), std::move(run)};
}

const CommandRegistry::Entry* CommandRegistry::Find(const std::string& name) const {
  const auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

const CommandRegistry& BuiltinCommands() {
  static const CommandRegistry registry = [] {
    CommandRegistry r;
    r.Register("info", "entity counts by kind and by layer (TSV)", Info);
    RegisterShadowCommands(r);
    RegisterEqualTimeCommands(r);
    RegisterPointCommands(r);
    RegisterSkyCommands(r);
    RegisterSiteCommands(r);
    RegisterWallCommands(r);
    return r;
  }();
  return registry;
}

}  // namespace tovi
