// The byte formats and the files of the crypto commands.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/keyvalue/values.h"
#include "cli/pkg/public/kms/kms.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/path_error.h"
#include "pkg/strutil/base64.h"

namespace cli::public_::kms {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;
namespace clierrors = framework::clierrors;

Error WriteAllTo(int fd, const std::string& data, const std::string& path) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return pkg::fs::MakePathError("write", path, errno);
    done += static_cast<size_t>(n);
  }
  return nullptr;
}

// One file on its way: written to `temp` (empty when written in place).
struct Pending {
  std::string path;
  std::string temp;
};

Error WriteError(const std::string& path, const Error& cause) {
  return clierrors::WithMessage(cause, fmt::format("unable to write file '{}'", path));
}

// A target that is not a regular file takes the bytes in place; any other
// gets a complete temporary file beside it.
Result<Pending> Stage(const std::string& path, const std::string& data) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return pkg::fs::MakePathError("open", path, errno);
    Error err = WriteAllTo(fd, data, path);
    if (::close(fd) != 0 && !err) err = pkg::fs::MakePathError("close", path, errno);
    if (err) return err;
    return Pending{path, ""};
  }
  // The mode of the file itself, never of a file a link points at; a new
  // file is private, as far as the umask lets it be.
  const pkg::fs::Mode mode = pkg::fs::RegularFileMode(path).value_or(pkg::fs::CreationMode(0600));
  std::string temp = pkg::fs::Join(pkg::fs::Dir(path), "." + pkg::fs::Base(path) + ".tmp-XXXXXX");
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return pkg::fs::MakePathError("open", path, errno);
  Error err;
  if (::fchmod(fd, mode) != 0) err = pkg::fs::MakePathError("chmod", path, errno);
  if (!err) err = WriteAllTo(fd, data, path);
  if (!err && ::fsync(fd) != 0) err = pkg::fs::MakePathError("sync", path, errno);
  if (::close(fd) != 0 && !err) err = pkg::fs::MakePathError("close", path, errno);
  if (err) {
    ::unlink(temp.c_str());
    return err;
  }
  return Pending{path, temp};
}

}  // namespace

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
      auto fault = [](std::string description) {
        return clierrors::WithMessage(fendral::errors::Plain(std::move(description)), "unable to decode hex value");
      };
      std::string out;
      for (size_t i = 0; i < data.size(); ++i) {
        if (digit(data[i]) < 0) return fault(fmt::format("invalid hex digit {:#04x} at byte {}", data[i] & 0xff, i));
      }
      if (data.size() % 2 != 0) return fault("odd number of hex digits");
      for (size_t i = 0; i < data.size(); i += 2) out.push_back(static_cast<char>(digit(data[i]) * 16 + digit(data[i + 1])));
      return out;
    }
    case DataFormat::kBase64: {
      auto decoded = keyvalue::DecodeBase64(data);
      if (!decoded.ok()) return clierrors::WithMessage(decoded.error(), "unable to decode base64 value");
      return decoded;
    }
  }
  return clierrors::New("unsupported format");
}

std::string EncodeData(const std::string& data, DataFormat format) {
  switch (format) {
    case DataFormat::kHex: {
      static constexpr char kDigits[] = "0123456789abcdef";
      std::string out;
      out.reserve(data.size() * 2);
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
  return data;
}

Result<std::string> LoadFile(const std::string& path) {
  auto read = pkg::fs::ReadFile(pkg::fs::OsFileSystem::Instance(), path, pkg::fs::kInputFileLimit);
  if (!read.ok()) return clierrors::WithMessage(read.error(), fmt::format("unable to read file '{}'", path));
  return read;
}

Result<std::string> LoadFileIfDefined(const std::string& path) {
  if (path.empty()) return std::string();
  return LoadFile(path);
}

Error WriteFiles(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<Pending> staged;
  auto drop = [&] {
    for (const auto& p : staged) {
      if (!p.temp.empty()) ::unlink(p.temp.c_str());
    }
  };
  for (const auto& [path, data] : files) {
    auto pending = Stage(path, data);
    if (!pending.ok()) {
      drop();
      return WriteError(path, pending.error());
    }
    staged.push_back(*pending);
  }
  for (size_t i = 0; i < staged.size(); ++i) {
    const Pending& p = staged[i];
    if (p.temp.empty()) continue;
    if (::rename(p.temp.c_str(), p.path.c_str()) != 0) {
      Error err = WriteError(p.path, pkg::fs::MakePathError("rename", p.path, errno));
      for (size_t k = i; k < staged.size(); ++k) {
        if (!staged[k].temp.empty()) ::unlink(staged[k].temp.c_str());
      }
      return err;
    }
  }
  return nullptr;
}

}  // namespace cli::public_::kms
