#include "cli/pkg/public/vpc/subnet_runners.h"

#include <fmt/format.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/public/vpc/object_cmd.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "fendral/errors/wrapper.h"
#include "sdk/gen/vpc/vpc.h"
#include "zarvok/cloud/vpc/v1/subnet_service.oru.pb.h"

namespace cli::public_::vpc {

namespace {

namespace v1 = ::zarvok::cloud::vpc::v1;

constexpr const char* kSubnetService = "zarvok.cloud.vpc.v1.SubnetService";

// A kind's description with the usages of a subnet's flag pair.
const resolver::Description* Relabelled(const resolver::Description& of, std::string id_usage, std::string name_usage) {
  return of.WithUsages(std::move(id_usage), std::move(name_usage));
}

const resolver::Description& SubnetNetworkDescription() {
  static const resolver::Description* const kDesc =
      Relabelled(NetworkDescription(), "ID of the network to which the subnetwork belongs.",
                 "Name of the network to which the subnetwork belongs.");
  return *kDesc;
}

const resolver::Description& SubnetRouteTableDescription() {
  static const resolver::Description* const kDesc =
      Relabelled(RouteTableDescription(), "ID of the route table to which the subnetwork belongs.",
                 "Name of the route table to which the subnetwork belongs.");
  return *kDesc;
}

// One flag pair resolved in a step of its own.
Error ResolveOne(const framework::Context& ctx, sdk::SDK& sdk, resolver::ResolverPtr resolver) {
  std::vector<resolver::ResolverPtr> resolvers;
  resolvers.push_back(std::move(resolver));
  return resolver::ResolveAll(ctx, sdk, resolvers);
}

// The DHCP flags of create and update.
struct DhcpFlags {
  std::string domain_name;
  std::vector<std::string> domain_name_servers;
  std::vector<std::string> ntp_servers;

  void BindFlags(pkg::cmdline::FlagSet& fs) {
    fs.String(&domain_name, "domain-name", "", "", "Domain name for a subnet.");
    fs.StringSlice(&domain_name_servers, "domain-name-server", "", {}, "Domain name server for a subnet.");
    fs.StringSlice(&ntp_servers, "ntp-server", "", {}, "Ntp server for a subnet.");
  }

  // All three values as given, when one of them is; else no options.
  template <class Request>
  void Fill(Request& request) const {
    if (domain_name.empty() && domain_name_servers.empty() && ntp_servers.empty()) return;
    v1::DhcpOptions* options = request.mutable_dhcp_options();
    options->set_domain_name(domain_name);
    options->mutable_domain_name_servers()->Add(domain_name_servers.begin(), domain_name_servers.end());
    options->mutable_ntp_servers()->Add(ntp_servers.begin(), ntp_servers.end());
  }

  static std::vector<std::string> Paths() {
    return {"dhcp_options.domain_name", "dhcp_options.domain_name_servers", "dhcp_options.ntp_servers"};
  }
  static std::vector<std::pair<std::string, std::string>> Fills() {
    return {{"domain-name", "dhcp_options.domain_name"},
            {"domain-name-server", "dhcp_options.domain_name_servers"},
            {"ntp-server", "dhcp_options.ntp_servers"}};
  }
};

class SubnetCreate : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    name_.BindFlags(fs, "Name of the subnet.");
    rows_.BindFlags(fs, fmt::format("{}.Create", kSubnetService));
    fs.String(&zone_, "zone", "", "", "ID of the availability zone where the new subnet should reside.");
    network_ = SubnetNetworkDescription().BindFlag(flags);
    route_table_ = SubnetRouteTableDescription().BindFlag(flags);
    fs.StringSlice(&range_, "range", "", {}, "The IP address space allocated to this subnet in CIDR notation.");
    dhcp_.BindFlags(fs);
    syncer_ = opwait::Syncer::For<v1::Subnet>();
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, "range"));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    // The route table is looked up after the network: its pair is told first.
    ORU_RETURN_IF_ERROR(route_table_->PairRefusal());
    ORU_RETURN_IF_ERROR(ResolveOne(ctx, *sdk, network_->Resolver(config)));
    ORU_RETURN_IF_ERROR(ResolveOne(ctx, *sdk, route_table_->Resolver(config, {resolver::Optional()})));
    auto waiter = syncer_.Sync(ctx, deps);

    v1::CreateSubnetRequest request;
    request.set_folder_id(config.FolderID);
    request.set_name(name_.Value());
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    request.set_network_id(network_->ID());
    request.set_route_table_id(route_table_->ID());
    request.set_zone_id(config.ZoneWithFallbacks(zone_, deps.Log().get()));
    request.mutable_v4_cidr_blocks()->Add(range_.begin(), range_.end());
    dhcp_.Fill(request);
    return waiter.Wait(sdk->VPC().Subnet().Create(ctx, request));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    std::vector<std::string> fields = {"folder_id",      "name",    "network_id",
                                       "route_table_id", "zone_id", "v4_cidr_blocks"};
    for (auto& p : DhcpFlags::Paths()) fields.push_back(p);
    resourcecmd::MethodUse use = UseWithRows(fmt::format("{}.Create", kSubnetService), std::move(fields), rows_);
    use.fills = DhcpFlags::Fills();
    use.fills.emplace_back("zone", "zone_id");
    use.fills.emplace_back("range", "v4_cidr_blocks");
    return {use};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  argname::ArgName name_;
  resourcecmd::pieces::FieldValues rows_{
      CreateRows("Description of the subnet.", "A list of network labels as key-value pairs.")};
  std::string zone_;
  std::shared_ptr<resolver::Flag> network_;
  std::shared_ptr<resolver::Flag> route_table_;
  std::vector<std::string> range_;
  DhcpFlags dhcp_;
  opwait::Syncer syncer_;
};

