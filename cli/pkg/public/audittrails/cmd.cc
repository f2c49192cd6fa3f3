#include <google/protobuf/message.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/public/audittrails/audittrails.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "pkg/protofield/protofield.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/audittrails/v1/trail.pb.h"

namespace cli::public_::audittrails {

namespace {

namespace gp = google::protobuf;
namespace at = ::zarvok::cloud::audittrails::v1;
namespace rc = resourcecmd;
using fendral::errors::Error;
using framework::Command;

constexpr const char* kTrailLabelsUsage =
    "Specifies the list of label KEY=VALUE pairs to add. For example, to add two labels named 'foo' and 'bar', "
    "both with the value 'baz', use '--labels foo=baz,bar=baz'.";

const rc::Kind& TrailKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &TrailDescription(),
      .service = "zarvok.cloud.audittrails.v1.TrailService",
      .id_field = "trail_id",
      .resource = "zarvok.cloud.audittrails.v1.Trail",
  };
  return *kKind;
}

void RegisterTables() {
  encoder::MustRegisterTableEncoder<at::Trail>({
      {"ID", &at::Trail::id},
      {"NAME", &at::Trail::name},
      {"STATUS", &at::Trail::status},
      {"FILTERS",
       [](const at::Trail& t) {
         std::string services;
         for (const auto& element : t.filter().event_filter().filters()) {
           if (!services.empty()) services += "\n";
           services += element.service();
         }
         return services;
       }},
  });
}

// Puts `part` into the request's message field `field`; the request may be
// of any of the trail requests.
Error SetPart(gp::Message& request, const std::string& field, const gp::Message& part) {
  gp::Message* target = request.GetReflection()->MutableMessage(&request, request.GetDescriptor()->FindFieldByName(field));
  target->Clear();
  return pkg::protofield::MergeAcross(part, target);
}

// Whether any of the names was given.
bool AnyChanged(const pkg::cmdline::FlagSet& fs, const std::vector<std::string>& names) {
  return flags::CountFlagsChanged(fs, names) > 0;
}

// Where the trail delivers its events: exactly one of a bucket, a log group
// or a data stream. In an update it is built only when one of its flags was
// given (the mask then holds "destination").
class DestinationFlags : public rc::Extra {
 public:
  explicit DestinationFlags(bool always) : always_(always) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    pkg::cmdline::MarkText(
        *fs.String(&bucket_, "destination-bucket", "", "", "Specifies the name of the destination bucket."));
    pkg::cmdline::MarkText(*fs.String(
        &prefix_, "destination-bucket-object-prefix", "", "",
        "Specifies the prefix for uploaded results of the trail. Requires specifying 'destination-bucket'."));
    pkg::cmdline::MarkText(*fs.String(&log_group_id_, "destination-log-group-id", "", "",
                                      "Specifies the ID of the destination log group."));
    pkg::cmdline::MarkText(
        *fs.String(&database_id_, "destination-zvds-database-id", "", "",
                   "Specifies the ID of the ZVDB hosting a destination ZVDS stream. Requires specifying "
                   "'destination-zvds-stream'."));
    pkg::cmdline::MarkText(*fs.String(
        &stream_, "destination-zvds-stream", "", "",
        "Specifies the name of the destination ZVDS stream. Requires specifying 'destination-zvds-database-id'."));
  }

  // The destination's rules, told by the flags alone, before the trail is
  // looked up.
  Error Before() override { return Given() ? Declared().error() : nullptr; }

  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    if (!Given()) return {};
    ORU_ASSIGN_OR_RETURN(at::Trail::Destination destination, Declared());
    return SetPart(request, "destination", destination);
  }

  std::vector<std::string> Paths() const override { return {"destination"}; }
  std::vector<std::pair<std::string, std::string>> Masks() const override {
    std::vector<std::pair<std::string, std::string>> masks;
    for (const auto& flag : Flags()) masks.emplace_back(flag, "destination");
    return masks;
  }

 private:
  // Whether the request sets a destination.
  bool Given() const { return always_ || AnyChanged(*fs_, Flags()); }

  static std::vector<std::string> Flags() {
    return {"destination-bucket", "destination-bucket-object-prefix", "destination-log-group-id",
            "destination-zvds-database-id", "destination-zvds-stream"};
  }

  fendral::errors::Result<at::Trail::Destination> Declared() const {
    const std::vector<std::string> bucket = {"destination-bucket", "destination-bucket-object-prefix"};
    const std::vector<std::string> stream = {"destination-zvds-database-id", "destination-zvds-stream"};
    ORU_RETURN_IF_ERROR(flags::ExactlyOneGroupChanged(*fs_, false, {bucket, {"destination-log-group-id"}, stream}));
    at::Trail::Destination destination;
    if (AnyChanged(*fs_, bucket)) {
      ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, "destination-bucket"));
      destination.mutable_object_storage()->set_bucket_id(bucket_);
      destination.mutable_object_storage()->set_object_prefix(prefix_);
    } else if (fs_->Changed("destination-log-group-id")) {
      destination.mutable_cloud_logging()->set_log_group_id(log_group_id_);
    } else {
      ORU_RETURN_IF_ERROR(flags::AllFlagsChanged(*fs_, stream));
      destination.mutable_data_stream()->set_database_id(database_id_);
      destination.mutable_data_stream()->set_stream_name(stream_);
    }
    return destination;
  }

  bool always_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::string bucket_, prefix_, log_group_id_, database_id_, stream_;
};

