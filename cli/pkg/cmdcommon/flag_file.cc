#include "cli/pkg/cmdcommon/flag_file.h"

#include <string>

#include <fmt/format.h>

#include "cli/pkg/cmdcommon/request_loader.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/cmdline/flag.h"
#include "pkg/genutil/validate.h"
#include "pkg/logutil/private_key.h"

namespace cli::cmdcommon {

std::string FlagFileName(const FlagFile& file) {
  std::string what = fmt::format("--{}", file.flag);
  if (!file.entry.empty()) what += fmt::format(" entry '{}'", file.entry);
  what += fmt::format(" file '{}'", file.path);
  return what;
}

fendral::errors::Error CheckFileContent(const std::string& what, const google::protobuf::FieldDescriptor* fills,
                                        std::string_view data) {
  if (!pkg::genutil::FillsCertificate(fills) || !pkg::logutil::HoldsPrivateKey(data)) return nullptr;
  return framework::clierrors::New(what +
                                   " holds a private key, which would be sent as a certificate; give the certificate "
                                   "alone");
}

fendral::errors::Error CheckFlagFileText(const FlagFile& file, std::string_view data) {
  const std::string what = FlagFileName(file);
  ORU_RETURN_IF_ERROR(CheckFileContent(what, file.fills, data));
  return CheckFileText(what, data, file.fills);
}

fendral::errors::Error ReadFlagJSON(const FlagFile& given, std::string_view text, google::protobuf::Message* out,
                                    int level) {
  if (given.path.empty()) {
    return ReadJSONMessage(text, out, fmt::format("--{}", given.flag), level,
                           [&given] { return framework::clierrors::New(pkg::cmdline::NotUTF8ValueText(given.flag)); });
  }
  return ReadJSONMessage(text, out, FlagFileName(given), level, [&] { return CheckFlagFileText(given, text); });
}

}  // namespace cli::cmdcommon
