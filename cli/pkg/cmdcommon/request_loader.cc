#include "cli/pkg/cmdcommon/request_loader.h"


#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <variant>

#include <fmt/format.h>
#include <google/protobuf/empty.pb.h>
#include <google/protobuf/util/json_util.h>
#include <nlohmann/json.hpp>

#include "api/pkg/yamlutil/load.h"
#include "api/pkg/yamlutil/lookup.h"
#include "api/pkg/yamlutil/node.h"
#include "api/pkg/yamlutil/parse.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "pkg/fs/named_file.h"
#include "pkg/genutil/utf8.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protojson/dump.h"
#include "pkg/protojson/json_text.h"
#include "pkg/protojson/read.h"
#include "pkg/protojson/utf8.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/strutil/base64.h"
#include "pkg/strutil/quoting_error.h"

namespace cli::cmdcommon {

using fendral::errors::Error;
using fendral::errors::Plain;
using fendral::errors::Result;
using nlohmann::json;

namespace {

bool IsOneOf(std::string_view s, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), s) != words.end();
}

// A plain scalar as the YAML core schema reads it, by its form alone: a
// number of any size is a number, which JSON gives as a double beyond a
// 64-bit integer's range; none holds one beyond a double's, which is
// `huge`. Every test is one pass over the text, so a scalar of any length
// costs no stack.
json PlainScalar(const std::string& s, bool* huge) {
  if (api::yamlutil::IsNullWord(s)) return nullptr;
  if (IsOneOf(s, {"true", "True", "TRUE"})) return true;
  if (IsOneOf(s, {"false", "False", "FALSE"})) return false;
  std::optional<double> number;
  if (api::yamlutil::IsIntegerText(s)) {
    if (auto v = api::yamlutil::IntegerOf(s)) return std::visit([](auto n) { return json(n); }, *v);
    number = api::yamlutil::IntegerAsDouble(s);
    if (!number) return s;  // "08", whose digits are no octal number's: the JSON mapping reads it from text
  } else if (api::yamlutil::IsDecimalFloat(s)) {
    number = std::strtod(s.c_str(), nullptr);  // one too small for a double is the nearest it holds
  } else {
    return s;
  }
  *huge = std::isinf(*number);
  return *huge ? json() : json(*number);
}

