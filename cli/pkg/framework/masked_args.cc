#include "cli/pkg/framework/masked_args.h"

#include <deque>
#include <map>

#include "cli/pkg/framework/flag_fields.h"
#include "pkg/cmdline/shown_line.h"

namespace cli::framework {

namespace {

// The declared tree as the command line reads it. Every command binds into
// a set of its own, as the tree does, when first asked; a flag of a deeper
// command shadows an ancestor's of the same name. The views live in the
// deque, so binders may keep the address of the set they bound into.
class DeclaredLine : public pkg::cmdline::LineCommand {
 public:
  DeclaredLine(Command& cmd, DeclaredLine* parent, std::deque<DeclaredLine>& views)
      : cmd_(cmd), parent_(parent), views_(views) {}

  const pkg::cmdline::FlagSet& Flags() override {
    if (!merged_) {
      merged_ = true;
      line_flags_.AddFlagSet(Own());
      if (parent_ != nullptr) line_flags_.AddFlagSet(parent_->Flags());
    }
    return line_flags_;
  }
  std::vector<pkg::cmdline::FlagPtr> OwnFlags() override { return Own().Ordered(); }
  pkg::cmdline::LineCommand* Child(const std::string& word) override {
    Command* child = cmd_.ReleasedChild(word);
    return child == nullptr ? nullptr : View(*child);
  }
  std::vector<pkg::cmdline::LineCommand*> Children() override {
    std::vector<pkg::cmdline::LineCommand*> out;
    for (auto& child : cmd_.SubCommands()) {
      if (!child.unreleased) out.push_back(View(child));
    }
    return out;
  }
  bool IsGroup() override { return cmd_.IsGroup() && !cmd_.run && !cmd_.bind_runner; }
  bool IsRoot() override { return parent_ == nullptr; }
  void HidePositional(Args& positional) override {
    if (cmd_.mask_args) cmd_.mask_args(positional);
  }
  Command& command() { return cmd_; }

 private:
  const pkg::cmdline::FlagSet& Own() {
    if (!bound_) {
      bound_ = true;
      if (cmd_.bind_runner) {
        BindFlagsOf(cmd_.bind_runner, own_);
      } else if (cmd_.flag_binder) {
        cmd_.flag_binder(own_);
      }
    }
    return own_;
  }
  // Each child is viewed, and its flags bound, once.
  DeclaredLine* View(Command& child) {
    auto [it, added] = children_.try_emplace(&child, nullptr);
    if (added) it->second = &views_.emplace_back(child, this, views_);
    return it->second;
  }

  Command& cmd_;
  DeclaredLine* parent_;
  std::deque<DeclaredLine>& views_;
  std::map<const Command*, DeclaredLine*> children_;
  pkg::cmdline::FlagSet own_;
  pkg::cmdline::FlagSet line_flags_;
  bool bound_ = false;
  bool merged_ = false;
};

}  // namespace

Args CommandPath(Command& root, const Args& args) {
  std::deque<DeclaredLine> views;
  Args names;
  for (auto* cmd : pkg::cmdline::LinePath(views.emplace_back(root, nullptr, views), args)) {
    names.push_back(static_cast<DeclaredLine*>(cmd)->command().Name());
  }
  return names;
}

Args MaskedCommandLine(Command& root, const Args& args) {
  std::deque<DeclaredLine> views;
  return pkg::cmdline::ShownLine(views.emplace_back(root, nullptr, views), args);
}

}  // namespace cli::framework
