// The image subgroup: disk images of the folder, created from another image,
// a family, a snapshot, a disk or an object-storage file.
#include <fmt/format.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/compute/common/access_bindings.h"
#include "cli/pkg/public/compute/compute.h"
#include "cli/pkg/public/compute/imagefolder/image_folder.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/gen/compute/compute.h"
#include "sdk/sdk.h"
#include "sdk/sdkresolvers/base_resolver.h"
#include "sdk/sdkresolvers/image_by_family.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/compute/v1/image.pb.h"
#include "zarvok/cloud/compute/v1/image_service.oru.pb.h"

namespace cli::public_::compute {

namespace {

using framework::Args;
using framework::Command;
using framework::Context;
using framework::Deps;
using fendral::errors::Error;
using fendral::errors::Result;
using ::zarvok::cloud::compute::v1::Image;
using ::zarvok::cloud::compute::v1::ImageServiceClient;
using ::zarvok::cloud::compute::v1::Os;
namespace clierrors = framework::clierrors;
namespace rc = resourcecmd;
namespace sr = sdk::sdkresolvers;

// ImageKind() passes this name to the shared commands and Method() puts it in front of an RPC's
// name, so the whole image group spells the service one way.
constexpr char kService[] = "zarvok.cloud.compute.v1.ImageService";
constexpr char kDescriptionUsage[] = "Specifies a textual description of the image.";

// Turns an RPC's short name into its full one: "Create" becomes
// "zarvok.cloud.compute.v1.ImageService.Create".
std::string Method(const char* name) { return fmt::format("{}.{}", kService, name); }

// What the shared get, list, update, delete, label and operation commands are told about images.
// It is built on the first call and never deleted, so the reference stays valid until the process
// exits, whoever keeps it.
const rc::Kind& ImageKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &ImageDescription(),
      .service = kService,
      .id_field = "image_id",
      .resource = "zarvok.cloud.compute.v1.Image",
  };
  return *kKind;
}

// Ties the Image message to its table columns. ImageCMD() calls this before it builds the commands
// whose results are images.
void RegisterImageTable() {
  encoder::MustRegisterTableEncoder<Image>({
      {"ID", [](const Image& i) { return i.id(); }},
      {"NAME", [](const Image& i) { return i.name(); }},
      {"FAMILY", [](const Image& i) { return i.family(); }},
      {"PRODUCT IDS", encoder::CommaSeparated<Image>([](const Image& i) {
         // product_ids is a repeated field, so it is copied into a vector for CommaSeparated to
         // turn into one cell.
         return std::vector<std::string>(i.product_ids().begin(), i.product_ids().end());
       })},
      {"STATUS", [](const Image& i) { return i.status(); }},
  });
}

// The sources of a new image, in the order the exactly-one rule lists them.
const std::vector<std::string>& SourceFlags() {
  // Each name here must be bound in ImageCreate::BindFlags and have a branch in SetSource. A
  // source flag left out of this list would not be counted by Validate, so it could be given
  // beside another source.
  static const std::vector<std::string>* const kFlags = new std::vector<std::string>{
      "source-image-name",  "source-image-id",  "source-family",  "source-snapshot-name",
      "source-snapshot-id", "source-disk-name", "source-disk-id", "source-uri"};
  return *kFlags;
}