// The JSON mapping's word for a plain scalar that the YAML core schema reads
// as an infinity or NaN, which JSON has no number for; null for any other.
const char* NonFiniteWord(std::string_view s) {
  if (IsOneOf(s, {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF"})) return "Infinity";
  if (IsOneOf(s, {"-.inf", "-.Inf", "-.INF"})) return "-Infinity";
  if (IsOneOf(s, {".nan", ".NaN", ".NAN"})) return "NaN";
  return nullptr;
}

// Which names of a field a lookup takes: the schema's alone (the reader's
// places), or besides them the JSON names, as the JSON reader takes a text's
// keys.
enum class FieldNames { kSchema, kSchemaOrJSON };

// The field of `type` that `name` names, or null.
const google::protobuf::FieldDescriptor* FieldNamed(const google::protobuf::Descriptor* type, std::string_view name,
                                                    FieldNames names) {
  const google::protobuf::FieldDescriptor* f = type->FindFieldByName(std::string(name));
  for (int i = 0; f == nullptr && names == FieldNames::kSchemaOrJSON && i < type->field_count(); ++i) {
    if (type->field(i)->json_name() == name) f = type->field(i);
  }
  return f;
}

// Where a value of a document goes in the message that its JSON text fills,
// as far as the conversion asks: whether a binary value there is bytes,
// which the JSON form gives as Base64, or text; whether an infinity or NaN
// may stand there. The empty slot is a place of which nothing is known: an
// unknown key's value, what a Struct or an Any holds, and all below it.
struct Slot {
  const google::protobuf::Descriptor* message = nullptr;     // a message's fields; in a list, each item's
  const google::protobuf::FieldDescriptor* field = nullptr;  // or a value of this field:
  bool element = false;                                      // one element (or a map's value), else the field whole
  const google::protobuf::Descriptor* form = nullptr;        // or a well-known type of a JSON form of its own
  const google::protobuf::FieldDescriptor* bound = nullptr;  // the field a value here fills (a map's, for its values)

  // The well-known types have JSON forms of their own: a wrapper's is its
  // value's, a Struct's any JSON value; nothing is known below the others.
  static Slot Of(const google::protobuf::Descriptor* type) {
    if (type == nullptr) return {};
    if (type->file()->name() == "google/protobuf/wrappers.proto") return Element(type->FindFieldByName("value"));
    if (type->file()->name() == "google/protobuf/struct.proto") return {};
    if (type->file()->package() == "google.protobuf") return {.form = type};
    return {.message = type};
  }
  static Slot Element(const google::protobuf::FieldDescriptor* f) {
    Slot slot = f->type() == google::protobuf::FieldDescriptor::TYPE_MESSAGE ? Of(f->message_type())
                                                                             : Slot{.field = f, .element = true};
    slot.bound = f;
    return slot;
  }
  static Slot Whole(const google::protobuf::FieldDescriptor* f) {
    return f->is_repeated() ? Slot{.field = f, .bound = f} : Element(f);
  }

  // The value of a mapping's key: a field by its schema or JSON name, a
  // map's value.
  Slot At(const std::string& key) const {
    if (message != nullptr) {
      const google::protobuf::FieldDescriptor* f = FieldNamed(message, key, FieldNames::kSchemaOrJSON);
      return f != nullptr ? Whole(f) : Slot{};
    }
    if (field != nullptr && !element && field->is_map()) {
      Slot value = Element(field->message_type()->map_value());
      value.bound = field;  // whose mask stands for its values
      return value;
    }
    return {};
  }
  // An item of a list: an element of a repeated field; anywhere else the
  // place itself (a list of the messages filled, or a list where one value
  // belongs, which the mapping refuses).
  Slot Item() const {
    if (field != nullptr && !element) return field->is_map() ? Slot{} : Element(field);
    return *this;
  }
  bool Bytes() const {
    return field != nullptr && element && field->type() == google::protobuf::FieldDescriptor::TYPE_BYTES;
  }
  // Whether an infinity or NaN may stand here: in a float field, or a list
  // of them (the mapping takes one value for a list), or where nothing is
  // known of the place.
  bool TakesNonFinite() const {
    if (field != nullptr) {
      return !field->is_map() && (field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_FLOAT ||
                                  field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_DOUBLE);
    }
    return message == nullptr && form == nullptr;
  }
  // Whether a value here may be a secret: it fills a field the logs mask or
  // that holds messages with anything masked, or it is a whole message of a
  // type with anything masked.
  bool Secret() const {
    if (bound != nullptr) return pkg::logutil::BindsSecret(bound);
    return message != nullptr && pkg::logutil::HasSensitive(message);
  }
};

// A tree read with its tags resolved (api::yamlutil::ReadFirstDocument) as
// JSON: mappings with their merge keys resolved, plain scalars by their type,
// a binary value's bytes as Base64 where bytes go and as text elsewhere, any
// other scalar as its text. A key that is no text (api::yamlutil::IsTextKey)
// is refused. The first fault, at its place in `text`, ends the conversion.
class TreeToJSON {
 public:
  TreeToJSON(std::string_view text, const std::string& what) : text_(text), what_(what) {}

  Result<json> Convert(const api::yamlutil::Node& node, const Slot& slot) {
    json out = Value(node, slot);
    if (error_) return error_;
    return out;
  }

 private:
  using Node = api::yamlutil::Node;

  json Value(const Node& node, const Slot& slot) {
    if (error_) return nullptr;
    switch (node.kind()) {
      case Node::Kind::kMapping: {
        json out = json::object();
        const Node* refused = api::yamlutil::ForEachResolvedPair(node, [&](const Node& key, const Node& value) {
          if (error_) return;
          if (!api::yamlutil::IsTextKey(key)) {
            error_ = Plain(api::yamlutil::WrongKindText(text_, key));
            return;
          }
          if (!CheckText(key)) return;
          json item = Value(value, slot.At(key.value()));
          out[key.value()] = std::move(item);
        });
        if (refused != nullptr && !error_) {
          error_ = Plain(api::yamlutil::MergedNoMappingText(text_, *refused));
        }
        return out;
      }
      case Node::Kind::kSequence: {
        json out = json::array();
        for (const Node& item : node.content()) out.push_back(Value(item, slot.Item()));
        return out;
      }
      case Node::Kind::kScalar:
        if (api::yamlutil::IsNull(node)) return nullptr;
        if (node.tag() == Node::Tag::kBinary && slot.Bytes()) return pkg::strutil::Base64(node.value());
        if (node.tag() == Node::Tag::kNone && node.style() == Node::Style::kAny) {
          if (const char* word = NonFiniteWord(node.value())) return NonFinite(node, slot, word);
          bool huge = false;
          json value = PlainScalar(node.value(), &huge);
          if (huge) Refuse(node, slot, "stands for a number past a double's range");
          return value;
        }
        CheckText(node);
        return node.value();
    }
    return nullptr;
  }

  // An infinity or NaN: the mapping's word for it where one may stand;
  // anywhere else (a text field among them) it is refused at its place, as
  // the mapping refuses every other number there.
  json NonFinite(const Node& node, const Slot& slot, const char* word) {
    if (slot.TakesNonFinite()) return word;
    Refuse(node, slot, "stands for a number that only a float field can hold");
    return nullptr;
  }

  // The refusal of a scalar at its place, its text hidden where it was
  // bound for a secret.
  void Refuse(const Node& node, const Slot& slot, std::string_view why) {
    if (error_) return;
    const api::yamlutil::TextPlaces::Place place = api::yamlutil::TextPlaces(text_).Of(node);
    error_ = cli::framework::clierrors::Quotingf("the value {} at line {}, column {} of {} {}",
                                                 pkg::strutil::Bound(pkg::strutil::Input(node.value()), slot.Secret()),
                                                 place.line, place.column, what_, why);
  }

  // Whether a scalar can stand where text goes: a binary value's bytes must
  // be UTF-8. The first that is not is the fault, at its place.
  bool CheckText(const Node& node) {
    if (node.tag() != Node::Tag::kBinary || pkg::protojson::ValidUTF8(node.value())) return true;
    if (!error_) {
      const api::yamlutil::TextPlaces::Place place = api::yamlutil::TextPlaces(text_).Of(node);
      error_ =
          cli::framework::clierrors::New(fmt::format("the binary value at line {}, column {} of {} is not valid "
                                                     "UTF-8, which text must be",
                                                     place.line, place.column, what_));
    }
    return false;
  }

  std::string_view text_;
  const std::string& what_;
  Error error_;
};

}  // namespace

std::string JSONKindName(const json& value) {
  if (value.is_object()) return "an object";
  if (value.is_array()) return "a list";
  if (value.is_string()) return "a string";
  if (value.is_number()) return "a number";
  if (value.is_boolean()) return "a boolean";
  return "null";
}

namespace {

using pkg::strutil::Bound;
using pkg::strutil::Input;
using pkg::strutil::TextPiece;
namespace gp = google::protobuf;

// Where a complaint's place leads in a message of type `top`: the field it
// names (none at the top level) and the message type that field holds (none
// for a scalar). The place is the reader's "a.b[1].c": fields by their
// schema names, an index after a list, "key" and "value" inside a map's
// entry, where "value" stays at the map field, whose mask stands for its
// values. A place that leads nowhere in the schema (the contents of a packed
// Any, named from the Any) ends at the last field it reached, not `whole`.
struct Place {
  const gp::FieldDescriptor* field = nullptr;
  const gp::Descriptor* type = nullptr;
  bool whole = true;
};
Place Follow(const gp::Descriptor* top, std::string_view place) {
  Place at{.type = top};
  while (!place.empty() && at.type != nullptr) {
    const size_t dot = place.find('.');
    std::string_view name = place.substr(0, dot);
    place = dot == std::string_view::npos ? std::string_view() : place.substr(dot + 1);
    if (const size_t open = name.find('['); open != std::string_view::npos) name = name.substr(0, open);
    if (at.field != nullptr && at.field->is_map() && (name == "key" || name == "value")) {
      const gp::FieldDescriptor* member = name == "key" ? at.type->map_key() : at.type->map_value();
      if (name == "key") at.field = member;
      at.type = member->message_type();
      continue;
    }
    const gp::FieldDescriptor* next = FieldNamed(at.type, name, FieldNames::kSchema);
    if (next == nullptr) {
      at.whole = false;
      break;
    }
    at = {.field = next, .type = next->message_type()};
  }
  if (!place.empty()) at.whole = false;
  return at;
}

// Whether a value a complaint quotes at its place may be a secret: it was
// bound for the field the place names, whose values the logs mask or whose
// messages hold anything masked (pkg::logutil::BindsSecret), or at the top
// level for the message read, which holds anything masked.
bool SecretAt(const gp::Descriptor* top, std::string_view place) {
  const Place at = Follow(top, place);
  return at.field != nullptr ? pkg::logutil::BindsSecret(at.field) : pkg::logutil::HasSensitive(top);
}

// Whether a name the message at the place does not have may be a secret: it
// was meant for one of the message's fields, and each of them takes a
// secret (pkg::logutil::OnlySecrets).
bool SecretNameAt(const gp::Descriptor* top, std::string_view place) {
  const Place at = Follow(top, place);
  return at.whole && pkg::logutil::OnlySecrets(at.type);
}

// Whether `name` is a field of the message at the place by a name the JSON
// reader takes, a word of the schema's own.
bool FieldAtPlace(const gp::Descriptor* top, std::string_view place, std::string_view name) {
  const Place at = Follow(top, place);
  return at.whole && at.type != nullptr && FieldNamed(at.type, name, FieldNames::kSchemaOrJSON) != nullptr;
}

// The pieces of a complaint of the JSON reader about a text read into a
// message of type `top`, which names the place first: "(a.b[1].c): invalid
// value "x" for type TYPE_INT32" for a value that does not fit its field,
// "(a) name: Cannot find field." for a name the message does not have
// ("name: ..." at the top). The fields in parentheses are the schema's own
// words, as are the reader's; the name it cannot find and the value it
// quotes are the text's, hidden where they were bound for a secret
// (SecretAt, SecretNameAt). A complaint of any other shape is the text's
// whole, bound for its place.
std::vector<TextPiece> ComplaintPieces(const gp::Descriptor* top, std::string_view complaint) {
  std::vector<TextPiece> pieces;
  std::string_view place;
  if (complaint.starts_with("(")) {
    const size_t close = complaint.find(')');
    if (close == std::string_view::npos) return {Bound(Input(complaint), pkg::logutil::HasSensitive(top))};
    place = complaint.substr(1, close - 1);
    pieces.push_back({.text = std::string(complaint.substr(0, close + 1))});
    complaint.remove_prefix(close + 1);
    if (complaint.starts_with(" ")) {
      pieces.push_back({.text = " "});
      complaint.remove_prefix(1);
    } else if (complaint.starts_with(": ")) {
      pieces.push_back({.text = ": "});
      complaint.remove_prefix(2);
    }
  }
  constexpr std::string_view kNotFound = ": Cannot find field.";
  if (complaint.ends_with(kNotFound)) {
    pieces.push_back(Bound(Input(complaint.substr(0, complaint.size() - kNotFound.size())), SecretNameAt(top, place)));
    pieces.push_back({.text = std::string(kNotFound)});
    return pieces;
  }
  // A list where one value belongs, told by the field's name.
  constexpr std::string_view kNotList = ": Proto field is not repeating, cannot start list.";
  if (complaint.ends_with(kNotList) &&
      FieldAtPlace(top, place, complaint.substr(0, complaint.size() - kNotList.size()))) {
    pieces.push_back({.text = std::string(complaint)});
    return pieces;
  }
  // "invalid value <v> for type <type>": the value is a JSON scalar as the
  // text wrote it, a string in its double quotes; anything else there is the
  // reader's own words ("oneof field 'value' is already set"), which may
  // still tell a value ("Invalid time format: x") and so are a secret's
  // where the place is one. Where the type is a field of the message at the
  // place, the reader tells a value of that field at its message ("Starting
  // an object on a scalar field for type name"): the field is the place.
  constexpr std::string_view kInvalid = "invalid value ";
  constexpr std::string_view kForType = " for type ";
  const size_t for_type = complaint.rfind(kForType);
  if (complaint.starts_with(kInvalid) && for_type != std::string_view::npos && for_type >= kInvalid.size() &&
      complaint.find(' ', for_type + kForType.size()) == std::string_view::npos) {
    const std::string_view type = complaint.substr(for_type + kForType.size());
    const bool secret = FieldAtPlace(top, place, type)
                            ? SecretAt(top, place.empty() ? std::string(type) : fmt::format("{}.{}", place, type))
                            : SecretAt(top, place);
    std::string_view value = complaint.substr(kInvalid.size(), for_type - kInvalid.size());
    pieces.push_back({.text = std::string(kInvalid)});
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      pieces.push_back({.text = "\""});
      pieces.push_back(Bound(Input(value.substr(1, value.size() - 2)), secret));
      pieces.push_back({.text = "\""});
    } else if (!value.empty() && value.find(' ') == std::string_view::npos) {
      pieces.push_back(Bound(Input(value), secret));
    } else if (secret) {
      pieces.push_back(Bound(Input(value), true));
    } else {
      pieces.push_back({.text = std::string(value)});
    }
    pieces.push_back({.text = std::string(complaint.substr(for_type))});
    return pieces;
  }
  pieces.push_back(Bound(Input(complaint), SecretAt(top, place)));
  return pieces;
}

// A fault of the text at one of its bytes, named by its line and column as
// the text's other faults are: "not valid JSON at line 1, column 7".
std::string TextFault(std::string_view text, const pkg::protojson::JsonFault& fault) {
  const pkg::protojson::TextPlace place = pkg::protojson::PlaceOf(text, fault.byte() - 1);
  return fmt::format("{} at line {}, column {}", fault.problem(), place.line, place.column);
}

// The deepest nesting of objects the mapping's reader takes: it refuses an
// object opened inside this many others.
constexpr int kMappingObjectNesting = 100;

// The first place of a JSON text where the mapping's reader refuses what
// JSON allows: a number past a double's range, which it reads every number
// as (CutJsonText finds them), or an object nested deeper than
// kMappingObjectNesting; null where there is none. The text must be JSON up
// to the fault.
std::unique_ptr<pkg::protojson::JsonFault> MappingLimitFault(std::string_view text) {
  const pkg::protojson::JsonCut cut = pkg::protojson::CutJsonText(text);
  const size_t number = cut.past_range.empty() ? text.size() : cut.past_range.front().at;
  int objects = 0;
  for (size_t i = 0; i < number; ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
    } else if (c == '{') {
      if (++objects > kMappingObjectNesting) {
        return std::make_unique<pkg::protojson::JsonFault>(
            fmt::format("objects nested deeper than {} levels", kMappingObjectNesting), i + 1);
      }
    } else if (c == '}') {
      --objects;
    }
  }
  if (number == text.size()) return nullptr;
  return std::make_unique<pkg::protojson::JsonFault>(std::string(pkg::protojson::kPastDoubleRange), number + 1);
}

// The place the JSON reader's refusal (`strict`) names in the text: its
// byte, or a byte that is not UTF-8, named by its place alone; none where
// it names no place.
std::unique_ptr<pkg::protojson::JsonFault> StrictFault(std::string_view text, const Error& strict) {
  if (const auto* at = dynamic_cast<const pkg::protojson::JsonFault*>(strict.get())) {
    return std::make_unique<pkg::protojson::JsonFault>(*at);
  }
  if (fendral::errors::As<pkg::protojson::NotUTF8Error>(strict) != nullptr) {
    return std::make_unique<pkg::protojson::JsonFault>("not valid UTF-8", pkg::protojson::InvalidUTF8At(text) + 1);
  }
  return nullptr;
}

// The text's first fault where the JSON reader refused it and its check
// cuts it, so that the mapping may not read it: the place the refusal
// names, else the first of the mapping's limits, else the refusal itself.
std::string CutTextFault(std::string_view text, const Error& strict) {
  auto first = StrictFault(text, strict);
  if (first == nullptr) first = MappingLimitFault(text);
  return first != nullptr ? TextFault(text, *first) : strict->Text();
}

// The refusal of a text that the mapping's reader refused, told at the first
// fault the tool's own reading finds: the library's words are never shown,
// as they quote the text around the fault, a secret's words among them.
// None where the refusal is a field's, not the reader's: where the JSON
// reader named a place, the mapping's reader takes the text into a message
// that takes any member (its own rules beside JSON decide there); elsewhere,
// no limit of the mapping's reader (MappingLimitFault) stands in the text.
std::optional<std::string> ReaderRefusal(const std::string& text, const Error& strict) {
  auto first = StrictFault(text, strict);
  if (first != nullptr) {
    google::protobuf::Empty any_member;
    google::protobuf::util::JsonParseOptions options;
    options.ignore_unknown_fields = true;
    if (google::protobuf::util::JsonStringToMessage(text, &any_member, options).ok()) return std::nullopt;
  } else {
    first = MappingLimitFault(text);
    if (first == nullptr) return std::nullopt;
  }
  return TextFault(text, *first);
}

// What is wrong with the text as pieces, none when nothing is.
std::vector<TextPiece> JSONProblem(const std::string& text, google::protobuf::Message* out,
                                   const google::protobuf::util::JsonParseOptions& options) {
  const std::string& type = out->GetDescriptor()->full_name();
  pkg::protoregistry::EnsureRegistered(type);
  // The well-known types but Struct have JSON forms of other kinds.
  const bool object_form = !type.starts_with("google.protobuf.") || type == "google.protobuf.Struct";
  auto doc = pkg::protojson::Read<json>(text);
  const Error strict = doc.ok() ? nullptr : doc.error();
  // Where the text is not JSON, the mapping's reader may still take it (a
  // trailing comma, a key without quotes), but not what the JSON reader's
  // check refuses: nesting the mapping reads in time growing with its
  // square, and a NUL or an escape JSON has not, whose backslash it drops.
  // The JSON reader's refusal is then the text's first fault, whichever of
  // its checks found it.
  if (strict) {
    if (Error mark = pkg::protojson::RefuseByteOrderMark(text)) return {{.text = mark->Text()}};
    if (pkg::protojson::CutJsonText(text).refusal) return {{.text = CutTextFault(text, strict)}};
  }
  if (object_form && doc.ok() && !doc->is_object()) {
    return {{.text = "the top level is " + JSONKindName(*doc) + ", not an object"}};
  }
  auto status = google::protobuf::util::JsonStringToMessage(text, out, options);
  if (status.ok()) return {};
  if (auto refusal = ReaderRefusal(text, strict)) return {{.text = std::move(*refusal)}};
  const std::string message(status.message());
  std::string_view problem = message;
  // The reader puts the place first, nothing when it is the top level.
  if (problem.starts_with(": ")) problem.remove_prefix(2);
  if (problem.empty()) return {{.text = "the text does not fit the message"}};
  return ComplaintPieces(out->GetDescriptor(), problem);
}

}  // namespace

