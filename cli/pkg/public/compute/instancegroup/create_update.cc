// create and update: a YAML specification sent as it is read, in UTF-8
// (refused only for a private key under its template's "ssh-keys", or for a
// text that does not read as YAML to its end), or an update built from flags
// whose mask names the flags given.

#include <functional>
#include <initializer_list>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "api/pkg/yamlutil/decoded_text.h"
#include "api/pkg/yamlutil/lookup.h"
#include "api/pkg/yamlutil/parse.h"
#include "cli/pkg/cmdcommon/descriptions/account_description.h"
#include "cli/pkg/cmdcommon/flag_file.h"
#include "cli/pkg/cmdcommon/request_loader.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/compute/instancegroup/internal.h"
#include "cli/pkg/public/metadata/metadata.h"
#include "cli/pkg/public/metadata/public_key.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/logutil/hider.h"
#include "pkg/strutil/quote.h"
#include "sdk/gen/compute/instancegroup/instancegroup.h"

namespace cli::public_::compute::instancegroup {

namespace {

namespace rc = resourcecmd;
using fendral::errors::Result;
using internal::Client;
using internal::MethodOf;

constexpr const char* kFileUsage = "A specification will be loaded from specified file in yaml format";

constexpr std::string_view kTemplates[] = {"instance_template", "instanceTemplate"};
constexpr std::string_view kMetadata = "metadata", kSSHKeys = "ssh-keys";

// What is kept of a document as it is read: the pairs along the paths to the
// template's "ssh-keys" (KeepAlongPaths), and every pair whose value is a
// scalar, so that the metadata's entries stay; of a list only the mappings
// holding a pair along those paths (a list of mappings merged).
api::yamlutil::KeepNode KeepTemplateMetadata() {
  using api::yamlutil::Node;
  return [along = api::yamlutil::KeepAlongPaths({kTemplates[0], kTemplates[1], kMetadata, kSSHKeys})](
             const Node* key, const Node& node) {
    if (key != nullptr) return node.kind() == Node::Kind::kScalar || along(key, node);
    if (node.kind() != Node::Kind::kMapping) return false;
    const std::vector<Node>& pairs = node.content();
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
      if (along(&pairs[i], pairs[i + 1])) return true;
    }
    return false;
  };
}

// Hands `each` every pair that the text of these mappings gives them: their
// own, and those their merge keys lend them, each merged mapping read the
// same way, those a mapping overrides too: the text is sent whole,
// whichever value a reader of it takes. Each mapping of the text is walked
// once, however many of these, or of the merges in them, name it: a long
// chain of merges that many mappings merge costs its length once. The walk
// keeps its own stack, so that such a chain reads on a small one.
void ForEachPairInText(
    const std::vector<const api::yamlutil::Node*>& mappings,
    const std::function<void(const api::yamlutil::Node& key, const api::yamlutil::Node& value)>& each) {
  using api::yamlutil::Node;
  std::vector<const Node*> open(mappings.rbegin(), mappings.rend());
  // An alias's copy shares the content of the node it names.
  std::unordered_set<const std::vector<Node>*> walked;
  while (!open.empty()) {
    const Node& node = *open.back();
    open.pop_back();
    if (node.kind() != Node::Kind::kMapping || !walked.insert(&node.content()).second) continue;
    const std::vector<Node>& pairs = node.content();
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
      const Node& value = pairs[i + 1];
      if (!api::yamlutil::IsMergeKey(pairs[i])) {
        each(pairs[i], value);
      } else if (value.kind() == Node::Kind::kSequence) {
        for (const Node& merged : value.content()) open.push_back(&merged);
      } else {
        open.push_back(&value);
      }
    }
  }
}

// The values at the end of a path of keys that the text holds, each step
// read as ForEachPairInText.
std::vector<const api::yamlutil::Node*> ValuesInTextAt(const api::yamlutil::Node& doc,
                                                       std::initializer_list<std::string_view> path) {
  using api::yamlutil::Node;
  std::vector<const Node*> at = {&doc};
  for (std::string_view key : path) {
    std::vector<const Node*> next;
    ForEachPairInText(at, [&](const Node& k, const Node& value) {
      if (k.kind() == Node::Kind::kScalar && k.value() == key) next.push_back(&value);
    });
    at = std::move(next);
  }
  return at;
}

