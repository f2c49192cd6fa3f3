// A file that a flag names, whose text fills a request field, and the one
// refusal of such a text that is not UTF-8 or that its field does not take,
// which names the flag and the file; and the reading of a flag's JSON text.
//
//   ORU_RETURN_IF_ERROR(CheckFlagFileText({.flag = "chain", .path = path, .fills = field}, text));
#pragma once

#include <string>
#include <string_view>

#include "fendral/errors/error.h"

namespace google::protobuf {
class FieldDescriptor;
class Message;
}

namespace cli::cmdcommon {

struct FlagFile {
  std::string_view flag;  // without its dashes
  std::string_view path;
  // The field the text fills, which tells whether it may be a secret and
  // whether it is a certificate; null where it fills none.
  const google::protobuf::FieldDescriptor* fills = nullptr;
  // The key the text stands under in a key=path flag; empty for none.
  std::string_view entry = {};
};

// The file as errors name it, by its flag, its entry and its path:
// "--chain file 'c.pem'", "--metadata-from-file entry 'k' file 'k.txt'".
std::string FlagFileName(const FlagFile& file);

// Nothing, or the refusal of a text that the field it fills does not take,
// the file named by `what` ("--chain file 'c.pem'"): one that fills a
// certificate (pkg::genutil::FillsCertificate) and holds a private key
// (pkg::logutil::HoldsPrivateKey), which would go out where a certificate,
// which is public, goes: "--chain file 'c.pem' holds a private key, which
// would be sent as a certificate; give the certificate alone". The text
// itself is never shown.
fendral::errors::Error CheckFileContent(const std::string& what, const google::protobuf::FieldDescriptor* fills,
                                        std::string_view data);

// CheckFileContent, then CheckFileText (request_loader.h), of the text of
// that file, named by its flag, its entry and its path: "--chain file
// 'c.pem' is not valid UTF-8: byte 0xFF at line 1, column 4"; for a text
// that fills a secret, the place alone: "--password-file file 'p' is not
// valid UTF-8 at line 1, column 4". Such a text is a secret of the run from
// then on.
fendral::errors::Error CheckFlagFileText(const FlagFile& file, std::string_view data);

// The JSON text that a flag gives as its value (`given.path` empty) or that
// the file it names holds, read into `out` at `level` (ReadJSONMessage):
// each refusal names the flag, "--policy: not valid JSON at line 1, column
// 7", and the file, "the key "a" at line 1, column 10 of --policy-from-file
// file 'p.json' is given a second time"; bytes that are not UTF-8 as
// CheckFlagFileText names them in a file, in a value as NotUTF8ValueText.
fendral::errors::Error ReadFlagJSON(const FlagFile& given, std::string_view text, google::protobuf::Message* out,
                                    int level = 0);

}  // namespace cli::cmdcommon