// Which resources' events the trail collects: a folder, a cloud or an
// organisation whole, or some folders of a cloud or some clouds of an
// organisation. The request always carries a filter with an empty event
// filter; in an update the path filter is built only when one of its flags
// was given (the mask then holds "filter.path_filter").
class PathFilterFlags : public rc::Extra {
 public:
  PathFilterFlags(bool always, std::string clouds_usage) : always_(always), clouds_usage_(std::move(clouds_usage)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    pkg::cmdline::MarkText(
        *fs.String(&all_folder_, "filter-all-folder-id", "", "",
                   "Specifies the ID of the folder from which all default events will be collected."));
    pkg::cmdline::MarkText(
        *fs.String(&all_cloud_, "filter-all-cloud-id", "", "",
                   "Specifies the ID of the cloud from which all default events will be collected."));
    pkg::cmdline::MarkText(
        *fs.String(&all_organisation_, "filter-all-organisation-id", "", "",
                   "Specifies the ID of the organisation from which all default events will be collected."));
    pkg::cmdline::MarkText(
        *fs.String(&from_cloud_, "filter-from-cloud-id", "", "",
                   "Specifies the ID of the cloud which contain all folders specified at 'filter-some-folder-ids'."));
    pkg::cmdline::MarkText(
        *fs.StringSlice(&some_folders_, "filter-some-folder-ids", "", {},
                        "Specifies the list of folder IDs from which all default events will be collected. Requires "
                        "specifying 'filter-from-cloud-id'"));
    pkg::cmdline::MarkText(*fs.String(
        &from_organisation_, "filter-from-organisation-id", "", "",
        "Specifies the ID of the organisation which contain all clouds specified at 'filter-some-cloud-ids'."));
    pkg::cmdline::MarkText(*fs.StringSlice(&some_clouds_, "filter-some-cloud-ids", "", {}, clouds_usage_));
  }

  // The path filter's rules, told by the flags alone, before the trail is
  // looked up.
  Error Before() override { return Given() ? Defined().error() : nullptr; }

  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    at::Trail::Filter filter;
    filter.mutable_event_filter();
    if (Given()) {
      ORU_ASSIGN_OR_RETURN(at::Trail::PathFilter path_filter, Defined());
      *filter.mutable_path_filter() = std::move(path_filter);
    }
    return SetPart(request, "filter", filter);
  }

  std::vector<std::string> Paths() const override { return {"filter.path_filter", "filter.event_filter"}; }
  std::vector<std::pair<std::string, std::string>> Masks() const override {
    std::vector<std::pair<std::string, std::string>> masks;
    for (const auto& flag : Flags()) masks.emplace_back(flag, "filter.path_filter");
    return masks;
  }

 private:
  // Whether the request sets a path filter.
  bool Given() const { return always_ || AnyChanged(*fs_, Flags()); }

  static std::vector<std::string> Flags() {
    return {"filter-all-folder-id", "filter-all-cloud-id",         "filter-all-organisation-id",
            "filter-from-cloud-id", "filter-some-folder-ids",      "filter-from-organisation-id",
            "filter-some-cloud-ids"};
  }

  static at::Trail::PathFilterElement Any(const std::string& id, const std::string& type) {
    at::Trail::PathFilterElement element;
    auto* resource = element.mutable_any_filter()->mutable_resource();
    resource->set_id(id);
    resource->set_type(type);
    return element;
  }

  static at::Trail::PathFilterElement Some(const std::string& id, const std::string& type,
                                           const std::vector<std::string>& children, const std::string& child_type) {
    at::Trail::PathFilterElement element;
    auto* some = element.mutable_some_filter();
    some->mutable_resource()->set_id(id);
    some->mutable_resource()->set_type(type);
    for (const auto& child : children) *some->add_filters() = Any(child, child_type);
    return element;
  }

  fendral::errors::Result<at::Trail::PathFilter> Defined() const {
    ORU_RETURN_IF_ERROR(flags::ExactlyOneGroupChanged(*fs_, true,
                                                      {{"filter-all-folder-id"},
                                                       {"filter-all-cloud-id"},
                                                       {"filter-all-organisation-id"},
                                                       {"filter-from-cloud-id", "filter-some-folder-ids"},
                                                       {"filter-from-organisation-id", "filter-some-cloud-ids"}}));
    constexpr const char* kFolder = "resource-manager.folder";
    constexpr const char* kCloud = "resource-manager.cloud";
    constexpr const char* kOrganization = "organization-manager.organization";
    at::Trail::PathFilter filter;
    if (fs_->Changed("filter-all-folder-id")) {
      *filter.mutable_root() = Any(all_folder_, kFolder);
    } else if (fs_->Changed("filter-all-cloud-id")) {
      *filter.mutable_root() = Any(all_cloud_, kCloud);
    } else if (fs_->Changed("filter-all-organisation-id")) {
      *filter.mutable_root() = Any(all_organisation_, kOrganization);
    } else if (fs_->Changed("filter-from-cloud-id")) {
      *filter.mutable_root() = Some(from_cloud_, kCloud, some_folders_, kFolder);
    } else {
      *filter.mutable_root() = Some(from_organisation_, kOrganization, some_clouds_, kCloud);
    }
    return filter;
  }

  bool always_;
  std::string clouds_usage_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::string all_folder_, all_cloud_, all_organisation_, from_cloud_, from_organisation_;
  std::vector<std::string> some_folders_, some_clouds_;
};

