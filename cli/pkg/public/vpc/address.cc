// The `address` subgroup: external IPv4 addresses reserved in a zone, with
// the DNS records that name them.
#include <fmt/format.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/public/vpc/object_cmd.h"
#include "cli/pkg/public/vpc/verbs.h"
#include "cli/pkg/public/vpc/vpc.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/field.h"
#include "sdk/gen/vpc/vpc.h"
#include "zarvok/cloud/vpc/v1/address.pb.h"
#include "zarvok/cloud/vpc/v1/address_service.oru.pb.h"

namespace cli::public_::vpc {

namespace {

namespace v1 = ::zarvok::cloud::vpc::v1;

constexpr const char* kAddressService = "zarvok.cloud.vpc.v1.AddressService";
constexpr const char* kDNSRecordUsage = "DNS record specifications";

// The ADDRESS cell: the external IPv4 address, empty for any other kind.
std::string addressValueRenderer(const v1::Address& address) {
  if (address.address_case() != v1::Address::kExternalIpv4Address) return "";
  return address.external_ipv4_address().address();
}

void RegisterAddressTable() {
  encoder::MustRegisterTableEncoder<v1::Address>({
      {"ID", [](const v1::Address& a) { return a.id(); }},
      {"NAME", [](const v1::Address& a) { return a.name(); }},
      {"ADDRESS", [](const v1::Address& a) { return addressValueRenderer(a); }},
      {"RESERVED", [](const v1::Address& a) { return a.reserved(); }},
      {"USED", [](const v1::Address& a) { return a.used(); }},
  });
}

// --external-ipv4: the last occurrence wins.
class externalIPv4AddressSpec : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override {
    boundElem_ = std::make_shared<v1::ExternalIpv4AddressSpec>();
    fs->StringVar(boundElem_->mutable_zone_id(), "zone", "", "Specifies the zone.");
  }
  void FlagsParsed() override { parsedElem_ = boundElem_; }

  const v1::ExternalIpv4AddressSpec* parsed() const { return parsedElem_.get(); }

 private:
  std::shared_ptr<v1::ExternalIpv4AddressSpec> boundElem_;
  std::shared_ptr<v1::ExternalIpv4AddressSpec> parsedElem_;
};

// --dns-record: one record spec per occurrence, in order.
class dnsRecordSpec : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override {
    boundElem_ = std::make_shared<Bound>();
    fs->StringVar(&boundElem_->dns_zone_id, "dns-zone", "", "Specifies id DNS zone.");
    fs->StringVar(&boundElem_->fqdn, "fqdn", "", "Specifies fqdn for DNS record.");
    fs->BoolVar(&boundElem_->ptr, "ptr", false, "Set if PTR record is required");
    fs->Int64Var(&boundElem_->ttl, "ttl", 0, "DNS record TTL in seconds");
  }
  void FlagsParsed() override {
    v1::DnsRecordSpec spec;
    spec.set_dns_zone_id(boundElem_->dns_zone_id);
    spec.set_fqdn(boundElem_->fqdn);
    spec.set_ptr(boundElem_->ptr);
    spec.set_ttl(boundElem_->ttl);
    parsedElem_.push_back(std::move(spec));
  }

  const std::vector<v1::DnsRecordSpec>& parsed() const { return parsedElem_; }

 private:
  struct Bound {
    std::string dns_zone_id;
    std::string fqdn;
    bool ptr = false;
    int64_t ttl = 0;
  };
  std::shared_ptr<Bound> boundElem_;
  std::vector<v1::DnsRecordSpec> parsedElem_;
};

