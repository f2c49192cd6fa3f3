// The sink commands: destinations the logging service delivers entries to,
// an object storage bucket (--s3) or a data stream (--zvds).
#include <memory>

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/public/logging/logging.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/logging/v1/sink.pb.h"

namespace cli::public_::logging {

namespace {

using framework::Command;
namespace gp = ::google::protobuf;
namespace lg = ::zarvok::cloud::logging::v1;
namespace rc = resourcecmd;

// One shared instance, built on the first call and never freed. It stores the address of
// SinkDescription(), which is sound because that object is never freed either.
const rc::Kind& SinkKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &SinkDescription(),
      .service = "zarvok.cloud.logging.v1.SinkService",
      .id_field = "sink_id",
      .resource = "zarvok.cloud.logging.v1.Sink",
  };
  return *kKind;
}

// The SINK cell: the bucket and prefix, else the stream, else nothing.
std::string SinkDetail(const lg::Sink& sink) {
  // Bucket "logs" with prefix "app" gives "S3: logs/app". The slash is added even when the prefix
  // is empty, so the same bucket alone gives "S3: logs/".
  if (sink.has_s3()) return "S3: " + sink.s3().bucket() + "/" + sink.s3().prefix();
  if (sink.has_zvds()) return "ZVDS: " + sink.zvds().stream_name();
  return "";
}

// Sets the columns used when sinks are printed as a table. SinkCommand calls this before it builds
// any leaf.
void RegisterTables() {
  encoder::MustRegisterTableEncoder<lg::Sink>({
      {"ID", [](const lg::Sink& s) { return s.id(); }},
      {"NAME", [](const lg::Sink& s) { return s.name(); }},
      {"FOLDER_ID", [](const lg::Sink& s) { return s.folder_id(); }},
      {"SERVICE_ACCOUNT_ID", [](const lg::Sink& s) { return s.service_account_id(); }},
      {"SINK", SinkDetail},
  });
}

// One key=value spec of which the last use counts: the properties are
// string fields of one destination message.
class DestinationSpec : public flags::KeyValueCallback {
 public:
  // `name` is the key the user types inside the spec and `field` is the protobuf field it fills.
  // They are kept apart because they can differ in spelling, as stream-name and stream_name do.
  struct Property {
    std::string name;   // "stream-name"
    std::string field;  // "stream_name"
    std::string usage;
  };
  // The list must not be empty: Fill takes its first element as the required property.
  explicit DestinationSpec(std::vector<Property> properties) : properties_(std::move(properties)) {}

  // Starts a fresh Detail on each call, so values from an earlier binding never mix with those of
  // the next. This is what makes the last use replace the one before it instead of adding to it.
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override {
    bound_ = std::make_shared<Detail>();
    bound_->fs = fs;
    // Sized before the loop because StringVar is given the address of each element. Growing the
    // vector afterwards could move the strings and leave those addresses dangling.
    bound_->values.resize(properties_.size());
    for (size_t i = 0; i < properties_.size(); ++i) {
      fs->StringVar(&bound_->values[i], properties_[i].name, "", properties_[i].usage);
    }
  }
  // Only here does a binding become the result. A set that was bound but not parsed leaves parsed_
  // as it was, so given() stays false until a first spec has gone through.
  void FlagsParsed() override { parsed_ = bound_; }

