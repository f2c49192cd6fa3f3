/*
 * Turns the key=value settings of a network interface into a NetworkInterfaceSpec message.
 * Network::BindFlags ties the keys to fields, and Network::Parse, called once the text has been
 * read, checks which keys were given and builds the addresses, DNS records, NAT and subnet from
 * them. A DNS record is itself a small comma-separated text, which RecordSpecs::Set hands to
 * RecordSpec::Parse and collects. A subnet given by name is not looked up here: Parse returns a
 * resolver that fills in the id later.
 */
#include "cli/pkg/public/compute/networkinterfacespec/network.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/keyvalue/spec_reader.h"
#include "cli/pkg/resolver/combinators.h"
#include "pkg/strutil/numbers.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::compute::networkinterfacespec {

namespace {

namespace clierrors = framework::clierrors;
namespace compute_v1 = ::zarvok::cloud::compute::v1;
namespace sr = sdk::sdkresolvers;
using fendral::errors::Error;
using fendral::errors::Plain;
using fendral::errors::Result;

// Shared by the help texts and RecordSpecs::Type, so both show the same format.
constexpr const char* kRecordFormat = "name=<name>[,ttl=<ttl>][,dns-zone-id=<id>][,ptr={true|false}]";

// One record of comma-separated fields; a field may stand in double quotes,
// a doubled quote inside standing for one. Ends at the first line end
// outside quotes.
Result<std::vector<std::string>> ReadCSVRecord(std::string_view text) {
  if (text.empty() || text.front() == '\n' || text.front() == '\r') return Plain("the record is empty");
  std::vector<std::string> fields;
  size_t i = 0;
  // Each pass reads one field, and a comma always starts another. "a," therefore gives "a" and an
  // empty field, which RecordSpec::Parse then refuses for having no equals sign.
  while (true) {
    std::string field;
    size_t start = i;
    // A quote opens a quoted value only as the first character of a field, so the whole pair is
    // quoted: "ttl=60" in quotes is read, while ttl="60" fails in the unquoted branch.
    if (i < text.size() && text[i] == '"') {
      ++i;
      while (true) {
        if (i >= text.size()) {
          return Plain(fmt::format("the quoted value at column {} has no closing double quote", start + 1));
        }
        if (text[i] == '"') {
          // Looked at before the closing quote is accepted, or a doubled quote would end the value
          // early.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
      // Only a comma, a line end or the end of the text may follow a closing quote. Columns in the
      // messages count bytes from 1.
      if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
        return Plain(fmt::format("text after the closing double quote at column {}", i + 1));
      }
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
        if (text[i] == '"') return Plain(fmt::format("a double quote inside an unquoted value at column {}", i + 1));
        field += text[i++];
      }
    }
    fields.push_back(std::move(field));
    if (i >= text.size() || text[i] != ',') break;
    ++i;
  }
  return fields;
}

// Only these exact spellings pass, so "yes" or "tRUE" is an error. The message names ptr because
// that is the only key read this way.
Result<bool> ParseBool(const std::string& value) {
  static constexpr std::string_view kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::string_view kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
  if (std::find(std::begin(kTrue), std::end(kTrue), value) != std::end(kTrue)) return true;
  if (std::find(std::begin(kFalse), std::end(kFalse), value) != std::end(kFalse)) return false;
  return Plain(fmt::format("bad ptr value: {}", value));
}

// A base-10 signed 64-bit number, the whole text (which is trimmed).
std::optional<int64_t> ParseInt64(const std::string& value) {
  // The parser's own error is dropped, so that the caller can word one that names the ttl key.
  Result<int64_t> n = pkg::strutil::ParseInt(value, 10, 64);
  if (!n.ok()) return std::nullopt;
  return *n;
}

}  // namespace

// Reads the fields in turn, so a repeated key keeps its last value and a key left out keeps the
// default of RecordSpec. "name=a,ttl=60,ptr=t" gives the name "a", a TTL of 60 and a true Ptr.
Result<RecordSpec> RecordSpec::Parse(std::string_view text) {
  ORU_ASSIGN_OR_RETURN(std::vector<std::string> fields, ReadCSVRecord(text));
  RecordSpec spec;
  for (const std::string& field : fields) {
    // Splits at the first equals sign only, so "name=a=b" has the value "a=b". Spaces around the
    // key and the value are trimmed.
    size_t eq = field.find('=');
    if (eq == std::string::npos) return Plain(fmt::format("invalid key-value pair: {}", field));
    std::string key(keyvalue::TrimSpace(std::string_view(field).substr(0, eq)));
    std::string value(keyvalue::TrimSpace(std::string_view(field).substr(eq + 1)));
    if (key == "name") {
      spec.Name = value;
    } else if (key == "dns-zone-id") {
      spec.DNSZoneID = value;
    } else if (key == "ttl") {
      std::optional<int64_t> ttl = ParseInt64(value);
      if (!ttl) return Plain(fmt::format("bad ttl value: {}", value));
      spec.TTL = *ttl;
    } else if (key == "ptr") {
      ORU_ASSIGN_OR_RETURN(spec.Ptr, ParseBool(value));
    } else {
      return Plain(fmt::format("bad key: {}", key));
    }
  }
  // Catches a missing name key as well as an empty "name=".
  if (spec.Name.empty()) return Plain("no name field");
  return spec;
}

