// The zone kind, and the zone create and update commands with their
// visibility rules.
#include <optional>

#include <fmt/format.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/cmdcommon/run.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/dns/dns.h"
#include "cli/pkg/public/dns/zone_arg.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "sdk/gen/dns/dns.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/dns/v1/dns_zone.pb.h"
#include "zarvok/cloud/dns/v1/dns_zone_service.oru.pb.h"

namespace cli::public_::dns {

namespace {

namespace v1 = ::zarvok::cloud::dns::v1;
using fendral::errors::Result;

constexpr const char* kService = "zarvok.cloud.dns.v1.DnsZoneService";

using cmdcommon::kLabelsUsage;

class ZoneCreate : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    name_.BindFlags(fs, "A name of the dns zone.");
    fs.String(&description_, "description", "", "", "Specifies a textual description of the dns zone.");
    flags::StringMapVar(fs, &labels_, "labels", {}, kLabelsUsage);
    fs.String(&zone_, "zone", "", "", "The zone domain of the dns zone to create.");
    fs.Bool(&public_, "public-visibility", "", false,
            "Specifies whether or not dns zone records will be publicly visible.");
    fs.Bool(&private_, "private-visibility", "", false,
            "Specifies whether or not dns zone records will be visible from private virtual networks.");
    fs.StringSlice(&network_ids_, "network-ids", "", {},
                   "Specifies network identifiers from which dns zone records will be visible.");
    fs.Bool(&deletion_protection_, "deletion-protection", "", false, "Prevents accidental zone removal.");
    syncer_ = opwait::Syncer::For<v1::DnsZone>();
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    if (fs_->Changed("network-ids") && !private_) {
      return framework::clierrors::New("--network-ids can be set only when --private-visibility flag is specified");
    }
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    ORU_ASSIGN_OR_RETURN(auto started, cmdcommon::GetSDKAndConfig(ctx, deps));
    auto [sdk, config] = std::move(started);

    v1::CreateDnsZoneRequest request;
    request.set_folder_id(config.FolderID);
    request.set_name(name_.Value());
    request.set_description(description_);
    request.mutable_labels()->insert(labels_.begin(), labels_.end());
    request.set_zone(zone_);
    request.set_deletion_protection(deletion_protection_);
    // Both may be sent: a zone can be public and private at once.
    if (public_) request.mutable_public_visibility();
    if (private_) {
      for (const auto& id : network_ids_) request.mutable_private_visibility()->add_network_ids(id);
      request.mutable_private_visibility();
    }
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(sdk->DNS().DnsZone().Create(ctx, request));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = fmt::format("{}.Create", kService),
             .request_fields = {"folder_id", "name", "description", "labels", "zone", "deletion_protection",
                                "public_visibility", "private_visibility.network_ids"}}};
  }

 private:
  const pkg::cmdline::FlagSet* fs_ = nullptr;
  argname::ArgName name_;
  std::string description_;
  std::map<std::string, std::string> labels_;
  std::string zone_;
  bool public_ = false;
  bool private_ = false;
  std::vector<std::string> network_ids_;
  bool deletion_protection_ = false;
  opwait::Syncer syncer_;
};

// The fields an update sets from rows; the network flags stand before
// --deletion-protection.
std::vector<resourcecmd::Field> UpdateRows() {
  return {{.flag = "new-name", .usage = "A new name of the DNS zone.", .path = "name"},
          {.flag = "description", .usage = "Specifies a textual description of the DNS zone."},
          {.flag = "deletion-protection",
           .type = resourcecmd::ValueType::kBool,
           .usage = "Prevents accidental zone removal."},
          {.flag = "labels", .type = resourcecmd::ValueType::kStringMap, .usage = kLabelsUsage}};
}
constexpr size_t kNetworkFlagsRow = 2;

