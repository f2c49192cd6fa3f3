/*
 * Writes a passwd and a group file for the running uid and gid, and returns the variables that
 * make nss_wrapper answer from them.
 */
#include "tests/support/nss_wrapper.h"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/run_oru.h"

namespace oru::testing {

std::string NssWrapperLibrary() {
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib64", "/usr/lib"}) {
    std::string path = std::string(dir) + "/libnss_wrapper.so";
    if (::access(path.c_str(), R_OK) == 0) return path;
  }
  return "";
}

std::map<std::string, std::string> PasswdHomeEnv(const std::string& home) {
  std::string library = NssWrapperLibrary();
  // This failure is not fatal: the environment is still returned, with an empty LD_PRELOAD.
  if (library.empty()) ADD_FAILURE() << "libnss_wrapper.so is missing: install libnss-wrapper (scripts/install-deps)";
  const std::string dir = MakeTempDir();
  const std::string uid = std::to_string(::getuid()), gid = std::to_string(::getgid());
  // For uid and gid 1000 and home /tmp/h the line is "tester:x:1000:1000:tester:/tmp/h:/bin/sh".
  std::ofstream(dir + "/passwd") << "tester:x:" << uid << ":" << gid << ":tester:" << home << ":/bin/sh\n";
  std::ofstream(dir + "/group") << "tests:x:" << gid << ":\n";
  return {{"LD_PRELOAD", library}, {"NSS_WRAPPER_PASSWD", dir + "/passwd"}, {"NSS_WRAPPER_GROUP", dir + "/group"}};
}

}  // namespace oru::testing