std::string RecordSpec::String() const {
  return fmt::format("\"name={},dns-zone-id={},ttl={},ptr={}\"", Name, DNSZoneID, TTL, Ptr ? "true" : "false");
}

// Each call adds one record. A text that does not parse returns its error before the list is
// touched.
Error RecordSpecs::Set(const std::string& text) {
  ORU_ASSIGN_OR_RETURN(RecordSpec spec, RecordSpec::Parse(text));
  records_.push_back(std::move(spec));
  return nullptr;
}

std::string RecordSpecs::String() const {
  std::string out;
  for (const RecordSpec& r : records_) {
    if (!out.empty()) out += "\n";
    out += r.String();
  }
  return out;
}

std::string RecordSpecs::Type() const { return fmt::format("\"{}\"", kRecordFormat); }

// Builds new messages on each call and leaves the records as they are, so the caller may move from
// the result.
std::vector<DnsRecordSpec> RecordSpecs::ToRecordSpecs() const {
  std::vector<DnsRecordSpec> out;
  for (const RecordSpec& r : records_) {
    DnsRecordSpec& spec = out.emplace_back();
    spec.set_fqdn(r.Name);
    spec.set_dns_zone_id(r.DNSZoneID);
    spec.set_ttl(r.TTL);
    spec.set_ptr(r.Ptr);
  }
  return out;
}

// Fields are bound by address, so the object must stay in place until Parse is done. with_address
// decides whether the "address" key exists; Parse asks about that key in either case.
void Network::BindFlags(std::shared_ptr<keyvalue::FlagSet> fs, bool with_address) {
  fs_ = std::move(fs);
  const char* kAutoNote = " If 'auto' used as value, some unassigned address from the subnet is used.";
  fs_->StringVar(&SubnetName, "subnet-name", "", "Specifies the subnet that the interface will be part of.");
  fs_->StringVar(&SubnetID, "subnet-id", "", "Specifies the ID of the subnet that the interface will be part of.");
  if (with_address) {
    fs_->StringVar(&Address, "address", "",
                   "Assigns the given internal address to the instance that is created. If no address is specified, "
                   "some unassigned address from the subnet is used.");
  }
  fs_->StringVar(&IPv4Address, "ipv4-address", "",
                 std::string("Assigns the given internal IPv4 address to the instance that is created.") + kAutoNote);
  fs_->StringVar(&IPv6Address, "ipv6-address", "",
                 std::string("Assigns the given internal IPv6 address to the instance that is created.") + kAutoNote);
  fs_->StringVar(&NATIPVersion, "nat-ip-version", "",
                 "Specifies IP version for One-to-One NAT. Can be 'ipv4'. This flag can be applied to network "
                 "interfaces with ipv4 address.");
  fs_->StringVar(&NATAddress, "nat-address", "",
                 "Specifies public IP address for One-to-One NAT. This flag can be applied to network interfaces with "
                 "ipv4 address.");
  fs_->StringArrayVar(&SecurityGroupIDs, "security-group-ids", {},
                      "Security groups for the network interface, security-group-ids=[id1,id2],security-group-ids=id3");
  // The doubled braces print literal ones around the format. The braces within kRecordFormat need
  // no escaping, as it is passed as an argument.
  fs_->Var(IPv4DnsRecordSpecs, "dns-record-spec", fmt::format("DNS records in format {{{}}}", kRecordFormat));
  fs_->Var(IPv6DnsRecordSpecs, "ipv6-dns-record-spec", fmt::format("IPv6 DNS records in format {{{}}}", kRecordFormat));
  (void)fs_->MarkHidden("ipv6-address");
  (void)fs_->MarkHidden("ipv6-dns-record-spec");
}

