// What a file the user names holds, which sets how much of it is read whole
// (see InputLimit in named_file.h). Kept apart so that tables of flags can
// name the kind without the file-system headers.
//
//   ORU_ASSIGN_OR_RETURN(std::string ca, pkg::fs::ReadNamedFile(fs, path, pkg::fs::InputKind::kKeyOrCertificate));
#pragma once

namespace pkg::fs {

enum class InputKind {
  // Data the user hands a command: a request or settings file, a payload, a
  // zone file, a specification.
  kData,
  // A key, a certificate or a chain of them, a password file or SSH public
  // keys: small texts, where only something that is no such file comes near
  // the bound.
  kKeyOrCertificate,
};

}  // namespace pkg::fs