std::string FileUsage() {
  return "Path to a file with a gRPC request to be executed, see proto files in the protobuf API specification: " +
         buildtype::GetParams().DocsBaseURL + "/api/zarvok/cloud/audittrails/v1/trail_service.proto";
}

std::vector<rc::Field> CommonRows(const std::string& description_usage) {
  return {{.flag = "description", .usage = description_usage},
          {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kTrailLabelsUsage},
          {.flag = "service-account-id", .usage = "Specifies the trail service account ID."}};
}

using rc::Leaf;

Command TrailCommand() {
  RegisterTables();
  const rc::Kind& kind = TrailKind();
  const rc::UseWords words = rc::OneWord("<TRAIL-ID|TRAIL-NAME>");
  const auto at_most_one = pkg::cmdline::MaximumNArgs(1);
  const std::string description_usage = "Specifies the textual description of the trail.";

  std::vector<rc::Field> update_rows = {{.flag = "new-name", .usage = "Specifies the new name of the trail.",
                                         .path = "name"}};
  for (auto& row : CommonRows(description_usage)) update_rows.push_back(row);

  return Command{
      .use = "trail",
      .short_help = "Manage trails",
      .sub_commands = rc::Joined<Command>({
          {
              Leaf("get " + words.many + rc::kGlobalFlags, "Show information about the specified trail", nullptr,
                   rc::Get(kind)),
              rc::ListLeaf("List trails",
                           rc::List(kind, {.items_field = "trails", .scope = {rc::ScopeSource::kFolder, "folder_id"}})),
              Leaf("create <TRAIL-NAME> [Flags...] [Global Flags...]", "Create the specified trail", at_most_one,
                   rc::Create(kind, {.name_usage = "A name of the trail.",
                                     .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                     .fields = CommonRows(description_usage),
                                     .extras = {std::make_shared<DestinationFlags>(true),
                                                std::make_shared<PathFilterFlags>(
                                                    true,
                                                    "Specifies a list of cloud IDs from which all default events "
                                                    "will be collected. Requires specifying "
                                                    "'filter-from-organisation-id'")},
                                     // The trail is printed as the operation answers it.
                                     .response = "",
                                     .request_file = FileUsage()})),
              rc::UpdateLeaf(
                  words, "Update the specified trail",
                  rc::InOrder(
                      rc::Update(
                          kind,
                          {.fields = update_rows,
                           .extras =
                               {std::make_shared<DestinationFlags>(false),
                                std::make_shared<PathFilterFlags>(
                                    false,
                                    "Specifies the list of cloud IDs from which all default events "
                                    "will be collected. Requires specifying "
                                    "'filter-from-organisation-id'")},
                           .any_response = true,
                           .request_file = FileUsage(),
                           .object_first = true}),
                      {rc::kOtherFlags, "id", "name", "async"})),
              rc::DeleteLeaf(words, "Delete the specified trail", rc::Delete(kind)),
              Leaf("list-operations " + words.one + " [Flags...] [Global Flags...]",
                   "List operations for the specified trail", at_most_one, rc::ListOperations(kind)),
          },
          rc::AccessBindingCommands(
              kind, {.object = words.one, .texts = rc::UsualAccessTexts("trail"), .paging = rc::Paging::kOnePage}),
      }),
  };
}

}  // namespace

const resolver::Description& TrailDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "trail", "Trail name.", "Trail id.", sdk::sdkresolvers::TrailResolver, resolver::TrailArgResolver));
  return *kDesc;
}

Command CMD() {
  return Command{
      .use = "audit-trails",
      .short_help = "Manage Audit Trails resources",
      .make_sub_commands = [] { return std::vector<Command>{TrailCommand()}; },
  };
}

}  // namespace cli::public_::audittrails
