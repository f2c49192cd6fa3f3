#include "cli/pkg/encoder/one_line_text.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/cdn/commands.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/base_resolver.h"
#include "zarvok/cloud/cdn/v1/origin.pb.h"
#include "zarvok/cloud/cdn/v1/origin_group.pb.h"
#include "zarvok/cloud/cdn/v1/resource.pb.h"

namespace cli::public_::cdn {

namespace {

using ::zarvok::cloud::cdn::v1::Origin;
using ::zarvok::cloud::cdn::v1::OriginGroup;
using ::zarvok::cloud::cdn::v1::Resource;

// The id-only description of one kind; its by-id lookup is never run here.
resolver::Description IdOnly(const std::string& kind, std::string id_usage,
                             resolver::ResolverPtr (*by_id)(std::string, resolver::ResolveOptionList)) {
  return resolver::Description{
      .Args = resolver::SimpleArgNames(kind),
      .IDDescription = std::move(id_usage),
      .GetByIDResolver = [by_id](std::string* out, const std::string& id) {
        return by_id(id, {sdk::sdkresolvers::Out(out)});
      },
  };
}

}  // namespace

const resolver::Description& OriginDescription() {
  static const auto* const kDesc =
      new resolver::Description(IdOnly("origin", "Specifies the origin ID.", resolver::CDNOriginArgResolver));
  return *kDesc;
}

const resolver::Description& OriginGroupDescription() {
  static const auto* const kDesc = new resolver::Description(
      IdOnly("origin-group", "Specifies the origin group ID.", resolver::CDNOriginGroupArgResolver));
  return *kDesc;
}

const resolver::Description& ResourceDescription() {
  static const auto* const kDesc =
      new resolver::Description(IdOnly("resource", "Specifies the resource ID.", resolver::CDNResourceArgResolver));
  return *kDesc;
}

void RegisterTables() {
  encoder::MustRegisterTableEncoder<Origin>({
      {"ID", &Origin::id},
      {"ORIGIN GROUP ID", &Origin::origin_group_id},
      {"SOURCE", &Origin::source},
      {"ENABLED", &Origin::enabled},
      {"BACKUP", &Origin::backup},
      {"META", encoder::AsMessage(&Origin::has_meta, &Origin::meta)},
  });
  encoder::MustRegisterTableEncoder<OriginGroup>({
      {"ID", &OriginGroup::id},
      {"NAME", &OriginGroup::name},
      {"USE NEXT", &OriginGroup::use_next},
      {"ORIGINS", [](const OriginGroup& g) { return encoder::MessageListCell(g.origins()); }},
  });
  encoder::MustRegisterTableEncoder<Resource>({
      {"ID", &Resource::id},
      {"CNAME", &Resource::cname},
      {"CREATED AT", encoder::AsMessage(&Resource::has_created_at, &Resource::created_at)},
      {"UPDATED AT", encoder::AsMessage(&Resource::has_updated_at, &Resource::updated_at)},
      {"ACTIVE", &Resource::active},
      {"OPTIONS", encoder::AsMessage(&Resource::has_options, &Resource::options)},
  });
}

fendral::errors::Error RunStart::Load(const framework::Context& ctx, framework::Deps& deps, bool with_config) {
  ORU_ASSIGN_OR_RETURN(sdk, deps.SDK(ctx));
  if (!with_config) return {};
  ORU_ASSIGN_OR_RETURN(config, deps.Config(ctx));
  return {};
}

fendral::errors::Error CheckLimit(int64_t limit) {
  if (limit < 0) return framework::clierrors::New("limit has negative value");
  return {};
}

void IdList::BindFlags(pkg::cmdline::FlagSet& fs) {
  arg_ = resolver::MultipleObjectsNamelessArg{.FlagArg = desc_.BindNamelessArg(fs)};
}

fendral::errors::Error ResolveOne(const framework::Context& ctx, sdk::SDK& sdk, resolver::ResolverPtr resolver) {
  std::vector<resolver::ResolverPtr> resolvers;
  resolvers.push_back(std::move(resolver));
  return resolver::ResolveAll(ctx, sdk, resolvers);
}

fendral::errors::Result<std::vector<std::string>> IdList::Collect(const framework::Context& ctx, sdk::SDK& sdk,
                                                                  const framework::Args& args) {
  ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, arg_.Resolver(args)));
  return arg_.IDs();
}

framework::Command CMD() {
  return framework::Command{
      .use = "cdn",
      .short_help = "Manage CDN resources",
      .make_sub_commands =
          [] {
            RegisterTables();
            return std::vector<framework::Command>{ResourceCommand(), OriginCommand(), OriginGroupCommand(),
                                                   ProviderCommand(), CacheCommand()};
          },
  };
}

}  // namespace cli::public_::cdn
