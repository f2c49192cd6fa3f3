// container image: docker images, their vulnerability scans and what the
// scans found. Images and scan results are named by id alone.
#include <fmt/format.h>

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/keyvalue/spec_reader.h"
#include "cli/pkg/public/container/container.h"
#include "cli/pkg/public/container/names.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/gen/containerregistry/containerregistry.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/containerregistry/v1/image.pb.h"
#include "zarvok/cloud/containerregistry/v1/scanner.pb.h"
#include "zarvok/cloud/containerregistry/v1/scanner_service.oru.pb.h"

namespace cli::public_::container {

namespace {

constexpr char kScannerService[] = "zarvok.cloud.containerregistry.v1.ScannerService";

constexpr char kImageUsage[] = "Image id.";

// The static reference makes IdOnlyKind run once, on the first call; C++ guards that
// initialisation against concurrent callers. Later calls return the same object.
const rc::Kind& ImageKind() {
  static const rc::Kind& kKind = IdOnlyKind("image", kImageUsage, "zarvok.cloud.containerregistry.v1.ImageService",
                                            "image_id", "zarvok.cloud.containerregistry.v1.Image");
  return kKind;
}

// Scan starts on an image and answers with its result.
const rc::Kind& ImageScanKind() {
  // Same argument and id field as ImageKind, but the service is the scanner's and the resource is
  // a scan result, so the scan command cannot reuse ImageKind.
  static const rc::Kind& kKind = IdOnlyKind("image", kImageUsage, kScannerService, "image_id",
                                            "zarvok.cloud.containerregistry.v1.ScanResult");
  return kKind;
}

const rc::Kind& ScanResultKind() {
  static const rc::Kind& kKind = IdOnlyKind("scan-result", "Scan result id.", kScannerService, "scan_result_id",
                                            "zarvok.cloud.containerregistry.v1.ScanResult");
  return kKind;
}

// The counts above zero, most severe first: "critical:2, low:7".
std::string VulnerabilitySummary(const cr::VulnerabilityStats& stats) {
  std::vector<std::string> parts;
  // The order of this list is the order of the output. With high 3, negligible 1 and the rest 0,
  // the parts "high:3" and "negligible:1" are joined as "high:3, negligible:1".
  for (const auto& [word, count] : {std::pair{"critical", stats.critical()}, std::pair{"high", stats.high()},
                                    std::pair{"medium", stats.medium()}, std::pair{"low", stats.low()},
                                    std::pair{"negligible", stats.negligible()},
                                    std::pair{"undefined", stats.undefined()}}) {
    // Zero counts add no part, so a scan result whose stats are unset or all zero gives an empty
    // cell rather than a row of zeros.
    if (count > 0) parts.push_back(std::string(word) + ":" + std::to_string(count));
  }
  return fmt::format("{}", fmt::join(parts, ", "));
}

// ImageCommand calls this before it builds the commands, so that the values returned by Run have
// columns for table output. Each message type gets one encoder, and the columns appear in the
// order of its list.
void RegisterImageTables() {
  encoder::MustRegisterTableEncoder<cr::Image>({
      {"ID", [](const cr::Image& i) { return i.id(); }},
      {"CREATED", encoder::AsTimestamp(&cr::Image::created_at)},
      {"NAME", [](const cr::Image& i) { return i.name(); }},
      {"TAGS", [](const cr::Image& i) { return fmt::format("{}", fmt::join(i.tags(), ", ")); }},
      {"COMPRESSED SIZE", encoder::AsHumanReadableSize(&cr::Image::compressed_size)},
  });
  encoder::MustRegisterTableEncoder<cr::ScanResult>({
      {"ID", [](const cr::ScanResult& r) { return r.id(); }},
      {"IMAGE", [](const cr::ScanResult& r) { return r.image_id(); }},
      {"SCANNED AT", encoder::AsTimestamp(&cr::ScanResult::scanned_at)},
      {"STATUS", [](const cr::ScanResult& r) { return r.status(); }},
      {"VULNERABILITIES", [](const cr::ScanResult& r) { return VulnerabilitySummary(r.vulnerabilities()); }},
  });
  // Turns an accessor of PackageVulnerability into a column function. The accessor is captured by
  // value because the column functions outlive this call.
  const auto of_package = [](auto get) {
    return [get](const cr::Vulnerability& v) -> std::string {
      // Without package details the seven package columns are blank and only SEVERITY is filled.
      return v.has_package() ? std::string((v.package().*get)()) : "";
    };
  };
  encoder::MustRegisterTableEncoder<cr::Vulnerability>({
      {"SEVERITY", [](const cr::Vulnerability& v) { return v.severity(); }},
      {"NAME", of_package(&cr::PackageVulnerability::name)},
      {"ORIGIN", of_package(&cr::PackageVulnerability::origin)},
      {"TYPE", of_package(&cr::PackageVulnerability::type)},
      {"PACKAGE", of_package(&cr::PackageVulnerability::package)},
      {"VERSION", of_package(&cr::PackageVulnerability::version)},
      {"FIXED BY", of_package(&cr::PackageVulnerability::fixed_by)},
      {"LINK", of_package(&cr::PackageVulnerability::link)},
  });
}

// The scan lists and the last scan of an image, whose flag checks come
// before anything else and whose --filter is sent trimmed.
class ScanListCmd : public framework::BindRunner, public rc::Described {
 public:
  // Chosen once at construction; it decides which flags are bound, what Check demands, which call
  // Run makes and what Uses reports, so a new mode has to be handled in each of them.
  enum class Mode { kLast, kResults, kVulnerabilities };
  explicit ScanListCmd(Mode mode) : mode_(mode) {}

