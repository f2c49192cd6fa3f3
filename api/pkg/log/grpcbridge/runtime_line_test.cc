#include "api/pkg/log/grpcbridge/runtime_line.h"

#include <gtest/gtest.h>

#include <string>

namespace api::log::grpcbridge {
namespace {

TEST(ShownRuntimeLineTest, LeavesOutDumpsAndHidesSensitiveMetadata) {
  const std::string H = "*** hidden ***";
  struct Case {
    const char* what;
    std::string line;
    std::string want;
  } cases[] = {
      // Bytes in hex with their text column, anywhere in the line.
      {"a dump with its text column", "WRITE 0x7e37580: 65 61 72 00 'ear.'", "WRITE 0x7e37580: (4 bytes left out)"},
      {"one byte", "READ 0x1: 50 'P'", "READ 0x1: (1 byte left out)"},
      {"a text column holding a quote and hex-like words", "READ DATA: 27 20 61 62 20 27 '' ab '' then",
       "READ DATA: (6 bytes left out) then"},
      {"upper-case digits", "x: 4A 4B 'JK'", "x: (2 bytes left out)"},
      // What only looks like hex stays: a dump has its text column.
      {"numbers among words", "state 10 20 ok", "state 10 20 ok"},
      {"two numbers ending the line", "window update 12 34", "window update 12 34"},
      {"two zero-padded numbers ending the line", "deadline 00 30", "deadline 00 30"},
      {"hex words ending the line", "READ DATA: 16 03 01 01 29", "READ DATA: 16 03 01 01 29"},
      {"one number ending the line", "ref 3 -> 4 chttp2 ab", "ref 3 -> 4 chttp2 ab"},
      {"pointers and words", "perform_stream_op[s=0x2f538c20; op=0x2f537b60]: ab",
       "perform_stream_op[s=0x2f538c20; op=0x2f537b60]: ab"},
      {"a text column of another length", "x: 41 42 'A'", "x: 41 42 'A'"},
      // Metadata as a header line.
      {"a header line", "HTTP:0:HDR:CLI:authorization: Bearer t1.x", "HTTP:0:HDR:CLI:authorization: " + H},
      {"a received header line", "HTTP:1:HDR:CLI: x-auth-token: abc", "HTTP:1:HDR:CLI: x-auth-token: " + H},
      {"the authority stays", "HTTP:0:HDR:CLI::authority: 127.0.0.1:1", "HTTP:0:HDR:CLI::authority: 127.0.0.1:1"},
      {"a plain header stays", "HTTP:0:HDR:CLI:te: trailers", "HTTP:0:HDR:CLI:te: trailers"},
      {"a name in capitals", "HTTP:0:HDR:CLI:Authorization: x", "HTTP:0:HDR:CLI:Authorization: " + H},
      {"a name in capitals in a peer's value", "HTTP:1:HDR:CLI: x-note: Authorization: Bearer T",
       "HTTP:1:HDR:CLI: x-note: Authorization: " + H},
      {"a name in mixed case in a list", "batch= SEND_INITIAL_METADATA{te: trailers, X-Auth-Key: k1}; x",
       "batch= SEND_INITIAL_METADATA{te: trailers, X-Auth-Key: " + H + "}; x"},
      {"a key in capitals", "key=AUTHORIZATION value=42 'B'", "key=AUTHORIZATION value=" + H},
      // A header line's value is the peer's to the end of the message: its
      // line ends do not end the line, binary metadata is left out whole.
      {"binary metadata in a header line", "HTTP:3:TRL:CLI: x-evil-bin: A\nERROR: forged line\x1b[31mRED\x07\r\nB",
       "HTTP:3:TRL:CLI: x-evil-bin: (32 bytes left out)"},
      {"status details in a header line", "HTTP:3:TRL:CLI: grpc-status-details-bin: \x08\x07\x12\nno\nERROR: x",
       "HTTP:3:TRL:CLI: grpc-status-details-bin: (15 bytes left out)"},
      {"a binary name in capitals", "HTTP:3:TRL:CLI: X-Evil-BIN: \n", "HTTP:3:TRL:CLI: X-Evil-BIN: (1 byte left out)"},
      {"line ends in a header's value", "HTTP:3:HDR:CLI: x-note: A\r\nERROR: forged line\nB",
       "HTTP:3:HDR:CLI: x-note: A\\r\\nERROR: forged line\\nB"},
      {"line ends in a sensitive header's value", "HTTP:3:HDR:CLI: x-auth-token: a, b: c\nd",
       "HTTP:3:HDR:CLI: x-auth-token: " + H},
      {"controls in a header's value", "HTTP:3:HDR:CLI: x-note: A\x1b]0;T\x07\tB\x7f\x01",
       "HTTP:3:HDR:CLI: x-note: A\\x1b]0;T\\x07\\tB\\x7f\\x01"},
      // Any other line holds the peer's text (a certificate's name, a
      // status) with its controls escaped: it is one line.
      {"a line end and an escape sequence in a peer's name",
       "grpc_auth_context_add_property(ctx=0x1, name=x509_common_name, value=ev\x1b]0;TITLE\x07il\r\nERROR: forged, "
       "value_length=29)",
       "grpc_auth_context_add_property(ctx=0x1, name=x509_common_name, value=ev\\x1b]0;TITLE\\x07il\\r\\nERROR: "
       "forged, value_length=29)"},
      {"a C1 control and a byte that is not UTF-8, beside a letter that is", "peer n\xc3\xa9 \xc2\x9b?25l\xff.",
       "peer n\xc3\xa9 \\xc2\\x9b?25l\\xff."},
      {"a line end in a sensitive entry's value", "batch= SEND_INITIAL_METADATA{x-token: a\nb, te: trailers}; x",
       "batch= SEND_INITIAL_METADATA{x-token: " + H + ", te: trailers}; x"},
      {"a metadata entry the peer's text makes", "value=x\nkey=te value=74 't'",
       "value=x\\nkey=te value=(1 byte left out)"},
      // Metadata as an entry of a list, its value up to the next entry (a
      // value may hold ", ") or the list's end.
      {"entries of a list",
       "op:  SEND_INITIAL_METADATA{:authority: h:1, grpc-accept-encoding: identity, deflate, authorization: Bearer T, "
       ":path: /s/M, x-id: 1}; on_complete = 0x1",
       "op:  SEND_INITIAL_METADATA{:authority: h:1, grpc-accept-encoding: identity, deflate, authorization: " + H +
           ", :path: /s/M, x-id: 1}; on_complete = 0x1"},
      {"the last entry of a list", "batch= SEND_INITIAL_METADATA{te: trailers, x-token: a, b}; x",
       "batch= SEND_INITIAL_METADATA{te: trailers, x-token: " + H + "}; x"},
      // Binary metadata as the runtime escapes it in a list, its bytes counted.
      {"binary entries of a list",
       "md=grpc-status: 7, grpc-status-details-bin: \\010\\007\\022\\002no, x-evil-bin: A\\nERROR: f\\033[31m",
       "md=grpc-status: 7, grpc-status-details-bin: (6 bytes left out), x-evil-bin: (15 bytes left out)"},
      // The call's own form: the dump gone, the value hidden.
      {"key and value", "key=authorization value=42 65 61 'Bea'", "key=authorization value=" + H},
      {"a plain key and value", "key=x-client-request-id value=66 61 'fa'",
       "key=x-client-request-id value=(2 bytes left out)"},
      // A batch operation writes each metadata entry on a line of its own.
      {"a message of several lines",
       "ops[0]: SEND_INITIAL_METADATA\nkey=authorization value=42 'B'\nkey=te value=74 't'",
       "ops[0]: SEND_INITIAL_METADATA\nkey=authorization value=" + H + "\nkey=te value=(1 byte left out)"},
      {"a line without either", "registering LB policy factory for \"pick_first\"",
       "registering LB policy factory for \"pick_first\""},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShownRuntimeLine(c.line), c.want);
  }
}

// A peer's metadata of many sensitive entries is read in one walk: each
// name's list is not looked for again from the line's start.
TEST(ShownRuntimeLineTest, ManySensitiveEntriesAreReadOnce) {
  constexpr int kEntries = 100000;
  std::string line = "HTTP:0:HDR:CLI: {";
  std::string want = line;
  for (int i = 0; i < kEntries; ++i) {
    const std::string sep = i == 0 ? "" : ", ";
    line += sep + "x-token-" + std::to_string(i) + ": v" + std::to_string(i);
    want += sep + "x-token-" + std::to_string(i) + ": *** hidden ***";
  }
  line += "}";
  want += "}";
  const size_t before = MetadataReads();
  EXPECT_EQ(ShownRuntimeLine(line), want);
  EXPECT_LE(MetadataReads() - before, 4 * line.size());
}

}  // namespace
}  // namespace api::log::grpcbridge
