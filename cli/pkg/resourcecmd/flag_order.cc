// InOrder: a command's flags in the help in an order of its group's own.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/wrappers.h"

namespace cli::resourcecmd {

namespace {

using pkg::cmdline::FlagPtr;
using pkg::cmdline::FlagSet;

// Binds the inner command on a set of its own, then hands the flags it bound
// to the command's set in the wanted order, and the checks its binders added.
// The flags are shared, so what the command line sets is what the inner
// command reads through its set.
class InOrderRunner : public framework::BindRunner, public Described {
 public:
  InOrderRunner(std::shared_ptr<framework::BindRunner> inner, std::vector<std::string> order)
      : inner_(std::move(inner)), order_(std::move(order)) {}

  void BindFlags(FlagSet& fs) override {
    bound_ = std::make_shared<FlagSet>(fs.name());
    // The flags already there stay visible to the inner command's lookups.
    bound_->AddFlagSet(fs);
    const size_t before = bound_->Ordered().size();
    inner_->BindFlags(*bound_);
    std::vector<FlagPtr> own(bound_->Ordered().begin() + static_cast<std::ptrdiff_t>(before),
                             bound_->Ordered().end());
    // The flags named before kOtherFlags, the others, then those named after it.
    std::vector<FlagPtr> head, tail;
    bool others_seen = false;
    for (const std::string& name : order_) {
      auto named = [&](const FlagPtr& f) { return f->name == name; };
      auto it = std::find_if(own.begin(), own.end(), named);
      const bool placed = std::find_if(head.begin(), head.end(), named) != head.end() ||
                          std::find_if(tail.begin(), tail.end(), named) != tail.end();
      if (name == kOtherFlags ? others_seen : it == own.end() || placed) {
        std::fprintf(stderr, "flag set %s: cannot put --%s in order\n", fs.name().c_str(), name.c_str());
        std::abort();
      }
      if (name == kOtherFlags) {
        others_seen = true;
      } else {
        (others_seen ? tail : head).push_back(*it);
      }
    }
    for (const FlagPtr& f : head) fs.AddFlag(f);
    for (const FlagPtr& f : own) {
      const bool named =
          std::find(head.begin(), head.end(), f) != head.end() || std::find(tail.begin(), tail.end(), f) != tail.end();
      if (!named) fs.AddFlag(f);
    }
    for (const FlagPtr& f : tail) fs.AddFlag(f);
    // What the inner command's binders check runs where the command's set
    // runs its checks.
    fs.AddCheck([bound = bound_] { return bound->RunChecks(); });
  }

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    return inner_->Run(ctx, deps, args);
  }

  std::vector<MethodUse> Uses() const override {
    const auto* described = dynamic_cast<const Described*>(inner_.get());
    return described ? described->Uses() : std::vector<MethodUse>{};
  }

 private:
  std::shared_ptr<framework::BindRunner> inner_;
  std::vector<std::string> order_;
  std::shared_ptr<FlagSet> bound_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> InOrder(std::shared_ptr<framework::BindRunner> inner,
                                               std::vector<std::string> order) {
  return std::make_shared<InOrderRunner>(std::move(inner), std::move(order));
}

}  // namespace cli::resourcecmd