  bool given() const { return parsed_ != nullptr; }
  // Fills `destination` from the last spec; its first property must have
  // been named ("flag 'bucket' should be set").
  fendral::errors::Error Fill(gp::Message& destination) const {
    // Dereferences parsed_, so callers must check given() first, as Apply does. The test is
    // whether the key was named in the spec, not whether its value is non-empty.
    ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*parsed_->fs, properties_.front().name));
    const gp::Reflection* r = destination.GetReflection();
    // Writes each property, including those the spec left out, which arrive as the empty default:
    // "bucket=logs" also sets prefix to "". Every `field` must name a singular string field of the
    // destination's message, since reflection does not tolerate a missing field or another type.
    for (size_t i = 0; i < properties_.size(); ++i) {
      r->SetString(&destination, destination.GetDescriptor()->FindFieldByName(properties_[i].field),
                   parsed_->values[i]);
    }
    return nullptr;
  }
  std::vector<std::string> Fields() const {
    std::vector<std::string> out;
    for (const auto& p : properties_) out.push_back(p.field);
    return out;
  }

 private:
  // Keeps the flag set together with the strings it writes into. Shared ownership lets parsed_
  // hold on to a finished spec while BindFlags gives bound_ a new one.
  struct Detail {
    std::shared_ptr<keyvalue::FlagSet> fs;
    std::vector<std::string> values;
  };
  std::vector<Property> properties_;
  std::shared_ptr<Detail> bound_;
  std::shared_ptr<Detail> parsed_;
};

// --s3 and --zvds into the request's `sink` oneof. A new sink needs a
// service account and exactly one destination, checked first; an update
// takes at most one, checked once the SDK is taken.
class Destination : public rc::Extra {
 public:
  Destination(bool create, std::string s3_usage, std::string zvds_usage)
      : create_(create), s3_usage_(std::move(s3_usage)), zvds_usage_(std::move(zvds_usage)) {}

  // Remembers the command's flag set for the later checks. Before and AfterSDK dereference fs_, so
  // binding must come first, and the flag set must outlive this object.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    flags::KeyValueFlagSetVar(fs, s3_, "s3", s3_usage_);
    flags::KeyValueFlagSetVar(fs, zvds_, "zvds", zvds_usage_);
  }

  // Checks for create only. The missing service account is reported ahead of a missing or doubled
  // destination, because the first failing check returns.
  fendral::errors::Error Before() override {
    if (!create_) return nullptr;
    // This flag is not bound here: it comes from the field list of the create command in
    // SinkCommand, and the two spellings must agree.
    ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, "service-account-id"));
    return flags::ExactlyOneFlagChanged(*fs_, {"s3", "zvds"});
  }
  // Create has already been checked more strictly in Before, so only update is checked here.
  // Giving neither flag is fine for an update, which may change just the name or labels.
  fendral::errors::Error AfterSDK() override {
    return create_ ? nullptr : flags::MaxOneFlagChanged(*fs_, {"s3", "zvds"});
  }

  // MutableMessage creates the submessage, which also selects that member of the oneof. The
  // earlier checks rule out both flags at once, so testing s3 first settles no real conflict. With
  // neither flag the request is left untouched.
  fendral::errors::Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
                               gp::Message& request) override {
    const gp::Reflection* r = request.GetReflection();
    const gp::Descriptor* d = request.GetDescriptor();
    if (s3_->given()) return s3_->Fill(*r->MutableMessage(&request, d->FindFieldByName("s3")));
    if (zvds_->given()) return zvds_->Fill(*r->MutableMessage(&request, d->FindFieldByName("zvds")));
    return nullptr;
  }

  // With the properties declared below, this yields s3.bucket, s3.prefix and zvds.stream_name.
  std::vector<std::string> Paths() const override {
    std::vector<std::string> out;
    for (const auto& f : s3_->Fields()) out.push_back("s3." + f);
    for (const auto& f : zvds_->Fields()) out.push_back("zvds." + f);
    return out;
  }
  // The pairs name the whole s3 or zvds message, not its single fields. That matches Fill, which
  // writes every property, so a prefix left out of an update's spec is sent as empty.
  std::vector<std::pair<std::string, std::string>> Masks() const override { return {{"s3", "s3"}, {"zvds", "zvds"}}; }

 private:
  // True for the create command, false for update; it decides which of the two check methods does
  // any work.
  bool create_;
  std::string s3_usage_;
  std::string zvds_usage_;
  // Not owned; null until BindFlags runs.
  pkg::cmdline::FlagSet* fs_ = nullptr;
  // The order matters: bucket comes first and is therefore required, while prefix may be left out.
  std::shared_ptr<DestinationSpec> s3_ = std::make_shared<DestinationSpec>(std::vector<DestinationSpec::Property>{
      {"bucket", "bucket", "Specifies storage bucket"}, {"prefix", "prefix", "Specifies prefix for storage objects"}});
  std::shared_ptr<DestinationSpec> zvds_ = std::make_shared<DestinationSpec>(
      std::vector<DestinationSpec::Property>{{"stream-name", "stream_name", "Specifies stream name"}});
};

}  // namespace

