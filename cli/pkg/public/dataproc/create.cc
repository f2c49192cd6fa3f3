// cluster create: the cluster with its subclusters, each one --subcluster
// spec, and its initialization actions, each one --initialization-action.
#include <fmt/format.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/cmdcommon/descriptions/account_description.h"
#include "cli/pkg/cmdcommon/flag_file.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/dataproc/dataproc_cmd.h"
#include "cli/pkg/public/dataproc/specs.h"
#include "cli/pkg/public/metadata/public_key.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/resourcecmd/described.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/protofield/protofield.h"
#include "sdk/gen/dataproc/dataproc.h"
#include "sdk/sdk.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/dataproc/v1/cluster_service.oru.pb.h"

namespace cli::public_::dataproc {

namespace {

namespace v1 = ::zarvok::cloud::dataproc::v1;

constexpr char kServicesUsage[] =
    "List of used services in a cluster. If no service is specified, the default set will be used.\n"
    "A list can be specified by listing services separated by commas as well as passing this flag multiple times.\n"
    "Available services are: 'hdfs', 'yarn', 'mapreduce', 'hive', 'tez', 'zookeeper', 'hbase', 'sqoop', 'flume', "
    "'spark', 'zeppelin'.\n";
constexpr char kPropertyUsage[] =
    "Properties passed to all hosts *-site.xml configurations in <service>:<property>=<value> format.\n"
    "For example setting property 'dfs.replication' to 3 in /etc/hadoop/conf/hdfs-site.xml requires specifying "
    "--property \"hdfs:dfs.replication=3\"\nThis flag can be passed multiple times.\n";

// One --subcluster value.
struct SubclusterSpec {
  std::string name;
  v1::Role role = v1::Role::ROLE_UNSPECIFIED;
  std::string preset, disk_type;
  // Filled through ByteSizeVar, so this holds the parsed size and Parse sends it without further
  // conversion.
  int64_t disk_size = 0;
  std::string subnet_name, subnet_id;
  int64_t hosts_count = 1;
  bool assign_public_ip = false;
  AutoscalingSpec autoscaling;

  // Hands the set the addresses of these fields, so the spec must stay where it is from here until
  // its value has been parsed and read.
  void Bind(keyvalue::FlagSet* set) {
    set->StringVar(&name, "name", "", "Name of a subcluster.");
    flags::EnumVar(*set, &role, "role", v1::Role::ROLE_UNSPECIFIED, "Role of a subcluster");
    set->StringVar(&preset, "resource-preset", kDefaultPreset, "Preset of computational resources available to a host");
    set->StringVar(&disk_type, "disk-type", DefaultDiskType(), "Type of the storage environment for a host.");
    flags::ByteSizeVar(*set, &disk_size, "disk-size", kDefaultDiskSize,
                       "Amount of disk storage available to a host in GB.");
    set->StringVar(&subnet_name, "subnet-name", "", "Name of the subnet that subcluster's hosts should be created in.");
    set->StringVar(&subnet_id, "subnet-id", "", "ID of the subnet that subcluster's hosts should be created in.");
    set->Int64Var(&hosts_count, "hosts-count", 1, kHostsCountUsage);
    set->BoolVar(&assign_public_ip, "assign-public-ip", false, "Assigns public Ip for all hosts in a subcluster.");
    // Wraps the same set, so the autoscaling properties stand beside the others in one
    // --subcluster value.
    KeyValueVars vars(*set);
    autoscaling.BindAll(vars);
  }

