// The key=value specification of one network interface of a new instance
// ("subnet-name=net-1,ipv4-address=auto,nat-ip-version=ipv4"), its DNS
// record values ("dns-record-spec={name=host-1.,ttl=300}") and the NAT IP
// version shared by the network-interface commands.
//
//   networkinterfacespec::Network net;
//   net.BindFlags(kv_fs);
//   ... the occurrence is parsed into kv_fs ...
//   ORU_ASSIGN_OR_RETURN(auto parsed, net.Parse(config.FolderID));
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/pkg/keyvalue/flag_set.h"
#include "cli/pkg/public/compute/common/spec.h"
#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"
#include "zarvok/cloud/compute/v1/instance.pb.h"
#include "zarvok/cloud/compute/v1/instance_service.pb.h"

namespace cli::public_::compute::networkinterfacespec {

using DnsRecordSpec = ::zarvok::cloud::compute::v1::DnsRecordSpec;
using IpVersion = ::zarvok::cloud::compute::v1::IpVersion;
using NetworkInterfaceSpec = ::zarvok::cloud::compute::v1::NetworkInterfaceSpec;

// One DNS record of an interface address.
struct RecordSpec {
  std::string Name;  // the record's fully qualified name
  std::string DNSZoneID;
  int64_t TTL = 0;
  bool Ptr = false;

  // "name=...,dns-zone-id=...,ttl=...,ptr=..." with the blanks around keys and
  // values trimmed; plain (not user) errors, which the key=value parser
  // reports for its property.
  static fendral::errors::Result<RecordSpec> Parse(std::string_view text);
  std::string String() const;
};

// The records of one property, one per use, in the order given.
class RecordSpecs : public pkg::cmdline::FlagValue {
 public:
  fendral::errors::Error Set(const std::string& text) override;
  std::string String() const override;
  std::string Type() const override;

  bool NotEmpty() const { return !records_.empty(); }
  std::vector<DnsRecordSpec> ToRecordSpecs() const;
  const std::vector<RecordSpec>& records() const { return records_; }

 private:
  std::vector<RecordSpec> records_;
};

// Binds its fields by address: keep it in place from BindFlags to Parse.
class Network {
 public:
  // `with_address`: the key "address" beside ipv4-address and ipv6-address;
  // the agents of load tests take the two family keys only.
  void BindFlags(std::shared_ptr<keyvalue::FlagSet> fs, bool with_address = true);

  // The interface and, for a subnet named by name, the resolver that writes
  // its subnet_id. Errors are user errors, unprefixed.
  fendral::errors::Result<common::ParsedSpec<NetworkInterfaceSpec>> Parse(const std::string& folder_id) const;

  std::string SubnetID;
  std::string SubnetName;
  std::string Address;
  std::string IPv4Address;
  std::string IPv6Address;
  std::string NATIPVersion;
  std::string NATAddress;
  std::vector<std::string> SecurityGroupIDs;
  std::shared_ptr<RecordSpecs> IPv4DnsRecordSpecs = std::make_shared<RecordSpecs>();
  std::shared_ptr<RecordSpecs> IPv6DnsRecordSpecs = std::make_shared<RecordSpecs>();

 private:
  std::shared_ptr<keyvalue::FlagSet> fs_;
};

// IPV4 for exactly "ipv4", IPV6 for exactly "ipv6"; anything else (other
// case included) is a user error.
fendral::errors::Result<IpVersion> parseIPVersion(std::string_view text);
// An empty text is IP_VERSION_UNSPECIFIED, anything else parseIPVersion's.
fendral::errors::Result<IpVersion> ParseOptionalIPVersion(std::string_view text);

// The address specification of an address text; "auto" leaves the address
// to the cloud, which picks a free one of the subnet.
std::unique_ptr<::zarvok::cloud::compute::v1::PrimaryAddressSpec> AddressSpecForAddress(const std::string& address);

// An IP address (dotted IPv4 or IPv6 notation) with fewer than two ':'.
bool isIPv4Address(std::string_view text);

}  // namespace cli::public_::compute::networkinterfacespec
