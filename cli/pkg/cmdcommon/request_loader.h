// A request message read from a YAML or JSON file given with --file, in the
// shape of the request's JSON form (field names in JSON or schema form,
// enumerations by name, well-known types in their JSON forms).
//
//   RequestLoader loader_;                     // in the command object
//   loader_.BindFlags(fs, "Path to the request file.");
//   ORU_RETURN_IF_ERROR(loader_.LoadRequest(&request));
#pragma once

#include <string>
#include <string_view>

#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>
#include <nlohmann/json.hpp>

#include "fendral/errors/error.h"
#include "pkg/cmdline/command.h"
#include "pkg/cmdline/flag.h"
#include "pkg/fs/fs.h"

namespace cli::framework {
class Deps;
}

namespace cli::cmdcommon {

struct RequestLoader {
  std::string filepath;

  // Binds --file with the current path as its default.
  void BindFlags(pkg::cmdline::FlagSet& fs, std::string_view usage);
  // Fills `request` from the file; a file with no document in it (empty, or
  // only blanks and comments) is the empty request. An unreadable file is the
  // user error "request file '...' read failed" with the cause; a YAML
  // error comes back as it is (bytes that are not UTF-8 as CheckFileText
  // names them), a JSON-mapping one (a field the message lacks among them)
  // names the file.
  fendral::errors::Error LoadRequest(google::protobuf::Message* request,
                                     pkg::fs::FileSystem& fs = pkg::fs::OsFileSystem::Instance()) const;
  // Marks --file for completion of file names ending in "yaml"; a command's
  // flag-completion hook.
  static void RegisterFlagCompletion(pkg::cmdline::Command& node, framework::Deps& deps);
};

// The elements of a YAML file whose top level is a list, each in the JSON
// form of `prototype`'s type (keys in JSON or schema form; a key the message
// lacks is refused). An empty path or an empty document gives none. An
// unreadable file is the user error "Can't read file <path>"; the YAML and
// list errors come back as they are, a mapping error names the element and
// the file. Nothing is returned on an error.
fendral::errors::Result<std::vector<std::unique_ptr<google::protobuf::Message>>> LoadMessageList(
    const std::string& path, const google::protobuf::Message& prototype,
    pkg::fs::FileSystem& fs = pkg::fs::OsFileSystem::Instance());

// The first YAML document as JSON text, every later document of the text
// read and checked too (a text that is not YAML to its end is refused);
// tags and merge keys are resolved as a YAML reader resolves them. Mappings
// become objects with string keys, each the text it is written as (a key
// that is no text, a list or a null, is refused with its place), plain
// scalars numbers, booleans or null where they read as such, a number by its
// form whatever its size (one beyond a double's range is refused with its
// place); an infinity or NaN (".inf", "-.Inf", ".NAN")
// becomes the JSON mapping's word for it where the field of `fills` it
// stands in is a float, or where no field is known (a Struct's value), and is
// refused with its place anywhere else; a binary value ("!!binary") gives its bytes:
// Base64 text where the field of `fills` (the message the JSON fills, or of
// each item of a list of them) it stands in is bytes, else the bytes as
// text, refused with their place when they are not UTF-8. A merge key whose
// value is not a mapping is refused with its place. A text that holds no
// document (nothing but blanks and comments) gives `no_document`. The text
// is read in the encoding its byte order mark names; the first fault of the
// text is refused, bytes that are not UTF-8 as `what`'s (YAMLFileError).
fendral::errors::Result<std::string> YAMLToJSON(std::string_view yaml, const std::string& what = "the document",
                                                std::string_view no_document = "null",
                                                const google::protobuf::Descriptor* fills = nullptr);

// Reads JSON text into `out` in the schema's JSON form (field names in JSON or
// schema form; unknown fields refused unless `options` take them). Returns
// what is wrong with the text, "" when nothing is: where the JSON reader's
// check refuses the text before the mapping reads it (nesting deeper than
// pkg::protojson::kMaxNesting, a NUL, an escape JSON does not define), the
// text's first fault, whichever of the JSON reader's checks finds it, at
// its line and column ("not valid JSON at line 1, column 14"); a top level
// of another kind than the message's object ("the top level is a list, not
// an object"); where the mapping's own reader refuses the text, the first
// fault the JSON reader finds, or the first number past a double's range
// or object nested deeper than the mapping takes, at its line and column,
// quoting nothing of the text; else the mapping's complaint with the place
// it names. What the mapping takes beside JSON (a trailing comma, a key
// without quotes) it still takes.
std::string JSONToMessage(const std::string& text, google::protobuf::Message* out,
                          const google::protobuf::util::JsonParseOptions& options = {});
// JSONToMessage, a problem being the plain error "<what>: <problem>", where
// `what` is the thing read ("the policy", "request file 'r.yaml'"). The
// error says where it quotes the text (pkg::strutil::QuotesInput): the
// values and the names of its own that the complaint quotes, or the whole
// complaint when its shape is not known.
fendral::errors::Error ReadJSONMessage(const std::string& text, google::protobuf::Message* out, std::string_view what,
                                       const google::protobuf::util::JsonParseOptions& options = {});

// The kind of a JSON value with its article: "an object", "a list",
// "a string", "a number", "a boolean", "null".
std::string JSONKindName(const nlohmann::json& value);

// The user error that refuses the text of a file read whole when it is not
// valid UTF-8, naming the file as `what` gives it ("request file 'r.yaml'")
// and the first bad byte's place; none for valid text. Every reader of a
// text file checks with it before parsing or sending anything; a reader of
// YAML checks as it reads (YAMLFileError). The bad byte is shown beside its
// place unless what the text fills may be a secret: a field whose values the
// logs mask, or one holding such messages (`field`), or a message of a type
// holding anything masked (`fills`).
fendral::errors::Error CheckFileText(const std::string& what, std::string_view data,
                                     const google::protobuf::FieldDescriptor* field);
fendral::errors::Error CheckFileText(const std::string& what, std::string_view data,
                                     const google::protobuf::Descriptor* fills);

// The error of the YAML reader (api::yamlutil::ReadError) for the text of a
// file: where it refuses bytes that are not UTF-8, the file's own check of
// its text (`checked`, CheckFileText's or CheckFlagFileText's) names them;
// any other fault is the reader's error as it stands.
fendral::errors::Error YAMLFileError(fendral::errors::Error err, fendral::errors::Error checked);

}  // namespace cli::cmdcommon
