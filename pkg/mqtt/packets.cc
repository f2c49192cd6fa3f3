/*
 * Turns MQTT 3.1.1 packets into bytes and back, and checks the strings, topics and filters they
 * carry. Outgoing packets are built as a body behind a fixed header, except that a PUBLISH gets
 * its header alone, and the sender must write the payload right after it. Incoming bytes go first
 * through NextFrame, which cuts one frame whose body points into the caller's buffer, then to the
 * decoder the caller picks by the frame's type. Nothing is kept between calls.
 */
#include "pkg/mqtt/packets.h"

#include <array>

#include <fmt/format.h>

#include "pkg/fatal/fatal.h"
#include "pkg/genutil/utf8.h"
#include "pkg/protojson/utf8.h"

namespace pkg::mqtt {

namespace {

using fendral::errors::Result;

// High byte first, as MQTT orders its numbers: 300 goes out as 0x01 0x2c.
void PutU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xff));
}

void PutString(std::string& out, std::string_view s) {
  // A longer one would go out with a wrapped length: callers check first.
  if (s.size() > kMaxStringLength) {
    pkg::fatal::Abort(fmt::format("mqtt: a string of {} bytes is longer than a packet carries", s.size()));
  }
  PutU16(out, static_cast<uint16_t>(s.size()));
  out.append(s);
}

// The fixed header (type and flags, remaining length) of a packet whose
// body has `body_size` bytes, reserving room for `room` bytes after it.
std::string FixedHeader(PacketType type, uint8_t flags, size_t body_size, size_t room) {
  std::string out;
  // A fixed header takes at most five bytes: one for type and flags, four for the length.
  out.reserve(room + 5);
  out.push_back(static_cast<char>((static_cast<uint8_t>(type) << 4) | flags));
  size_t len = body_size;
  // Seven bits a byte, lowest first, the top bit saying that another follows: 321 is 65 + 2 * 128
  // and becomes 0xc1 0x02. The test comes last so that an empty body still gets its one length
  // byte of 0.
  do {
    uint8_t b = len % 128;
    len /= 128;
    if (len > 0) b |= 0x80;
    out.push_back(static_cast<char>(b));
  } while (len > 0);
  return out;
}

// The fixed header before the body.
std::string Packet(PacketType type, uint8_t flags, std::string_view body) {
  std::string out = FixedHeader(type, flags, body.size(), body.size());
  out.append(body);
  return out;
}

fendral::errors::Error Malformed(const Frame& f, std::string_view why) {
  return fendral::errors::Plain(fmt::format("malformed {} packet: {}", PacketName(f.type()), why));
}

// The bytes of a PUBLISH between its fixed header and its payload: the
// topic with its length and, above qos 0, the packet id.
size_t PublishVariableHeader(std::string_view topic, uint8_t qos) { return 2 + topic.size() + (qos > 0 ? 2 : 0); }

// What kind of character MQTT keeps out of its strings `cp` is: the null
// character, the C0 and C1 controls and DEL, and the noncharacters (U+FDD0
// to U+FDEF and the last two code points of every plane); null for any other.
const char* ExcludedCharacter(int32_t cp) {
  if (cp == 0) return "the null character";
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return "the control character";
  // The mask drops the plane and the lowest bit, so U+1FFFE and U+10FFFF both come down to 0xFFFE.
  if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE) return "the noncharacter";
  return nullptr;
}

// The caller has made sure that at + 1 is inside `s`. The casts keep bytes from 0x80 up from
// turning negative where char is signed.
uint16_t U16(std::string_view s, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(s[at]) << 8) | static_cast<uint8_t>(s[at + 1]));
}

}  // namespace

fendral::errors::Error CheckStringLength(std::string_view what, std::string_view value) {
  if (value.size() <= kMaxStringLength) return nullptr;
  return fendral::errors::Plain(
      fmt::format("{} is too long for MQTT: {} bytes, at most {}", what, value.size(), kMaxStringLength));
}

