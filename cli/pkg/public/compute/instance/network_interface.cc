// The network interfaces of an existing instance: update, attach, detach,
// and one-to-one NAT added and removed.
#include <fmt/format.h>

#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/compute/instance/commands.h"
#include "cli/pkg/public/compute/instance/instance.h"
#include "cli/pkg/public/compute/instance/names.h"
#include "cli/pkg/public/compute/networkinterfacespec/network.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/gen/compute/compute.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/compute/v1/instance_service.oru.pb.h"

namespace cli::public_::compute::instance {

namespace {

using framework::clierrors::New;

// Starts with a space because it is appended straight after a usage sentence that ends in a
// period.
constexpr const char* kAuto = " If 'auto' used as value, some unassigned address from the subnet is used.";
// The two NAT usages are shared by update, attach and add-one-to-one-nat, so a change of wording
// shows in all three.
constexpr const char* kNatVersionUsage =
    "Specifies IP version for One-to-One NAT. Can be either 'ipv4' or 'ipv6'. This flag can be applied to network "
    "interfaces with ipv4 address or both addresses.";
constexpr const char* kNatAddressUsage =
    "Specifies public IP address for One-to-One NAT. This flag can be applied to network interfaces with ipv4 "
    "address or both addresses.";
constexpr const char* kSecurityGroupsUsage =
    "Security groups for the network interface, --security-group-id id1 --security-group-id=id2";

// The subnet the interface goes to, a name looked up in the profile's folder.
const resolver::Description& InterfaceSubnetDescription() {
  static const resolver::Description* const kDesc = vpc::SubnetDescription().WithUsages(
      "ID of the subnet to attach the interface to.", "Name of the subnet to attach the interface to.");
  return *kDesc;
}

// The one-to-one NAT of an IPv4 address specification, when a NAT flag was
// given.
Error ApplyNat(const std::string& version, const std::string& address, v1::PrimaryAddressSpec* v4) {
  // With neither flag there is nothing to do, and v4 may then be null. One flag is enough to go
  // on: --nat-address alone gets the version that ParseOptionalIPVersion returns for an empty
  // string.
  if (version.empty() && address.empty()) return nullptr;
  // NAT is part of the IPv4 specification, so without one there is nowhere to put it. An IPv6
  // address does not help: --ipv6-address with --nat-ip-version ends here.
  if (v4 == nullptr) {
    return New(
        "--nat-address and --nat-ip-version can be specified only if ipv4 address is requested for the network "
        "interface");
  }
  ORU_ASSIGN_OR_RETURN(v1::IpVersion v, networkinterfacespec::ParseOptionalIPVersion(version));
  // The first mutable call creates the nested message, so a command run without NAT flags sends no
  // one_to_one_nat_spec. The caller keeps ownership of v4, which is changed in place.
  v4->mutable_one_to_one_nat_spec()->set_ip_version(v);
  v4->mutable_one_to_one_nat_spec()->set_address(address);
  return nullptr;
}

// What update and attach share: the index, the subnet pair, the addresses,
// the NAT and the security groups.
class InterfaceCmd : public framework::BindRunner, public rc::Described, public instanceCmdWithEmptySyncer {
 protected:
  // Declares the first part of the flags. The subclass adds its address flags next and then calls
  // BindNatAndGroups, and this sequence fixes the order in which the flags are declared.
  // clear_switches is passed on to mask_ and stays empty for attach.
  void BindIndexAndSubnet(pkg::cmdline::FlagSet& fs, const char* index_usage,
                          std::vector<std::string> clear_switches = {}) {
    instanceCmdWithEmptySyncer::BindFlags(fs);
    mask_ = flags::MaskFlagSet(fs, std::move(clear_switches));
    // The default is index_ itself, still empty at this point; attach relies on an empty index to
    // notice a missing flag.
    fs.String(&index_, "network-interface-index", "", index_, index_usage);
    flags::CommandLineFlags flags(fs);
    // subnet_ is null until this line, and SubnetLookup and Run dereference it, so flags must be
    // bound before a run.
    subnet_ = InterfaceSubnetDescription().BindFlag(flags);
  }

  // The variables stay empty when their flags are absent, and that emptiness is what ApplyNat
  // tests.
  void BindNatAndGroups(pkg::cmdline::FlagSet& fs) {
    pkg::cmdline::MarkText(*fs.String(&nat_version_, "nat-ip-version", "", "", kNatVersionUsage));
    fs.String(&nat_address_, "nat-address", "", "", kNatAddressUsage);
    fs.StringSlice(&security_groups_, "security-group-id", "", {}, kSecurityGroupsUsage);
  }

