// A program that does nothing but start and exit, linked with a schema set,
// for measuring what the schemas cost at start-up. With a full name as its
// argument it looks that message up, to show lazy registration still works.
#include <google/protobuf/descriptor.h>

#include <cstdio>

#include "pkg/protoregistry/registry.h"

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  const google::protobuf::Descriptor* d = pkg::protoregistry::FindMessageTypeByName(argv[1]);
  if (d == nullptr) {
    std::fprintf(stderr, "unknown message %s\n", argv[1]);
    return 1;
  }
  std::printf("%s: %d fields\n", d->full_name().c_str(), d->field_count());
  return 0;
}
