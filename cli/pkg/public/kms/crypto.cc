// The crypto commands: bytes in from a file or standard input, one call,
// bytes out to a file or, raw, to standard output.
#include <utility>

#include "cli/pkg/cmdcommon/run.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/kms/commands.h"
#include "cli/pkg/public/kms/kms.h"
#include "cli/pkg/resourcecmd/described.h"
#include "pkg/fs/fs.h"
#include "pkg/ioutil2/writer.h"
#include "pkg/logutil/hide_message.h"
#include "sdk/reflectcall/dynamic_call.h"
#include "zarvok/cloud/kms/v1/symmetric_crypto_service.pb.h"

namespace cli::public_::kms {

namespace {

namespace gp = google::protobuf;
namespace kmsv1 = ::zarvok::cloud::kms::v1;
namespace clierrors = framework::clierrors;
using fendral::errors::Error;
using fendral::errors::Result;

// Reflection lets one helper fill any request type. The field must exist in m as a singular string
// or bytes field: FindFieldByName gives null for an unknown name, which SetString can't take, so
// names in rows must match the proto exactly.
void SetBytes(gp::Message& m, const std::string& field, const std::string& value) {
  const gp::FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(field);
  m.GetReflection()->SetString(&m, f, value);
}

std::string GetBytes(const gp::Message& m, const std::string& field) {
  return m.GetReflection()->GetString(m, m.GetDescriptor()->FindFieldByName(field));
}

// The reply with only the named fields kept.
encoder::MessagePtr Kept(const gp::Message& reply, const std::vector<std::string>& fields) {
  // New() makes an empty message of the reply's own type, so a descriptor taken from the reply
  // fits both. Fields not named stay at their defaults; those named must be singular string or
  // bytes fields.
  std::shared_ptr<gp::Message> out(reply.New());
  for (const auto& name : fields) {
    const gp::FieldDescriptor* f = reply.GetDescriptor()->FindFieldByName(name);
    out->GetReflection()->SetString(out.get(), f, reply.GetReflection()->GetString(reply, f));
  }
  return out;
}

// Runs whatever crypto command a DataSpec describes. values_[i] holds the flag text of
// spec_.rows[i], and the loops rely on that shared index. BindFlags has to come before Run, since
// key_ is null until then.
class DataCommand : public framework::BindRunner, public resourcecmd::Described {
 public:
  // spec_ is declared before values_, so it is already built when its row count sizes values_;
  // swapping the two members would break this.
  explicit DataCommand(DataSpec spec) : spec_(std::move(spec)), values_(spec_.rows.size()) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    key_ = spec_.key->BindArg(flags);
    for (size_t i = 0; i < spec_.rows.size(); ++i) {
      // The flag set gets the address of the element, so values_ must not be resized after this.
      fs.String(&values_[i], spec_.rows[i].flag, "", "", spec_.rows[i].usage);
    }
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    for (size_t i = 0; i < spec_.rows.size(); ++i) {
      if (!spec_.rows[i].required.empty() && values_[i].empty()) return clierrors::New(spec_.rows[i].required);
    }
    DataFormat inform = DataFormat::kRaw;
    DataFormat outform = DataFormat::kRaw;
    // Formats are settled in a pass of their own because the input loop decodes with inform and
    // rows may stand in any order. It also means a bad output format stops the run before the
    // service is called.
    for (size_t i = 0; i < spec_.rows.size(); ++i) {
      const DataRow& row = spec_.rows[i];
      if (row.role == DataRole::kInform) {
        ORU_ASSIGN_OR_RETURN(inform, StringToDataFormat(row.flag, values_[i]));
      } else if (row.role == DataRole::kOutform) {
        ORU_ASSIGN_OR_RETURN(outform, StringToDataFormat(row.flag, values_[i]));
      }
    }
    ORU_ASSIGN_OR_RETURN(auto call, sdk::reflectcall::DynamicCall::For(spec_.method));
    std::unique_ptr<gp::Message> request = call.NewRequest();
    std::string output_path;
    const DataRow* output = nullptr;
    for (size_t i = 0; i < spec_.rows.size(); ++i) {
      const DataRow& row = spec_.rows[i];
      if (row.role != DataRole::kInput) continue;
      std::string data;
      if (!values_[i].empty()) {
        ORU_ASSIGN_OR_RETURN(data, LoadFile(values_[i]));
      } else {
        ORU_ASSIGN_OR_RETURN(data, pkg::ioutil2::ReadAll(deps.Stdin(), pkg::fs::kInputFileLimit, "standard input"));
      }
      // Checked twice because input can have bytes and still decode to nothing: a lone line end
      // given as base64 passes here with one byte, then decodes to zero. Without
      // empty_after_decode that empty value is sent.
      if (data.empty()) return clierrors::New(spec_.empty_error);
      ORU_ASSIGN_OR_RETURN(data, DecodeData(data, inform));
      if (data.empty() && spec_.empty_after_decode) return clierrors::New(spec_.empty_error);
      SetBytes(*request, row.field, data);
    }
    // An unset kString or kFile flag still sets its field, to the empty string.
    for (size_t i = 0; i < spec_.rows.size(); ++i) {
      const DataRow& row = spec_.rows[i];
      if (row.role == DataRole::kString) {
        SetBytes(*request, row.field, values_[i]);
      } else if (row.role == DataRole::kFile) {
        ORU_ASSIGN_OR_RETURN(std::string data, LoadFileIfDefined(values_[i]));
        SetBytes(*request, row.field, data);
      } else if (row.role == DataRole::kOutput) {
        output_path = values_[i];
        output = &row;
      }
    }
    // What the files and standard input gave is a secret of the run before
    // the key is looked up.
    pkg::logutil::RegisterMaskedSecrets(*request);
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, cmdcommon::GetSDKAndResolve(ctx, deps, *key_, args));
    SetBytes(*request, "key_id", key_->ID());
    ORU_ASSIGN_OR_RETURN(std::unique_ptr<gp::Message> reply, call.Invoke(ctx, *sdk, *request, {}));
    if (output == nullptr) return encoder::Value::Of(encoder::MessagePtr(std::move(reply)));
    std::string bytes = EncodeData(GetBytes(*reply, output->field), outform);
    if (output_path.empty()) {
      encoder::Value raw = encoder::Value::RawBytes(std::move(bytes));
      // Only this path reads spec_.secret. The file path prints the kept fields and, with
      // show_written, the output itself, so a spec with plaintext output must name no plaintext in
      // kept and leave show_written off.
      if (spec_.secret) raw.AsSecret();
      return raw;
    }
    ORU_RETURN_IF_ERROR(WriteFile(output_path, bytes));
    // Kept has just made this message as a non-const object that nothing else holds, which is what
    // makes the const_cast below valid.
    encoder::MessagePtr result = Kept(*reply, spec_.kept);
    // A signature written to its file is shown as it was written.
    if (spec_.show_written) SetBytes(*const_cast<gp::Message*>(result.get()), output->field, bytes);
    return encoder::Value::Of(result);
  }

