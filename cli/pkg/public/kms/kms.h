// The `kms` command group: symmetric keys and their versions, asymmetric
// encryption and signature keys, and the crypto operations done with each.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "fendral/errors/error.h"

namespace cli::public_::kms {

framework::Command CMD();

// The byte encoding of a crypto command's input or output (--inform,
// --outform).
enum class DataFormat { kRaw = 0, kHex = 1, kBase64 = 2 };

// "raw" or empty, "hex", "base64"; any other value is a user error naming
// the three, so a mistyped or capitalised name is never taken for raw.
fendral::errors::Result<DataFormat> StringToDataFormat(const std::string& flag, const std::string& text);
// hex: two digits a byte, either case, nothing else (a line end included);
// base64: the standard padded alphabet, line ends skipped.
fendral::errors::Result<std::string> DecodeData(const std::string& data, DataFormat format);
// hex in lower case, base64 padded on one line; no line end.
std::string EncodeData(const std::string& data, DataFormat format);

// The whole file, or "unable to read file '<path>'" with the cause.
fendral::errors::Result<std::string> LoadFile(const std::string& path);
// Nothing for an empty path, else LoadFile.
fendral::errors::Result<std::string> LoadFileIfDefined(const std::string& path);

// Writes data as the whole content of what the path names (see
// pkg::fs::WriteNamedFile): a new file gets mode 0600 less the umask, an
// existing one keeps its mode. "unable to write file '<path>'" with the
// cause.
fendral::errors::Error WriteFile(const std::string& path, const std::string& data);

}  // namespace cli::public_::kms