// Create in four steps: Validate checks the combination of flags, Run fills the request, SetSource
// writes the source or returns a resolver for it, and the waiter takes the call's result. Plain
// fields come from the rows_ table; flags that need a decision are bound by hand.
class ImageCreate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // Kept because Validate and SetSource ask which flags were given, which the bound strings
    // alone cannot tell: an empty string may be a default or the user's value.
    flag_set_ = &fs;
    name_.BindFlags(fs, "A name of the image.");
    rows_.BindFlags(fs, Method("Create"));
    flags::CommandLineFlags flags(fs);
    flags::EnumVar(flags, &os_type_, "os-type", Os::TYPE_UNSPECIFIED, "OS type (optional).");
    fs.String(&source_image_name_, "source-image-name", "", "", "A source image used to create the image.");
    fs.String(&source_image_id_, "source-image-id", "", "", "An ID of the source image used to create the image.");
    fs.String(&source_family_, "source-family", "", "", "The family of the source image.");
    fs.String(&source_snapshot_name_, "source-snapshot-name", "", "", "A source snapshot to create the image from.");
    fs.String(&source_snapshot_id_, "source-snapshot-id", "", "",
              "An ID of the source snapshot to create the image from.");
    fs.String(&source_disk_name_, "source-disk-name", "", "", "A source disk to create the image from.");
    fs.String(&source_disk_id_, "source-disk-id", "", "", "An ID of the source disk to create the image from.");
    fs.String(&source_uri_, "source-uri", "", "",
              "The full Zarvok Object Storage URI where the disk image is stored.");
    // The prefix makes the flag "--source-image-folder-id". BindFlags also stores that name, and
    // Validate reads it back through Flags(), so binding has to come first.
    image_folder_.BindFlags(fs, "source-image");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    // Flag mistakes are reported before the SDK or the config is asked for, so a bad combination
    // fails without needing either.
    ORU_RETURN_IF_ERROR(Validate());
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    // Parse receives the positional arguments, so it has to run before Value() is read for the
    // request.
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    ::zarvok::cloud::compute::v1::CreateImageRequest request;
    request.set_folder_id(config.FolderID);
    request.set_name(name_.Value());
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    // mutable_os() would create the os submessage even if nothing were then set in it. Calling it
    // only for a given type leaves os absent from the request otherwise.
    if (os_type_ != Os::TYPE_UNSPECIFIED) request.mutable_os()->set_type(os_type_);
    // A null result means the source is already in the request and no lookup is needed. Otherwise
    // the resolver holds a pointer into request, so request must stay alive and in place until
    // ResolveAll has written the id, and Create must not be sent before that.
    if (resolver::ResolverPtr r = SetSource(request, config.FolderID)) {
      std::vector<resolver::ResolverPtr> resolvers;
      resolvers.push_back(std::move(r));
      ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    }
    auto waiter = syncer_.Sync(ctx, deps);
    // The result of Create goes to the waiter unopened, so a failed call reaches Wait as its error
    // and needs no check here.
    return waiter.Wait(sdk->Compute().Image().Create(ctx, request));
  }

  // Names the RPC and the request fields the command can set. The eight source flags add only four
  // fields, image_id, snapshot_id, disk_id and uri, because names and the family end up as ids. A
  // field newly set by hand in Run or SetSource has to be added to this list.
  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{.method = Method("Create"),
                      .request_fields = {"folder_id", "name", "os.type", "image_id", "snapshot_id", "disk_id", "uri"},
                      .typed_fields = rows_.Typed()};
    // Paths from the rows_ table are appended here, so a new row needs no edit of the fixed list
    // above.
    for (const auto& path : rows_.Paths()) use.request_fields.push_back(path);
    return {use};
  }

 private:
  // Two rules: exactly one source, and the image folder flag only beside a source that is looked
  // up in that folder. For example, "--source-disk-id" with "--source-image-folder-id" passes the
  // first check, is not caught by the image id check, and fails the last one because neither an
  // image name nor a family was given.
  Error Validate() const {
    ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(*flag_set_, SourceFlags()));
    if (!flag_set_->Changed(image_folder_.Flags()[0])) return nullptr;
    // An id needs no folder to be found. The check further down would refuse this pair too, but
    // its message would ask for a name or a family instead of saying that the folder flag can go.
    if (flag_set_->Changed("source-image-id")) {
      return clierrors::New(
          "flag '--source-image-id' cannot be used with '--source-image-folder-id'. Please remove "
          "'--source-image-folder-id' because '--source-image-id' is sufficient.");
    }
    // The first check has already ruled out two sources, so this one fails just when the source is
    // a snapshot, a disk or a URI. The folder flag is then added to the message to show what made
    // the name or family necessary.
    if (Error err = flags::ExactlyOneFlagChanged(*flag_set_, {"source-image-name", "source-family"})) {
      return clierrors::AddToMessage(err, "in order to specify {}", flags::FormatFlagSequence("", image_folder_.Flags()));
    }
    return nullptr;
  }

  // Sets the request's source; the resolver returned, if any, fills in its id.
  resolver::ResolverPtr SetSource(::zarvok::cloud::compute::v1::CreateImageRequest& request,
                                  const std::string& profile_folder) {
    // The fallback tests for an empty value, not for Changed, so the folder flag given as an empty
    // string also means the profile's folder.
    const std::string image_folder = image_folder_.ID().empty() ? profile_folder : image_folder_.ID();
    const auto& fs = *flag_set_;
    // The order of the branches does not affect the result, since Validate has let exactly one
    // source through. SetSource therefore must not be called before Validate.
    if (fs.Changed("source-image-id")) {
      request.set_image_id(source_image_id_);
    } else if (fs.Changed("source-image-name")) {
      return sr::ImageResolver(source_image_name_, {sr::Out(request.mutable_image_id()), sr::FolderID(image_folder)});
    } else if (fs.Changed("source-family")) {
      // A family is also resolved into image_id, so the request carries the id of one image and
      // not the family's name.
      return sr::ImageByFamilyResolver(source_family_,
                                       {sr::Out(request.mutable_image_id()), sr::FolderID(image_folder)});
    } else if (fs.Changed("source-snapshot-id")) {
      request.set_snapshot_id(source_snapshot_id_);
    } else if (fs.Changed("source-snapshot-name")) {
      // Snapshots and disks are looked up in the profile's folder, never in image_folder; Validate
      // refuses the image folder flag for them.
      return sr::SnapshotResolver(source_snapshot_name_,
                                  {sr::Out(request.mutable_snapshot_id()), sr::FolderID(profile_folder)});
    } else if (fs.Changed("source-disk-id")) {
      request.set_disk_id(source_disk_id_);
    } else if (fs.Changed("source-disk-name")) {
      return sr::DiskResolver(source_disk_name_, {sr::Out(request.mutable_disk_id()), sr::FolderID(profile_folder)});
    } else if (fs.Changed("source-uri")) {
      request.set_uri(source_uri_);
    }
    // Reached when an id or a URI was copied straight into the request; Run then skips ResolveAll.
    return nullptr;
  }

  // Not owned, and null until BindFlags runs. Validate and SetSource dereference it unchecked, so
  // the flag set has to outlive Run.
  pkg::cmdline::FlagSet* flag_set_ = nullptr;
  argname::ArgName name_;
  // Flags that are copied to the request without any decision, each with the type its text is read
  // as. Adding a row is enough to bind the flag, apply it in Run and report it in Uses().
  rc::pieces::FieldValues rows_{
      {{.flag = "description", .usage = kDescriptionUsage},
       {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage},
       {.flag = "family", .usage = "The family of the image."},
       {.flag = "min-disk-size",
        .type = rc::ValueType::kGigabytes,
        .usage = "Specify minimum size of the disk which will be created from this image."},
       {.flag = "product-ids",
        .type = rc::ValueType::kStringPerUse,
        .usage = "A list of product license IDs. Used for billing purposes."},
       {.flag = "pooled", .type = rc::ValueType::kBool, .usage = "Create image pool for this image."}}};
  // The unspecified value doubles as "not given", which is what Run tests for.
  Os::Type os_type_ = Os::TYPE_UNSPECIFIED;
  // Each is read only in the SetSource branch for its own flag, so the empty defaults never reach
  // the request.
  std::string source_image_name_, source_image_id_, source_family_, source_snapshot_name_, source_snapshot_id_,
      source_disk_name_, source_disk_id_, source_uri_;
  imagefolder::ImageFolder image_folder_;
  opwait::Syncer syncer_ = opwait::Syncer::For<Image>();
};

