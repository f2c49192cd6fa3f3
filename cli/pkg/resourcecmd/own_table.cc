// A runner whose list result prints as text with a table of its own.
#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/wrappers.h"

namespace cli::resourcecmd {

namespace {

// Flags and the run itself pass through to the inner runner; only the text form of a list is
// replaced, by a hook that acts when the value is encoded.
class OwnTableRunner : public framework::BindRunner, public Described {
 public:
  OwnTableRunner(std::shared_ptr<framework::BindRunner> inner, encoder::TextEncoderRegistry::TableMaker make)
      : inner_(std::move(inner)), make_(std::move(make)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override { inner_->BindFlags(fs); }

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(encoder::Value value, inner_->Run(ctx, deps, args));
    // A single object, or any other kind of value, keeps its usual printing.
    if (value.kind() != encoder::Value::Kind::kMessageList) return value;
    // A registry of this one table: the kind's own stays the one of its lists.
    auto [row, columns] = make_();
    auto table = std::make_shared<encoder::TextEncoderRegistry>();
    if (auto err = table->RegisterTableEncoder(row, std::move(columns))) return err;
    const std::string type = encoder::ListTypeName(row);
    // Copied before the hook is attached, so encoding `plain` inside the hook does not lead back
    // into it.
    encoder::Value plain = value;
    // The hook runs after Run has returned, so it captures by value and shares ownership of the
    // table.
    value.WithPreEncode([table, type, plain](const std::string& format) -> std::pair<std::string, encoder::Value> {
      if (format != "text") return {format, plain};
      auto text = table->Get(type)->Encode(plain);
      // If the table cannot be encoded, the untouched list is handed on in the same format, and
      // the command does not fail for it.
      if (!text.ok()) return {format, plain};
      return {format, encoder::Value::RawBytes(*text)};
    });
    return value;
  }

  std::vector<MethodUse> Uses() const override {
    // An inner runner that does not describe itself yields no uses, not an error.
    const auto* described = dynamic_cast<const Described*>(inner_.get());
    if (described == nullptr) return {};
    // Its lists print with the table of its own.
    std::vector<MethodUse> uses = described->Uses();
    for (auto& use : uses) use.listed.clear();
    return uses;
  }

 private:
  std::shared_ptr<framework::BindRunner> inner_;
  encoder::TextEncoderRegistry::TableMaker make_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> OwnTable(std::shared_ptr<framework::BindRunner> inner,
                                                encoder::TextEncoderRegistry::TableMaker make) {
  return std::make_shared<OwnTableRunner>(std::move(inner), std::move(make));
}

}  // namespace cli::resourcecmd