  // The spec, and the lookup of its subnet by name when it names one.
  // `fs`: the properties it was parsed from.
  Result<resolver::ResolverPtr> Parse(const keyvalue::FlagSet& fs, const std::string& folder_id,
                                      v1::CreateSubclusterConfigSpec* out) const {
    // The fields are filled in before the subnet properties are checked. On an error `out` is left
    // half filled, which does no harm because the caller then returns without sending the request.
    out->set_name(name);
    out->set_role(role);
    out->mutable_resources()->set_resource_preset_id(preset);
    out->mutable_resources()->set_disk_type_id(disk_type);
    out->mutable_resources()->set_disk_size(disk_size);
    out->set_hosts_count(hosts_count);
    out->set_assign_public_ip(assign_public_ip);
    // A max_hosts_count of 0 leaves the autoscaling submessage unset, so the subcluster is
    // requested with the fixed hosts_count alone.
    if (autoscaling.max_hosts_count != 0) autoscaling.Fill(out->mutable_autoscaling_config());
    // Equal answers mean both properties were given or neither was, and both cases are refused.
    // What counts is that a property was written, not what it holds: "subnet-id=x,subnet-name=y"
    // gives true == true and fails, "subnet-id=x" alone gives true and false and passes.
    if (fs.Changed("subnet-id") == fs.Changed("subnet-name")) {
      return framework::clierrors::New(R"(exactly one of "subnet-id" or "subnet-name" should be set)");
    }
    if (fs.Changed("subnet-id")) {
      out->set_subnet_id(subnet_id);
      // The id is known already, so there is nothing to look up. The caller puts this null pointer
      // into its list of resolvers like the others.
      return resolver::ResolverPtr();
    }
    // The resolver writes the id it finds straight into `out`, and does so only when it is run.
    // Until then `out` must stay alive at the same address.
    return resolver::SpecNameInFolder(sdk::sdkresolvers::SubnetResolver, subnet_name, folder_id,
                                      out->mutable_subnet_id());
  }
};

// One --initialization-action value.
struct InitializationActionSpec {
  std::string uri;
  std::vector<std::string> args;
  // In seconds; 0 stands for a property that was left out and is sent as it is.
  int64_t timeout = 0;

  void Bind(keyvalue::FlagSet& set) {
    set.StringVar(&uri, "uri", "", "URI of an initialization action.");
    set.StringArrayVar(&args, "args", {}, "Arguments for initialization action.");
    set.Int64Var(&timeout, "timeout", 0, "Specifies initialization action execution timeout (in seconds).");
  }

  // The URI is the one property that must be given. Returns null on success, and on an error
  // leaves `out` untouched, though the caller has already added it to the request.
  Error Parse(v1::InitializationAction* out) const {
    if (uri.empty()) {
      return framework::clierrors::New(
          "Initialization action URI must be provided. Please specify 'uri' property.");
    }
    out->set_uri(uri);
    out->mutable_args()->Assign(args.begin(), args.end());
    out->set_timeout(timeout);
    return nullptr;
  }
};

// Works in two steps. BindFlags ties the flags to fields, a few of them directly to req_, and Run
// completes a copy of req_ and sends it. Values that need parsing, a file or a lookup wait in
// fields of their own until Run.
class ClusterCreateCmd : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    name_.BindFlags(fs, "Name of the cluster.");
    // The description, zone, bucket and log group flags write into the request itself, so Run has
    // no line that copies them. Only the zone is treated again there, for its fallbacks.
    fs.String(req_.mutable_description(), "description", "", "", "Description of the cluster.");
    fs.String(req_.mutable_zone_id(), "zone", "", "", "ID of the availability zone where the cluster resides.");
    service_account_ = cmdcommon::descriptions::ServiceAccountDescription()
                           .WithUsages("Service account id.", "Service account name.")
                           ->BindFlag(flags);
    fs.String(&version_, "version", "", "", "Version of an image for cluster provisioning.");
    flags::EnumListVar(flags, &services_, "services", std::nullopt, kServicesUsage);
    BindProperties(fs, &properties_, kPropertyUsage);
    fs.String(&ssh_keys_file_, "ssh-public-keys-file", "", "",
              "Specify a list of SSH public keys that will be set as authorized keys to root user on cluster hosts.");
    // Each --subcluster value gets a spec and a property set of its own, joined by this callback.
    // Run later reads both: the spec for the values and the set to learn which properties were
    // written.
    subclusters_ = std::make_shared<flags::KeyValueSpecs<SubclusterSpec>>(
        [](SubclusterSpec& s, keyvalue::FlagSet& set) { s.Bind(&set); });
    flags::KeyValueFlagSetVar(fs, subclusters_, "subcluster",
                              "Specifies options for subclusters. Can be passed multiple times.");
    // Same arrangement as for the subclusters, but here only the values are read later, not which
    // properties were written.
    actions_ = std::make_shared<flags::KeyValueSpecs<InitializationActionSpec>>(
        [](InitializationActionSpec& s, keyvalue::FlagSet& set) { s.Bind(set); });
    flags::KeyValueFlagSetVar(fs, actions_, "initialization-action",
                              "Specifies initialization action. Can be passed multiple times.");
    fs.String(req_.mutable_bucket(), "bucket", "", "",
              "Object Storage bucket to be used for Data Proc jobs that are run in the cluster.");
    flags::StringMapVar(fs, &labels_, "labels", {}, "A list of cluster labels as key-value pairs.");
    fs.Bool(&ui_proxy_, "ui-proxy", "", false, "Whether to enable UI Proxy feature.");
    fs.StringSlice(&security_group_ids_, "security-group-ids", "", {},
                   "A list of security groups for the Data Proc cluster.");
    fs.StringSlice(&host_group_ids_, "host-group-ids", "", {}, "A list of host groups to place VMs of cluster on.");
    fs.Bool(&deletion_protection_, "deletion-protection", "", false,
            "Deletion Protection inhibits deletion of the cluster.");
    fs.String(req_.mutable_log_group_id(), "log-group-id", "", "", "Id of a log group to write cluster logs to.");
    syncer_ = opwait::Syncer::Named(DP "Cluster");
    syncer_.BindFlags(fs);
  }

