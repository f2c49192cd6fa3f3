// A request message read from a YAML or JSON file given with --file, in the
// shape of the request's JSON form (field names in JSON or schema form,
// enumerations by name, well-known types in their JSON forms), and the
// reading of YAML texts that become messages.
//
//   RequestLoader loader_;                     // in the command object
//   loader_.BindFlags(fs, "Path to the request file.");
//   ORU_RETURN_IF_ERROR(loader_.LoadRequest(&request));
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/message.h>

#include "fendral/errors/error.h"
#include "pkg/cmdline/command.h"
#include "pkg/cmdline/flag.h"
#include "pkg/fs/fs.h"
#include "pkg/protojson/document.h"
#include "pkg/protojson/message_reader.h"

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
  // names them), a fault of the mapping (a field the message lacks among
  // them) at its place in the file, named "request file '...'".
  fendral::errors::Error LoadRequest(google::protobuf::Message* request,
                                     pkg::fs::FileSystem& fs = pkg::fs::OsFileSystem::Instance()) const;
  // Marks --file for completion of file names ending in "yaml"; a command's
  // flag-completion hook.
  static void RegisterFlagCompletion(pkg::cmdline::Command& node, framework::Deps& deps);
};

// The elements of a YAML file whose top level is a list, each read into a
// message of `prototype`'s type (pkg::protojson::ReadMessage). An empty path
// or a file without a document gives none. An unreadable file is the user
// error "Can't read file <path>"; the YAML and list errors come back as they
// are, an element's fault at its place in the file. Nothing is returned on
// an error.
fendral::errors::Result<std::vector<std::unique_ptr<google::protobuf::Message>>> LoadMessageList(
    const std::string& path, const google::protobuf::Message& prototype,
    pkg::fs::FileSystem& fs = pkg::fs::OsFileSystem::Instance());

// The first YAML document of a text as the reader of messages takes it
// (pkg::protojson::Document), every later document of the text read and
// checked too (a text that is not YAML to its end is refused); tags and merge
// keys are resolved as a YAML reader resolves them. A plain scalar is null,
// a boolean or a number where the YAML core schema reads it as one (an
// integer also in YAML 1.1's octal form, 010), of any size; a tagged !!int,
// !!float or !!bool one whose text is not of that type is a misfit, which
// the reader refuses at its place; a binary value ("!!binary") holds its
// bytes; anything else is text. A merge key whose value is not a mapping is
// refused with its place. A text that holds no document (nothing but blanks
// and comments) gives a null root and `found` false. The text is read in
// the encoding its byte order mark names; the first fault of the text is
// refused, bytes that are not UTF-8 as `what`'s (YAMLFileError), their byte
// shown unless `fills` may hold a secret (CheckFileText). The text must
// outlive the document.
fendral::errors::Result<pkg::protojson::Document> ReadYAMLDocument(std::string_view yaml,
                                                                   const std::string& what = "the document",
                                                                   const google::protobuf::Descriptor* fills = nullptr,
                                                                   bool* found = nullptr);

// A message read from a document (pkg::protojson::ReadMessage), or from a
// JSON text (pkg::protojson::ReadJsonMessage), a fault being the user error
// it is: the text the user gave does not fit the message. Every command
// reads a message from a text through these; `level` is where `out` stands
// in the request sent (0 for the request itself). What the text put in the
// fields the logs mask is a secret of the run from then on, read whole or
// not (pkg::logutil::RegisterMaskedSecrets), before anything is looked up
// or sent.
fendral::errors::Error ReadMessage(const pkg::protojson::Document& doc, const pkg::protojson::DocValue& value,
                                   google::protobuf::Message* out, std::string_view what, int level = 0);
// The same of the document's root, the document given up: its values are let
// go as they are read.
fendral::errors::Error ReadMessage(pkg::protojson::Document&& doc, google::protobuf::Message* out,
                                   std::string_view what, int level = 0);
fendral::errors::Error ReadJSONMessage(std::string_view text, google::protobuf::Message* out, std::string_view what,
                                       int level = 0);
// ReadJSONMessage of a text whose first fault, where it is a byte that is
// not UTF-8, `not_utf8` refuses as the text's source names such bytes
// (CheckFlagFileText for the file a flag names); where it gives none, and
// for any other text that is not JSON, the refusal is "<what>: " and
// pkg::protojson::JsonFaultText. A Struct is read as ReadJsonStruct holds it.
fendral::errors::Error ReadJSONMessage(std::string_view text, google::protobuf::Message* out, std::string_view what,
                                       int level, const std::function<fendral::errors::Error()>& not_utf8);
// The same of a text that the caller gives up once it is read
// (pkg::protojson::ReadJson): a large text is let go before the Struct it
// fills makes its fields; one that is refused stays for the refusal.
fendral::errors::Error ReadJSONMessage(std::string* text, google::protobuf::Message* out, std::string_view what,
                                       int level, const std::function<fendral::errors::Error()>& not_utf8);

// The user error that refuses the text of a file read whole when it is not
// valid UTF-8, naming the file as `what` gives it ("request file 'r.yaml'")
// and the first bad byte's place; none for valid text. Every reader of a
// text file checks with it before parsing or sending anything; a reader of
// YAML checks as it reads (YAMLFileError). The bad byte is shown beside its
// place unless what the text fills may be a secret: a field whose values the
// logs mask, or one holding such messages (`field`), or a message of a type
// holding anything masked (`fills`). A text that fills such a field is a
// secret of the run (pkg::logutil::RegisterSecret) from then on, before
// anything sends or writes it.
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
