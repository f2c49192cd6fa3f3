/*
 * Words a failed file operation as one line of text and lets callers ask what kind of failure it
 * was. PathError::Text joins the phrase that Doing finds for the operation to the system error's
 * text or, when the number is 0, to the reason alone. IsNotExist and IsExist look for the
 * PathError through errors::As and go by its number, so rewording a message does not affect them.
 */
#include "pkg/fs/path_error.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace pkg::fs {
namespace {

// What the tool was doing, by operation name; "{}" stands for the path.
constexpr std::pair<std::string_view, std::string_view> kDoing[] = {
    {"open", "open {}"},
    {"read", "read {}"},
    {"write", "write {}"},
    {"close", "close {}"},
    {"sync", "flush {} to disk"},
    {"stat", "look up {}"},
    {"lstat", "look up {}"},
    {"mkdir", "create the directory {}"},
    {"readdir", "list the directory {}"},
    {"remove", "remove {}"},
    {"rename", "rename {}"},
    {"replace", "replace {}"},
    {"chmod", "set the mode of {}"},
    {"lock", "lock {}"},
    {"readlink", "read the link {}"},
    {"mkdtemp", "create a temporary directory in {}"},
    {"pipe", "make a pipe to {}"},
    {"wait", "wait for {}"},
};

std::string Doing(const std::string& op, const std::string& path) {
  std::string_view pattern;
  for (const auto& [name, doing] : kDoing) {
    if (name == op) pattern = doing;
  }
  // An operation missing from the table is its own phrase: "use" with /a gives "use /a". A phrase
  // in kDoing must hold "{}", because replace throws std::out_of_range when find returns npos.
  std::string out = pattern.empty() ? op + " {}" : std::string(pattern);
  // An empty name is shown, so that the message still says which file.
  out.replace(out.find("{}"), 2, path.empty() ? "\"\"" : path);
  return out;
}

}  // namespace

std::string PathError::Text() const {
  if (errnum_ == 0) return "cannot " + Doing(op_, path_) + ": " + reason_;
  return "cannot " + Doing(op_, path_) + ": " + ErrnoText(errnum_) + (reason_.empty() ? "" : "; " + reason_);
}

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
  // Lowered because the text follows a colon. The cast matters: tolower is undefined for a
  // negative char.
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

bool IsNotExist(const fendral::errors::Error& err) {
  auto* e = fendral::errors::As<PathError>(err);
  return e && e->errnum() == ENOENT;
}

bool IsExist(const fendral::errors::Error& err) {
  auto* e = fendral::errors::As<PathError>(err);
  // POSIX lets a rename onto a directory that is not empty, or its removal, fail with either
  // number.
  return e && (e->errnum() == EEXIST || e->errnum() == ENOTEMPTY);
}

}  // namespace pkg::fs
