#include "cli/pkg/cmdtree/cmdtree.h"

#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/framework/help.h"

namespace cli::cmdtree {

using api::yamlutil::Node;

namespace {

// The flags bound to the node itself, in definition order, without hidden ones.
std::vector<pkg::cmdline::FlagPtr> OwnFlags(pkg::cmdline::Command& node) {
  std::vector<pkg::cmdline::FlagPtr> out;
  pkg::cmdline::FlagSet flags = framework::LocalAndOverrideFlags(node);
  for (const auto& f : flags.Ordered()) {
    if (!f->hidden) out.push_back(f);
  }
  return out;
}

std::vector<pkg::cmdline::Command*> VisibleChildren(pkg::cmdline::Command& node) {
  std::vector<pkg::cmdline::Command*> out;
  for (const auto& c : node.Commands()) {
    if (!c->hidden && node.HelpCommand() != c.get()) out.push_back(c.get());
  }
  return out;
}


}  // namespace

void CmdTree::BindFlags(pkg::cmdline::FlagSet& flags) {
  flags.Bool(&full_, "full", "", false, "Also print help and usage.");
}

std::string CmdName(const pkg::cmdline::Command& node) {
  std::string name = node.Name();
  for (const auto& a : node.aliases) name += "|" + a;
  return name;
}

// A key=value specification flag as a map of its visible keys and types.
Node ShortOptions(const cli::flags::KeyValueFlagSetValue& spec) {
  Node map = Node::Map();
  for (const auto& key : spec.Keys()) {
    if (!key.hidden) map.Add("--" + key.name, Node::String(key.type));
  }
  return map;
}

Node Short(pkg::cmdline::Command& node) {
  Node map = Node::Map();
  for (auto* child : VisibleChildren(node)) map.Add(CmdName(*child), Short(*child));
  for (const auto& f : OwnFlags(node)) {
    if (const auto* spec = dynamic_cast<const cli::flags::KeyValueFlagSetValue*>(f->value.get())) {
      map.Add("--" + f->name, ShortOptions(*spec));
    } else {
      map.Add("--" + f->name, Node::String(f->value->Type()));
    }
  }
  return map;
}

Node Full(pkg::cmdline::Command& node) {
  Node tree = Node::Map();
  if (node.use != node.Name()) tree.Add("usage", Node::String(node.use));
  if (!node.short_help.empty()) tree.Add("description", Node::String(node.short_help));
  if (!node.long_help.empty()) tree.Add("help", Node::String(node.long_help));
  Node subs = Node::Map();
  for (auto* child : VisibleChildren(node)) subs.Add(CmdName(*child), Full(*child));
  if (!subs.content().empty()) tree.Add("sub-commands", std::move(subs));
  Node flags = Node::Map();
  for (const auto& f : OwnFlags(node)) {
    Node desc = Node::Map();
    if (!f->value->Type().empty()) desc.Add("type", Node::String(f->value->Type()));
    std::string usage = f->usage;
    if (dynamic_cast<const cli::flags::KeyValueFlagSetValue*>(f->value.get())) {
      usage = framework::TabbedUsageLines(usage);
    }
    if (!usage.empty()) desc.Add("usage", Node::String(usage));
    flags.Add("--" + f->name, std::move(desc));
  }
  if (!flags.content().empty()) tree.Add("flags", std::move(flags));
  return tree;
}

fendral::errors::Result<encoder::Value> CmdTree::Run(const framework::Context& ctx, framework::Deps& deps,
                                                     const framework::Args&) {
  pkg::cmdline::Command* root = root_cmd_->Node(ctx);
  std::string yaml = api::yamlutil::EmitYAML(full_ ? Full(*root) : Short(*root));
  ORU_RETURN_IF_ERROR(deps.Stdout().Write(yaml + "\n"));
  return encoder::Value();
}

}  // namespace cli::cmdtree