  // The optional subnet's lookup; what its flags refuse is told before
  // the command's own rules, and those before the instance is looked up (a
  // subnet named by name standing for the one it finds).
  std::vector<resolver::ResolverPtr> SubnetLookup(const config::Config& config) {
    // Built as a one-element list because Refusals and ResolveAll both take lists. The Optional
    // option is what allows a run without a subnet flag.
    std::vector<resolver::ResolverPtr> subnet;
    subnet.push_back(subnet_->Resolver(config, {resolver::Optional()}));
    return subnet;
  }

  // The instance, then the optional subnet, in two resolve steps.
  Error ResolveInstanceAndSubnet(const framework::Context& ctx, framework::Deps& deps, sdk::SDK& sdk,
                                 const framework::Args& args, const std::vector<resolver::ResolverPtr>& subnet) {
    // An instance that cannot be resolved ends the run before the subnet lookup. After success
    // both ID() and subnet_->ID() are ready for the request.
    ORU_RETURN_IF_ERROR(Resolve(ctx, deps, args));
    return resolver::ResolveAll(ctx, sdk, subnet);
  }

  // Tells which flags were given, which the plain values below cannot: an empty string may be a
  // default or a typed value.
  flags::MaskFlagSet mask_;
  std::string index_;
  std::shared_ptr<resolver::Flag> subnet_;
  std::string ipv4_;
  std::string ipv6_;
  std::string nat_version_;
  std::string nat_address_;
  std::vector<std::string> security_groups_;
};

// Maps flags to the request field they change. Setting and clearing share a path: --ipv4-address
// and --clear-ipv4-address both give primary_v4_address_spec, and clearing means that the path is
// in the mask while the field is left unset. The NAT flags have no row; they are accepted only
// beside --ipv4-address, whose row covers the specification they belong to. A new flag that
// changes a field needs a row here to get its path into the mask.
const flags::MaskTable& UpdateInterfaceMask() {
  static const flags::MaskTable* const kTable = new flags::MaskTable{
      {"subnet-id", "subnet_id"},
      {"subnet-name", "subnet_id"},
      {"ipv4-address", "primary_v4_address_spec"},
      {"clear-ipv4-address", "primary_v4_address_spec"},
      {"ipv6-address", "primary_v6_address_spec"},
      {"clear-ipv6-address", "primary_v6_address_spec"},
      {"security-group-id", "security_group_ids"},
      {"clear-security-groups", "security_group_ids"},
  };
  return *kTable;
}

// Update works by mask. The mask is taken from the changed flags, the rules between flags are
// checked next, then the instance and subnet are resolved, and only after that are the values put
// in the request.
class InstanceUpdateNetworkInterface : public InterfaceCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindIndexAndSubnet(fs, "Index of interface to update.",
                       {"clear-ipv4-address", "clear-ipv6-address", "clear-security-groups"});
    fs.String(&ipv4_, "ipv4-address", "", "",
              std::string("Assigns the given internal IPv4 address to the interface that is updated.") + kAuto);
    fs.Bool(&clear_ipv4_, "clear-ipv4-address", "", false, "Clear IPv4 address on the network interface");
    fs.String(&ipv6_, "ipv6-address", "", "",
              std::string("Assigns the given internal IPv6 address to the interface that is updated.") + kAuto);
    fs.Bool(&clear_ipv6_, "clear-ipv6-address", "", false, "Clear IPv6 address on the network interface");
    (void)fs.MarkHidden("ipv6-address");
    (void)fs.MarkHidden("clear-ipv6-address");
    BindNatAndGroups(fs);
    fs.Bool(&clear_groups_, "clear-security-groups", "", false, "Clear security groups for the network interface");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    v1::UpdateInstanceNetworkInterfaceRequest request;
    // Taken before the SDK and configuration are loaded, so a mask error is reported first. For
    // example, --subnet-name with --ipv4-address gives subnet_id and primary_v4_address_spec.
    ORU_ASSIGN_OR_RETURN(*request.mutable_update_mask(), mask_.UpdateMaskFromFlags(UpdateInterfaceMask(), request));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    const std::vector<resolver::ResolverPtr> subnet = SubnetLookup(config);
    ORU_RETURN_IF_ERROR(resolver::Refusals(subnet));
    // The clear switches count here whatever their value.
    if (mask_.Changed("clear-security-groups") && !security_groups_.empty()) {
      return New("can't use --clear-security-groups flag together with --security-group-id");
    }
    // Held by unique_ptr until the request is filled, so that the early returns below free them. A
    // null pointer means that there is no address to send.
    std::unique_ptr<v1::PrimaryAddressSpec> v4, v6;
    if (!ipv4_.empty()) {
      if (mask_.Changed("clear-ipv4-address"))
        return New("can't use --clear-ipv4-address flag together with --ipv4-address");
      v4 = networkinterfacespec::AddressSpecForAddress(ipv4_);
    }
    if (!ipv6_.empty()) {
      if (mask_.Changed("clear-ipv6-address"))
        return New("can't use --clear-ipv6-address flag together with --ipv6-address");
      v6 = networkinterfacespec::AddressSpecForAddress(ipv6_);
    }
    // Asks whether a subnet flag was used, because the id may be unknown until the lookup.
    // --subnet-name default alone is refused; adding --ipv4-address auto passes.
    if (subnet_->NamesObject() && !v4 && !v6) return New("address must be specified when changing subnet");
    // Gets a borrowed pointer, null without an IPv4 address, and must run before release() empties
    // v4.
    ORU_RETURN_IF_ERROR(ApplyNat(nat_version_, nat_address_, v4.get()));
    ORU_RETURN_IF_ERROR(ResolveInstanceAndSubnet(ctx, deps, *sdk, args, subnet));
    request.set_instance_id(ID());
    request.set_network_interface_index(index_);
    // Set whether or not a subnet was named; it is the mask that says whether the field counts.
    request.set_subnet_id(subnet_->ID());
    // set_allocated takes ownership of the released message. When v4 is null the field stays
    // absent, which is the clearing case if its path is in the mask.
    if (v4) request.set_allocated_primary_v4_address_spec(v4.release());
    if (v6) request.set_allocated_primary_v6_address_spec(v6.release());
    for (const auto& id : security_groups_) request.add_security_group_ids(id);
    auto waiter = Sync(ctx, deps);
    return waiter.Wait(sdk->Compute().Instance().UpdateNetworkInterface(ctx, request));
  }