// Reads the latest image of a family in the profile's folder. The reply is the image itself and
// not an operation, so there is no syncer and nothing to wait for.
class ImageGetFromFamily : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet&) override {}

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ::zarvok::cloud::compute::v1::GetImageLatestByFamilyRequest request;
    request.set_folder_id(config.FolderID);
    // The index relies on the ExactArgs(1) rule that ImageCMD() sets on this command; loosening
    // that rule would need a check here.
    request.set_family(args.at(0));
    ORU_ASSIGN_OR_RETURN(Image image, sdk->Compute().Image().GetLatestByFamily(ctx, request));
    return encoder::Value::Of(image);
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Method("GetLatestByFamily"), .request_fields = {"folder_id", "family"}}};
  }
};

}  // namespace

// Registers the table, then builds the group. Most subcommands are shared runners given
// ImageKind(); only create and get-latest-from-family have classes of their own here.
Command ImageCMD() {
  RegisterImageTable();
  const rc::Kind& kind = ImageKind();
  const rc::UseWords words = rc::NameOrID("IMAGE");
  // add-labels and remove-labels share one runner, told apart by the true or false passed to
  // rc::Labels, so swapping the two values would swap the commands. The finished list goes through
  // WithAccessBindings with the same kind.
  return Command{
      .use = "image",
      .aliases = {"images"},
      .short_help = "Manage images",
      .sub_commands = common::WithAccessBindings(
          {
              rc::GetLeaf(words, "Show information about the specified image", rc::Get(kind)),
              rc::ListLeaf("List images",
                           rc::List(kind, {.items_field = "images", .scope = {rc::ScopeSource::kFolder, "folder_id"}})),
              Command{
                  .use = "get-latest-from-family <IMAGE-FAMILY> [Global Flags...]",
                  .short_help = "Show information about the latest image that is part of an image family",
                  .args = pkg::cmdline::ExactArgs(1),
                  .bind_runner = std::make_shared<ImageGetFromFamily>(),
              },
              rc::CreateLeaf(words, "Create an image", std::make_shared<ImageCreate>()),
              rc::UpdateLeaf(words, "Update the specified image",
                  rc::InOrder(
                      rc::Update(
                          kind,
                          {.fields = {{.flag = "new-name", .usage = "A new name of the image.", .path = "name"},
                                      {.flag = "description", .usage = kDescriptionUsage},
                                      {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage}}}),
                      {"id", "name", "async"})),
              Command{
                  .use = "add-labels " + words.one + " --labels KEY=VALUE[,KEY=VALUE...] [Flags...] [Global Flags...]",
                  .short_help = "Add labels to specified image",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(kind, true),
              },
              Command{
                  .use = "remove-labels " + words.one + " --labels KEY,[KEY...] [Flags...] [Global Flags...]",
                  .short_help = "Remove labels from specified image",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(kind, false),
              },
              rc::DeleteLeaf(words, "Delete the specified image", rc::Delete(kind)),
              Command{
                  .use = "list-operations " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "List operations for the specified image",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::ListOperations(kind),
              },
          },
          kind, "IMAGE", "image"),
  };
}

}  // namespace cli::public_::compute
