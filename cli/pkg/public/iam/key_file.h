// The output file of `iam key create`, claimed before the key is created so
// that a path that cannot be written fails before the service holds a key
// nobody has the private half of.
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
  // Creates the file (mode 0600) or checks that the one there can be
  // written, leaving its content and mode, and checks that its directory
  // takes the new file that Write renames over it. A link at the path is
  // left for Write to replace, never followed. User errors.
  static fendral::errors::Result<std::unique_ptr<KeyFileOutput>> Open(const std::string& path);

  KeyFileOutput(const KeyFileOutput&) = delete;
  KeyFileOutput& operator=(const KeyFileOutput&) = delete;
  // Without a successful Write, a file that Open created is removed again.
  ~KeyFileOutput();

  // The key as a JSON key file, written beside the path and renamed over
  // it; the file keeps the mode it had (0600 when Open created it).
  fendral::errors::Error Write(const sdk::iamkey::Key& key);

 private:
  KeyFileOutput(std::string path, int fd, bool created) : path_(std::move(path)), fd_(fd), created_(created) {}

  std::string path_;
  int fd_;
  bool created_;
  bool written_ = false;
};

}  // namespace cli::public_::iam