std::string JSONToMessage(const std::string& text, google::protobuf::Message* out,
                          const google::protobuf::util::JsonParseOptions& options) {
  return pkg::strutil::JoinPieces(JSONProblem(text, out, options));
}

Error ReadJSONMessage(const std::string& text, google::protobuf::Message* out, std::string_view what,
                      const google::protobuf::util::JsonParseOptions& options) {
  std::vector<TextPiece> problem = JSONProblem(text, out, options);
  if (problem.empty()) return nullptr;
  return pkg::strutil::QuotingErrorf("{}: {}", what, std::move(problem));
}

namespace {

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
  return RefuseText(what, data, [field] { return pkg::logutil::BindsSecret(field); });
}

Error CheckFileText(const std::string& what, std::string_view data, const google::protobuf::Descriptor* fills) {
  return RefuseText(what, data, [fills] { return fills != nullptr && pkg::logutil::HasSensitive(fills); });
}

Result<std::string> YAMLToJSON(std::string_view yaml, const std::string& what, std::string_view no_document,
                               const google::protobuf::Descriptor* fills) {
  json doc;
  {
    api::yamlutil::Node node;
    try {
      bool found = false;
      node = api::yamlutil::ReadFirstDocument(yaml, api::yamlutil::Tags::kResolved, api::yamlutil::Later::kChecked,
                                              &found);
      if (!found) return std::string(no_document);
    } catch (const api::yamlutil::ReadFault& e) {
      return YAMLFileError(api::yamlutil::ReadError(e), CheckFileText(what, yaml, fills));
    }
    ORU_ASSIGN_OR_RETURN(doc, TreeToJSON(yaml, what).Convert(node, Slot::Of(fills)));
  }  // the tree is gone before the text is made
  // An escape of the YAML text may still stand for a string that is not
  // UTF-8.
  return pkg::protojson::Dump(doc);
}

