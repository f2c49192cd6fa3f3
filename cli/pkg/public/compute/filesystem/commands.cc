// The `filesystem` subgroup: zonal filesystems of a type, size and block size
// that instances attach.

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/compute/common/access_bindings.h"
#include "cli/pkg/public/compute/common/grouping.h"
#include "cli/pkg/public/compute/compute.h"
#include "cli/pkg/public/compute/filesystem/filesystem.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/compute/v1/filesystem_service.pb.h"

namespace cli::public_::compute::filesystem {

namespace {

namespace rc = resourcecmd;
using framework::Command;
using ::zarvok::cloud::compute::v1::CreateFilesystemRequest;
using ::zarvok::cloud::compute::v1::Filesystem;

constexpr const char* kNewSizeUsage = "A new size of the filesystem.";

const rc::Kind& Kind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &Description(),
      .service = "zarvok.cloud.compute.v1.FilesystemService",
      .id_field = "filesystem_id",
      .resource = "zarvok.cloud.compute.v1.Filesystem",
  };
  return *kKind;
}

void RegisterTable() {
  encoder::MustRegisterTableEncoder<Filesystem>({
      {"ID", [](const Filesystem& f) { return f.id(); }},
      {"NAME", [](const Filesystem& f) { return f.name(); }},
      {"SIZE", [](const Filesystem& f) { return std::to_string(f.size()); }},
      {"ZONE", [](const Filesystem& f) { return f.zone_id(); }},
      {"STATUS", [](const Filesystem& f) { return f.status(); }},
      {"DESCRIPTION", [](const Filesystem& f) { return f.description(); }},
  });
}

// The zone comes first (--zone, else the profile's), then the type and the
// sizes are checked; no --size gives the default size.
fendral::errors::Error PrepareCreate(google::protobuf::Message& message, const config::Config& config,
                                     framework::Deps& deps) {
  auto& request = common::Typed<CreateFilesystemRequest>(message);
  request.set_zone_id(config.ZoneWithFallbacks(request.zone_id(), deps.Log().get()));
  if (request.type_id().empty()) return framework::clierrors::New("filesystem type (--type) must be specified");
  if (request.size() < 0) return framework::clierrors::New("filesystem size must be positive");
  if (request.size() == 0) request.set_size(DefaultSize);
  if (request.block_size() < 0) return framework::clierrors::New("filesystem block size must be positive");
  return {};
}

// Resize: an update of the size alone under the mask "size", which must be
// given and not 0; the check comes before the profile is read.
class ResizeCmd : public framework::BindRunner, public rc::Described {
 public:
  explicit ResizeCmd(const rc::Kind& kind)
      : update_(rc::InOrder(rc::Update(kind, {.fields = {{.flag = "size",
                                                          .type = rc::ValueType::kBytes,
                                                          .usage = kNewSizeUsage}}}),
                            {"id", "name", "async"})) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    update_->BindFlags(fs);
    size_ = fs.Lookup("size");
  }

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    if (size_->value->String() == "0B") return framework::clierrors::New("argument --size must be specified");
    return update_->Run(ctx, deps, args);
  }

  std::vector<rc::MethodUse> Uses() const override { return dynamic_cast<const rc::Described&>(*update_).Uses(); }

 private:
  std::shared_ptr<framework::BindRunner> update_;
  const pkg::cmdline::Flag* size_ = nullptr;
};

}  // namespace

Command CMD() {
  RegisterTable();
  const rc::Kind& kind = Kind();
  const common::Grouping g{kind, "FILESYSTEM"};
  return Command{
      .use = "filesystem",
      .aliases = {"filesystems"},
      .short_help = "Manage filesystems",
      .sub_commands = common::WithAccessBindings(
          {
              g.Get("Show information about the specified filesystem", /*more=*/false),
              g.List("List filesystems", "filesystems"),
              g.ListOperations("List operations for the specified filesystem"),
              g.Create(
                  "Create a filesystem",
                  rc::Create(
                      kind,
                      {.name_usage = "A name of the filesystem.",
                       .scope = {rc::ScopeSource::kFolder, "folder_id"},
                       .fields = {{.flag = "description",
                                   .usage = "Specifies a textual description of the filesystem."},
                                  {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage},
                                  {.flag = "zone", .usage = "The zone of the filesystem to create.", .path = "zone_id"},
                                  {.flag = "type",
                                   .usage = "Specifies the type of the filesystem to create.",
                                   .path = "type_id"},
                                  {.flag = "size",
                                   .type = rc::ValueType::kBytes,
                                   .usage = "Specifies the size of the filesystem in bytes. You can also use K and M "
                                            "suffixes."},
                                  {.flag = "block-size",
                                   .type = rc::ValueType::kBytes,
                                   .usage =
                                       "Specifies the block size of the filesystem in bytes. You can also use K and M "
                                       "suffixes."}},
                       .prepare = PrepareCreate})),
              g.Delete("Delete the specified filesystem"),
              g.Update("Update the specified filesystem", "A new name of the filesystem.",
                       "Specifies a textual description of the filesystem.",
                       {{.flag = "size", .type = rc::ValueType::kBytes, .usage = kNewSizeUsage}}),
              Command{
                  .use = "resize <FILESYSTEM-NAME>|<FILESYSTEM-ID> --size <SIZE> [Global Flags...]",
                  .short_help = "Resize the specified filesystem",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = std::make_shared<ResizeCmd>(kind),
              },
              g.AddLabels("Add labels to specified filesystem"),
              g.RemoveLabels("Remove labels from specified filesystem"),
          },
          kind, "FILESYSTEM", "filesystem"),
  };
}

}  // namespace cli::public_::compute::filesystem
