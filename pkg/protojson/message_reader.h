// The one reader of a document into a message, by the message's descriptor,
// in the message's JSON form: field names in their schema or JSON form,
// enumerations by name or number, the well-known types in their JSON forms
// (Timestamp, Duration, the wrappers, Struct, Value, ListValue, FieldMask,
// Any), bytes as Base64 or a YAML binary value. Every text from outside the
// tool that becomes a message is read here, YAML and JSON alike.
//
//   ORU_ASSIGN_OR_RETURN(Document doc, ReadJsonDocument(text));
//   if (Error err = ReadMessage(doc, doc.root, &bucket, "the lifecycle rules")) return err;
#pragma once

#include <string_view>

#include <google/protobuf/message.h>
#include <google/protobuf/struct.pb.h>

#include "fendral/errors/error.h"
#include "pkg/protojson/document.h"

namespace pkg::protojson {

// The deepest level of messages the reader fills: a message nested in more
// messages than this, as it is sent, is refused, as a peer reading what is
// sent would refuse it. Each field of a message type is a level, and so is
// each entry of a map: a mapping inside a Struct's value stands three levels
// below that Struct (its entry, the Value, its own Struct), an item of a list
// value two below the Value that holds the list.
inline constexpr int kMaxMessageNesting = 100;

// Fills `out` from `value` of `doc` (which `out` is merged into); `out`
// stands at `level` in what is sent (0 for a request itself, 2 for a field
// of an item of a list in a request), below which its levels are counted
// (kMaxMessageNesting). A number is read from its text: an integer field
// takes an integer however the document writes it (YAML's 0x10 and 0o17, 1e3
// where the value is an integer exactly, a decimal text in quotes) and
// refuses one outside its range and a fraction; a float field takes what a
// double holds. The first fault is returned, in this tool's words, at its
// place: "the value 1.5 at line 3, column 9 of <what> is not a whole number,
// where a 32-bit integer goes". It quotes what the document wrote (pkg::strutil::QuotingError),
// hidden where it was bound for a secret: a value for a field whose values
// the logs mask or that holds such messages, a name typed in a message of
// nothing but secrets. Each key is read once: a second key for one field, a
// map key or a Struct member given twice, a second field of a oneof are
// refused, as are a key the message has no field for and a key that is no
// text. Where the document's top level (`value` is `doc.root`) is of another
// kind than the message's object, the error is "<what>: the top level is a
// list, not an object". Null leaves a field
// unset (a map's entry of a null value is left out); a list's null item is
// refused where the list's items are not Values or NullValues; a single value
// for a list is its one item.
fendral::errors::Error ReadMessage(const Document& doc, const DocValue& value, google::protobuf::Message* out,
                                   std::string_view what, int level = 0);

// ReadMessage of the document's root, the document given up: each of its
// values is let go once it is read, so that a large document and the message
// it fills are not held whole at once.
fendral::errors::Error ReadMessage(Document&& doc, google::protobuf::Message* out, std::string_view what,
                                   int level = 0);

// What a document's top level is, as an error that refuses it says it: "an
// object", "a list", "a string", "a number", "a boolean" or "null".
const char* TopLevelKind(const DocValue& value);

// What a JSON text read into a message is refused for, apart: `not_json`
// is ReadJsonDocument's refusal of a text that is not JSON (a NotUTF8Error
// where its first fault is a byte that is not UTF-8), `refused` what
// ReadMessage refuses.
struct JsonRead {
  fendral::errors::Error not_json;
  fendral::errors::Error refused;
};

// A JSON text read into the Struct `out` (at `level`) as ReadJsonDocument
// and ReadMessage read it, what they refuse refused in their words and at
// their places. Into a Struct of no members the text's object is held as
// its wire form (ReadStructWire) among `out`'s unknown fields, which are
// sent as its members and which the printer shows as them: a large payload
// is neither a tree of its text nor a great many messages. Such a Struct
// reads no members through fields(): nothing but the printer and the wire
// may read it. Into one with members the text's are added as ReadMessage
// adds them.
JsonRead ReadJsonStruct(std::string_view text, google::protobuf::Struct* out, std::string_view what, int level = 0);

// A JSON text read into `out`: a Struct through ReadJsonStruct, any other
// message through ReadJsonDocument and ReadMessage.
JsonRead ReadJson(std::string_view text, google::protobuf::Message* out, std::string_view what, int level = 0);

// ReadJson of a text that the caller gives up once it is read: where a
// Struct holds the text's members as their wire form, `*text` is emptied
// and its memory let go before the Struct's fields are made of them, so
// that a large text, its wire form and those fields are not all held at
// once. A text that is refused, and one read into any other message, stays
// as it was, for the refusal's words.
JsonRead ReadJson(std::string* text, google::protobuf::Message* out, std::string_view what, int level = 0);

// ReadJson with its refusals as one: a text that is not JSON is refused as
// "<what>: " and JsonFaultText, a plain error; any other fault is
// ReadMessage's.
fendral::errors::Error ReadJsonMessage(std::string_view text, google::protobuf::Message* out, std::string_view what,
                                       int level = 0);

}  // namespace pkg::protojson