// Builds the whole sink subtree. Create and update each get their own Destination, since that
// object holds parsed flag state.
Command SinkCommand() {
  RegisterTables();
  const rc::Kind& kind = SinkKind();
  const rc::UseWords words = rc::NameOrID("SINK");
  const std::string tail = " [Flags...] [Global Flags...]";
  // Shared by list and create, which both work in a folder and send it as folder_id.
  const rc::Scope folder{rc::ScopeSource::kFolder, "folder_id"};
  Command sink{
      .use = "sink",
      .short_help = "Manage log groups",
      .sub_commands =
          {
              rc::GetLeaf(words, "Show information about the specified logging sink", rc::Get(kind), rc::kAllFlags),
              rc::ListLeaf("List log sinks",
                           rc::List(kind, {.items_field = "sinks", .scope = folder, .paging = rc::Paging::kTake}), tail,
                           AtMostNone()),
              Command{
                  .use = "create" + tail,
                  .short_help = "Create log sink",
                  .args = AtMostNone(),
                  .bind_runner = rc::Create(
                      kind, {.name_usage = "Sink name.",
                             .scope = folder,
                             .fields = {{.flag = "description", .usage = "Sink description."},
                                        {.flag = "labels",
                                         .type = rc::ValueType::kStringMap,
                                         .usage = "List of label KEY=VALUE pairs to add."},
                                        {.flag = "service-account-id", .usage = "Service account ID"}},
                             .extras = {std::make_shared<Destination>(true, "Storage sink parameters",
                                                                      "Zvds sink parameters")}}),
              },
              rc::UpdateLeaf(words, "Update log sink",
                  rc::Update(
                      kind, {.fields = {{.flag = "new-name", .usage = "New sink name.", .path = "name"},
                                        {.flag = "description", .usage = "New sink description."},
                                        {.flag = "labels",
                                         .type = rc::ValueType::kStringMap,
                                         .usage = "List of label KEY=VALUE pairs to replace existing labels."},
                                        {.flag = "service-account-id", .usage = "New service account ID"}},
                             .extras = {std::make_shared<Destination>(false, "New storage sink parameters",
                                                                      "New zvds sink parameters")},
                             .object_first = true})),
              Command{
                  .use = "delete " + words.one + tail,
                  .short_help = "Delete log sink",
                  .args = AtMostOne(),
                  .bind_runner = rc::Delete(kind, {.response = rc::kEmptyResponse}),
              },
              Command{
                  .use = "list-operations " + words.one + tail,
                  .short_help = "List sink operations",
                  .args = AtMostOne(),
                  .bind_runner = rc::ListOperations(kind, "", rc::Paging::kTake),
              },
          },
  };
  // The texts speak of a log group, as the service's own pages do.
  const std::string set_help =
      "Set access bindings for the specified log group and delete all existing access bindings if there were any";
  // These commands come ready made as a list, so they are appended after the literal above and
  // follow list-operations in the subtree.
  for (auto& c : rc::AccessBindingCommands(kind, {.object = words.one,
                                                 .texts = {.list = "List log group access bindings",
                                                          .set = set_help,
                                                          .add = "Add access binding for the specified sink",
                                                          .remove = "Rempve access binding from the specified sink"},
                                                 .paging = rc::Paging::kTake})) {
    sink.sub_commands.push_back(std::move(c));
  }
  return sink;
}

}  // namespace cli::public_::logging
