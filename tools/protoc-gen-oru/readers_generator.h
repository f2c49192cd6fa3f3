// Writes the field readers of every message type of a file (map entries
// aside) into the message code protoc's C++ generator writes in the same run:
// one constant per type, named by pkg::protoregistry::ReadersSymbol, whose
// entries call the class's own accessors (pkg/protoregistry/field_readers.h).
#pragma once

#include <google/protobuf/compiler/code_generator.h>
#include <google/protobuf/descriptor.h>

namespace oru::gen {

// Inserts into <stem>.pb.cc, at its "includes" and "global_scope" points.
void GenerateFieldReaders(const google::protobuf::FileDescriptor* file,
                          google::protobuf::compiler::GeneratorContext* context);

}  // namespace oru::gen