// Every value of the template's metadata is a secret of the run from its
// reading on: the text goes whole into a field the logs mask, and a peer may
// quote one value alone. The template's "ssh-keys" metadata holding a
// private key, which would reach every instance of the group, is refused.
// The metadata is read in every document of the text up to the first
// refused, with its tags resolved (merge keys, binary values as their
// bytes), and whole: a value that a mapping's own overrides is sent in the
// text all the same. Each document is read as soon as it is
// parsed, and of it only what KeepTemplateMetadata keeps. A text that cannot
// be read to its end is refused with the reader's reason: unread, it could
// carry such a key past this check.
fendral::errors::Error RefuseTemplatePrivateKey(const std::string& path, const std::string& yaml,
                                                const google::protobuf::FieldDescriptor* fills) {
  fendral::errors::Error refused;
  auto check = [&](const api::yamlutil::Node& doc) -> fendral::errors::Error {
    for (std::string_view name : kTemplates) {
      ForEachPairInText(ValuesInTextAt(doc, {name, kMetadata}),
                        [](const api::yamlutil::Node&, const api::yamlutil::Node& value) {
                          if (value.kind() == api::yamlutil::Node::Kind::kScalar) {
                            pkg::logutil::RegisterSecret(value.value());
                          }
                        });
      for (const auto* keys : ValuesInTextAt(doc, {name, kMetadata, kSSHKeys})) {
        if (keys->kind() != api::yamlutil::Node::Kind::kScalar) continue;
        refused =
            metadata::RefusePrivateKey(keys->value(), {.flag = "file",
                                                       .path = path,
                                                       .entry = fmt::format("{}.{}.{}", name, kMetadata, kSSHKeys),
                                                       .exposure = metadata::kOnTheGroupsInstances});
        if (refused) return refused;
      }
    }
    return nullptr;
  };
  auto unread = api::yamlutil::ForEachYAMLDocument(yaml, check, KeepTemplateMetadata());
  if (refused) return refused;
  if (unread) {
    // Bytes that are not UTF-8 are named as in any file a flag names; any
    // other fault is the reader's, after the file's name.
    if (fendral::errors::As<api::yamlutil::NotUTF8Error>(unread) != nullptr) {
      if (auto named = cmdcommon::CheckFlagFileText({.flag = "file", .path = path, .fills = fills}, yaml)) return named;
    }
    return framework::clierrors::Newf("file {}: {}", pkg::strutil::Quote(path), unread->Text());
  }
  return nullptr;
}

// The specification file's text, in UTF-8 as the service takes it (`fills`):
// a file in UTF-16 or UTF-32 is sent transcoded, any other unchanged. It is
// read here only to find a private key under the template's "ssh-keys".
Result<std::string> ReadSpecification(const std::string& path, const google::protobuf::FieldDescriptor* fills) {
  auto data = pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), path, pkg::fs::InputKind::kData);
  if (!data.ok()) return framework::clierrors::WithMessagef(data.error(), "file {} read fail", pkg::strutil::Quote(path));
  ORU_RETURN_IF_ERROR(RefuseTemplatePrivateKey(path, *data, fills));
  return api::yamlutil::InUTF8(std::move(*data));
}

class InstanceGroupCreate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.String(&file_, "file", "", "", kFileUsage);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(auto started, common::GetSDKAndConfig(ctx, deps));
    auto& [sdk, config] = started;
    ORU_ASSIGN_OR_RETURN(std::string yaml,
                         ReadSpecification(file_, ig::CreateInstanceGroupFromYamlRequest::descriptor()->FindFieldByName(
                                                      "instance_group_yaml")));
    auto waiter = syncer_.Sync(ctx, deps);
    ig::CreateInstanceGroupFromYamlRequest request;
    request.set_folder_id(config.FolderID);
    request.set_instance_group_yaml(std::move(yaml));
    return waiter.Wait(sdk->InstanceGroup().InstanceGroupService().CreateFromYaml(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = MethodOf("CreateFromYaml"), .request_fields = {"folder_id", "instance_group_yaml"}}};
  }

 private:
  std::string file_;
  opwait::Syncer syncer_ = opwait::Syncer::For<ig::InstanceGroup>();
};

