// The password database of a test's runs through nss_wrapper, so that a run
// without HOME finds a home of the test's own, never the machine's.
//
//   auto env = PasswdHomeEnv(MakeTempDir());   // LD_PRELOAD and NSS_WRAPPER_*
//   env["HOME"] = "";
#pragma once

#include <map>
#include <string>

namespace oru::testing {

// The path of libnss_wrapper.so; empty when it is not installed.
std::string NssWrapperLibrary();

// The environment that gives the run's own uid and gid one account whose
// home directory is `home` (a passwd and a group file in a temporary
// directory of the test). Fails the test when nss_wrapper is missing.
std::map<std::string, std::string> PasswdHomeEnv(const std::string& home);

}  // namespace oru::testing
