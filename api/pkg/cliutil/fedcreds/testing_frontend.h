// A sign-in frontend for tests: plain errors ("<message>: <cause>"), a call
// error that is the error itself, a prompt that reads up to the line end, and
// no Windows subsystem for Linux.
#pragma once

#include <array>
#include <string>

#include "api/pkg/cliutil/fedcreds/frontend.h"

namespace api::cliutil::fedcreds {

inline Frontend TestFrontend() {
  return {
      .default_federation_endpoint = "sign-in.example",
      .user_error =
          [](const fendral::errors::Error& cause, std::string message) {
            if (cause) message += ": " + fendral::errors::TextOf(cause);
            return fendral::errors::Plain(std::move(message));
          },
      .call_error = [](fendral::errors::Error err) { return err; },
      .input_line = [](pkg::ioutil2::Reader& in, pkg::ioutil2::Writer& out,
                       const std::string& prompt) -> fendral::errors::Result<std::string> {
        ORU_RETURN_IF_ERROR(out.Write(prompt));
        std::string line;
        std::array<char, 1> c;
        while (true) {
          ORU_ASSIGN_OR_RETURN(size_t n, in.Read(c));
          if (n == 0) continue;
          if (c[0] == '\n') return line;
          line += c[0];
        }
      },
      .is_wsl = [] { return false; },
  };
}

}  // namespace api::cliutil::fedcreds
