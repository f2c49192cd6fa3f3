#include "cli/pkg/public/vpc/tables.h"

#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::vpc {

namespace {

class OwnTableRunner : public framework::BindRunner, public resourcecmd::Described {
 public:
  OwnTableRunner(std::shared_ptr<framework::BindRunner> inner, encoder::TextEncoderRegistry::TableMaker make)
      : inner_(std::move(inner)), make_(std::move(make)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override { inner_->BindFlags(fs); }

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(encoder::Value value, inner_->Run(ctx, deps, args));
    if (value.kind() != encoder::Value::Kind::kMessageList) return value;
    // A registry of this one table: the kind's own stays the one of its lists.
    auto [row, columns] = make_();
    auto table = std::make_shared<encoder::TextEncoderRegistry>();
    if (auto err = table->RegisterTableEncoder(row, std::move(columns))) return err;
    const std::string type = encoder::ListTypeName(row);
    encoder::Value plain = value;
    value.WithPreEncode([table, type, plain](const std::string& format) -> std::pair<std::string, encoder::Value> {
      if (format != "text") return {format, plain};
      auto text = table->Get(type)->Encode(plain);
      if (!text.ok()) return {format, plain};
      return {format, encoder::Value::RawBytes(*text)};
    });
    return value;
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    const auto* described = dynamic_cast<const resourcecmd::Described*>(inner_.get());
    return described ? described->Uses() : std::vector<resourcecmd::MethodUse>{};
  }

 private:
  std::shared_ptr<framework::BindRunner> inner_;
  encoder::TextEncoderRegistry::TableMaker make_;
};

}  // namespace

std::string ListCell(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += " ";
    out += items[i];
  }
  return out + "]";
}

std::vector<std::string> JoinSubnetCidrBlocks(const zarvok::cloud::vpc::v1::Subnet* subnet) {
  if (subnet == nullptr) return {};
  std::vector<std::string> blocks(subnet->v4_cidr_blocks().begin(), subnet->v4_cidr_blocks().end());
  blocks.insert(blocks.end(), subnet->v6_cidr_blocks().begin(), subnet->v6_cidr_blocks().end());
  return blocks;
}

std::shared_ptr<framework::BindRunner> OwnTable(std::shared_ptr<framework::BindRunner> inner,
                                                encoder::TextEncoderRegistry::TableMaker make) {
  return std::make_shared<OwnTableRunner>(std::move(inner), std::move(make));
}

}  // namespace cli::public_::vpc
