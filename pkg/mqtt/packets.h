// MQTT 3.1.1 control packets as the client sends and reads them: encoders
// for what it sends, a framer that cuts whole packets out of the received
// bytes (refusing remaining lengths larger than taken), and decoders
// for what it reads.
//
//   std::string bytes = EncodePublishHeader({.topic = "t", .qos = 1, .id = 7, .payload = "x"}) + "x";
//   Frame frame;
//   switch (NextFrame(received, kMaxRemainingLength, &frame, &why)) { ... }
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fendral/errors/error.h"

namespace pkg::mqtt {

enum class PacketType : uint8_t {
  kConnect = 1,
  kConnack = 2,
  kPublish = 3,
  kPuback = 4,
  kPubrec = 5,
  kPubrel = 6,
  kPubcomp = 7,
  kSubscribe = 8,
  kSuback = 9,
  kUnsubscribe = 10,
  kUnsuback = 11,
  kPingreq = 12,
  kPingresp = 13,
  kDisconnect = 14,
};

// "CONNECT", "PUBLISH", ...; "reserved" for 0 and 15.
std::string_view PacketName(uint8_t type);

// The largest remaining length the protocol can express (four length bytes).
inline constexpr size_t kMaxRemainingLength = 268'435'455;

// The longest string a packet carries (a topic or filter, the client id, the
// user name, the password): its length goes in two bytes.
inline constexpr size_t kMaxStringLength = 65'535;

// Null when `value` fits into a packet's string; else an error that names
// `what` and the limit. The encoders below take only strings that fit.
fendral::errors::Error CheckStringLength(std::string_view what, std::string_view value);

// The check of a string that MQTT requires to be UTF-8 text (a topic or
// filter, the client id, the user name; not the password, which is binary
// data), in one walk: CheckStringLength's, then a
// pkg::genutil::InvalidUTF8Error naming `what` ("topic is not valid UTF-8")
// for one that is not UTF-8, which keeps the value for the caller to tell
// where it was given, then an error naming `what` and the first character
// MQTT keeps out of its strings, which a broker drops the connection for:
// U+0000, the controls U+0001 to U+001F and U+007F to U+009F, and the
// noncharacters ("topic holds the control character U+0009, which an MQTT
// string may not hold").
fendral::errors::Error CheckText(std::string_view what, std::string_view value);

struct Connect {
  std::string client_id;
  std::optional<std::string> username;
  std::optional<std::string> password;
  uint16_t keepalive_seconds = 0;
  bool clean_session = true;
};

struct Publish {
  std::string topic;
  uint8_t qos = 0;
  bool retained = false;
  bool dup = false;
  uint16_t id = 0;  // only with qos > 0
  std::string payload;
};

struct Connack {
  bool session_present = false;
  uint8_t return_code = 0;
};

struct Suback {
  uint16_t id = 0;
  uint8_t granted = 0;  // 0x80 is a refusal
};

std::string EncodeConnect(const Connect& c);
// The bytes of the PUBLISH before its payload, announcing the length of
// p.payload, which goes after them as it is, never copied into them.
std::string EncodePublishHeader(const Publish& p);
// The largest payload one PUBLISH to the topic carries at the qos: the
// largest remaining length less the topic with its length and, above qos 0,
// the packet id.
size_t MaxPublishPayload(std::string_view topic, uint8_t qos);
std::string EncodePuback(uint16_t id);
std::string EncodeSubscribe(uint16_t id, std::string_view filter, uint8_t qos);
std::string EncodePingreq();
std::string EncodeDisconnect();

// One packet cut from the stream: its first byte and its body.
struct Frame {
  uint8_t header = 0;
  std::string_view body;
  size_t size = 0;  // header, length bytes and body
  uint8_t type() const { return header >> 4; }
  uint8_t flags() const { return header & 0x0f; }
};

enum class FrameStatus { kNeedMore, kFrame, kTooLarge };

// Cuts the first packet out of `data`. A remaining length that runs past
// four bytes (more than MQTT can carry) or exceeds `max_size` is kTooLarge,
// with `why` naming the packet and its size, as soon as its length bytes
// are in, before the body is waited for. With kNeedMore, `frame->size` is
// the whole packet's size once its length bytes are in, else 0.
FrameStatus NextFrame(std::string_view data, size_t max_size, Frame* frame, std::string* why);

// Decoders of the packets a client receives; each checks the fixed header's
// flags and the body's length. A malformed packet gives an error saying why.
fendral::errors::Result<Connack> DecodeConnack(const Frame& f);
fendral::errors::Result<Publish> DecodePublish(const Frame& f);
// DecodePublish of the frame at the start of `*buf`, whose payload is moved
// out of the buffer instead of copied: `*buf` keeps only the bytes after the
// packet, and the frame no longer points into it.
fendral::errors::Result<Publish> TakePublish(const Frame& f, std::string* buf);
// PUBACK, or any other packet whose body is one packet id.
fendral::errors::Result<uint16_t> DecodeAck(const Frame& f);
fendral::errors::Result<Suback> DecodeSuback(const Frame& f);

// Whether a topic may be published to: not empty, at most kMaxStringLength
// bytes, no wildcard and no NUL.
bool ValidTopic(std::string_view topic);
// Whether a topic filter is well formed: '+' alone in its level, '#' alone
// in the last level.
bool ValidFilter(std::string_view filter);
// Whether the topic matches the filter; a wildcard in the first level does
// not match a topic that starts with '$'.
bool TopicMatches(std::string_view filter, std::string_view topic);

}  // namespace pkg::mqtt
