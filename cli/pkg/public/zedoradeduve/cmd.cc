#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/public/zedoradeduve/endpoint/commands.h"
#include "cli/pkg/public/zedoradeduve/zedoradeduve.h"
#include "cli/pkg/public/zedoradeduve/zedoradeduve_cmd.h"
#include "cli/pkg/resourcecmd/described.h"
#include "zarvok/cloud/zedoradeduve/v1/transfer.pb.h"

namespace cli::public_::zedoradeduve {

namespace {

namespace gp = google::protobuf;
namespace v1 = ::zarvok::cloud::zedoradeduve::v1;
using framework::Command;

// The settings kind of an endpoint: the first option of its settings, in
// declaration order, that is set.
std::string SettingsKind(const v1::Endpoint& e) {
  if (!e.has_settings()) return "";
  const gp::Descriptor* d = v1::EndpointSettings::descriptor();
  const gp::Reflection* r = e.settings().GetReflection();
  for (int i = 0; i < d->field_count(); ++i) {
    if (r->HasField(e.settings(), d->field(i))) return d->field(i)->name();
  }
  return "";
}

void RegisterTables() {
  encoder::MustRegisterTableEncoder<v1::Endpoint>({
      {"ID", [](const v1::Endpoint& e) { return e.id(); }},
      {"NAME", [](const v1::Endpoint& e) { return e.name(); }},
      {"DESCRIPTION", [](const v1::Endpoint& e) { return e.description(); }},
      {"TYPE", SettingsKind},
  });
  encoder::MustRegisterTableEncoder<v1::Transfer>({
      {"ID", [](const v1::Transfer& t) { return t.id(); }},
      {"NAME", [](const v1::Transfer& t) { return t.name(); }},
      {"TYPE", [](const v1::Transfer& t) { return t.type(); }},
      {"SOURCE_ID", [](const v1::Transfer& t) { return t.source().id(); }},
      {"TARGET_ID", [](const v1::Transfer& t) { return t.target().id(); }},
  });
}

struct KindCommand {
  const char* name;
  const char* what;  // in the short help
  std::unique_ptr<endpoint::Table> (*table)();
};

const std::vector<KindCommand>& KindCommands() {
  static const auto* const kKinds = new std::vector<KindCommand>{
      {"postgres-source", "PostgreSQL source", endpoint::NewPostgresSourceFlags},
      {"postgres-target", "PostgreSQL target", endpoint::NewPostgresTargetFlags},
      {"mysql-source", "MySQL source", endpoint::NewMysqlSourceFlags},
      {"mysql-target", "MySQL target", endpoint::NewMysqlTargetFlags},
      {"mongo-source", "MongoDB source", endpoint::NewMongoSourceFlags},
      {"mongo-target", "MongoDB target", endpoint::NewMongoTargetFlags},
      {"clickhouse-source", "Clickhouse source", endpoint::NewClickhouseSourceFlags},
      {"clickhouse-target", "Clickhouse target", endpoint::NewClickhouseTargetFlags},
      {"zvds-source", "ZVDS source", endpoint::NewZvdsSourceFlags},
      {"zvds-target", "ZVDS target", endpoint::NewZvdsTargetFlags},
  };
  return *kKinds;
}

class ByIdCmd : public framework::BindRunner, public resourcecmd::Described {
 public:
  ByIdCmd(resourcecmd::MethodUse use, IdCall call) : use_(std::move(use)), call_(std::move(call)) {}
  void BindFlags(pkg::cmdline::FlagSet&) override {}
  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, endpoint::GetSDK(ctx, deps));
    return call_(ctx, *sdk, args.at(0));
  }
  std::vector<resourcecmd::MethodUse> Uses() const override { return {use_}; }

 private:
  resourcecmd::MethodUse use_;
  IdCall call_;
};

class InFolderCmd : public framework::BindRunner, public resourcecmd::Described {
 public:
  InFolderCmd(resourcecmd::MethodUse use, FolderList list) : use_(std::move(use)), list_(std::move(list)) {}
  void BindFlags(pkg::cmdline::FlagSet& fs) override { limit_.BindFlags(fs); }
  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, endpoint::GetSDK(ctx, deps));
    auto config = deps.Config(ctx);
    if (!config.ok()) return framework::clierrors::WithMessage(config.error(), "Cannot get deps config");
    return list_(ctx, *sdk, config->FolderID, limit_.Limit);
  }
  std::vector<resourcecmd::MethodUse> Uses() const override { return {use_}; }

 private:
  resourcecmd::MethodUse use_;
  FolderList list_;
  listcmd::LimitFlag limit_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> ById(resourcecmd::MethodUse use, IdCall call) {
  return std::make_shared<ByIdCmd>(std::move(use), std::move(call));
}

std::shared_ptr<framework::BindRunner> InFolder(resourcecmd::MethodUse use, FolderList list) {
  return std::make_shared<InFolderCmd>(std::move(use), std::move(list));
}

std::vector<Command> CreateEndpointSubcommands() {
  std::vector<Command> out;
  for (const auto& k : KindCommands()) {
    out.push_back(Command{.use = std::string(k.name) + " [<ENDPOINT-NAME>] [Flags...] [Global Flags...]",
                          .short_help = std::string("Create ") + k.what,
                          .args = pkg::cmdline::MaximumNArgs(1),
                          .bind_runner = std::make_shared<endpoint::CreateEndpoint>(k.table())});
  }
  return out;
}

std::vector<Command> UpdateEndpointSubcommands() {
  std::vector<Command> out;
  for (const auto& k : KindCommands()) {
    out.push_back(Command{.use = std::string(k.name) + " [<ENDPOINT-ID>] [Flags...] [Global Flags...]",
                          .short_help = std::string("Update ") + k.what,
                          .args = pkg::cmdline::MaximumNArgs(1),
                          .bind_runner = std::make_shared<endpoint::UpdateEndpoint>(k.table())});
  }
  return out;
}

Command CMD() {
  return Command{
      .use = "zedoradeduve",
      .aliases = {"dt"},
      .short_help = "Manage Zedo Radeduve endpoints and transfers",
      .make_sub_commands =
          [] {
            RegisterTables();
            return std::vector<Command>{TransferCMD(), EndpointCMD()};
          },
  };
}

}  // namespace cli::public_::zedoradeduve
