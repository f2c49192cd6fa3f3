// How a line of the gRPC runtime's own log is written, whatever its tracers
// and verbosity: bytes dumped in hex (with or without their text column)
// give way to a count of the bytes left out, as no hider can read a secret
// in them, and the value of call metadata whose name marks it sensitive is
// "*** hidden ***" in every form the runtime prints a name with its value,
// and every control a peer's text brings is escaped: a line ends only where
// the runtime ends it.
//
//   ShownRuntimeLine("WRITE 0x1: 42 65 'Be'")          // "WRITE 0x1: (2 bytes left out)"
//   ShownRuntimeLine("HDR:CLI:authorization: Bearer t")  // "HDR:CLI:authorization: *** hidden ***"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace api::log::grpcbridge {

// The message as it may be written; each of its lines is read on its own.
std::string ShownRuntimeLine(std::string_view message);

// The bytes of lines that this thread's ShownRuntimeLine has walked for the
// names of metadata and their values since the thread began (the scans for
// the next ": " or ", " not counted): what a test of its cost counts.
size_t MetadataReads();

}  // namespace api::log::grpcbridge
