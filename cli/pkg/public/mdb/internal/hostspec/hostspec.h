// The repeatable `--host` specification of the managed databases: one host
// per occurrence, its keys field rows around the subnet pair (copied from
// the VPC subnet description with the host's own usages), the subnets of all
// hosts resolved together in one pass once the cluster is known.
//
//   auto hosts = std::make_shared<hostspec::HostSpecs>("zarvok.cloud.mdb.x.v1.HostSpec", kHostRows);
//   hostspec::BindHostFlag(fs, hosts, "Configurations for hosts that should be added to the cluster.");
//   ...  ORU_RETURN_IF_ERROR(hosts->Resolve(ctx, config, sdk));   // then hosts->hosts()
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <google/protobuf/message.h>

#include "cli/pkg/config/config.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/public/mdb/internal/specs/specs.h"
#include "cli/pkg/resolver/arg.h"

namespace sdk {
class SDK;
}

namespace cli::public_::mdb::hostspec {

// A key that names the host's type as text ("type=mongos"), turned into the
// spec's enumeration field as the spec is read: upper-cased, any value name
// of the enumeration (the unspecified one too); another text, and a spec
// that leaves the key out where its default is no such name, fails the
// spec's parse with `error`, the text lower-cased in place of {}.
//   at: its place among the `before` rows (0: first).
//   last: declared after every other key instead.
//   values: when not empty, the only texts taken (compared lower-cased),
//     each with the value name it gives ("datanode" = DATA_NODE).
//   refuse_unspecified: the unspecified value is refused too.
struct TypeKey {
  std::string name = "type";
  std::string def;
  std::string usage;
  std::string field = "type";
  std::string error;
  size_t at = 0;
  bool last = false;
  std::vector<std::pair<std::string, std::string>> values;
  bool refuse_unspecified = false;
};

// One engine's keys of `--host`, in the order they are declared: `before`
// (with the type key at its place), then subnet-id and subnet-name, then
// `after`. Other engines add keys (a shard name, a backup priority) as rows.
//   subnets_each_alone: every host's subnet is looked up in a resolution
//     pass of its own, one after another, instead of all in one pass.
//   refused: the keys of rows that are listed as their rows say but never
//     taken, each with the reason the user is told when giving it (with or
//     without a value); they set no field.
struct HostRows {
  std::vector<resourcecmd::Field> before;
  std::vector<resourcecmd::Field> after;
  std::optional<TypeKey> type;
  bool subnets_each_alone = false;
  std::string subnet_id_usage = "ID of the subnet that the host should be created in.";
  std::string subnet_name_usage = "Name of the subnet that the host should be created in.";
  // The spec's field that receives the subnet's id.
  std::string subnet_field = "subnet_id";
  // The value of the spec's `type` every host gets, by name ("ZOOKEEPER");
  // empty: none.
  std::string fixed_type;
  std::vector<std::pair<std::string, std::string>> refused;
};

class HostSpecs : public flags::KeyValueCallback {
 public:
  // `spec_type`: the full name of the engine's host specification message.
  // `rows` must outlive the holder.
  HostSpecs(std::string spec_type, const HostRows& rows);

  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override;
  // A host given both keys of its subnet pair is refused by the pair's own
  // rule, with the command's flags, before the cluster or anything else is
  // looked up.
  fendral::errors::Error Check() const override;

  // Turns every host's subnet pair into its subnet id, all in one resolution
  // pass: subnet-id as given, subnet-name looked up in the profile's folder,
  // neither an empty id. Nothing is changed on an error.
  fendral::errors::Error Resolve(const pkg::context::Context& ctx, const cli::config::Config& config, sdk::SDK& sdk);

  // The hosts in command-line order: their keys and types as read, their
  // subnets once resolved.
  const std::vector<std::unique_ptr<google::protobuf::Message>>& hosts() const { return hosts_; }

 private:
  // The type key's value for `text`, or its refusal.
  fendral::errors::Result<int> TypeNumber(const std::string& text) const;

  std::string type_;
  const HostRows& rows_;
  const resolver::Description* subnet_;
  std::unique_ptr<google::protobuf::Message> host_;
  std::shared_ptr<resolver::Flag> pair_;
  std::vector<std::unique_ptr<google::protobuf::Message>> hosts_;
  std::vector<std::shared_ptr<resolver::Flag>> subnets_;
  std::string type_text_;
};

// The spec fields the keys write, for the self-check.
std::vector<std::string> Fields(const HostRows& rows);

// Declares `--host` on a command: its help is `usage`, then
// "Possible property names:" and one line per key.
void BindHostFlag(pkg::cmdline::FlagSet& fs, std::shared_ptr<HostSpecs> hosts, const std::string& usage);

}  // namespace cli::public_::mdb::hostspec