// Stops at the first fault, so the error names the earliest one in the string. The length is
// checked before any decoding, and an empty value passes.
fendral::errors::Error CheckText(std::string_view what, std::string_view value) {
  ORU_RETURN_IF_ERROR(CheckStringLength(what, value));
  for (size_t i = 0; i < value.size();) {
    int size = 0;
    const int32_t cp = pkg::protojson::DecodeCodePoint(value, i, &size);
    if (cp < 0) return std::make_shared<pkg::genutil::InvalidUTF8Error>(std::string(what), std::string(value));
    if (const char* kind = ExcludedCharacter(cp)) {
      return fendral::errors::Plain(
          fmt::format("{} holds {} U+{:04X}, which an MQTT string may not hold", what, kind, cp));
    }
    i += size;
  }
  return nullptr;
}

std::string_view PacketName(uint8_t type) {
  static constexpr std::array<std::string_view, 16> kNames = {
      "reserved", "CONNECT", "CONNACK", "PUBLISH", "PUBACK", "PUBREC", "PUBREL", "PUBCOMP",
      "SUBSCRIBE", "SUBACK", "UNSUBSCRIBE", "UNSUBACK", "PINGREQ", "PINGRESP", "DISCONNECT", "reserved"};
  // The mask keeps the index inside the table whatever the caller passes.
  return kNames[type & 0x0f];
}

std::string EncodeConnect(const Connect& c) {
  std::string body;
  PutString(body, "MQTT");
  body.push_back(4);  // protocol level 3.1.1
  // The flags tell the broker which strings follow, so they must agree with the ones appended
  // below, in the order client id, user name, password. A clean session with both credentials
  // gives 0xc2.
  uint8_t flags = 0;
  if (c.clean_session) flags |= 0x02;
  if (c.username) flags |= 0x80;
  if (c.password) flags |= 0x40;
  body.push_back(static_cast<char>(flags));
  PutU16(body, c.keepalive_seconds);
  PutString(body, c.client_id);
  if (c.username) PutString(body, *c.username);
  if (c.password) PutString(body, *c.password);
  return Packet(PacketType::kConnect, 0, body);
}

std::string EncodePublishHeader(const Publish& p) {
  const size_t variable = PublishVariableHeader(p.topic, p.qos);
  uint8_t flags = static_cast<uint8_t>((p.dup ? 0x08 : 0) | (p.qos << 1) | (p.retained ? 0x01 : 0));
  // The remaining length counts the payload although it isn't appended: topic "t/1" at qos 1 with
  // 13 bytes announces 7 + 13 = 20.
  std::string out = FixedHeader(PacketType::kPublish, flags, variable + p.payload.size(), variable);
  PutString(out, p.topic);
  if (p.qos > 0) PutU16(out, p.id);
  return out;
}

size_t MaxPublishPayload(std::string_view topic, uint8_t qos) {
  const size_t variable = PublishVariableHeader(topic, qos);
  // Compared first because the subtraction would wrap for an overlong topic. Topic "t" at qos 1
  // takes 2 + 1 + 2 bytes, which leaves 268435450.
  return variable < kMaxRemainingLength ? kMaxRemainingLength - variable : 0;
}

std::string EncodePuback(uint16_t id) {
  std::string body;
  PutU16(body, id);
  return Packet(PacketType::kPuback, 0, body);
}

std::string EncodeSubscribe(uint16_t id, std::string_view filter, uint8_t qos) {
  std::string body;
  PutU16(body, id);
  PutString(body, filter);
  body.push_back(static_cast<char>(qos));
  // MQTT fixes the flags of a SUBSCRIBE at 0x02; a broker must close the connection on any other
  // value.
  return Packet(PacketType::kSubscribe, 0x02, body);
}

std::string EncodePingreq() { return Packet(PacketType::kPingreq, 0, ""); }

std::string EncodeDisconnect() { return Packet(PacketType::kDisconnect, 0, ""); }

