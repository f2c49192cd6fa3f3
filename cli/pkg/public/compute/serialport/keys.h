// Key files of the serial console: the first PEM block of a private key
// file and the certificate beside a key.
#pragma once

#include <string>
#include <vector>

#include "fendral/errors/error.h"

namespace cli::public_::compute::serialport {

// The first PEM block of a text: the block alone, and whether a legacy
// "Proc-Type" header marks it encrypted. None: "ssh: no key found". The
// block's text is a private key: the caller wipes it.
struct PemBlock {
  std::string text;
  bool encrypted = false;
};
fendral::errors::Result<PemBlock> FirstPemBlock(const std::string& text);

// The OpenSSH certificate at key path + "-cert.pub": its line and its
// principals.
struct Certificate {
  std::string line;
  std::vector<std::string> principals;
};
fendral::errors::Result<Certificate> LoadSSHCertificate(const std::string& key_path);

}  // namespace cli::public_::compute::serialport