class ZoneUpdate : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    zone_.BindFlags(fs);
    syncer_ = opwait::Syncer::For<v1::DnsZone>();
    syncer_.BindFlags(fs);
    rows_.BindFlags(fs, Method(), [this, &fs](size_t row) {
      if (row != kNetworkFlagsRow) return;
      fs.StringSlice(&network_ids_, "network-ids", "", {},
                     "Specifies identifiers of networks which DNS zone records will be visible from.");
      fs.Bool(&clear_network_ids_, "clear-network-ids", "", false,
              "Clears identifiers of networks from which DNS zone records are visible.");
    });
    // --clear-network-ids=false asks for nothing: it must not empty the list
    // (the rule beside --network-ids still counts it).
    mask_ = flags::MaskFlagSet(fs, {"clear-network-ids"});
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(google::protobuf::FieldMask mask,
                         mask_.UpdateMaskFromFlags(MaskTable(), v1::UpdateDnsZoneRequest::descriptor()));
    ORU_ASSIGN_OR_RETURN(std::optional<v1::PrivateVisibility> visibility, PrivateVisibilitySpec());
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, zone_.Resolve(ctx, deps, args));

    v1::UpdateDnsZoneRequest request;
    request.set_dns_zone_id(zone_.ID());
    *request.mutable_update_mask() = std::move(mask);
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    if (visibility) *request.mutable_private_visibility() = std::move(*visibility);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(sdk->DNS().DnsZone().Update(ctx, request));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    resourcecmd::MethodUse use{.method = Method(),
                               .request_fields = {"dns_zone_id", "update_mask", "private_visibility.network_ids"},
                               .typed_fields = rows_.Typed(),
                               .fills = {{"network-ids", "private_visibility.network_ids"}}};
    for (const auto& path : rows_.Paths()) use.request_fields.push_back(path);
    for (const auto& [flag, path] : MaskTable()) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  static std::string Method() { return fmt::format("{}.Update", kService); }

  // The rows' paths; both network flags change the one list.
  flags::MaskTable MaskTable() const {
    flags::MaskTable table = rows_.MaskTable();
    table["network-ids"] = "private_visibility.network_ids";
    table["clear-network-ids"] = "private_visibility.network_ids";
    return table;
  }

  // The private visibility to send: none when neither network flag asks for
  // a change (--clear-network-ids=false asks for none); the given networks;
  // or an empty list to clear them. Both flags given, whatever the values,
  // are refused.
  Result<std::optional<v1::PrivateVisibility>> PrivateVisibilitySpec() const {
    const bool ids = mask_.Changed("network-ids");
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(mask_, {"network-ids", "clear-network-ids"}));
    if (!ids && !mask_.Acts("clear-network-ids")) return std::optional<v1::PrivateVisibility>();
    v1::PrivateVisibility visibility;
    if (ids) {
      for (const auto& id : network_ids_) visibility.add_network_ids(id);
    }
    return std::optional<v1::PrivateVisibility>(std::move(visibility));
  }

  ZoneArg zone_;
  opwait::Syncer syncer_;
  resourcecmd::pieces::FieldValues rows_{UpdateRows()};
  std::vector<std::string> network_ids_;
  bool clear_network_ids_ = false;
  flags::MaskFlagSet mask_;
};

}  // namespace

const resolver::Description& ZoneDescription() {
  static const resolver::Description* const kDesc = new resolver::Description(
      cmdcommon::descriptions::FolderKindDescription("dns-zone", "DNS zone name.", "DNS zone id.",
                                                     sdk::sdkresolvers::DNSZoneResolver, resolver::DNSZoneArgResolver));
  return *kDesc;
}

const resourcecmd::Kind& ZoneKind() {
  static const resourcecmd::Kind* const kKind = new resourcecmd::Kind{
      .description = &ZoneDescription(),
      .service = kService,
      .id_field = "dns_zone_id",
      .resource = "zarvok.cloud.dns.v1.DnsZone",
  };
  return *kKind;
}

std::shared_ptr<framework::BindRunner> ZoneCreateRunner() { return std::make_shared<ZoneCreate>(); }
std::shared_ptr<framework::BindRunner> ZoneUpdateRunner() { return std::make_shared<ZoneUpdate>(); }

}  // namespace cli::public_::dns
