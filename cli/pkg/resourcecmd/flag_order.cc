#include "cli/pkg/resourcecmd/flag_order.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::resourcecmd {

namespace {

using pkg::cmdline::FlagPtr;
using pkg::cmdline::FlagSet;

// Binds the inner command on a set of its own, then hands the flags it bound
// to the command's set in the wanted order. The flags are shared, so what
// the command line sets is what the inner command reads through its set.
class InOrderRunner : public framework::BindRunner, public Described {
 public:
  InOrderRunner(std::shared_ptr<framework::BindRunner> inner, std::vector<std::string> first)
      : inner_(std::move(inner)), first_(std::move(first)) {}

  void BindFlags(FlagSet& fs) override {
    bound_ = std::make_unique<FlagSet>(fs.name());
    // The flags already there stay visible to the inner command's lookups.
    bound_->AddFlagSet(fs);
    const size_t before = bound_->Ordered().size();
    inner_->BindFlags(*bound_);
    std::vector<FlagPtr> own(bound_->Ordered().begin() + static_cast<std::ptrdiff_t>(before),
                             bound_->Ordered().end());
    std::vector<FlagPtr> placed;
    for (const std::string& name : first_) {
      auto it = std::find_if(own.begin(), own.end(), [&](const FlagPtr& f) { return f->name == name; });
      if (it == own.end() || std::find(placed.begin(), placed.end(), *it) != placed.end()) {
        std::fprintf(stderr, "flag set %s: cannot put --%s in order\n", fs.name().c_str(), name.c_str());
        std::abort();
      }
      placed.push_back(*it);
    }
    for (const FlagPtr& f : own) {
      if (std::find(placed.begin(), placed.end(), f) == placed.end()) placed.push_back(f);
    }
    for (const FlagPtr& f : placed) fs.AddFlag(f);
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
  std::vector<std::string> first_;
  std::unique_ptr<FlagSet> bound_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> InOrder(std::shared_ptr<framework::BindRunner> inner,
                                               std::vector<std::string> first) {
  return std::make_shared<InOrderRunner>(std::move(inner), std::move(first));
}

}  // namespace cli::resourcecmd
