#include "cli/pkg/cmdcommon/request_loader.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>

#include "api/pkg/yamlutil/load.h"
#include "api/pkg/yamlutil/lookup.h"
#include "api/pkg/yamlutil/node.h"
#include "api/pkg/yamlutil/parse.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "pkg/fs/named_file.h"
#include "pkg/genutil/utf8.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/logutil/hider.h"
#include "pkg/protojson/message_reader.h"
#include "pkg/protojson/utf8.h"
#include "pkg/strutil/quoting_error.h"

namespace cli::cmdcommon {

using fendral::errors::Error;
using fendral::errors::Plain;
using fendral::errors::Result;
using pkg::protojson::DocValue;

namespace {

bool IsOneOf(std::string_view s, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), s) != words.end();
}

// The notation of a YAML infinity or NaN; none for another text.
std::optional<DocValue::Notation> NonFiniteNotation(std::string_view s) {
  if (IsOneOf(s, {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF"})) return DocValue::Notation::kInfinity;
  if (IsOneOf(s, {"-.inf", "-.Inf", "-.INF"})) return DocValue::Notation::kMinusInfinity;
  if (IsOneOf(s, {".nan", ".NaN", ".NAN"})) return DocValue::Notation::kNaN;
  return std::nullopt;
}

// The notation of a text that YAML reads as an integer (api::yamlutil::
// IsIntegerText): digits after a leading 0 are octal; none where one of
// them is no octal digit ("08"), which is text.
std::optional<DocValue::Notation> IntegerNotation(std::string_view s) {
  if (!api::yamlutil::IsIntegerText(s)) return std::nullopt;
  if (s.starts_with("0x")) return DocValue::Notation::kHex;
  if (s.starts_with("0o")) return DocValue::Notation::kOctal;
  std::string_view digits = s;
  if (digits.starts_with('-') || digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.size() < 2 || digits.front() != '0') return DocValue::Notation::kDecimal;
  if (digits.find_first_of("89") != std::string_view::npos) return std::nullopt;
  return DocValue::Notation::kOctal;
}

DocValue Number(std::string text, DocValue::Notation notation) {
  return {.kind = DocValue::Kind::kNumber, .notation = notation, .text = std::move(text)};
}

// A plain scalar as the YAML core schema reads it, by its form alone: null,
// a boolean, a number of any size, else text.
DocValue PlainValue(std::string text) {
  if (api::yamlutil::IsNullWord(text)) return {.text = std::move(text)};
  if (IsOneOf(text, {"true", "True", "TRUE", "false", "False", "FALSE"})) {
    const bool truth = text.front() == 't' || text.front() == 'T';
    return {.kind = DocValue::Kind::kBool, .truth = truth, .text = std::move(text)};
  }
  if (auto notation = NonFiniteNotation(text)) return Number(std::move(text), *notation);
  if (auto notation = IntegerNotation(text)) return Number(std::move(text), *notation);
  if (api::yamlutil::IsIntegerText(text)) return {.kind = DocValue::Kind::kText, .text = std::move(text)};
  if (api::yamlutil::IsDecimalFloat(text)) return Number(std::move(text), DocValue::Notation::kDecimal);
  return {.kind = DocValue::Kind::kText, .text = std::move(text)};
}

// A scalar tagged !!int, !!float or !!bool, read as its tag says (010 is
// the integer 8 and the float 10); a misfit where its text is not of that
// type.
DocValue TaggedValue(std::string text, api::yamlutil::Node::Tag tag) {
  using Tag = api::yamlutil::Node::Tag;
  if (!api::yamlutil::FitsItsTag(tag, text)) {
    const DocValue::Tag misfit = tag == Tag::kInt     ? DocValue::Tag::kInt
                                 : tag == Tag::kFloat ? DocValue::Tag::kFloat
                                                      : DocValue::Tag::kBool;
    return {.kind = DocValue::Kind::kMisfit, .tag = misfit, .text = std::move(text)};
  }
  switch (tag) {
    case Tag::kInt: {
      const DocValue::Notation notation = *IntegerNotation(text);
      return Number(std::move(text), notation);
    }
    case Tag::kFloat:
      if (auto notation = NonFiniteNotation(text)) return Number(std::move(text), *notation);
      return Number(std::move(text), DocValue::Notation::kDecimal);
    default:
      return PlainValue(std::move(text));
  }
}

// A tree read with its tags resolved (api::yamlutil::ReadFirstDocument) as
// the document the reader of messages takes, with each node's offset:
// mappings with their merge keys resolved, scalars as PlainValue and
// TaggedValue read them, a binary value's bytes, any other scalar as its
// text. A merge key that names no mapping ends the conversion.
class TreeToDocument {
 public:
  explicit TreeToDocument(std::string_view text) : text_(text) {}

  Result<DocValue> Convert(const api::yamlutil::Node& node) {
    DocValue out = Value(node);
    if (error_) return error_;
    return out;
  }

 private:
  using Node = api::yamlutil::Node;

  DocValue Value(const Node& node) {
    DocValue out;
    if (error_) return out;
    switch (node.kind()) {
      case Node::Kind::kMapping: {
        out.kind = DocValue::Kind::kMapping;
        const Node* refused = api::yamlutil::ForEachResolvedPair(node, [&](const Node& key, const Node& value) {
          if (error_) return;
          out.items.push_back(Value(key));
          out.items.push_back(Value(value));
        });
        if (refused != nullptr && !error_) error_ = Plain(api::yamlutil::MergedNoMappingText(text_, *refused));
        break;
      }
      case Node::Kind::kSequence:
        out.kind = DocValue::Kind::kList;
        out.items.reserve(node.content().size());
        for (const Node& item : node.content()) out.items.push_back(Value(item));
        break;
      case Node::Kind::kScalar:
        out = Scalar(node);
        break;
    }
    out.offset = node.offset();
    return out;
  }

  static DocValue Scalar(const Node& node) {
    if (api::yamlutil::IsNull(node)) return {.text = node.value()};
    switch (node.tag()) {
      case Node::Tag::kBinary:
        return {.kind = DocValue::Kind::kBytes, .text = node.value()};
      case Node::Tag::kInt:
      case Node::Tag::kFloat:
      case Node::Tag::kBool:
        return TaggedValue(node.value(), node.tag());
      case Node::Tag::kNone:
        if (node.style() == Node::Style::kAny) return PlainValue(node.value());
        break;
      default:
        break;
    }
    return {.kind = DocValue::Kind::kText, .text = node.value()};
  }

  std::string_view text_;
  Error error_;
};

// The refusal of a text that does not fit its message as a user error,
// quoting what it quotes.
Error AsUserError(Error err) {
  if (!err) return nullptr;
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
  if (Error err = pkg::genutil::CheckTextUTF8(what, data, shown)) return cli::framework::clierrors::New(err->Text());
  return nullptr;
}

}  // namespace

Error YAMLFileError(Error err, Error checked) {
  if (dynamic_cast<const api::yamlutil::NotUTF8Error*>(err.get()) != nullptr && checked) return checked;
  return err;
}

Error CheckFileText(const std::string& what, std::string_view data, const google::protobuf::FieldDescriptor* field) {
  const bool secret = pkg::logutil::BindsSecret(field);
  if (secret) pkg::logutil::RegisterSecret(data);
  return RefuseText(what, data, [secret] { return secret; });
}

Error CheckFileText(const std::string& what, std::string_view data, const google::protobuf::Descriptor* fills) {
  return RefuseText(what, data, [fills] { return fills != nullptr && pkg::logutil::HasSensitive(fills); });
}

Result<pkg::protojson::Document> ReadYAMLDocument(std::string_view yaml, const std::string& what,
                                                  const google::protobuf::Descriptor* fills, bool* found) {
  pkg::protojson::Document doc;
  {
    api::yamlutil::Node node;
    try {
      node =
          api::yamlutil::ReadFirstDocument(yaml, api::yamlutil::Tags::kResolved, api::yamlutil::Later::kChecked, found);
    } catch (const api::yamlutil::ReadFault& e) {
      return YAMLFileError(api::yamlutil::ReadError(e), CheckFileText(what, yaml, fills));
    }
    ORU_ASSIGN_OR_RETURN(doc.root, TreeToDocument(yaml).Convert(node));
  }  // the tree is gone before the message is made
  // The places are counted only where an error asks for one.
  doc.place = [yaml, places = std::shared_ptr<api::yamlutil::TextPlaces>()](uint32_t offset) mutable {
    if (!places) places = std::make_shared<api::yamlutil::TextPlaces>(yaml);
    const api::yamlutil::Place at = places->At(offset);
    return pkg::protojson::TextPlace{.line = static_cast<size_t>(at.line), .column = static_cast<size_t>(at.column)};
  };
  return doc;
}

Error ReadMessage(const pkg::protojson::Document& doc, const DocValue& value, google::protobuf::Message* out,
                  std::string_view what) {
  return AsUserError(pkg::protojson::ReadMessage(doc, value, out, what));
}

Error ReadJSONMessage(std::string_view text, google::protobuf::Message* out, std::string_view what) {
  return AsUserError(pkg::protojson::ReadJsonMessage(text, out, what));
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
  ORU_ASSIGN_OR_RETURN(pkg::protojson::Document doc, ReadYAMLDocument(*data, what, request->GetDescriptor(), &found));
  if (!found) return nullptr;
  return cmdcommon::ReadMessage(doc, doc.root, request, what);
}

Result<std::vector<std::unique_ptr<google::protobuf::Message>>> LoadMessageList(
    const std::string& path, const google::protobuf::Message& prototype, pkg::fs::FileSystem& fs) {
  std::vector<std::unique_ptr<google::protobuf::Message>> out;
  if (path.empty()) return out;
  auto data = pkg::fs::ReadNamedFile(fs, path, pkg::fs::InputKind::kData);
  if (!data.ok()) return cli::framework::clierrors::New("Can't read file " + path);
  const std::string what = "file '" + path + "'";
  ORU_ASSIGN_OR_RETURN(pkg::protojson::Document doc, ReadYAMLDocument(*data, what, prototype.GetDescriptor()));
  if (doc.root.kind == DocValue::Kind::kNull) return out;
  if (doc.root.kind != DocValue::Kind::kList) {
    return Plain(std::string("cannot read a list: the top level is ") + pkg::protojson::TopLevelKind(doc.root));
  }
  for (const DocValue& item : doc.root.items) {
    std::unique_ptr<google::protobuf::Message> message(prototype.New());
    ORU_RETURN_IF_ERROR(cmdcommon::ReadMessage(doc, item, message.get(), what));
    out.push_back(std::move(message));
  }
  return out;
}

void RequestLoader::RegisterFlagCompletion(pkg::cmdline::Command& node, framework::Deps&) {
  for (pkg::cmdline::FlagSet* set : {&node.PersistentFlags(), &node.Flags()}) {
    if (set->Lookup("file")) {
      set->SetAnnotation("file", pkg::cmdline::kBashCompFilenameExt, {"yaml"});
      return;
    }
  }
}

}  // namespace cli::cmdcommon
