// The release stub of the update tests with its behaviour written into it
// (see tests/release_stub/main.cc), ready to be served as a download.
//
//   TestingHttpServer srv({{"/release/0.123.0/linux/amd64/oru", {200, "OK", ReleaseStub("version=0.123.0")}}});
#pragma once

#include <string>

#include "tests/support/run_oru.h"

namespace oru::testing {

inline std::string ReleaseStub(const std::string& behaviour) {
  return ReadWholeFile(ORU_RELEASE_STUB) + "\nrelease-stub " + behaviour + "\n";
}

}  // namespace oru::testing