  // Describes the request that Run builds and has to follow it. nat-ip-version is absent from
  // fills: its text is parsed into an enum and not copied into the field.
  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{
        .method = fmt::format("{}.UpdateNetworkInterface", kService),
        .request_fields = {"instance_id", "network_interface_index", "subnet_id", "primary_v4_address_spec.address",
                           "primary_v4_address_spec.one_to_one_nat_spec.ip_version",
                           "primary_v4_address_spec.one_to_one_nat_spec.address", "primary_v6_address_spec.address",
                           "security_group_ids"},
        .fills = {{"network-interface-index", "network_interface_index"},
                  {"ipv4-address", "primary_v4_address_spec.address"},
                  {"ipv6-address", "primary_v6_address_spec.address"},
                  {"nat-address", "primary_v4_address_spec.one_to_one_nat_spec.address"},
                  {"security-group-id", "security_group_ids"}}};
    // Copied from the table that Run uses, so the declared mask pairs cannot drift from the real
    // ones.
    for (const auto& [flag, path] : UpdateInterfaceMask()) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  // These give the switches a variable to bind to; Run asks mask_ whether a switch was given.
  bool clear_ipv4_ = false;
  bool clear_ipv6_ = false;
  bool clear_groups_ = false;
};

// Attach shares the flag helpers of update but sends no mask and has no clear switches. The index
// is mandatory, and the rules between flags are checked before the instance is resolved.
class InstanceAttachNetworkInterface : public InterfaceCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindIndexAndSubnet(fs, "Index of interface to attach.");
    fs.String(&ipv4_, "ipv4-address", "", "",
              std::string("Assigns the given internal IPv4 address to the interface that is attached.") + kAuto);
    fs.String(&ipv6_, "ipv6-address", "", "",
              std::string("Assigns the given internal IPv6 address to the interface that is attached.") + kAuto);
    (void)fs.MarkHidden("ipv6-address");
    BindNatAndGroups(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    const std::vector<resolver::ResolverPtr> subnet = SubnetLookup(config);
    ORU_RETURN_IF_ERROR(resolver::Refusals(subnet));
    // The flag has no default index, so a missing one is refused here and not sent as an empty
    // string.
    if (index_.empty()) return New("network-interface-index must be specified");
    std::unique_ptr<v1::PrimaryAddressSpec> v4, v6;
    if (!ipv4_.empty()) v4 = networkinterfacespec::AddressSpecForAddress(ipv4_);
    if (!ipv6_.empty()) v6 = networkinterfacespec::AddressSpecForAddress(ipv6_);
    // The address rule applies only when a subnet was named: an index with --security-group-id and
    // no subnet passes.
    if (subnet_->NamesObject() && !v4 && !v6) {
      return New("address must be specified when attaching network-interface to the subnet");
    }
    // Only v4 is offered, so NAT flags with just an IPv6 address are refused.
    ORU_RETURN_IF_ERROR(ApplyNat(nat_version_, nat_address_, v4.get()));
    ORU_RETURN_IF_ERROR(ResolveInstanceAndSubnet(ctx, deps, *sdk, args, subnet));
    // The attach request has no IPv6 field: the IPv6 address only counts as
    // an address above.
    v1::AttachInstanceNetworkInterfaceRequest request;
    request.set_instance_id(ID());
    request.set_network_interface_index(index_);
    request.set_subnet_id(subnet_->ID());
    if (v4) request.set_allocated_primary_v4_address_spec(v4.release());
    for (const auto& id : security_groups_) request.add_security_group_ids(id);
    auto waiter = Sync(ctx, deps);
    return waiter.Wait(sdk->Compute().Instance().AttachNetworkInterface(ctx, request));
  }

  // Unlike the update command it lists no mask and no IPv6 path, matching the request filled in
  // Run.
  std::vector<rc::MethodUse> Uses() const override {
    return {
        {.method = fmt::format("{}.AttachNetworkInterface", kService),
         .request_fields = {"instance_id", "network_interface_index", "subnet_id", "primary_v4_address_spec.address",
                            "primary_v4_address_spec.one_to_one_nat_spec.ip_version",
                            "primary_v4_address_spec.one_to_one_nat_spec.address", "security_group_ids"},
         .fills = {{"network-interface-index", "network_interface_index"},
                   {"ipv4-address", "primary_v4_address_spec.address"},
                   {"nat-address", "primary_v4_address_spec.one_to_one_nat_spec.address"},
                   {"security-group-id", "security_group_ids"}}}};
  }
};

