// What sign-in takes from the command line that runs it: the edition's
// federation host, the two kinds of error the command line reports, the
// prompt, and which browser opener the system needs. The command layer fills
// one and passes it in Params.
//
//   Frontend f{.default_federation_endpoint = "sign-in.example", .user_error = ..., ...};
#pragma once

#include <functional>
#include <string>

#include "fendral/errors/error.h"
#include "pkg/ioutil2/writer.h"

namespace api::cliutil::fedcreds {

// Every member must be set.
struct Frontend {
  // The edition's federation host: the default of every federation endpoint.
  std::string default_federation_endpoint;
  // A user error: `message`, then the messages of `cause` (nothing more when
  // the cause is null).
  std::function<fendral::errors::Error(const fendral::errors::Error& cause, std::string message)> user_error;
  // A call error around `err`.
  std::function<fendral::errors::Error(fendral::errors::Error err)> call_error;
  // Writes `prompt` to `out` and reads one line from `in`.
  std::function<fendral::errors::Result<std::string>(pkg::ioutil2::Reader& in, pkg::ioutil2::Writer& out,
                                                     const std::string& prompt)>
      input_line;
  // Whether the system is the Windows subsystem for Linux, whose browser is
  // opened through "cmd.exe".
  std::function<bool()> is_wsl;
};

}  // namespace api::cliutil::fedcreds