FrameStatus NextFrame(std::string_view data, size_t max_size, Frame* frame, std::string* why) {
  if (data.size() < 2) return FrameStatus::kNeedMore;
  size_t len = 0;
  size_t multiplier = 1;
  size_t pos = 1;
  frame->size = 0;
  const std::string_view name = PacketName(static_cast<uint8_t>(data[0]) >> 4);
  for (int i = 0;; ++i) {
    if (pos >= data.size()) return FrameStatus::kNeedMore;
    uint8_t b = static_cast<uint8_t>(data[pos++]);
    // The reverse of FixedHeader's loop: 0x80 0x01 gives 0 + 1 * 128 = 128.
    len += (b & 0x7f) * multiplier;
    multiplier *= 128;
    if (!(b & 0x80)) break;
    // A fourth byte that still announces another ends the parse, whatever `max_size` is, so `len`
    // can't grow past what four bytes hold.
    if (i == 3) {
      *why =
          fmt::format("{} packet of more than {} bytes, larger than an MQTT packet can be", name, kMaxRemainingLength);
      return FrameStatus::kTooLarge;
    }
  }
  // Tested before the body is waited for, so the caller never has to buffer an oversized packet.
  // The limit applies to the body, without the fixed header.
  if (len > max_size) {
    *why = fmt::format("{} packet of {} bytes, larger than the {} bytes this client takes", name, len, max_size);
    return FrameStatus::kTooLarge;
  }
  // `pos` is at most data.size() here, so the subtraction can't wrap. The size set below tells the
  // caller how much to collect: 0x30 0x05 and two body bytes give 7.
  if (data.size() - pos < len) {
    frame->size = pos + len;
    return FrameStatus::kNeedMore;
  }
  frame->header = static_cast<uint8_t>(data[0]);
  // A view into `data`, valid only while the caller leaves that buffer alone.
  frame->body = data.substr(pos, len);
  frame->size = pos + len;
  return FrameStatus::kFrame;
}

Result<Connack> DecodeConnack(const Frame& f) {
  if (f.flags() != 0) return Malformed(f, "reserved flags set");
  if (f.body.size() != 2) return Malformed(f, fmt::format("{} bytes instead of 2", f.body.size()));
  uint8_t ack = static_cast<uint8_t>(f.body[0]);
  if (ack & 0xfe) return Malformed(f, "reserved acknowledge flags set");
  // A refusal is no decoding error: the return code is passed on for the caller to judge.
  return Connack{.session_present = (ack & 0x01) != 0, .return_code = static_cast<uint8_t>(f.body[1])};
}

namespace {

// The flags, topic and packet id of a PUBLISH; the payload's offset in the
// body.
Result<size_t> DecodePublishHead(const Frame& f, Publish& p) {
  p.dup = (f.flags() & 0x08) != 0;
  p.qos = (f.flags() >> 1) & 0x03;
  p.retained = (f.flags() & 0x01) != 0;
  if (p.qos == 3) return Malformed(f, "qos 3 does not exist");
  if (f.body.size() < 2) return Malformed(f, "no topic");
  size_t topic_len = U16(f.body, 0);
  // Checked before the topic and id are read, since the length comes from the peer. It is also
  // where the payload starts: 5 for topic "t" at qos 1.
  size_t need = 2 + topic_len + (p.qos > 0 ? 2 : 0);
  if (f.body.size() < need) return Malformed(f, "topic or packet id past the end of the packet");
  p.topic = std::string(f.body.substr(2, topic_len));
  // Wildcards belong in filters only. The explicit length of 3 keeps the NUL in the searched set.
  if (p.topic.empty() || p.topic.find_first_of(std::string_view("+#\0", 3)) != std::string::npos) {
    return Malformed(f, "invalid topic");
  }
  if (p.qos > 0) {
    p.id = U16(f.body, 2 + topic_len);
    if (p.id == 0) return Malformed(f, "packet id 0 is not allowed");
  }
  return need;
}

}  // namespace

Result<Publish> DecodePublish(const Frame& f) {
  Publish p;
  ORU_ASSIGN_OR_RETURN(size_t at, DecodePublishHead(f, p));
  p.payload = std::string(f.body.substr(at));
  return p;
}

