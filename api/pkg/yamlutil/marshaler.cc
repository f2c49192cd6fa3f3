/*
 * Turns JSON text or protobuf messages into block YAML by two routes that are meant to give the
 * same text. JSON is parsed, rebuilt as a Node tree and passed to EmitYAML; a message is walked by
 * protojson, which calls a YAMLSink that writes straight to a BlockEmitter. The sink keeps a stack
 * of open objects and arrays, from which it works out where each value stands, so every Begin call
 * needs its matching End. Errors from parsing or walking go back to the caller in place of any
 * text.
 */
#include "api/pkg/yamlutil/marshaler.h"

#include <iterator>
#include <optional>
#include <unordered_map>

#include "api/pkg/yamlutil/block_emitter.h"
#include "pkg/protojson/json_text.h"

namespace api::yamlutil {

using fendral::errors::Error;
using fendral::errors::Result;
using internal::BlockEmitter;
using internal::Place;
using pkg::protojson::JsonNode;

namespace {

// The break is looked for after unquoting: a JSON escape \n is two characters in `raw` and becomes
// a real line break only in `s`.
Node StringNode(std::string_view raw) {
  std::string s = pkg::protojson::UnquoteJsonString(raw);
  bool multiline = s.find('\n') != std::string::npos;
  return Node::Scalar(std::move(s), Node::Tag::kStr, multiline ? Node::Style::kLiteral : Node::Style::kAny);
}

Node ToNode(const JsonNode& j) {
  switch (j.kind) {
    case JsonNode::Kind::kObject: {
      Node m = Node::Map();
      for (const auto& [key, value] : j.members) m.Add(StringNode(key), ToNode(value));
      return m;
    }
    case JsonNode::Kind::kArray: {
      Node s = Node::Seq();
      for (const auto& e : j.elements) s.Append(ToNode(e));
      return s;
    }
    case JsonNode::Kind::kString: return StringNode(j.text);
    // Numbers, booleans and null keep their source text, so 1.50 stays 1.50 and is not rounded
    // through a double.
    default: return Node::Scalar(j.text, ResolvePlain(j.text));
  }
}

// Must choose as StringNode does, or the two routes would write the same string differently.
Node::Style StringStyle(std::string_view s) {
  return s.find('\n') != std::string_view::npos ? Node::Style::kLiteral : Node::Style::kAny;
}

// A message's JSON values fed to the emitter as the node tree of their JSON
// text would feed it: strings plain (literal blocks when they hold a line
// break), other scalars with their JSON text.
class YAMLSink : public pkg::protojson::ValueSink {
 public:
  explicit YAMLSink(BlockEmitter& emitter) : e_(emitter) {}

  void BeginObject(size_t members) override {
    const bool empty = members == 0;
    // Next() has to run before the push, as it judges the place by the enclosing frame; pushed
    // first, a root object would look like a mapping's value.
    e_.BeginMapping(Next(), empty);
    frames_.push_back({false, empty});
  }
  void Key(std::string_view name) override {
    const bool simple = BlockEmitter::IsSimpleKey(name);
    e_.BeginKey(simple);
    e_.Scalar(simple ? Place::kSimpleKey : Place::kComplexKey, name, Node::Tag::kStr, StringStyle(name));
    e_.EndKey(simple);
  }
  // A field's name is settled once per walk: a list of many messages
  // repeats the same few.
  void FieldKey(std::string_view name) override {
    // The lookup is by address, not by text, so the bytes of a name must stay in place and
    // unchanged while the sink lives. The length check catches a different name that starts at the
    // same address.
    auto [it, fresh] = field_keys_.try_emplace(name.data());
    if (fresh || it->second.size != name.size()) it->second = KeyFormOf(name);
    WriteKey(name, it->second);
  }
  void EndObject() override {
    e_.EndMapping(frames_.back().empty);
    frames_.pop_back();
  }
  void BeginArray(size_t elements) override {
    const bool empty = elements == 0;
    e_.BeginSequence(Next(), empty);
    frames_.push_back({true, empty});
  }
  void EndArray() override {
    e_.EndSequence(frames_.back().empty);
    frames_.pop_back();
  }
  void String(std::string_view text) override { e_.String(Next(), text); }
  // Written as String writes them, with the form settled once per name.
  void EnumName(std::string_view name) override {
    auto [it, fresh] = enum_names_.try_emplace(name.data());
    if (fresh || it->second.size != name.size()) {
      it->second = {name.size(), false, BlockEmitter::FormOf(name, Node::Tag::kStr, StringStyle(name), false)};
    }
    e_.ScalarOfForm(Next(), name, it->second.form);
  }
  // Written as String writes them, with the form settled once per length.
  void Time(std::string_view text) override {
    // Lengths 0 to 31 have a slot; longer text goes through String. The first text of a length
    // sets the form for later ones, so texts of one length must need the same form:
    // "2023-04-05T06:07:08Z" fills slot 20.
    if (text.size() >= std::size(time_forms_)) return String(text);
    auto& known = time_forms_[text.size()];
    if (!known) known = BlockEmitter::FormOf(text, Node::Tag::kStr, StringStyle(text), false);
    e_.ScalarOfForm(Next(), text, *known);
  }
  // The tag comes from the text itself, so a literal true is written bare where String would quote
  // "true".
  void Literal(std::string_view text) override { e_.Scalar(Next(), text, ResolvePlain(text), Node::Style::kAny); }

