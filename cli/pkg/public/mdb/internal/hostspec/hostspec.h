// The repeatable `--host` specification of the managed databases: one host
// per occurrence, its keys property rows around the subnet pair (copied from
// the VPC subnet description with the host's own usages), the subnets of all
// hosts resolved together in one pass once the cluster is known.
//
//   auto hosts = std::make_shared<hostspec::HostSpecs>("zarvok.cloud.mdb.x.v1.HostSpec", kHostRows);
//   hostspec::BindHostFlag(fs, hosts, "Configurations for hosts that should be added to the cluster.");
//   ...  ORU_RETURN_IF_ERROR(hosts->Resolve(ctx, config, sdk));   // then hosts->hosts()
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/message.h>

#include "cli/pkg/config/config.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/public/mdb/internal/properties/properties.h"
#include "cli/pkg/resolver/arg.h"

namespace sdk {
class SDK;
}

namespace cli::public_::mdb::hostspec {

// One engine's keys of `--host`, in the order they are declared: `before`,
// then subnet-id and subnet-name, then `after`. Other engines add keys
// (a shard name, a backup priority) as rows.
struct HostRows {
  std::vector<properties::Property> before;
  std::vector<properties::Property> after;
  std::string subnet_id_usage = "ID of the subnet that the host should be created in.";
  std::string subnet_name_usage = "Name of the subnet that the host should be created in.";
  // The spec's field that receives the subnet's id.
  std::string subnet_field = "subnet_id";
  // The `type` key, declared last when `types` is not empty: a text of the
  // table (any case) gives the value of that name of the spec's `type`
  // enumeration, checked host by host once the subnets are resolved; a
  // missing or other text is "unknown host type: '<text in lower case>'".
  std::string type_usage;
  std::vector<std::pair<std::string, std::string>> types;
};

class HostSpecs : public flags::KeyValueCallback {
 public:
  // `spec_type`: the full name of the engine's host specification message.
  // `rows` must outlive the holder.
  HostSpecs(std::string spec_type, const HostRows& rows);

  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override;

  // Turns every host's subnet pair into its subnet id, all in one resolution
  // pass: subnet-id as given, subnet-name looked up in the profile's folder,
  // neither an empty id. Nothing is changed on an error.
  fendral::errors::Error Resolve(const pkg::context::Context& ctx, const cli::config::Config& config, sdk::SDK& sdk);

  // The finished hosts, in command-line order.
  const std::vector<std::unique_ptr<google::protobuf::Message>>& hosts() const { return hosts_; }
 private:
  std::string type_;
  const HostRows& rows_;
  const resolver::Description* subnet_;
  std::unique_ptr<google::protobuf::Message> host_;
  std::shared_ptr<resolver::Flag> pair_;
  std::vector<std::unique_ptr<google::protobuf::Message>> hosts_;
  std::vector<std::shared_ptr<resolver::Flag>> subnets_;
  std::shared_ptr<std::string> host_type_;
  std::vector<std::shared_ptr<std::string>> host_types_;
};

// The spec fields the keys write, for the self-check.
std::vector<std::string> Fields(const HostRows& rows);

// Declares `--host` on a command: its help is `usage`, then
// "Possible property names:" and one line per key.
void BindHostFlag(pkg::cmdline::FlagSet& fs, std::shared_ptr<HostSpecs> hosts, const std::string& usage);

}  // namespace cli::public_::mdb::hostspec