  // The flag set is kept because Check later asks it which flags were given, so BindFlags has to
  // run before Run.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    // Vulnerabilities belong to a scan result, while the other two modes start from an image, so a
    // mode binds just one of the two id flags.
    if (mode_ == Mode::kVulnerabilities) {
      fs.String(&scan_result_id_, "scan-result-id", "", "", "Scan result id.");
    } else {
      fs.String(&image_id_, "image-id", "", "", "Image id.");
    }
    // Only the list of scan results can be narrowed by repository. repository_ stays null in the
    // other modes, so only the kResults branch of Run may use it.
    if (mode_ == Mode::kResults) {
      flags::CommandLineFlags flags(fs);
      repository_ = RepositoryDescription().BindFlag(flags);
    }
    // A single result has nothing to page or filter; limit_ and filter_ keep their defaults and
    // are not sent.
    if (mode_ == Mode::kLast) return;
    fs.Int64(&limit_, "limit", "", 1000, "The maximum number of items to list.");
    fs.String(&filter_, "filter", "", "",
              mode_ == Mode::kResults ? "Filter by status." : "Filter by severity.");
  }

  // Check runs first, so a bad flag combination fails before the SDK or the config is asked for.
  // After that each mode fills its own request, makes one service call for it and returns the
  // reply as a single value or as a list.
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args&) override {
    ORU_RETURN_IF_ERROR(Check());
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    auto client = sdk->ContainerRegistry().Scanner();
    // Trimmed once for both list modes; a filter of spaces alone becomes empty.
    const std::string filter(keyvalue::TrimSpace(filter_));
    switch (mode_) {
      case Mode::kLast: {
        cr::GetLastScanResultRequest request;
        request.set_image_id(image_id_);
        ORU_ASSIGN_OR_RETURN(auto result, client.GetLast(ctx, request));
        return encoder::Value::Of(result);
      }
      case Mode::kResults: {
        ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
        std::vector<resolver::ResolverPtr> resolvers;
        // Optional, because the user may have given only --image-id, in which case there is no
        // repository to resolve.
        resolvers.push_back(repository_->Resolver(config, {resolver::Optional()}));
        ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
        cr::ListScanResultsRequest request;
        // One field is set, never both, in line with Check. With --repository-name b the request
        // carries the id that ResolveAll found for b.
        if (!image_id_.empty()) {
          request.set_image_id(image_id_);
        } else {
          request.set_repository_id(repository_->ID());
        }
        // --limit is the page size of a single request: --limit 50 asks for up to 50 results, and
        // no further page is fetched.
        request.set_page_size(limit_);
        request.set_filter(filter);
        ORU_ASSIGN_OR_RETURN(auto reply, client.List(ctx, request));
        return encoder::Value::List(
            std::vector<cr::ScanResult>(reply.scan_results().begin(), reply.scan_results().end()));
      }
      case Mode::kVulnerabilities: {
        cr::ListVulnerabilitiesRequest request;
        request.set_scan_result_id(scan_result_id_);
        request.set_page_size(limit_);
        request.set_filter(filter);
        ORU_ASSIGN_OR_RETURN(auto reply, client.ListVulnerabilities(ctx, request));
        return encoder::Value::List(
            std::vector<cr::Vulnerability>(reply.vulnerabilities().begin(), reply.vulnerabilities().end()));
      }
    }
    return encoder::Value();
  }

  // Describes the calls Run makes without making them. The request fields must match the setters
  // used for the mode, and .listed names the reply field whose items Run returns.
  std::vector<rc::MethodUse> Uses() const override {
    const std::string service = kScannerService;
    switch (mode_) {
      case Mode::kLast:
        return {{.method = service + ".GetLast", .request_fields = {"image_id"}}};
      case Mode::kResults:
        return {{.method = service + ".List",
                 .request_fields = {"image_id", "repository_id", "page_size", "filter"},
                 .reply_fields = {"scan_results"},
                 .fills = {{"filter", "filter"}},
                 .listed = "scan_results"}};
      case Mode::kVulnerabilities:
        return {{.method = service + ".ListVulnerabilities",
                 .request_fields = {"scan_result_id", "page_size", "filter"},
                 .reply_fields = {"vulnerabilities"},
                 .fills = {{"filter", "filter"}},
                 .listed = "vulnerabilities"}};
    }
    return {};
  }

