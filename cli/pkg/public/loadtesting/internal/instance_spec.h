// The compute instance of a load-testing agent as `agent create` takes it:
// labels, zone, metadata, the boot disk and the network interfaces (both
// key=value specifications) and the resources, turned into the instance
// message with the name lookups it still needs.
//
//   --boot-disk size=20,type=network-ssd
//   --network-interface subnet-name=net-1,nat-ip-version=ipv4,dns-record-spec={name=agent-1.}
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/public/compute/networkinterfacespec/network.h"
#include "cli/pkg/resolver/combinators.h"
#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"
#include "zarvok/cloud/compute/v1/instance_service.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/agent/create_compute_instance.pb.h"

namespace cli::public_::loadtesting::internal {

using CreateComputeInstance = ::zarvok::cloud::loadtesting::api::v1::agent::CreateComputeInstance;

inline constexpr const char* networkInterfaceFlag = "network-interface";

struct bootDisk {
  std::shared_ptr<keyvalue::FlagSet> fs;
  std::string DeviceName;
  bool AutoDelete = true;
  std::string Name;
  std::string Type;
  int64_t Size = 0;
  int64_t BlockSize = 0;
  std::string DiskPlacementGroupID;
  std::string DiskPlacementGroupName;
  int64_t DiskPlacementGroupPartition = 0;

  void BindFlags(std::shared_ptr<keyvalue::FlagSet> set);
  // The disk with the defaults of the keys not given; a placement group
  // named by name comes with its resolver, which writes into the message.
  void Parse(const std::string& folder_id, ::zarvok::cloud::compute::v1::AttachedDiskSpec& spec,
             std::vector<resolver::ResolverPtr>& resolvers) const;
};

// The last --boot-disk counts; without one the default disk.
class createBootDisk : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override { parsedElem_ = elem_; }
  const bootDisk& Disk() const { return parsedElem_ ? *parsedElem_ : *elem_; }

 private:
  std::shared_ptr<bootDisk> elem_;
  std::shared_ptr<bootDisk> parsedElem_;
};

// Every --network-interface adds one interface.
class networkInterfaces : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override { interfaces_.push_back(std::move(elem_)); }
  const std::vector<std::unique_ptr<compute::networkinterfacespec::Network>>& interfaces() const {
    return interfaces_;
  }

 private:
  std::unique_ptr<compute::networkinterfacespec::Network> elem_;
  std::vector<std::unique_ptr<compute::networkinterfacespec::Network>> interfaces_;
};

// The message and the lookups that fill its ids; the resolvers write into
// the message, so it stays where it is until they have run.
struct ParsedInstance {
  std::unique_ptr<CreateComputeInstance> instance;
  std::vector<resolver::ResolverPtr> resolvers;
};

class ComputeInstanceSpec {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs);
  fendral::errors::Result<ParsedInstance> Parse(const std::string& folder_id) const;

  const std::string& zone() const { return zone_; }

 private:
  std::map<std::string, std::string> labels_;
  std::string zone_;
  std::map<std::string, std::string> metadata_;
  std::map<std::string, std::string> metadataFiles_;
  std::shared_ptr<createBootDisk> bootDisk_ = std::make_shared<createBootDisk>();
  std::shared_ptr<networkInterfaces> networkInterface_ = std::make_shared<networkInterfaces>();
  int64_t memory_ = 0;
  int64_t cores_ = 0;
  int64_t coreFraction_ = 0;
};

}  // namespace cli::public_::loadtesting::internal
