// The result value of a command, as the framework encodes it: one API message,
// a list of API messages, raw bytes, or a plain value (JSON-shaped).
//
//   return encoder::Value::Of(folder);                    // one message
//   return encoder::Value::List<Folder>(folders);          // a table in text format
//   return encoder::Value::Plain("config.Profiles", json); // a record of the command's own
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <google/protobuf/message.h>
#include <nlohmann/json.hpp>

#include "fendral/errors/error.h"

namespace cli::encoder {

using Json = nlohmann::ordered_json;
using MessagePtr = std::shared_ptr<const google::protobuf::Message>;

class Value;

// A queue of results produced by a streaming command; Next blocks until a
// value, an error (EndOfInput ends the stream with success) or the end.
class Stream {
 public:
  virtual ~Stream() = default;
  // Returns false when the queue is closed.
  virtual bool Next(Value* value, fendral::errors::Error* err) = 0;
};

class Value {
 public:
  enum class Kind { kNone, kMessage, kMessageList, kBytes, kPlain };

  Value() = default;

  static Value Of(MessagePtr message);
  template <class M>
    requires std::is_base_of_v<google::protobuf::Message, M>
  static Value Of(const M& message) {
    return Of(MessagePtr(std::make_shared<M>(message)));
  }
  // A list of messages of one type; `element` names the type even when empty.
  static Value List(const google::protobuf::Descriptor* element, std::vector<MessagePtr> items);
  template <class M>
  static Value List(const std::vector<M>& items) {
    std::vector<MessagePtr> ptrs;
    ptrs.reserve(items.size());
    for (const auto& m : items) ptrs.push_back(std::make_shared<M>(m));
    return List(M::descriptor(), std::move(ptrs));
  }
  // A list of messages of more than one type (objects beside the operation
  // of a wait the user interrupted): no text table fits it, so the text
  // format prints it as YAML. Its element() is null.
  static Value Mixed(std::vector<MessagePtr> items);
  // Raw bytes: printed as they are in every format, with no line end after.
  static Value RawBytes(std::string data);
  // Bytes as a result like any other: printed as they are in the text
  // format, followed by a line end; json and yaml write them as one Base64
  // string.
  static Value Bytes(std::string data);
  // A plain value of the named type (the key of its text encoder, if any).
  static Value Plain(std::string type, Json json);

  Kind kind() const { return kind_; }
  bool empty() const { return kind_ == Kind::kNone; }
  // The name of the value's type, its key in the text-encoder registry: "*"
  // before the full name of a message, "[]*" before the full name of the
  // element of a list of messages, kMixedListType for a list of several
  // types, "[]uint8" for raw bytes.
  const std::string& type() const { return type_; }
  const MessagePtr& message() const { return message_; }
  const std::vector<MessagePtr>& messages() const { return messages_; }
  const google::protobuf::Descriptor* element() const { return element_; }
  const std::string& bytes() const { return bytes_; }
  // Bytes that every format prints as they are (RawBytes).
  bool raw() const { return kind_ == Kind::kBytes && raw_; }
  const Json& json() const { return json_; }

  // Optional behaviours that the framework checks for.
  // Rewrites the output format and the value before encoding.
  using PreEncodeFn = std::function<std::pair<std::string, Value>(const std::string& format)>;
  const PreEncodeFn& pre_encode() const { return pre_encode_; }
  Value& WithPreEncode(PreEncodeFn fn) {
    pre_encode_ = std::move(fn);
    return *this;
  }
  // False suppresses the line end after the output.
  bool need_newline() const { return need_newline_; }
  Value& WithoutNewline() {
    need_newline_ = false;
    return *this;
  }
  // The output is a secret (a token, a private key, a generated password):
  // standard output gets it, the trace log "*** hidden ***" in its place.
  bool secret() const { return secret_; }
  Value& AsSecret() {
    secret_ = true;
    return *this;
  }
  // The text form is data as the cloud sent it (a log line): the framework
  // writes it with WriteReceived, unchanged to a file or a pipe.
  bool received() const { return received_; }
  Value& AsReceived() {
    received_ = true;
    return *this;
  }
  // What the error says first when the value cannot be printed: what the
  // run leaves behind without its output (a key made whose secret was to be
  // printed, with the way to delete it).
  const std::string& lost_output_note() const { return lost_output_note_; }
  Value& WithLostOutputNote(std::string note) {
    lost_output_note_ = std::move(note);
    return *this;
  }
  // The command's results arrive one by one through the stream.
  static Value Streamed(std::shared_ptr<Stream> stream);
  const std::shared_ptr<Stream>& stream() const { return stream_; }

 private:
  Kind kind_ = Kind::kNone;
  std::string type_;
  MessagePtr message_;
  std::vector<MessagePtr> messages_;
  const google::protobuf::Descriptor* element_ = nullptr;
  std::string bytes_;
  bool raw_ = false;
  Json json_;
  PreEncodeFn pre_encode_;
  bool need_newline_ = true;
  bool secret_ = false;
  bool received_ = false;
  std::string lost_output_note_;
  std::shared_ptr<Stream> stream_;
};

// The type of a list of messages of several types, which no text encoder
// is registered for.
inline constexpr char kMixedListType[] = "[]message";

// The registry key of a single message type and of a list of it.
std::string MessageTypeName(const google::protobuf::Descriptor* d);
std::string ListTypeName(const google::protobuf::Descriptor* d);

// A registry key as messages show it: the schema's name of a message
// ("zarvok.cloud.x.Thing"), "list of" before it for a list, "list of
// messages" for a list of several types, "raw bytes".
std::string ShownTypeName(std::string_view type);

}  // namespace cli::encoder