void RequestLoader::BindFlags(pkg::cmdline::FlagSet& fs, std::string_view usage) {
  fs.String(&filepath, "file", "", filepath, usage);
}

Error RequestLoader::LoadRequest(google::protobuf::Message* request, pkg::fs::FileSystem& fs) const {
  auto data = pkg::fs::ReadNamedFile(fs, filepath, pkg::fs::InputKind::kData);
  if (!data.ok()) return cli::framework::clierrors::WithMessagef(data.error(), "request file '{}' read failed", filepath);
  const std::string what = "request file '" + filepath + "'";
  ORU_ASSIGN_OR_RETURN(std::string text, YAMLToJSON(*data, what, "{}", request->GetDescriptor()));
  return ReadJSONMessage(text, request, what);
}

Result<std::vector<std::unique_ptr<google::protobuf::Message>>> LoadMessageList(
    const std::string& path, const google::protobuf::Message& prototype, pkg::fs::FileSystem& fs) {
  std::vector<std::unique_ptr<google::protobuf::Message>> out;
  if (path.empty()) return out;
  auto data = pkg::fs::ReadNamedFile(fs, path, pkg::fs::InputKind::kData);
  if (!data.ok()) return cli::framework::clierrors::New("Can't read file " + path);
  ORU_ASSIGN_OR_RETURN(std::string text, YAMLToJSON(*data, "file '" + path + "'", "null", prototype.GetDescriptor()));
  nlohmann::json list = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (list.is_discarded()) return Plain("invalid JSON");
  if (list.is_null()) return out;
  if (!list.is_array()) return Plain("cannot read a list: the top level is " + JSONKindName(list));
  for (const nlohmann::json& item : list) {
    std::unique_ptr<google::protobuf::Message> message(prototype.New());
    ORU_RETURN_IF_ERROR(ReadJSONMessage(item.dump(), message.get(),
                                        "element " + std::to_string(out.size() + 1) + " of file '" + path + "'"));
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