class SubnetUpdate : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    subnet_ = SubnetDescription().BindArg(flags);
    syncer_ = opwait::Syncer::For<v1::Subnet>();
    syncer_.BindFlags(fs);
    // --disassociate-route-table=false changes nothing: it adds no path, so it
    // can't empty the subnet's route table.
    mask_ = flags::MaskFlagSet(fs, {"disassociate-route-table"});
    rows_.BindFlags(fs, fmt::format("{}.Update", kSubnetService));
    route_table_ = SubnetRouteTableDescription().BindFlag(flags);
    fs.Bool(&disassociate_, "disassociate-route-table", "", false, "Disassociate a route table from the subnet.");
    dhcp_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(google::protobuf::FieldMask mask,
                         mask_.UpdateMaskFromFlags(MaskTable(), v1::UpdateSubnetRequest::descriptor()));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    // The route table is looked up before the subnet; what either's flags
    // or argument refuse is told before both.
    std::vector<resolver::ResolverPtr> route_table, subnet;
    route_table.push_back(route_table_->Resolver(config, {resolver::Optional()}));
    subnet.push_back(subnet_->Resolver(config, args));
    ORU_RETURN_IF_ERROR(resolver::Refusals(route_table));
    ORU_RETURN_IF_ERROR(resolver::Refusals(subnet));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, route_table));
    if (disassociate_ && !route_table_->ID().empty()) {
      return fendral::errors::New("can't use disassociate-route-table flag together with route table ID or Name");
    }
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, subnet));
    auto waiter = syncer_.Sync(ctx, deps);

    v1::UpdateSubnetRequest request;
    request.set_subnet_id(subnet_->ID());
    *request.mutable_update_mask() = std::move(mask);
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    request.set_route_table_id(disassociate_ ? "" : route_table_->ID());
    dhcp_.Fill(request);
    return waiter.Wait(sdk->VPC().Subnet().Update(ctx, request));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    resourcecmd::MethodUse use{.method = fmt::format("{}.Update", kSubnetService),
                               .request_fields = {"subnet_id", "update_mask", "route_table_id"},
                               .typed_fields = rows_.Typed()};
    for (const auto& path : rows_.Paths()) use.request_fields.push_back(path);
    for (auto& p : DhcpFlags::Paths()) use.request_fields.push_back(p);
    use.fills = DhcpFlags::Fills();
    for (const auto& [flag, path] : MaskTable()) use.mask.emplace_back(flag, path.empty() ? flag : path);
    return {use};
  }

 private:
  // The rows' paths, the route table's and the DHCP options'.
  flags::MaskTable MaskTable() const {
    flags::MaskTable table = rows_.MaskTable();
    for (const char* flag : {"route-table-id", "route-table-name", "disassociate-route-table"}) {
      table[flag] = "route_table_id";
    }
    table["domain-name"] = "dhcp_options.domain_name";
    table["domain-name-server"] = "dhcp_options.domain_name_servers";
    table["ntp-server"] = "dhcp_options.ntp_servers";
    return table;
  }

  std::shared_ptr<resolver::Arg> subnet_;
  opwait::Syncer syncer_;
  flags::MaskFlagSet mask_;
  resourcecmd::pieces::FieldValues rows_{
      {{.flag = "new-name", .usage = "New name for a subnet.", .path = "name"},
       {.flag = "description", .usage = "Specifies a textual description of the subnet."},
       {.flag = "labels",
        .type = resourcecmd::ValueType::kStringMap,
        .usage = "New set of labels for the subnet as key-value pairs. Existing set of labels will be "
                 "completely overwritten."}}};
  std::shared_ptr<resolver::Flag> route_table_;
  bool disassociate_ = false;
  DhcpFlags dhcp_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> SubnetCreateRunner() { return std::make_shared<SubnetCreate>(); }
std::shared_ptr<framework::BindRunner> SubnetUpdateRunner() { return std::make_shared<SubnetUpdate>(); }

}  // namespace cli::public_::vpc