class AddressCreate : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    name_.BindFlags(fs, "Name of the address.");
    syncer_ = opwait::Syncer::For<v1::Address>();
    syncer_.BindFlags(fs);
    rows_.BindFlags(fs, Method(), [this, &fs](size_t row) {
      if (row == kExternalRow) {
        flags::KeyValueFlagSetVar(fs, external_, "external-ipv4", "External ipv4 address specification.");
      }
    });
    flags::KeyValueFlagSetVar(fs, dns_records_, "dns-record", kDNSRecordUsage);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Validate());
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    auto waiter = syncer_.Sync(ctx, deps);
    v1::CreateAddressRequest request;
    request.set_folder_id(config.FolderID);
    request.set_name(name_.Value());
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    *request.mutable_external_ipv4_address_spec() = *external_->parsed();
    request.mutable_dns_record_specs()->Add(dns_records_->parsed().begin(), dns_records_->parsed().end());
    return waiter.Wait(sdk->VPC().Address().Create(ctx, request));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {
        UseWithRows(Method(), {"folder_id", "name", "external_ipv4_address_spec.zone_id", "dns_record_specs"}, rows_)};
  }

 private:
  static std::string Method() { return fmt::format("{}.Create", kAddressService); }
  // --external-ipv4 stands before --deletion-protection.
  static constexpr size_t kExternalRow = 2;

  Error Validate() const {
    ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, "external-ipv4"));
    if (external_->parsed()->zone_id().empty()) {
      return framework::clierrors::New("key 'zone' of flag '--external-ipv4' should be set");
    }
    return nullptr;
  }

  const pkg::cmdline::FlagSet* fs_ = nullptr;
  argname::ArgName name_;
  resourcecmd::pieces::FieldValues rows_{CreateRows("Description of the address.",
                                                    "A list of address labels as key-value pairs.",
                                                    {{.flag = "deletion-protection",
                                                      .type = resourcecmd::ValueType::kBool,
                                                      .usage = "Specifies if address protected from deletion."}})};
  std::shared_ptr<externalIPv4AddressSpec> external_ = std::make_shared<externalIPv4AddressSpec>();
  std::shared_ptr<dnsRecordSpec> dns_records_ = std::make_shared<dnsRecordSpec>();
  opwait::Syncer syncer_;
};

constexpr ClearableList kDNSRecords{.setter = "dns-record", .clear = "clear-dns-records", .path = "dns_record_specs"};

class AddressUpdate : public framework::BindRunner, public resourcecmd::Described, UpdateCmd {
 public:
  AddressUpdate()
      : UpdateCmd({.new_name = "New name for the address",
                   .description = "Specifies a textual description of the address.",
                   .labels = "New set of labels for the address as key-value pairs. Existing set of labels will be "
                             "completely overwritten."},
                  {{.flag = "reserved",
                    .type = resourcecmd::ValueType::kBool,
                    .usage = "Specifies if address is reserved or not."},
                   {.flag = "deletion-protection",
                    .type = resourcecmd::ValueType::kBool,
                    .usage = "Specifies if address is protected from deletion."}}) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindUpdate(fs, AddressDescription(), opwait::Syncer::For<v1::Address>(), Method());
    fs.Bool(&clear_dns_records_, "clear-dns-records", "", false, "Clear all DNS records.");
    flags::KeyValueFlagSetVar(fs, dns_records_, "dns-record", kDNSRecordUsage);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    v1::UpdateAddressRequest request;
    ORU_ASSIGN_OR_RETURN(*request.mutable_update_mask(),
                         Mask(kDNSRecords, clear_dns_records_, !dns_records_->parsed().empty(), request));
    ORU_ASSIGN_OR_RETURN(auto resolved, ResolveObject(ctx, deps, args));
    sdk::SDK* sdk = resolved.first;
    auto waiter = syncer_.Sync(ctx, deps);
    request.set_address_id(object_->ID());
    ORU_RETURN_IF_ERROR(Fill(request));
    request.mutable_dns_record_specs()->Add(dns_records_->parsed().begin(), dns_records_->parsed().end());
    return waiter.Wait(sdk->VPC().Address().Update(ctx, request));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    resourcecmd::MethodUse use{.method = Method(),
                               .request_fields = {"address_id", "update_mask", "dns_record_specs"},
                               .mask = MaskUses(kDNSRecords),
                               .typed_fields = Typed()};
    for (const auto& path : Paths()) use.request_fields.push_back(path);
    return {use};
  }

 private:
  static std::string Method() { return fmt::format("{}.Update", kAddressService); }

  bool clear_dns_records_ = false;
  std::shared_ptr<dnsRecordSpec> dns_records_ = std::make_shared<dnsRecordSpec>();
};

}  // namespace

Command AddressCMD() {
  RegisterAddressTable();
  const Verbs v{AddressKind(), "ADDRESS", "addresses"};
  return Command{
      .use = "address",
      .aliases = {"addresses", "addr"},
      .short_help = "Manage addresses.",
      .sub_commands =
          {
              v.Get("Get information about an address.", {"show", "describe"}),
              v.List("List addresses in a folder."),
              v.Create("Create an address.", std::make_shared<AddressCreate>()),
              v.OnOne("update", "Modify configuration or attributes of the address.",
                      std::make_shared<AddressUpdate>()),
              v.Delete("Delete an address."),
              v.ListOperations("List operations for an address."),
              v.Move("Move an address to another folder.", {"mv"}),
          },
  };
}

}  // namespace cli::public_::vpc