  // Built from the rows that drive Run, so the two can't drift apart. An input row with field
  // "plaintext" and an output row with field "ciphertext" give the request fields key_id and
  // plaintext, and ciphertext after the kept reply fields. Format rows with no field add nothing.
  std::vector<resourcecmd::MethodUse> Uses() const override {
    resourcecmd::MethodUse use{.method = spec_.method, .request_fields = {"key_id"}, .reply_fields = spec_.kept};
    for (const auto& row : spec_.rows) {
      if (row.role == DataRole::kOutput) {
        use.reply_fields.push_back(row.field);
      } else if (!row.field.empty()) {
        use.request_fields.push_back(row.field);
      }
      // Only a kString flag's text reaches the field unchanged; the flags of file rows hold a
      // path, not the value sent.
      if (row.role == DataRole::kString) use.fills.emplace_back(row.flag, row.field);
    }
    return {use};
  }

 private:
  DataSpec spec_;
  std::shared_ptr<resolver::Arg> key_;
  std::vector<std::string> values_;
};

// One reply here yields two outputs, the encrypted key and, unless skipped, its plaintext, while
// DataCommand carries a single output row through its Run.
class GenerateDataKey : public framework::BindRunner, public resourcecmd::Described {
 public:
  static constexpr const char* kMethod = "zarvok.cloud.kms.v1.SymmetricCryptoService.GenerateDataKey";

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    key_ = SymmetricKeyDescription().BindArg(flags);
    fs.String(&version_id_, "version-id", "", "",
              "Symmetric key version id to encrypt data key. Otherwise primary version of symmetric key will be used.");
    fs.String(&aad_file_, "aad-context-file", "", "",
              "Additional authenticated data file. Otherwise encrypt data key without aad context.");
    flags::EnumVar(flags, &spec_, "data-key-spec", kmsv1::SYMMETRIC_ALGORITHM_UNSPECIFIED,
                   "Required. Encryption algorithm and key length for the generated data key.");
    fs.Bool(&skip_plaintext_, "skip-plaintext", "", false, "Won't write generated data key as plaintext.");
    fs.String(&plaintext_file_, "data-key-plaintext-file", "", "", "File to write generated data key as plaintext.");
    fs.String(&ciphertext_file_, "data-key-ciphertext-file", "", "", "Required. File to write encrypted data key.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // Both flag checks come before any file is read or the service is called. When
    // --skip-plaintext and a plaintext file are both given, the check passes and the file is not
    // written, because the write below looks at skip_plaintext_ alone.
    if (plaintext_file_.empty() && !skip_plaintext_) {
      return clierrors::New("either --data-key-plaintext-file or --skip-plaintext are required");
    }
    if (ciphertext_file_.empty()) return clierrors::New("Flag --data-key-ciphertext-file is required");
    kmsv1::GenerateDataKeyRequest request;
    ORU_ASSIGN_OR_RETURN(*request.mutable_aad_context(), LoadFileIfDefined(aad_file_));
    pkg::logutil::RegisterMaskedSecrets(request);
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, cmdcommon::GetSDKAndResolve(ctx, deps, *key_, args));
    request.set_key_id(key_->ID());
    request.set_version_id(version_id_);
    request.set_data_key_spec(spec_);
    request.set_skip_plaintext(skip_plaintext_);
    ORU_ASSIGN_OR_RETURN(auto call, sdk::reflectcall::DynamicCall::For(kMethod));
    ORU_ASSIGN_OR_RETURN(std::unique_ptr<gp::Message> answer, call.Invoke(ctx, *sdk, request, {}));
    kmsv1::GenerateDataKeyResponse reply;
    // The dynamic call returns a plain Message; the copy gives the typed accessors used below.
    // CopyFrom needs both sides to be the same message type, so kMethod and this response type
    // must change together.
    reply.CopyFrom(*answer);
    // The encrypted key first: a failure of the plaintext file leaves it,
    // the one form of the key that the service can open again.
    ORU_RETURN_IF_ERROR(WriteFile(ciphertext_file_, reply.data_key_ciphertext()));
    if (!skip_plaintext_) ORU_RETURN_IF_ERROR(WriteFile(plaintext_file_, reply.data_key_plaintext()));
    // A fresh message with the ids alone, since printing reply itself would show the data key.
    kmsv1::GenerateDataKeyResponse result;
    result.set_key_id(reply.key_id());
    result.set_version_id(reply.version_id());
    return encoder::Value::Of(result);
  }

  // Listed by hand, so a field that Run starts to set or read has to be added here too.
  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = kMethod,
             .request_fields = {"key_id", "version_id", "aad_context", "data_key_spec", "skip_plaintext"},
             .reply_fields = {"key_id", "version_id", "data_key_plaintext", "data_key_ciphertext"},
             .fills = {{"version-id", "version_id"}}}};
  }

 private:
  std::shared_ptr<resolver::Arg> key_;
  std::string version_id_;
  std::string aad_file_;
  kmsv1::SymmetricAlgorithm spec_ = kmsv1::SYMMETRIC_ALGORITHM_UNSPECIFIED;
  bool skip_plaintext_ = false;
  std::string plaintext_file_;
  std::string ciphertext_file_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> Data(DataSpec spec) { return std::make_shared<DataCommand>(std::move(spec)); }

std::shared_ptr<framework::BindRunner> GenerateDataKeyCommand() { return std::make_shared<GenerateDataKey>(); }

}  // namespace cli::public_::kms
