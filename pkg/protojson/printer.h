// Prints a protobuf message in the canonical proto3 JSON mapping: fields in
// declaration order, unpopulated fields left out, enums by name, 64-bit
// integers as strings, well-known types in their special forms.
//
//   MarshalOptions opts{.indent = "  ", .use_proto_names = true};
//   ORU_ASSIGN_OR_RETURN(std::string json, Marshal(folder, opts));
//
// The walk of a message is separate from the text it makes: VisitMessage
// hands the values to a ValueSink, of which JsonWriter writes JSON text and
// the YAML writer YAML, each in one pass.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/message.h>

#include "fendral/errors/error.h"

namespace pkg::protojson {

// Finds the prototype of a message type by its full name (for Any), or null
// when the type is unknown. The prototype must outlive the call.
using TypeResolver = std::function<const google::protobuf::Message*(std::string_view full_name)>;

// How many keys of map entries this thread's walks have read: one for each
// entry a walk prints, however many comparisons its sort makes. What a test
// of the cost of printing a map counts.
size_t MapKeyReads();

// The resolver over the generated descriptor pool and message factory.
const google::protobuf::Message* ResolveGeneratedType(std::string_view full_name);

struct MarshalOptions {
  // Empty for one compact line; otherwise one member per line, each level
  // indented by this text, ": " after every key; empty objects and arrays
  // stay "{}" and "[]".
  std::string indent;
  // The schema's field names instead of the lowerCamel JSON names.
  bool use_proto_names = false;
  // Resolves the types inside Any; null means ResolveGeneratedType.
  TypeResolver resolver;
  // "<", ">", "&", U+2028 and U+2029 inside strings as \u003c, \u003e,
  // \u0026, \u2028 and \u2029.
  bool escape_html = false;
};

// Receives the JSON values of a walk in order. Each Begin says how many
// members or elements follow; an object's members come as Key, then the
// member's value.
class ValueSink {
 public:
  virtual ~ValueSink() = default;
  virtual void BeginObject(size_t members) = 0;
  virtual void Key(std::string_view name) = 0;
  virtual void EndObject() = 0;
  virtual void BeginArray(size_t elements) = 0;
  virtual void EndArray() = 0;
  // A string's decoded text, valid UTF-8.
  virtual void String(std::string_view text) = 0;
  // A number, true, false or null as JSON writes it.
  virtual void Literal(std::string_view text) = 0;
  // A key that is a field's name in the schema: letters, digits and "_",
  // held by the schema for longer than the walk, so that a sink may keep
  // what it worked out for a name by the name's address.
  virtual void FieldKey(std::string_view name) { Key(name); }
  // A string the walk made that no writer escapes: an enum value's name, a
  // time, a duration, a number.
  virtual void PlainString(std::string_view text) { String(text); }
  // An enum value's name, held by the schema for longer than the walk like
  // a field's name.
  virtual void EnumName(std::string_view name) { PlainString(name); }
  // A time, "0001-01-01T00:00:00Z" to "9999-12-31T23:59:59.999999999Z":
  // times of one length differ in their digits alone.
  virtual void Time(std::string_view text) { PlainString(text); }
  // That about this many bytes of text are to follow: a writer may make
  // room for them at once.
  virtual void Expect(size_t bytes) { (void)bytes; }
};

// Writes the values as JSON text, appended to *out, in the layout and
// escaping of the options (their resolver and field names are the walk's).
class JsonWriter : public ValueSink {
 public:
  JsonWriter(std::string* out, const MarshalOptions& options)
      : out_(out),
        indent_(options.indent),
        indent_is_spaces_(indent_.find_first_not_of(' ') == std::string::npos),
        escape_html_(options.escape_html) {}

  void BeginObject(size_t members) override;
  void Key(std::string_view name) override;
  void EndObject() override;
  void BeginArray(size_t elements) override;
  void EndArray() override;
  void String(std::string_view text) override;
  void Literal(std::string_view text) override;
  void FieldKey(std::string_view name) override;
  void PlainString(std::string_view text) override;
  void Expect(size_t bytes) override;

 private:
  // Appends the key as it is, quoted; `plain` says it needs no escape.
  void KeyText(std::string_view name, bool plain);
  void BeforeValue();
  void NewLine(size_t depth);
  void Close(char c);

  std::string* out_;
  std::string indent_;
  bool indent_is_spaces_;
  bool escape_html_;
  // Per open object or array: the members or elements written so far.
  std::vector<size_t> written_;
  bool after_key_ = false;
};

// Walks the message as Marshal prints it, handing its values to the sink;
// fails where Marshal fails (the sink may then hold part of the values).
fendral::errors::Error VisitMessage(const google::protobuf::Message& message, const MarshalOptions& options,
                                    ValueSink& sink);

// VisitMessage for the messages of one list, one after the other, sharing
// what the walk works out once.
//
//   MessageWalk walk(options, writer);
//   for (const auto* m : messages) ORU_RETURN_IF_ERROR(walk.Visit(*m));
class MessageWalk {
 public:
  MessageWalk(const MarshalOptions& options, ValueSink& sink);
  ~MessageWalk();
  MessageWalk(const MessageWalk&) = delete;
  MessageWalk& operator=(const MessageWalk&) = delete;

  fendral::errors::Error Visit(const google::protobuf::Message& message);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The JSON text of the message, with no line end.
fendral::errors::Result<std::string> Marshal(const google::protobuf::Message& message,
                                             const MarshalOptions& options = {});
// Marshal, appended to *out; on failure *out is as it was.
fendral::errors::Error MarshalAppend(const google::protobuf::Message& message, const MarshalOptions& options,
                                     std::string* out);

}  // namespace pkg::protojson
