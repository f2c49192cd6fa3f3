// The output file of `iam key create`, claimed before the key is created so
// that a path that cannot be written fails, and a FIFO waits for its reader,
// before the service holds a key nobody has the private half of.
//
//   ORU_ASSIGN_OR_RETURN(auto out, KeyFileOutput::Open(path));   // before Create
//   ORU_RETURN_IF_ERROR(out->Write(sdk::iamkey::New(response)));
#pragma once

#include <memory>
#include <string>

#include "fendral/errors/error.h"
#include "sdk/iamkey/key.h"

namespace cli::public_::iam {

class KeyFileOutput {
 public:
  // Creates the file (mode 0600 less the umask) or checks that the regular
  // file at the path can be written, leaving it as it is. Anything else the
  // path names (a FIFO, a device, a descriptor path) is opened for writing
  // here, so that a FIFO waits for its reader before the key exists; the
  // process's own standard output or error is taken at its descriptor (see
  // pkg::fs::StandardStreamAt), and refused when it is closed or not open
  // for writing; a directory cannot be written. A link is followed. User
  // errors.
  static fendral::errors::Result<std::unique_ptr<KeyFileOutput>> Open(const std::string& path);

  KeyFileOutput(const KeyFileOutput&) = delete;
  KeyFileOutput& operator=(const KeyFileOutput&) = delete;
  // Without a successful Write, a file that Open made is removed again.
  ~KeyFileOutput();

  // The key as a JSON key file, written to the path as
  // sdk::iamkey::WriteToJSONFile writes it (a regular file keeps the mode it
  // had), or to what Open opened.
  fendral::errors::Error Write(const sdk::iamkey::Key& key);

 private:
  KeyFileOutput(std::string path, std::string created, int fd)
      : path_(std::move(path)), created_(std::move(created)), fd_(fd) {}

  std::string path_;
  // The file that Open made, empty when it found one.
  std::string created_;
  // What Open opened; -1 for a regular file, which Write writes by its path.
  int fd_ = -1;
  bool written_ = false;
};

}  // namespace cli::public_::iam
