// The output file of `iam key create`, claimed before the key is created so
// that a path that cannot be written fails, and a FIFO waits for its reader,
// before the service holds a key nobody has the private half of.
//
//   ORU_ASSIGN_OR_RETURN(auto out, KeyFileOutput::Open(path));   // before Create
//   ORU_RETURN_IF_ERROR(out->Write(sdk::iamkey::New(response)));
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "fendral/errors/error.h"
#include "pkg/interrupt/interrupt.h"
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
  // Without a successful Write, a file that Open made is removed again; so
  // it is when a SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the run first (see
  // pkg::interrupt::OnSignalExit). Only while it is still the file Open made:
  // one that another writer put at the name meanwhile is left.
  ~KeyFileOutput();

  // The key as a JSON key file, written to the path as
  // sdk::iamkey::WriteToJSONFile writes it (a regular file keeps the mode it
  // had), or to what Open opened.
  fendral::errors::Error Write(const sdk::iamkey::Key& key);

 private:
  // The file that Open made, by its name (the end of the path's links) and
  // its device and inode; no name when Open found one.
  struct Made {
    std::string name;
    dev_t dev = 0;
    ino_t ino = 0;
    bool written = false;
  };

  KeyFileOutput(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  // Removes the file Open made while Write has not filled it.
  static void RemoveUnwritten(const Made& made);

  std::string path_;
  // What Open opened; -1 for a regular file, which Write writes by its path.
  int fd_ = -1;
  std::shared_ptr<Made> made_ = std::make_shared<Made>();
  // Removes the file Open made when a signal ends the run; its making and
  // its write are steps of it, so that a signal meanwhile finds the file
  // either not yet made or made and unwritten, or written whole.
  pkg::interrupt::GuardedCleanup remove_on_signal_;
};

}  // namespace cli::public_::iam