 private:
  struct Frame {
    bool sequence;
    bool empty;
  };
  // How a key is written.
  struct KeyForm {
    size_t size;
    bool simple;
    BlockEmitter::ScalarForm form;
  };

  static KeyForm KeyFormOf(std::string_view name) {
    const bool simple = BlockEmitter::IsSimpleKey(name);
    return {name.size(), simple, BlockEmitter::FormOf(name, Node::Tag::kStr, StringStyle(name), simple)};
  }

  void WriteKey(std::string_view name, const KeyForm& key) {
    // One call replaces three for a key that needs no quotes; a key such as "n", which is quoted,
    // takes the longer way below.
    if (key.simple && key.form.tag == Node::Tag::kNone && key.form.style == BlockEmitter::ScalarForm::Style::kPlain) {
      return e_.PlainSimpleKey(name);
    }
    e_.BeginKey(key.simple);
    e_.ScalarOfForm(key.simple ? Place::kSimpleKey : Place::kComplexKey, name, key.form);
    e_.EndKey(key.simple);
  }

  // Where the next value stands: the document, an item after its "- ", or
  // the value of the key just written.
  Place Next() {
    if (frames_.empty()) return Place::kRoot;
    if (!frames_.back().sequence) return Place::kValue;
    // This writes the "- ", so Next() must be called exactly once per value, right before it.
    e_.SequenceItem();
    return Place::kSequenceItem;
  }

  BlockEmitter& e_;
  std::vector<Frame> frames_;
  std::unordered_map<const char*, KeyForm> field_keys_;
  std::unordered_map<const char*, KeyForm> enum_names_;
  std::optional<BlockEmitter::ScalarForm> time_forms_[32];
};

}  // namespace

MarshalOption Indent(int spaces) {
  return [spaces](MarshalOptions* o) { o->intend = spaces; };
}

Marshaler NewMarshaler(const std::vector<MarshalOption>& options) {
  MarshalOptions o;
  // Applied in order, so the last of two Indent options wins; an empty list leaves the default of
  // 4.
  for (const auto& apply : options) apply(&o);
  return Marshaler(o);
}

Result<Node> JSONToNode(std::string_view json) {
  ORU_ASSIGN_OR_RETURN(JsonNode tree, pkg::protojson::ParseJson(json));
  return ToNode(tree);
}

Result<std::string> Marshaler::JSONToYAML(std::string_view json) {
  ORU_ASSIGN_OR_RETURN(Node node, JSONToNode(json));
  return EmitYAML(node, {.indent = options_.intend});
}

Result<std::string> Marshaler::MessageToYAML(const google::protobuf::Message& message,
                                             const pkg::protojson::MarshalOptions& json) {
  BlockEmitter emitter(options_.intend);
  YAMLSink sink(emitter);
  if (Error err = pkg::protojson::VisitMessage(message, json, sink)) return err;
  return emitter.Finish();
}

Result<std::string> Marshaler::MessagesToYAML(const std::vector<const google::protobuf::Message*>& messages,
                                              const pkg::protojson::MarshalOptions& json) {
  BlockEmitter emitter(options_.intend);
  YAMLSink sink(emitter);
  // Opens the list by hand so that each message walked finds a sequence frame and gets its "- ";
  // with no messages the array is marked empty.
  sink.BeginArray(messages.size());
  pkg::protojson::MessageWalk walk(json, sink);
  for (const google::protobuf::Message* m : messages) {
    // One failing message ends the call, and the text of those before it is dropped with the
    // emitter.
    if (Error err = walk.Visit(*m)) return err;
  }
  sink.EndArray();
  return emitter.Finish();
}

}  // namespace api::yamlutil