// The fields of update set from rows; the scale policy and the group's
// service account stand before --template-name.
std::vector<rc::Field> UpdateRows() {
  return {{.flag = "new-name", .usage = "A new name of the instance group.", .path = "name"},
          {.flag = "description", .usage = "A new description of the instance group."},
          {.flag = "labels",
           .type = rc::ValueType::kStringMap,
           .usage = "Resource labels as `key=value` pairs. The existing set of `labels` is completely replaced by "
                    "the provided set."},
          {.flag = "variables",
           .type = rc::ValueType::kSortedPairs,
           .usage = "Variables as `key=value` pairs. The existing set of `variables` is completely replaced by "
                    "the provided set."},
          {.flag = "template-name", .usage = "A name of the instance.", .path = "instance_template.name"},
          {.flag = "template-description",
           .usage = "Description of the instance template.",
           .path = "instance_template.description"},
          {.flag = "template-labels",
           .type = rc::ValueType::kStringMap,
           .usage = "A list of label KEY=VALUE pairs to add. The existing set of `instance_template.labels` is "
                    "completely replaced by the provided set.",
           .path = "instance_template.labels"}};
}
constexpr size_t kScaleFlagsRow = 4;

// The paths of update's flags that are not rows.
const flags::MaskTable& OtherMaskTable() {
  static const flags::MaskTable* const kTable = new flags::MaskTable{
      {"service-account-name", "service_account_id"},
      {"service-account-id", "service_account_id"},
      {"scale-policy-fixed-scale-size", "scale_policy.fixed_scale.size"},
      {"scale-policy-auto-scale-min-zone-size", "scale_policy.auto_scale.min_zone_size"},
      {"scale-policy-auto-scale-max-size", "scale_policy.auto_scale.max_size"},
      {"template-metadata", "instance_template.metadata"},
      {"template-metadata-files", "instance_template.metadata"},
      {"template-memory", "instance_template.resources_spec.memory"},
      {"template-cores", "instance_template.resources_spec.cores"},
      {"template-core-fraction", "instance_template.resources_spec.core_fraction"},
      {"template-gpus", "instance_template.resources_spec.gpus"},
      {"template-platform", "instance_template.platform_id"},
      {"template-placement-group", "instance_template.placement_policy.placement_group_id"},
      {"template-service-account-id", "instance_template.service_account_id"},
      {"template-service-account-name", "instance_template.service_account_id"},
  };
  return *kTable;
}

// The group's own service account: the shared flag names, one usage for both.
const resolver::Description& GroupServiceAccount() {
  static const resolver::Description* const kDesc = cmdcommon::descriptions::ServiceAccountDescription().WithUsages(
      "The service account will be used for all API calls, made by the Instance Groups component on behalf of "
      "the user.");
  return *kDesc;
}

// The instances' service account, under --template-service-account-id/-name.
const resolver::Description& TemplateServiceAccount() {
  static const resolver::Description* const kDesc = [] {
    auto* d = new resolver::Description(*cmdcommon::descriptions::ServiceAccountDescription().WithUsages(
        "Service account ID for the instance.", "Service account NAME for the instance."));
    d->Args = resolver::SimpleArgNames("template-service-account");
    return d;
  }();
  return *kDesc;
}