Result<common::ParsedSpec<NetworkInterfaceSpec>> Network::Parse(const std::string& folder_id) const {
  // "address" excludes both family keys, but "ipv4-address" and "ipv6-address" may stand together,
  // which gives the interface one address of each family.
  ORU_RETURN_IF_ERROR(fs_->MaxOneFlagChanged({"subnet-id", "subnet-name"}));
  ORU_RETURN_IF_ERROR(fs_->MaxOneFlagChanged({"address", "ipv4-address"}));
  ORU_RETURN_IF_ERROR(fs_->MaxOneFlagChanged({"address", "ipv6-address"}));

  // A null pointer means the family was not asked for; a message without an address means it was
  // asked for with the address left open.
  std::unique_ptr<compute_v1::PrimaryAddressSpec> v4, v6;
  if (fs_->Changed("address")) {
    // "address" takes any text as it is; only the two keys know "auto".
    auto spec = std::make_unique<compute_v1::PrimaryAddressSpec>();
    spec->set_address(Address);
    (isIPv4Address(Address) ? v4 : v6) = std::move(spec);
  }
  if (fs_->Changed("ipv4-address")) v4 = AddressSpecForAddress(IPv4Address);
  if (fs_->Changed("ipv6-address")) v6 = AddressSpecForAddress(IPv6Address);
  // With no address key at all the interface still asks for IPv4. With only an IPv6 address it
  // stays without IPv4, which matters for the NAT check below.
  if (!v4 && !v6) v4 = std::make_unique<compute_v1::PrimaryAddressSpec>();

  auto add_records = [](compute_v1::PrimaryAddressSpec* spec, const RecordSpecs& records) {
    if (!spec || !records.NotEmpty()) return;
    for (DnsRecordSpec& r : records.ToRecordSpecs()) *spec->add_dns_record_specs() = std::move(r);
  };
  // Must come before the release calls below, which leave v4 and v6 null.
  add_records(v4.get(), *IPv4DnsRecordSpecs);
  add_records(v6.get(), *IPv6DnsRecordSpecs);

  common::ParsedSpec<NetworkInterfaceSpec> out{.spec = std::make_unique<NetworkInterfaceSpec>()};
  NetworkInterfaceSpec& spec = *out.spec;
  // The message takes ownership of the released pointer and frees it.
  if (v4) spec.set_allocated_primary_v4_address_spec(v4.release());
  if (v6) spec.set_allocated_primary_v6_address_spec(v6.release());
  for (const std::string& id : SecurityGroupIDs) spec.add_security_group_ids(id);

  // Either NAT key is enough to ask for NAT. With "nat-address" alone the version text is empty
  // and ParseOptionalIPVersion yields the unspecified version.
  if (fs_->Changed("nat-ip-version") || fs_->Changed("nat-address")) {
    if (!spec.has_primary_v4_address_spec()) {
      return clierrors::New(
          "'nat-ip-version' can be specified only if ipv4 address is requested for the network interface");
    }
    ORU_ASSIGN_OR_RETURN(IpVersion version, ParseOptionalIPVersion(NATIPVersion));
    auto* nat = spec.mutable_primary_v4_address_spec()->mutable_one_to_one_nat_spec();
    nat->set_ip_version(version);
    nat->set_address(NATAddress);
  }

  if (fs_->Changed("subnet-id")) spec.set_subnet_id(SubnetID);
  if (fs_->Changed("subnet-name")) {
    // The resolver gets a pointer into the message. The message lives on the heap, so the pointer
    // survives the move of out to the caller, but the resolver must run while that message still
    // exists.
    out.resolvers.push_back(
        resolver::SpecNameInFolder(sr::SubnetResolver, SubnetName, folder_id, spec.mutable_subnet_id()));
  }
  return out;
}

// The match is exact and case-sensitive, so "IPv4" is refused.
Result<IpVersion> parseIPVersion(std::string_view text) {
  if (text == "ipv4") return compute_v1::IPV4;
  if (text == "ipv6") return compute_v1::IPV6;
  return clierrors::Newf("value for 'nat-ip-version' must be 'ipv4' or 'ipv6', not '{}'", text);
}

Result<IpVersion> ParseOptionalIPVersion(std::string_view text) {
  if (text.empty()) return compute_v1::IP_VERSION_UNSPECIFIED;
  return parseIPVersion(text);
}

std::unique_ptr<compute_v1::PrimaryAddressSpec> AddressSpecForAddress(const std::string& address) {
  // "auto" leaves the address unset, which is the same message that Parse builds when no address
  // key is given.
  auto spec = std::make_unique<compute_v1::PrimaryAddressSpec>();
  if (address != "auto") spec->set_address(address);
  return spec;
}

bool isIPv4Address(std::string_view text) {
  // inet_pton needs a null-terminated string, which a string_view does not promise. The 16-byte
  // buffer fits the longer IPv6 form.
  std::string s(text);
  unsigned char buf[16];
  bool is_ip = inet_pton(AF_INET, s.c_str(), buf) == 1 || inet_pton(AF_INET6, s.c_str(), buf) == 1;
  return is_ip && std::count(s.begin(), s.end(), ':') < 2;
}

}  // namespace cli::public_::compute::networkinterfacespec
