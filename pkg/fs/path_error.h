// The error of a failed file-system call: the operation, the path and the
// system error number, written as what could not be done and why ("cannot
// create the directory /a: file exists"); or, for a file refused by the tool
// itself, the reason in place of the number's text ("cannot read /dev/zero:
// it is larger than the limit of 16 MiB").
#pragma once

#include <string>

#include "fendral/errors/error.h"

namespace pkg::fs {

// `op` names the call ("open", "read", "write", "stat", "mkdir", "rename",
// "replace" for a rename onto `path`, ...); an operation the type does not
// know is shown by its name. An empty `path` is shown as "".
class PathError : public fendral::errors::ErrorValue {
 public:
  PathError(std::string op, std::string path, int errnum)
      : op_(std::move(op)), path_(std::move(path)), errnum_(errnum) {}
  PathError(std::string op, std::string path, std::string reason)
      : op_(std::move(op)), path_(std::move(path)), errnum_(0), reason_(std::move(reason)) {}
  // A system error with a note after its text ("no space left on device;
  // the file is left as it was").
  PathError(std::string op, std::string path, int errnum, std::string note)
      : op_(std::move(op)), path_(std::move(path)), errnum_(errnum), reason_(std::move(note)) {}
  std::string Text() const override;

  const std::string& op() const { return op_; }
  const std::string& path() const { return path_; }
  // 0 for a refusal of the tool's own.
  int errnum() const { return errnum_; }
  // The refusal's reason; for a system error empty, or its note.
  const std::string& reason() const { return reason_; }

 private:
  std::string op_;
  std::string path_;
  int errnum_;
  std::string reason_;
};

fendral::errors::Error MakePathError(std::string op, std::string path, int errnum);
fendral::errors::Error MakePathError(std::string op, std::string path, std::string reason);

// The text of a system error number in lower case ("no such file or
// directory").
std::string ErrnoText(int errnum);

// Whether the error (or one it wraps) is a PathError for a missing file, or
// for a file that exists already.
bool IsNotExist(const fendral::errors::Error& err);
bool IsExist(const fendral::errors::Error& err);

}  // namespace pkg::fs