  // Goes from cheap checks to costly ones: zone, key file, subcluster specs, properties and
  // initialization actions are checked first, then names are looked up, and only then is the
  // cluster created. A mistake in a flag therefore costs no lookup.
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    // Work goes on in a copy, so req_ keeps just what the flags put there. Resolvers made below
    // point into this copy, which must not be moved or replaced before they have run.
    v1::CreateClusterRequest req = req_;
    // The flag's value goes in first and the configuration supplies the fallback. A zone still
    // empty after that is an error, told before the key file is opened.
    req.set_zone_id(config.ZoneWithFallbacks(req_.zone_id(), deps.Log().get()));
    if (req.zone_id().empty()) return framework::clierrors::New("cluster should have zone specified");
    ORU_ASSIGN_OR_RETURN(std::vector<std::string> keys, ReadSSHKeys());
    auto* spec = req.mutable_config_spec();
    std::vector<resolver::ResolverPtr> resolvers;
    // Parse may keep a pointer into the element that add_subclusters_spec returns. Protobuf keeps
    // the messages of a repeated field as separate heap objects, so adding the next subcluster
    // does not move the earlier ones.
    for (const auto& one : subclusters_->specs()) {
      auto parsed = one.value->Parse(*one.properties, config.FolderID, spec->add_subclusters_spec());
      // The prefix tells the user which flag the message is about, since Parse speaks only of
      // properties such as "subnet-id".
      if (!parsed.ok()) return framework::clierrors::AddToMessage(parsed.error(), "flag --subcluster:");
      resolvers.push_back(std::move(*parsed));
    }
    // What the values tell by themselves is told before the lookups.
    ORU_ASSIGN_OR_RETURN(auto properties, ParseProperties(properties_));
    // A pointer into the config spec of `req`; the lines after the lookups go on filling the same
    // submessage through it.
    auto* hadoop = spec->mutable_hadoop();
    for (const auto& one : actions_->specs()) {
      if (Error err = one.value->Parse(hadoop->add_initialization_actions())) {
        return framework::clierrors::AddToMessage(err, "flag --initialization-action:");
      }
    }
    // Optional, so leaving out the service account is not refused here. It joins the subnet
    // lookups and is resolved with them in one call.
    resolvers.push_back(service_account_->Resolver(config, {resolver::Optional()}));
    // Once this returns, the subnet ids named by subnet-name stand in `req`, and
    // service_account_->ID() can be read. Setting the service account id any earlier would send a
    // value that is not resolved yet.
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    req.set_folder_id(config.FolderID);
    req.set_name(name_.Value());
    // A version that was not given is sent as an empty string; there is no check for it here.
    spec->set_version_id(version_);
    for (auto s : services_) hadoop->add_services(s);
    // Protobuf's insert keeps a value already present under the same key. The map is empty at this
    // point and `properties` has unique keys, so every pair goes in.
    hadoop->mutable_properties()->insert(properties.begin(), properties.end());
    hadoop->mutable_ssh_public_keys()->Assign(keys.begin(), keys.end());
    req.set_service_account_id(service_account_->ID());
    req.mutable_labels()->insert(labels_.begin(), labels_.end());
    req.set_ui_proxy(ui_proxy_);
    req.mutable_security_group_ids()->Assign(security_group_ids_.begin(), security_group_ids_.end());
    req.mutable_host_group_ids()->Assign(host_group_ids_.begin(), host_group_ids_.end());
    req.set_deletion_protection(deletion_protection_);
    // The outcome of Create goes straight into Wait, a failed call included, which is why no
    // separate error check stands here.
    return syncer_.Sync(ctx, deps).Wait(sdk->Dataproc().Cluster().Create(ctx, req));
  }

  // Describes the request that Run builds and must be kept in step with it: a field newly set
  // there belongs in request_fields. The fills pair a flag with the path it ends up in, for
  // example "version" with "config_spec.version_id".
  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {
        {.method = DP "ClusterService.Create",
         .request_fields = {"folder_id", "name", "description", "zone_id", "service_account_id",
                            "config_spec.version_id", "config_spec.hadoop.services", "config_spec.hadoop.properties",
                            "config_spec.hadoop.ssh_public_keys", "config_spec.hadoop.initialization_actions",
                            "config_spec.subclusters_spec", "bucket", "labels", "ui_proxy", "security_group_ids",
                            "host_group_ids", "deletion_protection", "log_group_id"},
         .fills = {{"description", "description"},
                   {"zone", "zone_id"},
                   {"version", "config_spec.version_id"},
                   {"bucket", "bucket"},
                   {"labels", "labels"},
                   {"security-group-ids", "security_group_ids"},
                   {"host-group-ids", "host_group_ids"},
                   {"log-group-id", "log_group_id"}}}};
  }

 private:
  // The key lines of the file: every piece between line ends that is not
  // empty, unchanged.
  Result<std::vector<std::string>> ReadSSHKeys() const {
    std::vector<std::string> keys;
    // Without the flag there are no keys, and that is no error.
    if (ssh_keys_file_.empty()) return keys;
    auto content = pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), ssh_keys_file_,
                                          pkg::fs::InputKind::kKeyOrCertificate);
    if (!content.ok()) {
      return framework::clierrors::WithMessage(framework::clierrors::New(content.error()->Text()),
                                               "Unable to read ssh keys file");
    }
    // Checks the whole text against the request field it is meant for, before it is cut into
    // lines. FieldAt finds that field by its path from the request's descriptor, so the path must
    // follow any renaming in the proto.
    ORU_RETURN_IF_ERROR(cmdcommon::CheckFlagFileText(
        {.flag = "ssh-public-keys-file",
         .path = ssh_keys_file_,
         .fills =
             pkg::protofield::FieldAt(v1::CreateClusterRequest::descriptor(), "config_spec.hadoop.ssh_public_keys")},
        *content));
    // The keys end up on every host of the cluster, so a file holding a private key has to be
    // stopped here, before any of its text is put into the request.
    ORU_RETURN_IF_ERROR(metadata::RefusePrivateKey(
        *content,
        {.flag = "ssh-public-keys-file", .path = ssh_keys_file_, .exposure = "readable on every host of the cluster"}));
    // For "a\n\nb" the pieces are [0,1), [2,2) and [3,4): "a" is kept, the empty one is skipped
    // and "b" is kept. The last piece needs no line end, because a failed find sets `end` to the
    // size.
    size_t start = 0;
    // With `start` equal to the size one more empty round is made, for an empty file or one that
    // ends in a line end. It adds nothing and moves `start` past the size, which ends the loop.
    while (start <= content->size()) {
      size_t end = content->find('\n', start);
      if (end == std::string::npos) end = content->size();
      if (end > start) keys.push_back(content->substr(start, end - start));
      start = end + 1;
    }
    return keys;
  }

  // The request as the flags alone fill it. Flags hold pointers into its strings, so it must not
  // be replaced once BindFlags has run.
  v1::CreateClusterRequest req_;
  argname::ArgName name_;
  std::shared_ptr<resolver::Flag> service_account_;
  std::string version_;
  std::vector<v1::HadoopConfig::Service> services_;
  // Raw values such as "hdfs:dfs.replication=3"; Run splits them at the first "=" into key and
  // value.
  std::vector<std::string> properties_;
  std::string ssh_keys_file_;
  // Null until BindFlags, which shares the object with the flag set; Run uses it without a check
  // and so depends on BindFlags having been called.
  std::shared_ptr<flags::KeyValueSpecs<SubclusterSpec>> subclusters_;
  std::shared_ptr<flags::KeyValueSpecs<InitializationActionSpec>> actions_;
  flags::StringMap labels_;
  bool ui_proxy_ = false, deletion_protection_ = false;
  std::vector<std::string> security_group_ids_, host_group_ids_;
  opwait::Syncer syncer_;
};

}  // namespace

// Every call gives a new command with flag values of its own.
std::shared_ptr<framework::BindRunner> ClusterCreate() { return std::make_shared<ClusterCreateCmd>(); }

}  // namespace cli::public_::dataproc
