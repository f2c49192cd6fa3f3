// Payloads: the --payload value of create and add-version, and payload get.
#include <sys/stat.h>

#include "cli/pkg/cmdcommon/request_loader.h"
#include "cli/pkg/cmdcommon/run.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/safebin/commands.h"
#include "cli/pkg/resourcecmd/described.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/path_error.h"
#include "sdk/gen/safebinpayload/safebinpayload.h"
#include "zarvok/cloud/safebin/v1/payload_service.oru.pb.h"

namespace cli::public_::safebin {

namespace {

namespace sb = ::zarvok::cloud::safebin::v1;
using fendral::errors::Error;
using fendral::errors::Result;

// Turns --payload values into entry changes, and runs payload get, which returns a version's
// payload whole or one entry's raw bytes. DeserializePayloadChanges takes the value as the text
// itself or, for a lone dash, from standard input once IsPipedInput has accepted it, then makes
// one message of each array element. The get command goes the other way: it resolves the secret,
// fetches the payload and picks an entry by key.
constexpr const char* kNotAnArray =
    "--payload must be a YAML or JSON array of payload entries, such as [{\"key\": \"k\", \"text_value\": \"v\"}]";

// The result points into payload, so it is good only while that message lives unchanged. With
// repeated keys the first entry wins; null means none has the key.
const sb::Payload::Entry* FindEntryByKey(const sb::Payload& payload, const std::string& key) {
  for (const auto& entry : payload.entries()) {
    if (entry.key() == key) return &entry;
  }
  return nullptr;
}

class PayloadGet : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    secret_ = SecretDescription().BindArg(flags);
    pkg::cmdline::MarkText(
        *fs.String(&key_, "key", "", "",
                   "The key of payload entry to get a single value. Both text and binary values output as is, without "
                   "any encoding."));
    fs.String(&version_id_, "version-id", "", "", "Secret version id. By default, the current one is used.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, cmdcommon::GetSDKAndResolve(ctx, deps, *secret_, args));
    sb::GetPayloadRequest request;
    request.set_secret_id(secret_->ID());
    request.set_version_id(version_id_);
    ORU_ASSIGN_OR_RETURN(sb::Payload payload, sdk->SafebinPayload().Payload().Get(ctx, request));
    // An empty key, whether left out or given as --key "", asks for the whole payload.
    if (key_.empty()) return encoder::Value::Of(payload);
    const sb::Payload::Entry* entry = FindEntryByKey(payload, key_);
    if (entry == nullptr) return fendral::errors::Plain("payload entry with key '" + key_ + "' not found");
    std::string bytes;
    // An entry with neither value set is an error, not an empty result; a text value set to ""
    // still comes out as zero bytes.
    switch (entry->value_case()) {
      case sb::Payload::Entry::kTextValue:
        bytes = entry->text_value();
        break;
      case sb::Payload::Entry::kBinaryValue:
        bytes = entry->binary_value();
        break;
      default:
        return fendral::errors::Plain("unsupported payload value type: none");
    }
    // The value itself: standard output gets it, the trace log does not.
    return std::move(encoder::Value::RawBytes(std::move(bytes)).AsSecret());
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.safebin.v1.PayloadService.Get",
             .request_fields = {"secret_id", "version_id"},
             .reply_fields = {"entries"},
             .fills = {{"version-id", "version_id"}}}};
  }

 private:
  std::shared_ptr<resolver::Arg> secret_;
  std::string key_;
  std::string version_id_;
};

}  // namespace

Result<bool> IsPipedInput(pkg::ioutil2::Reader& input) {
  auto* file = dynamic_cast<pkg::ioutil2::FdReader*>(&input);
  // A reader without a descriptor, such as a StringReader, has nothing to stat and counts as not
  // piped, without an error.
  if (file == nullptr) return false;
  struct stat st;
  if (::fstat(file->fd(), &st) != 0) {
    return framework::clierrors::WithMessage(pkg::fs::MakePathError("stat", "standard input", errno),
                                             "cannot tell whether standard input is piped");
  }
  // Whatever is not a character device passes: a pipe or a redirected regular file gives true, a
  // terminal or /dev/null gives false.
  return !S_ISCHR(st.st_mode);
}

Result<std::vector<sb::PayloadEntryChange>> DeserializePayloadChanges(const std::string& value,
                                                                       pkg::ioutil2::Reader& input) {
  std::string source = value;
  if (value == "-") {
    // Must come before ReadAll, which reads to the end of input and would wait at a terminal for
    // someone to type.
    ORU_ASSIGN_OR_RETURN(bool piped, IsPipedInput(input));
    if (!piped) {
      return framework::clierrors::New("--payload - reads the payload from standard input, which is not a pipe");
    }
    ORU_ASSIGN_OR_RETURN(source, pkg::ioutil2::ReadAll(input, pkg::fs::kInputFileLimit, "standard input"));
  }
  // A text with no document (empty, blanks, comments) is no entries; an
  // explicit null ("null", "~") is no array, as a scalar is not.
  bool found = false;
  // The default "[]" is a document, so found becomes true and the list has zero items; "" leaves
  // found false. Both end as an empty vector.
  ORU_ASSIGN_OR_RETURN(
      pkg::protojson::Document doc,
      cmdcommon::ReadYAMLDocument(source, "the document", sb::PayloadEntryChange::descriptor(), &found));
  std::vector<sb::PayloadEntryChange> changes;
  if (!found) return changes;
  if (doc.root.kind != pkg::protojson::DocValue::Kind::kList) return framework::clierrors::New(kNotAnArray);
  // The first element that fails ends the read, so the caller gets all changes in array order or
  // an error, never part of the list.
  for (const pkg::protojson::DocValue& element : doc.root.items) {
    sb::PayloadEntryChange change;
    ORU_RETURN_IF_ERROR(cmdcommon::ReadMessage(doc, element, &change, "the document"));
    changes.push_back(std::move(change));
  }
  return changes;
}

std::shared_ptr<framework::BindRunner> PayloadGetCommand() { return std::make_shared<PayloadGet>(); }

}  // namespace cli::public_::safebin