class InstanceGroupUpdate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    group_.BindFlags(fs);
    mask_ = flags::MaskFlagSet(fs);
    flags::CommandLineFlags flags(fs);
    fs.String(&file_, "file", "", "", kFileUsage);
    rows_.BindFlags(fs, MethodOf("Update"), [this, &fs, &flags](size_t row) {
      if (row == kScaleFlagsRow) BindScaleFlags(fs, flags);
    });
    flags::StringMapVar(fs, &template_metadata_, "template-metadata", {},
                        "The metadata `key=value` pairs assigned to this instance template. This includes custom "
                        "metadata and predefined keys. The existing set of `instance_template.metadata` is "
                        "completely replaced by the provided set.");
    flags::StringMapVar(fs, &template_metadata_files_, "template-metadata-files", {},
                        "Same as --template-metadata except that the value for the entry will be read from a local "
                        "file. The existing set of `instance_template.metadata` is completely replaced by the "
                        "provided set.");
    (void)fs.SetAnnotation("template-metadata-files", pkg::cmdline::kBashCompFilenameExt, {});
    fs.Int64(&memory_, "template-memory", "", 0, "The amount of memory available to the instance, specified in bytes.");
    fs.Int64(&cores_, "template-cores", "", 0, "The number of cores available to the instance.");
    fs.Int64(&core_fraction_, "template-core-fraction", "", 0,
             "If provided, specifies baseline performance for a core in percent.");
    fs.Int64(&gpus_, "template-gpus", "", 0, "The number of GPUs available to the instance.");
    fs.String(&platform_, "template-platform", "", "", "ID of the hardware platform configuration for the instance.");
    fs.String(&placement_group_, "template-placement-group", "", "", "Identifier of placement group");
    template_service_account_ = TemplateServiceAccount().BindFlag(flags);
  }

  // The scale policy's sizes and the group's service account, among the rows.
  void BindScaleFlags(pkg::cmdline::FlagSet& fs, flags::CommandLineFlags& flags) {
    fs.Int64(&fixed_size_, "scale-policy-fixed-scale-size", "", 0,
             "[Fixed scaling policy] The number of instances in the instance group.");
    fs.Int64(&auto_min_zone_size_, "scale-policy-auto-scale-min-zone-size", "", 0,
             "[Automatic scaling policy] Lower limit for instance count in each zone.");
    fs.Int64(&auto_max_size_, "scale-policy-auto-scale-max-size", "", 0,
             "[Automatic scaling policy] Upper limit for total instance count (across all zones).");
    service_account_ = GroupServiceAccount().BindFlag(flags);
  }

  flags::MaskTable UpdateMaskTable() const {
    flags::MaskTable table = rows_.MaskTable();
    table.insert(OtherMaskTable().begin(), OtherMaskTable().end());
    return table;
  }

  // Exactly one way of updating: the file, or flags of the mask table.
  fendral::errors::Error Validate() const {
    std::vector<std::string> table_flags;
    for (const auto& [flag, path] : UpdateMaskTable()) table_flags.push_back(flag);
    if (flags::CountFlagsChanged(mask_, table_flags) == 0 && !mask_.Changed("file")) {
      return flags::ErrNoFieldsToUpdate();
    }
    return flags::ExactlyOneGroupChanged(mask_, false, {{"file"}, table_flags});
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Validate());
    std::optional<google::protobuf::FieldMask> mask;
    auto built = mask_.UpdateMaskFromFlags(UpdateMaskTable(), ig::UpdateInstanceGroupRequest::descriptor());
    if (built.ok()) {
      mask = std::move(*built);
    } else if (!fendral::errors::Is(built.error(), flags::ErrNoFieldsToUpdate())) {
      return built.error();
    }
    ORU_ASSIGN_OR_RETURN(auto started, common::GetSDKAndConfig(ctx, deps));
    auto& [sdk, config] = started;
    // The file, or the metadata and its files, read and checked before
    // anything is looked up.
    std::string yaml;
    metadata::Metadata metadata;
    if (!mask) {
      ORU_ASSIGN_OR_RETURN(
          yaml, ReadSpecification(file_, ig::UpdateInstanceGroupFromYamlRequest::descriptor()->FindFieldByName(
                                             "instance_group_yaml")));
    } else {
      ORU_ASSIGN_OR_RETURN(metadata, metadata::JoinInstanceMetadata(
                                         template_metadata_, template_metadata_files_,
                                         {.fills = ig::InstanceTemplate::descriptor()->FindFieldByName("metadata"),
                                          .values = "template-metadata",
                                          .files = "template-metadata-files",
                                          .exposure = metadata::kOnTheGroupsInstances}));
    }
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(group_.Resolver(config, args));
    resolvers.push_back(service_account_->Resolver(config, {resolver::Optional()}));
    resolvers.push_back(template_service_account_->Resolver(config, {resolver::Optional()}));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    Client client = sdk->InstanceGroup().InstanceGroupService();

    if (!mask) {
      auto waiter = group_.Sync(ctx, deps);
      ig::UpdateInstanceGroupFromYamlRequest request;
      request.set_instance_group_id(group_.ID());
      request.set_instance_group_yaml(std::move(yaml));
      return waiter.Wait(client.UpdateFromYaml(ctx, request));
    }

    ig::UpdateInstanceGroupRequest request;
    ig::ScalePolicy* scale = request.mutable_scale_policy();
    if (mask_.Changed("scale-policy-fixed-scale-size")) scale->mutable_fixed_scale()->set_size(fixed_size_);
    // The same choice of the policy: an automatic scale replaces a fixed one.
    if (mask_.Changed("scale-policy-auto-scale-min-zone-size") || mask_.Changed("scale-policy-auto-scale-max-size")) {
      scale->mutable_auto_scale()->set_min_zone_size(auto_min_zone_size_);
      scale->mutable_auto_scale()->set_max_size(auto_max_size_);
    }
    auto waiter = group_.Sync(ctx, deps);
    request.set_instance_group_id(group_.ID());
    *request.mutable_update_mask() = std::move(*mask);
    request.set_service_account_id(service_account_->ID());
    ig::InstanceTemplate* t = request.mutable_instance_template();
    t->mutable_resources_spec()->set_memory(memory_);
    t->mutable_resources_spec()->set_cores(cores_);
    t->mutable_resources_spec()->set_core_fraction(core_fraction_);
    t->mutable_resources_spec()->set_gpus(gpus_);
    t->set_platform_id(platform_);
    t->mutable_placement_policy()->set_placement_group_id(placement_group_);
    t->set_service_account_id(template_service_account_->ID());
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    t->mutable_metadata()->insert(metadata.begin(), metadata.end());
    return waiter.Wait(client.Update(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse update{
        .method = MethodOf("Update"),
        .request_fields = {"instance_group_id", "update_mask", "service_account_id", "scale_policy.fixed_scale.size",
                           "scale_policy.auto_scale.min_zone_size", "scale_policy.auto_scale.max_size",
                           "instance_template.resources_spec.memory", "instance_template.resources_spec.cores",
                           "instance_template.resources_spec.core_fraction", "instance_template.resources_spec.gpus",
                           "instance_template.platform_id", "instance_template.placement_policy.placement_group_id",
                           "instance_template.service_account_id", "instance_template.metadata"},
        .typed_fields = rows_.Typed(),
        .fills = {{"template-metadata", "instance_template.metadata"},
                  {"template-platform", "instance_template.platform_id"},
                  {"template-placement-group", "instance_template.placement_policy.placement_group_id"}}};
    for (const auto& path : rows_.Paths()) update.request_fields.push_back(path);
    for (const auto& [flag, path] : UpdateMaskTable()) update.mask.emplace_back(flag, path);
    return {update,
            {.method = MethodOf("UpdateFromYaml"), .request_fields = {"instance_group_id", "instance_group_yaml"}}};
  }

 private:
  internal::GroupWithSync group_;
  flags::MaskFlagSet mask_;
  std::string file_;
  rc::pieces::FieldValues rows_{UpdateRows()};
  int64_t fixed_size_ = 0;
  int64_t auto_min_zone_size_ = 0;
  int64_t auto_max_size_ = 0;
  std::shared_ptr<resolver::Flag> service_account_;
  flags::StringMap template_metadata_;
  flags::StringMap template_metadata_files_;
  int64_t memory_ = 0;
  int64_t cores_ = 0;
  int64_t core_fraction_ = 0;
  int64_t gpus_ = 0;
  std::string platform_;
  std::string placement_group_;
  std::shared_ptr<resolver::Flag> template_service_account_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> NewCreate() { return std::make_shared<InstanceGroupCreate>(); }
std::shared_ptr<framework::BindRunner> NewUpdate() { return std::make_shared<InstanceGroupUpdate>(); }

}  // namespace cli::public_::compute::instancegroup