// Hands the payload over in the buffer's own storage instead of copying it. `buf` must be the
// buffer `f` was cut from, with the frame at its start; afterwards it holds just the bytes behind
// the frame, and f.body must not be used. On an error the buffer is unchanged.
Result<Publish> TakePublish(const Frame& f, std::string* buf) {
  Publish p;
  ORU_ASSIGN_OR_RETURN(size_t at, DecodePublishHead(f, p));
  // The fixed header's size plus the payload's offset in the body: a 10-byte frame with an 8-byte
  // body and topic "t" at qos 0 gives 10 - 8 + 3 = 5.
  const size_t before_payload = f.size - f.body.size() + at;
  std::string rest = buf->substr(f.size);
  buf->resize(f.size);
  buf->erase(0, before_payload);
  p.payload = std::move(*buf);
  *buf = std::move(rest);
  return p;
}

Result<uint16_t> DecodeAck(const Frame& f) {
  // Of the acknowledgements, PUBREL alone carries flags 0x02.
  uint8_t want = f.type() == static_cast<uint8_t>(PacketType::kPubrel) ? 0x02 : 0x00;
  if (f.flags() != want) return Malformed(f, "reserved flags set");
  if (f.body.size() != 2) return Malformed(f, fmt::format("{} bytes instead of 2", f.body.size()));
  return U16(f.body, 0);
}

Result<Suback> DecodeSuback(const Frame& f) {
  if (f.flags() != 0) return Malformed(f, "reserved flags set");
  // Two bytes of id and one return code, as EncodeSubscribe asks for a single filter.
  if (f.body.size() != 3) return Malformed(f, fmt::format("{} bytes for one filter", f.body.size()));
  uint8_t granted = static_cast<uint8_t>(f.body[2]);
  // 0x80 is the broker's refusal of the filter; it reaches the caller in `granted`, not as an
  // error.
  if (granted > 2 && granted != 0x80) return Malformed(f, fmt::format("return code {}", granted));
  return Suback{.id = U16(f.body, 0), .granted = granted};
}

bool ValidTopic(std::string_view topic) {
  return !topic.empty() && topic.size() <= kMaxStringLength &&
         topic.find_first_of(std::string_view("+#\0", 3)) == std::string_view::npos;
}

bool ValidFilter(std::string_view filter) {
  if (filter.empty() || filter.size() > kMaxStringLength || filter.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  for (;;) {
    size_t end = filter.find('/', start);
    std::string_view level = filter.substr(start, end == std::string_view::npos ? end : end - start);
    // A wildcard must fill its level, which rules out "a+", and "#" must also be the last level,
    // which rules out "a/#/b".
    if (level.find_first_of("+#") != std::string_view::npos) {
      if (level.size() != 1) return false;
      if (level == "#" && end != std::string_view::npos) return false;
    }
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// Walks both strings one level at a time and expects a filter that ValidFilter accepts.
bool TopicMatches(std::string_view filter, std::string_view topic) {
  // Topics starting with "$" are the broker's own, so a leading wildcard doesn't reach them;
  // "$SYS/#" still does.
  if (!topic.empty() && topic[0] == '$' && !filter.empty() && (filter[0] == '+' || filter[0] == '#')) return false;
  size_t f = 0, t = 0;
  for (;;) {
    size_t fe = filter.find('/', f);
    std::string_view flevel = filter.substr(f, fe == std::string_view::npos ? fe : fe - f);
    if (flevel == "#") return true;
    size_t te = topic.find('/', t);
    std::string_view tlevel = topic.substr(t, te == std::string_view::npos ? te : te - t);
    if (flevel != "+" && flevel != tlevel) return false;
    bool filter_done = fe == std::string_view::npos;
    bool topic_done = te == std::string_view::npos;
    if (filter_done && topic_done) return true;
    if (topic_done) {
      // "a/#" matches "a": the rest of the filter must be exactly "/#".
      return filter.substr(fe + 1) == "#";
    }
    // The topic has levels left that the filter doesn't cover, as with "a/+" and "a/b/c".
    if (filter_done) return false;
    f = fe + 1;
    t = te + 1;
  }
}

}  // namespace pkg::mqtt