// Detach takes no subnet, address or NAT flags, so it builds on the instance argument and --async
// directly and not on InterfaceCmd.
class InstanceDetachNetworkInterface : public framework::BindRunner,
                                       public rc::Described,
                                       public instanceCmdWithEmptySyncer {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    instanceCmdWithEmptySyncer::BindFlags(fs);
    fs.String(&index_, "network-interface-index", "", index_, "Index of interface to detach.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    // Not read afterwards, but a failure to load the configuration ends the run before the index
    // check.
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    // The index is told before the instance is looked up.
    if (index_.empty()) return New("network-interface-index must be specified");
    ORU_RETURN_IF_ERROR(Resolve(ctx, deps, args));
    v1::DetachInstanceNetworkInterfaceRequest request;
    request.set_instance_id(ID());
    request.set_network_interface_index(index_);
    auto waiter = Sync(ctx, deps);
    return waiter.Wait(sdk->Compute().Instance().DetachNetworkInterface(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = fmt::format("{}.DetachNetworkInterface", kService),
             .request_fields = {"instance_id", "network_interface_index"},
             .fills = {{"network-interface-index", "network_interface_index"}}}};
  }

 private:
  std::string index_;
};

// add-one-to-one-nat (with the NAT flags) and remove-one-to-one-nat; the
// index and internal address are sent as given, empty included.
class InstanceOneToOneNat : public framework::BindRunner, public rc::Described, public instanceCmdWithEmptySyncer {
 public:
  // The choice holds for the object's whole life: it decides the flags, the call and the declared
  // use.
  explicit InstanceOneToOneNat(bool add) : add_(add) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    instanceCmdWithEmptySyncer::BindFlags(fs);
    // The usages of the two commands are each other's, as they stand.
    const char* what = add_ ? "remove" : "attach";
    fs.String(&index_, "network-interface-index", "", "",
              fmt::format("Index of interface to {} one-to-one NAT.", what));
    fs.String(&internal_, "internal-address", "", "",
              fmt::format("Internal address of interface to {} one-to-one NAT.", what));
    // remove-one-to-one-nat has no NAT flags, so nat_version_ and nat_address_ stay empty there.
    if (add_) {
      pkg::cmdline::MarkText(*fs.String(&nat_version_, "nat-ip-version", "", "", kNatVersionUsage));
      fs.String(&nat_address_, "nat-address", "", "", kNatAddressUsage);
    }
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    // The version is told before the instance is looked up.
    v1::IpVersion version = v1::IP_VERSION_UNSPECIFIED;
    if (add_) {
      ORU_ASSIGN_OR_RETURN(version, networkinterfacespec::ParseOptionalIPVersion(nat_version_));
      // With no NAT flag at all the version becomes IPV4. An address without a version keeps the
      // parser's answer for the empty string, and --nat-ip-version ipv6 keeps the parsed version.
      if (nat_version_.empty() && nat_address_.empty()) version = v1::IPV4;
    }
    ORU_RETURN_IF_ERROR(Resolve(ctx, deps, args));
    auto client = sdk->Compute().Instance();
    if (!add_) {
      auto waiter = Sync(ctx, deps);
      v1::RemoveInstanceOneToOneNatRequest request;
      request.set_instance_id(ID());
      request.set_network_interface_index(index_);
      request.set_internal_address(internal_);
      return waiter.Wait(client.RemoveOneToOneNat(ctx, request));
    }
    // Only add gets here, since the remove branch has returned.
    auto waiter = Sync(ctx, deps);
    v1::AddInstanceOneToOneNatRequest request;
    request.set_instance_id(ID());
    request.set_network_interface_index(index_);
    request.set_internal_address(internal_);
    // Both fields are set even without NAT flags: a plain add-one-to-one-nat sends IPV4 with an
    // empty address.
    request.mutable_one_to_one_nat_spec()->set_ip_version(version);
    request.mutable_one_to_one_nat_spec()->set_address(nat_address_);
    return waiter.Wait(client.AddOneToOneNat(ctx, request));
  }

  // Branches on add_ just as Run does, so each command declares only the call it makes.
  std::vector<rc::MethodUse> Uses() const override {
    if (!add_) {
      return {{.method = fmt::format("{}.RemoveOneToOneNat", kService),
               .request_fields = {"instance_id", "network_interface_index", "internal_address"},
               .fills = {{"network-interface-index", "network_interface_index"},
                         {"internal-address", "internal_address"}}}};
    }
    return {{.method = fmt::format("{}.AddOneToOneNat", kService),
             .request_fields = {"instance_id", "network_interface_index", "internal_address",
                                "one_to_one_nat_spec.ip_version", "one_to_one_nat_spec.address"},
             .fills = {{"network-interface-index", "network_interface_index"},
                       {"internal-address", "internal_address"},
                       {"nat-address", "one_to_one_nat_spec.address"}}}};
  }

 private:
  // Has no default value; the constructor sets it before BindFlags, Run or Uses can read it.
  bool add_;
  std::string index_;
  std::string internal_;
  std::string nat_version_;
  std::string nat_address_;
};

}  // namespace

