// Registers the PostgreSQL settings schema files on first use, as the first
// command that touches them does: with no argument it only starts, with "all"
// it registers every file of the package, with a number n the first n.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "pkg/protoregistry/registry.h"

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  constexpr std::string_view kDir = "zarvok/cloud/mdb/postgresql/v1/config/";
  long limit = std::string_view(argv[1]) == "all" ? -1 : std::strtol(argv[1], nullptr, 10);
  int registered = 0;
  for (std::string_view name : pkg::protoregistry::AllNames(pkg::protoregistry::Kind::kFile)) {
    if (name.substr(0, kDir.size()) != kDir || registered == limit) continue;
    if (pkg::protoregistry::FindFileByName(name) == nullptr) return 1;
    ++registered;
  }
  std::printf("%d files\n", registered);
  return 0;
}
