/*
 * Turns YAML and JSON texts into protobuf messages and their faults into errors a user can act on.
 * A YAML file is read whole, parsed into a Document of values, and the message is filled from
 * that; JSON text goes to the protojson reader directly. Each message read ends by registering the
 * masked fields it filled as secrets, whether or not the read succeeded. A Document refers back to
 * its text to locate faults, so the text has to stay alive until the message is read.
 */
#include "cli/pkg/cmdcommon/request_loader.h"

#include <memory>

#include "api/pkg/yamlutil/doc_value.h"
#include "api/pkg/yamlutil/load.h"
#include "api/pkg/yamlutil/node.h"
#include "api/pkg/yamlutil/parse.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "pkg/fs/named_file.h"
#include "pkg/genutil/utf8.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/logutil/hider.h"
#include "pkg/protojson/json_text.h"
#include "pkg/protojson/message_reader.h"
#include "pkg/protojson/utf8.h"
#include "pkg/strutil/quoting_error.h"

namespace cli::cmdcommon {

using fendral::errors::Error;
using fendral::errors::Plain;
using fendral::errors::Result;
using pkg::protojson::DocValue;

namespace {

// The refusal of a text that does not fit its message as a user error,
// quoting what it quotes.
Error AsUserError(Error err) {
  if (!err) return nullptr;
  // An error that quotes input hands over its pieces, so the user error keeps the quoted parts
  // distinct; any other error is reduced to its text.
  if (const auto* quoting = dynamic_cast<const pkg::strutil::QuotesInput*>(err.get())) {
    return cli::framework::clierrors::NewQuoting(quoting->pieces());
  }
  return cli::framework::clierrors::New(err->Text());
}

// Whether what the text fills is asked only once the text is refused: the
// schemas are looked at for a bad text alone.
template <class MaySecret>
Error RefuseText(const std::string& what, std::string_view data, MaySecret may_secret) {
  if (pkg::protojson::ValidText(data)) return nullptr;
  const auto shown = may_secret() ? pkg::genutil::BadByteShown::kPlaceOnly : pkg::genutil::BadByteShown::kByteAndPlace;
  // A refusal needs both checks to fail: if CheckTextUTF8 finds nothing to report, the text
  // passes.
  if (Error err = pkg::genutil::CheckTextUTF8(what, data, shown)) return cli::framework::clierrors::New(err->Text());
  return nullptr;
}

}  // namespace

// Swaps in `checked` only when `err` is itself the not-UTF-8 error and `checked` holds something;
// otherwise `err` is returned, a null one included.
Error YAMLFileError(Error err, Error checked) {
  if (dynamic_cast<const api::yamlutil::NotUTF8Error*>(err.get()) != nullptr && checked) return checked;
  return err;
}

Error CheckFileText(const std::string& what, std::string_view data, const google::protobuf::FieldDescriptor* field) {
  const bool secret = pkg::logutil::BindsSecret(field);
  // Registered before the text is checked, so a text that is then refused is already a secret when
  // its error is written.
  if (secret) pkg::logutil::RegisterSecret(data);
  return RefuseText(what, data, [secret] { return secret; });
}

// Unlike the overload for a field, this one registers nothing: the secrets of a whole message are
// registered field by field after it is read. With a null `fills` the bad byte is shown.
Error CheckFileText(const std::string& what, std::string_view data, const google::protobuf::Descriptor* fills) {
  return RefuseText(what, data, [fills] { return fills != nullptr && pkg::logutil::HasSensitive(fills); });
}

Result<pkg::protojson::Document> ReadYAMLDocument(std::string_view yaml, const std::string& what,
                                                  const google::protobuf::Descriptor* fills, bool* found) {
  pkg::protojson::Document doc;
  {
    api::yamlutil::Node node;
    // The YAML reader reports faults by throwing ReadFault, which becomes a returned error here;
    // exceptions of other types pass through.
    try {
      node =
          api::yamlutil::ReadFirstDocument(yaml, api::yamlutil::Tags::kResolved, api::yamlutil::Later::kChecked, found);
    } catch (const api::yamlutil::ReadFault& e) {
      return YAMLFileError(api::yamlutil::ReadError(e), CheckFileText(what, yaml, fills));
    }
    ORU_ASSIGN_OR_RETURN(doc.root, api::yamlutil::DocValueOf(node, yaml));
  }  // the tree is gone before the message is made
  // The places are counted only where an error asks for one.
  doc.place = [yaml, places = std::shared_ptr<api::yamlutil::TextPlaces>()](uint32_t offset) mutable {
    // Built at the first lookup and kept in the closure for later ones. It works on the captured
    // view, so `yaml` must still be alive whenever a place is asked for.
    if (!places) places = std::make_shared<api::yamlutil::TextPlaces>(yaml);
    const api::yamlutil::Place at = places->At(offset);
    return pkg::protojson::TextPlace{.line = static_cast<size_t>(at.line), .column = static_cast<size_t>(at.column)};
  };
  return doc;
}

Error ReadMessage(const pkg::protojson::Document& doc, const DocValue& value, google::protobuf::Message* out,
                  std::string_view what, int level) {
  Error err = AsUserError(pkg::protojson::ReadMessage(doc, value, out, what, level));
  // Runs before `err` is returned, because a read that fails midway can leave secrets in the
  // fields it had already filled.
  pkg::logutil::RegisterMaskedSecrets(*out);
  return err;
}

Error ReadMessage(pkg::protojson::Document&& doc, google::protobuf::Message* out, std::string_view what, int level) {
  // The document is moved into the reader, so the caller must not use it again, even after a
  // failure.
  Error err = AsUserError(pkg::protojson::ReadMessage(std::move(doc), out, what, level));
  pkg::logutil::RegisterMaskedSecrets(*out);
  return err;
}

Error ReadJSONMessage(std::string_view text, google::protobuf::Message* out, std::string_view what, int level) {
  Error err = AsUserError(pkg::protojson::ReadJsonMessage(text, out, what, level));
  pkg::logutil::RegisterMaskedSecrets(*out);
  return err;
}

namespace {

// What ReadJSONMessage answers for a text `read` reads into `out`.
Error JSONRead(const pkg::protojson::JsonRead& read, std::string_view text, google::protobuf::Message* out,
               std::string_view what, const std::function<Error()>& not_utf8) {
  pkg::logutil::RegisterMaskedSecrets(*out);
  // With no JSON fault the text did parse; `refused` then says whether it fitted the message, and
  // a null one comes out as success.
  if (!read.not_json) return AsUserError(read.refused);
  // Only the not-UTF-8 fault is offered to `not_utf8`; when that returns null, control falls
  // through to the general message below.
  if (fendral::errors::As<pkg::protojson::NotUTF8Error>(read.not_json) != nullptr) {
    if (Error named = not_utf8()) return named;
  }
  // For a `what` of "file 'a.json'" the message starts "file 'a.json': " and goes on with the
  // fault's text.
  return cli::framework::clierrors::New(
      fmt::format("{}: {}", what, pkg::protojson::JsonFaultText(text, read.not_json)));
}

}  // namespace

Error ReadJSONMessage(std::string_view text, google::protobuf::Message* out, std::string_view what, int level,
                      const std::function<Error()>& not_utf8) {
  return JSONRead(pkg::protojson::ReadJson(text, out, what, level), text, out, what, not_utf8);
}

Error ReadJSONMessage(std::string* text, google::protobuf::Message* out, std::string_view what, int level,
                      const std::function<Error()>& not_utf8) {
  // A text read whole is given up; one refused is still there.
  pkg::protojson::JsonRead read = pkg::protojson::ReadJson(text, out, what, level);
  // `*text` is taken in a statement after ReadJson, since reading may have emptied the string.
  // JSONRead looks at the text only for a JSON fault, when it is still there.
  return JSONRead(read, *text, out, what, not_utf8);
}

void RequestLoader::BindFlags(pkg::cmdline::FlagSet& fs, std::string_view usage) {
  fs.String(&filepath, "file", "", filepath, usage);
}

Error RequestLoader::LoadRequest(google::protobuf::Message* request, pkg::fs::FileSystem& fs) const {
  auto data = pkg::fs::ReadNamedFile(fs, filepath, pkg::fs::InputKind::kData);
  if (!data.ok())
    return cli::framework::clierrors::WithMessagef(data.error(), "request file '{}' read failed", filepath);
  const std::string what = "request file '" + filepath + "'";
  bool found = false;
  // `doc` refers to the bytes held by `data`, which lives to the end of the function and so covers
  // both the read and its error places.
  ORU_ASSIGN_OR_RETURN(pkg::protojson::Document doc, ReadYAMLDocument(*data, what, request->GetDescriptor(), &found));
  // Returns without touching `request`, so fields the caller set beforehand stay as they were.
  if (!found) return nullptr;
  return cmdcommon::ReadMessage(std::move(doc), request, what);
}

// Reads the file as one document and makes one message for each list item, in file order. The
// first bad item ends the load, and the messages made so far are dropped with `out`.
Result<std::vector<std::unique_ptr<google::protobuf::Message>>> LoadMessageList(
    const std::string& path, const google::protobuf::Message& prototype, pkg::fs::FileSystem& fs) {
  std::vector<std::unique_ptr<google::protobuf::Message>> out;
  if (path.empty()) return out;
  auto data = pkg::fs::ReadNamedFile(fs, path, pkg::fs::InputKind::kData);
  if (!data.ok()) return cli::framework::clierrors::New("Can't read file " + path);
  const std::string what = "file '" + path + "'";
  ORU_ASSIGN_OR_RETURN(pkg::protojson::Document doc, ReadYAMLDocument(*data, what, prototype.GetDescriptor()));
  // Covers a file without a document and one whose document is an explicit null; `found` is not
  // asked for, so the two are treated alike.
  if (doc.root.kind == DocValue::Kind::kNull) return out;
  // A top level such as "a: 1" is a mapping and is refused here, even though it might fit the
  // message as a single element.
  if (doc.root.kind != DocValue::Kind::kList) {
    return Plain(std::string("cannot read a list: the top level is ") + pkg::protojson::TopLevelKind(doc.root));
  }
  for (const DocValue& item : doc.root.items) {
    // New() makes an empty message of the prototype's type; values set in the prototype are not
    // copied.
    std::unique_ptr<google::protobuf::Message> message(prototype.New());
    // The document is passed by reference, not moved, because the later items and their error
    // places still need it.
    ORU_RETURN_IF_ERROR(cmdcommon::ReadMessage(doc, item, message.get(), what));
    out.push_back(std::move(message));
  }
  return out;
}

// Persistent flags are searched first and only the first set that has "file" is marked; a command
// without the flag is left alone.
void RequestLoader::RegisterFlagCompletion(pkg::cmdline::Command& node, framework::Deps&) {
  for (pkg::cmdline::FlagSet* set : {&node.PersistentFlags(), &node.Flags()}) {
    if (set->Lookup("file")) {
      set->SetAnnotation("file", pkg::cmdline::kBashCompFilenameExt, {"yaml"});
      return;
    }
  }
}

}  // namespace cli::cmdcommon