// Each call gives the command a runner of its own, so flag values and resolved ids are not shared.
Command UpdateNetworkInterfaceCommand() {
  return Command{
      .use = "update-network-interface <INSTANCE-NAME>|<INSTANCE-ID> [Flags...] [Global Flags...]",
      .short_help = "Update the specified network interface of virtual machine instance",
      .bind_runner = std::make_shared<InstanceUpdateNetworkInterface>(),
  };
}

Command AttachNetworkInterfaceCommand() {
  return Command{
      .use = "attach-network-interface <INSTANCE-NAME>|<INSTANCE-ID> [Flags...] [Global Flags...]",
      .short_help = "Attach the specified network interface to the virtual machine instance",
      .bind_runner = std::make_shared<InstanceAttachNetworkInterface>(),
  };
}

Command DetachNetworkInterfaceCommand() {
  return Command{
      .use = "detach-network-interface <INSTANCE-NAME>|<INSTANCE-ID> [Flags...] [Global Flags...]",
      .short_help = "Detach the specified network interface from the virtual machine instance",
      .bind_runner = std::make_shared<InstanceDetachNetworkInterface>(),
  };
}

// true selects the add side of the shared class: the NAT flags and the AddOneToOneNat call.
Command AddOneToOneNatCommand() {
  return Command{
      .use = "add-one-to-one-nat <INSTANCE-NAME>|<INSTANCE-ID> [Flags...] [Global Flags...]",
      .short_help = "Add one-to-one NAT to the specified network interface of virtual machine instance",
      .bind_runner = std::make_shared<InstanceOneToOneNat>(true),
  };
}

// false selects the remove side: no NAT flags, and RemoveOneToOneNat as the call.
Command RemoveOneToOneNatCommand() {
  return Command{
      .use = "remove-one-to-one-nat <INSTANCE-NAME>|<INSTANCE-ID> [Flags...] [Global Flags...]",
      .short_help = "Remove one-to-one NAT to the specified network interface of virtual machine instance",
      .bind_runner = std::make_shared<InstanceOneToOneNat>(false),
  };
}

}  // namespace cli::public_::compute::instance
