// The byte formats and the files of the crypto commands.
#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/keyvalue/values.h"
#include "cli/pkg/public/kms/kms.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/strutil/base64.h"

namespace cli::public_::kms {

using fendral::errors::Error;
using fendral::errors::Result;
namespace clierrors = framework::clierrors;

// flag serves only the error text. Empty text is what an unset flag holds, so a command run
// without format flags passes its bytes through unchanged.
Result<DataFormat> StringToDataFormat(const std::string& flag, const std::string& text) {
  if (text.empty() || text == "raw") return DataFormat::kRaw;
  if (text == "hex") return DataFormat::kHex;
  if (text == "base64") return DataFormat::kBase64;
  return clierrors::New(fmt::format("invalid --{} value '{}': can be 'raw', 'hex' or 'base64'", flag, text));
}

Result<std::string> DecodeData(const std::string& data, DataFormat format) {
  switch (format) {
    case DataFormat::kRaw:
      return data;
    case DataFormat::kHex: {
      auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
      };
      // Both hex faults share one outer message, with the cause inside it.
      auto fault = [](std::string description) {
        return clierrors::WithMessage(fendral::errors::Plain(std::move(description)), "unable to decode hex value");
      };
      std::string out;
      // The whole text is checked first, so digit() can't give -1 in the conversion below. A bad
      // digit is also reported ahead of an odd length: "0g1" fails at byte 1, not for its three
      // digits.
      for (size_t i = 0; i < data.size(); ++i) {
        if (digit(data[i]) < 0) return fault(fmt::format("invalid hex digit at byte {}", i));
      }
      if (data.size() % 2 != 0) return fault("odd number of hex digits");
      // The length is even by now, so data[i + 1] is in range. "4a" gives 4 * 16 + 10 = 74, one
      // byte; empty data gives an empty result.
      for (size_t i = 0; i < data.size(); i += 2) out.push_back(static_cast<char>(digit(data[i]) * 16 + digit(data[i + 1])));
      return out;
    }
    case DataFormat::kBase64: {
      auto decoded = keyvalue::DecodeBase64(data);
      if (!decoded.ok()) return clierrors::WithMessage(decoded.error(), "unable to decode base64 value");
      return decoded;
    }
  }
  // Reached only by a value outside the enumerators, as each case above returns.
  return clierrors::New("unsupported format");
}

std::string EncodeData(const std::string& data, DataFormat format) {
  switch (format) {
    case DataFormat::kHex: {
      static constexpr char kDigits[] = "0123456789abcdef";
      std::string out;
      out.reserve(data.size() * 2);
      // unsigned char matters here: where char is signed, a byte such as 0xff would be negative
      // and c >> 4 would index before kDigits. 0xaf gives 'a' (10), then 'f' (15).
      for (unsigned char c : data) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
      }
      return out;
    }
    case DataFormat::kBase64:
      return pkg::strutil::Base64(data);
    case DataFormat::kRaw:
      break;
  }
  // Raw data comes here through the break and goes out unchanged.
  return data;
}

Result<std::string> LoadFile(const std::string& path) {
  auto read = pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), path, pkg::fs::InputKind::kData);
  if (!read.ok()) return clierrors::WithMessage(read.error(), fmt::format("unable to read file '{}'", path));
  return read;
}

Result<std::string> LoadFileIfDefined(const std::string& path) {
  // Lets an optional file flag be passed on without a check by the caller: unset means an empty
  // value, not an error.
  if (path.empty()) return std::string();
  return LoadFile(path);
}

Error WriteFile(const std::string& path, const std::string& data) {
  // An Error tests true when it holds a failure; the nullptr returned at the end is success.
  if (Error err = pkg::fs::WriteNamedFile(path, data, 0600)) {
    return clierrors::WithMessage(err, fmt::format("unable to write file '{}'", path));
  }
  return nullptr;
}

}  // namespace cli::public_::kms
