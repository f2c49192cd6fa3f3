// certificate content: the chain and the private key of one certificate
// written into files, or the content replies of several printed.
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/cmdcommon/run.h"
#include "cli/pkg/public/certificatemanager/commands.h"
#include "cli/pkg/resourcecmd/described.h"
#include "pkg/fs/named_file.h"
#include "sdk/gen/certificatemanagerdata/certificatemanagerdata.h"
#include "zarvok/cloud/certificatemanager/v1/certificate_content_service.oru.pb.h"

namespace cli::public_::certificatemanager {

namespace {

namespace cm = ::zarvok::cloud::certificatemanager::v1;
using fendral::errors::Result;

class CertificateGetContent : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    certificates_ = resolver::MultipleObjectsArg{.FlagArg = CertificateDescription().BindArg(flags), .Args = {}};
    fs.String(&chain_file_, "chain", "", "", "Write certificate chain to the specified file in PEM format.");
    fs.String(&key_file_, "key", "", "", "Write private key to the specified file in PEM format.");
    flags::EnumVar(flags, &key_format_, "key-format", cm::PRIVATE_KEY_FORMAT_UNSPECIFIED,
                   "Specifies the format of the private key.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, cmdcommon::GetSDKAndMultipleResolve(ctx, deps, certificates_, args));
    auto client = sdk->CertificatesData().CertificateContent();
    std::vector<cm::GetCertificateContentResponse> replies;
    for (const std::string& id : certificates_.IDs()) {
      cm::GetCertificateContentRequest request;
      request.set_certificate_id(id);
      request.set_private_key_format(key_format_);
      ORU_ASSIGN_OR_RETURN(auto reply, client.Get(ctx, request));
      replies.push_back(std::move(reply));
    }
    if (replies.size() != 1) return encoder::Value::List(replies);
    cm::GetCertificateContentResponse& reply = replies.front();
    if (!chain_file_.empty()) {
      if (auto err = pkg::fs::WriteNamedFile(
              chain_file_, JoinChain({reply.certificate_chain().begin(), reply.certificate_chain().end()}), 0644)) {
        return framework::clierrors::WithMessage(err, "Unable to write the certificate chain");
      }
    }
    if (!key_file_.empty()) {
      if (auto err = pkg::fs::WriteNamedFile(key_file_, reply.private_key(), 0600)) {
        return framework::clierrors::WithMessage(err, "Unable to write the private key");
      }
      // The key reaches its file and nothing else.
      reply.clear_private_key();
    }
    return encoder::Value::Of(reply);
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.certificatemanager.v1.CertificateContentService.Get",
             .request_fields = {"certificate_id", "private_key_format"},
             .reply_fields = {"certificate_chain", "private_key"},
             .listed = "."}};
  }

 private:
  resolver::MultipleObjectsArg certificates_;
  std::string chain_file_;
  std::string key_file_;
  cm::PrivateKeyFormat key_format_ = cm::PRIVATE_KEY_FORMAT_UNSPECIFIED;
};

}  // namespace

std::shared_ptr<framework::BindRunner> ContentCommand() { return std::make_shared<CertificateGetContent>(); }

}  // namespace cli::public_::certificatemanager
