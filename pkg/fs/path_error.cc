#include "pkg/fs/path_error.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace pkg::fs {

std::string PathError::Text() const { return op_ + " " + path_ + ": " + (errnum_ ? ErrnoText(errnum_) : reason_); }

fendral::errors::Error MakePathError(std::string op, std::string path, int errnum) {
  return std::make_shared<PathError>(std::move(op), std::move(path), errnum);
}

fendral::errors::Error MakePathError(std::string op, std::string path, std::string reason) {
  return std::make_shared<PathError>(std::move(op), std::move(path), std::move(reason));
}

std::string ErrnoText(int errnum) {
  char buf[256];
  // The GNU strerror_r returns a pointer that may or may not be buf.
  std::string text = strerror_r(errnum, buf, sizeof buf);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

bool IsNotExist(const fendral::errors::Error& err) {
  auto* e = fendral::errors::As<PathError>(err);
  return e && e->errnum() == ENOENT;
}

bool IsExist(const fendral::errors::Error& err) {
  auto* e = fendral::errors::As<PathError>(err);
  return e && (e->errnum() == EEXIST || e->errnum() == ENOTEMPTY);
}

}  // namespace pkg::fs
