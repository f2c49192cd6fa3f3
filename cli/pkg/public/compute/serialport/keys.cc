#include "cli/pkg/public/compute/serialport/keys.h"


#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/compute/oslogin/certificate.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"

namespace cli::public_::compute::serialport {

using fendral::errors::Result;
namespace clierrors = framework::clierrors;

Result<PemBlock> FirstPemBlock(const std::string& text) {
  size_t begin = text.find("-----BEGIN ");
  size_t label_end = begin == std::string::npos ? begin : text.find("-----", begin + 11);
  if (label_end == std::string::npos) return fendral::errors::Plain("ssh: no key found");
  const std::string label = text.substr(begin + 11, label_end - begin - 11);
  const std::string end_line = "-----END " + label + "-----";
  size_t end = text.find(end_line, label_end);
  if (end == std::string::npos) return fendral::errors::Plain("ssh: no key found");
  // The block holds the private key: one buffer of its final size, which
  // the caller wipes.
  PemBlock block;
  block.text.reserve(end + end_line.size() - begin + 1);
  block.text.append(text, begin, end + end_line.size() - begin).push_back('\n');
  // Headers stand between the BEGIN line and the first blank line.
  size_t headers = text.find('\n', label_end);
  size_t blank = text.find("\n\n", label_end);
  if (headers != std::string::npos && blank != std::string::npos && blank < end) {
    const std::string head = text.substr(headers, blank - headers);
    size_t proc = head.find("Proc-Type:");
    if (proc != std::string::npos) {
      const std::string value = head.substr(proc, head.find('\n', proc) - proc);
      block.encrypted = value.find("ENCRYPTED") != std::string::npos;
    }
  }
  return block;
}

Result<Certificate> LoadSSHCertificate(const std::string& key_path) {
  const std::string path = key_path + "-cert.pub";
  auto text = pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), path, pkg::fs::InputKind::kKeyOrCertificate);
  if (!text.ok()) return clierrors::WithMessagef(text.error(), "failed to load certificate {}", path);
  auto key = oslogin::ParseAuthorizedKey(*text);
  if (!key.ok()) return clierrors::WithMessagef(key.error(), "failed to parse certificate {}", path);
  auto cert = oslogin::ParseCertificate(*key);
  if (!cert.ok()) return clierrors::WithMessagef(cert.error(), "failed to parse certificate {}", path);
  if (!cert->has_value()) return fendral::errors::Plain("invalid certificate content");
  return Certificate{.line = *text, .principals = (*cert)->valid_principals};
}

}  // namespace cli::public_::compute::serialport
