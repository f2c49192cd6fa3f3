// get and list, and the table in which lists of instances print.

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/compute/instance/commands.h"
#include "cli/pkg/public/compute/instance/instance.h"
#include "cli/pkg/public/compute/instance/names.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/gen/compute/compute.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/compute/v1/instance_service.oru.pb.h"

namespace cli::public_::compute::instance {

namespace {

// Only the first interface counts; a NAT without an address gives "".
std::vector<std::string> ExternalIPs(const v1::Instance& in) {
  // Stays empty for an instance with no network interfaces, so index 0 below is read only when it
  // exists.
  std::vector<std::string> out;
  if (in.network_interfaces().empty()) return out;
  const auto& ni = in.network_interfaces(0);
  // The v4 address is read without a presence check: an unset protobuf submessage reads as its
  // default, which has no NAT, so nothing is added. IPv4 comes before IPv6 in the cell.
  if (ni.primary_v4_address().has_one_to_one_nat()) out.push_back(ni.primary_v4_address().one_to_one_nat().address());
  if (ni.primary_v6_address().has_one_to_one_nat()) out.push_back(ni.primary_v6_address().one_to_one_nat().address());
  return out;
}

// Unlike ExternalIPs, this tests the presence of the address itself. An interface with only an
// IPv6 address gives one entry, not an empty one followed by the IPv6 address.
std::vector<std::string> InternalIPs(const v1::Instance& in) {
  std::vector<std::string> out;
  if (in.network_interfaces().empty()) return out;
  const auto& ni = in.network_interfaces(0);
  if (ni.has_primary_v4_address()) out.push_back(ni.primary_v4_address().address());
  if (ni.has_primary_v6_address()) out.push_back(ni.primary_v6_address().address());
  return out;
}

}  // namespace

// Ties the instance message to its columns, in the order they print. Both command builders below
// call this before they build their command.
void RegisterInstanceTable() {
  encoder::MustRegisterTableEncoder<v1::Instance>({
      {"ID", [](const v1::Instance& i) { return i.id(); }},
      {"NAME", [](const v1::Instance& i) { return i.name(); }},
      {"ZONE ID", [](const v1::Instance& i) { return i.zone_id(); }},
      {"STATUS", [](const v1::Instance& i) { return i.status(); }},
      {"EXTERNAL IP", encoder::CommaSeparated<v1::Instance>(ExternalIPs)},
      {"INTERNAL IP", encoder::CommaSeparated<v1::Instance>(InternalIPs)},
  });
}

namespace {

// Resolves all arguments to IDs first, then sends one Get per ID, one after another in the order
// of IDs().
class InstanceGet : public framework::BindRunner, public rc::Described, public InstanceCmdMultiple {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    InstanceCmdMultiple::BindFlags(fs);
    fs.Bool(&full_, "full", "", false, "Whether description should include metadata of the instance");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    // Must come before IDs() is read. A failed lookup returns here, before the loop sends its
    // first request.
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, Resolver(config, args)));
    std::vector<v1::Instance> found;
    for (const std::string& id : IDs()) {
      v1::GetInstanceRequest request;
      request.set_instance_id(id);
      request.set_view(full_ ? v1::FULL : v1::BASIC);
      // The first failure ends the command and drops the instances already fetched, so the output
      // is never a partial list.
      ORU_ASSIGN_OR_RETURN(v1::Instance instance, sdk->Compute().Instance().Get(ctx, request));
      found.push_back(std::move(instance));
    }
    // One instance prints as a plain object, not as a list of one; two print as a list.
    if (found.size() == 1) return encoder::Value::Of(found.front());
    return encoder::Value::List(found);
  }

  // Names the two request fields Run sets; a field added there belongs here too.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.compute.v1.InstanceService.Get",
             .request_fields = {"instance_id", "view"},
             .listed = "."}};
  }

 private:
  bool full_ = false;
};

}  // namespace

Command GetCommand() {
  RegisterInstanceTable();
  return Command{
      .use = "get " + rc::NameOrID("INSTANCE").many + " [--full]" + rc::kGlobalFlags,
      .short_help = "Show information about the specified virtual machine instance",
      .bind_runner = std::make_shared<InstanceGet>(),
  };
}

// The listing is generic: it takes its items from the reply field "instances" and its scope from
// the folder, sent as "folder_id".
Command ListCommand() {
  RegisterInstanceTable();
  return Command{
      .use = "list [Flags...] [Global Flags...]",
      .short_help = "List virtual machine instances",
      .bind_runner = rc::List(InstanceKind(), {.items_field = "instances",
                                               .scope = {rc::ScopeSource::kFolder, "folder_id"}}),
  };
}

}  // namespace cli::public_::compute::instance
