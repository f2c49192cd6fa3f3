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
  // Creates the file (mode 0600 less the umask) or checks that what the
  // path names can be written (a directory cannot), leaving it as it is; a
  // link is followed. User errors.
  static fendral::errors::Result<std::unique_ptr<KeyFileOutput>> Open(const std::string& path);

  KeyFileOutput(const KeyFileOutput&) = delete;
  KeyFileOutput& operator=(const KeyFileOutput&) = delete;
  // Without a successful Write, a file that Open made is removed again.
  ~KeyFileOutput();

  // The key as a JSON key file, written to the path as
  // sdk::iamkey::WriteToJSONFile writes it; a regular file keeps the mode
  // it had.
  fendral::errors::Error Write(const sdk::iamkey::Key& key);

 private:
  KeyFileOutput(std::string path, std::string created) : path_(std::move(path)), created_(std::move(created)) {}

  std::string path_;
  // The file that Open made, empty when it found one.
  std::string created_;
  bool written_ = false;
};

}  // namespace cli::public_::iam