 private:
  // The modes that need one id test its value, so an empty --image-id is refused like a missing
  // one in kLast. kResults asks which flags were given instead, because it has to choose between
  // an image and a repository before a name is resolved.
  fendral::errors::Error Check() const {
    switch (mode_) {
      case Mode::kLast:
        if (image_id_.empty()) return framework::clierrors::New("--image-id should be specified");
        return nullptr;
      case Mode::kVulnerabilities:
        if (scan_result_id_.empty()) return framework::clierrors::New("--scan-result-id should be specified");
        return nullptr;
      case Mode::kResults: {
        const bool image = fs_->Changed("image-id");
        const bool repository = fs_->Changed("repository-id") || fs_->Changed("repository-name");
        if (!image && !repository) {
          return framework::clierrors::New(
              "one of --image-id, --repository-id or --repository-name should be specified");
        }
        // For example, --image-id a with --repository-id b stops here, while --image-id a alone
        // goes through.
        if (image && repository) {
          return framework::clierrors::New(
              "--image-id and --repository-name (or --repository-id) flags can't be used at the same time");
        }
        return nullptr;
      }
    }
    return nullptr;
  }

  Mode mode_;
  // Not owned; null until BindFlags.
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::string image_id_;
  std::string scan_result_id_;
  // Set by BindFlags in kResults mode; its ID is read after ResolveAll.
  std::shared_ptr<resolver::Flag> repository_;
  int64_t limit_ = 1000;
  std::string filter_;
};

}  // namespace

// Assembles the image command group. Commands that need only a kind use the generic runners; the
// three with flag checks of their own each get a ScanListCmd in the fitting mode.
Command ImageCommand() {
  RegisterImageTables();
  // A lambda, so that each command gets its own argument check object.
  const auto at_most_one = [] { return pkg::cmdline::MaximumNArgs(1); };
  using Mode = ScanListCmd::Mode;
  // The image list is scoped to the folder and its registry reference is optional, so no registry
  // has to be named; --repository-name is a plain request field, not a resolved reference. The
  // scan command uses ImageScanKind because its method belongs to the scanner service, although
  // its argument is an image id.
  return Command{
      .use = "image",
      .aliases = {"images", "img"},
      .short_help = "Manage Docker images.",
      .sub_commands =
          {
              Command{
                  .use = "get <IMAGE-ID> [<IMAGE-ID>...] [Global Flags...]",
                  .aliases = {"describe", "show"},
                  .short_help = "Get information about a Docker image.",
                  .bind_runner = rc::Get(ImageKind()),
              },
              Command{
                  .use = "list --registry-name <REGISTRY-NAME>|--registry-id <REGISTRY-ID> --repository-name "
                         "<REPOSITORY-NAME> [Flags...] [Global Flags...]",
                  .short_help = "List Docker images.",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = rc::InOrder(rc::List(ImageKind(),
                                                      {.items_field = "images",
                                                       .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                                       .references = {{.description = &RegistryDescription(),
                                                                       .path = "registry_id",
                                                                       .optional = true}},
                                                       .fields = {{.flag = "repository-name",
                                                                   .usage = "Repository name"}},
                                                       .paging = rc::Paging::kOnePage}),
                                             {"registry-id", "registry-name", "repository-name"}),
              },
              Command{
                  .use = "delete <IMAGE-ID> [<IMAGE-ID>...] [Global Flags...]",
                  .short_help = "Delete a Docker image.",
                  .bind_runner = rc::Delete(ImageKind()),
              },
              Command{
                  .use = "scan <IMAGE-ID> [Flags...] [Global Flags...]",
                  .short_help = "[PREVIEW] Start scan of Docker image for vulnerabilities.",
                  .args = at_most_one(),
                  .bind_runner = rc::Action(ImageScanKind(), {.method = "Scan",
                                                              .response = "zarvok.cloud.containerregistry.v1.ScanResult"}),
              },
              Command{
                  .use = "get-scan-result <SCAN-RESULT-ID> [Flags...] [Global Flags...]",
                  .short_help = "[PREVIEW] Get scan result.",
                  .args = at_most_one(),
                  .bind_runner = rc::Get(ScanResultKind()),
              },
              Command{
                  .use = "get-last-scan-result --image-id <IMAGE-ID> [Flags...] [Global Flags...]",
                  .short_help = "[PREVIEW] Get recent scan result of Docker image.",
                  .args = at_most_one(),
                  .bind_runner = std::make_shared<ScanListCmd>(Mode::kLast),
              },
              Command{
                  .use = "list-scan-results --image-id <IMAGE-ID>|--repository-id <REPOSITORY-ID>|--repository-name "
                         "<REPOSITORY-NAME> [Flags...] [Global Flags...]",
                  .short_help = "[PREVIEW] List scan results of Docker image.",
                  .args = at_most_one(),
                  .bind_runner = std::make_shared<ScanListCmd>(Mode::kResults),
              },
              Command{
                  .use = "list-vulnerabilities --scan-result-id <SCAN-RESULT-ID> [Flags...] [Global Flags...]",
                  .short_help = "[PREVIEW] List vulnerabilities found during scan.",
                  .args = at_most_one(),
                  .bind_runner = std::make_shared<ScanListCmd>(Mode::kVulnerabilities),
              },
          },
  };
}

}  // namespace cli::public_::container
