// Masking of whole messages before they are logged: one reflective masker
// driven by the schemas' sensitivity options (public, private and in-house),
// with a plan per message type made once, and the payload log's JSON form.
//
//   auto copy = pkg::logutil::HideSensitiveValues(&request);
//   ORU_ASSIGN_OR_RETURN(std::string json, pkg::logutil::JSONHidingSensitiveValuesMarshaler(&request));
#pragma once

#include <memory>
#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "fendral/errors/error.h"

namespace pkg::logutil {

// Masks the message's sensitive fields in place, descending into nested
// messages, lists, maps, packed Any values and status details. True when the
// message's type has anything to mask (it "implements HideSensitive"); false
// for null and for types without sensitive content, which stay untouched.
bool HideSensitive(google::protobuf::Message* message);

// Whether messages of this type have anything to mask. It looks at every
// type the type holds, the types of all its oneofs' members included, and so
// builds the schema files that define them.
bool HasSensitive(const google::protobuf::Descriptor* type);

// False when no message of this type can have anything to mask, as its type
// tells without the types of its oneofs' members: HidingChanges is then false
// for every message of it. Builds no schema file of a oneof member's type.
bool MayHaveSensitive(const google::protobuf::Descriptor* type);

// Whether what fills this field may be a secret, so that nothing quotes it:
// its values are masked, or it holds messages with anything to mask (a
// packed Any may hold any). False for null.
bool BindsSecret(const google::protobuf::FieldDescriptor* field);

// Whether messages of this type hold nothing but secrets: it has fields, and
// every one of them BindsSecret. A name typed inside such a message, which
// names none of its fields, was meant for a secret's. False for null.
bool OnlySecrets(const google::protobuf::Descriptor* type);

// Whether HideSensitive would change this message: false when its type has
// nothing to mask or every value to mask is unset or already masked, so the
// message can be logged as it is, without a masked copy.
bool HidingChanges(const google::protobuf::Message& message);

// An Any (google.protobuf.Any or a dynamic message of that type): the packed
// message is unpacked through the message registry, masked and packed again
// in place. An Any that cannot be unpacked, or whose content has nothing to
// mask, is left exactly as it was. Null does nothing.
void HideSensitiveAny(google::protobuf::Message* any);

// Every detail of a google.rpc.Status through HideSensitiveAny; code and
// message stay. Null does nothing.
void HideSensitiveStatus(google::protobuf::Message* status);

// A masked deep copy; null for null. The given message is never changed.
std::unique_ptr<google::protobuf::Message> HideSensitiveValues(const google::protobuf::Message* message);

// The JSON of the masked copy as the payload log writes it: one line, the
// schema's field names, enumerations by name, unset fields left out, Any
// contents resolved through the message registry. Null gives "{}". A failure
// is "jsonpb marshal fail" around the cause.
fendral::errors::Result<std::string> JSONHidingSensitiveValuesMarshaler(const google::protobuf::Message* message);
// The same, appended to *out; on failure *out is as it was.
fendral::errors::Error AppendJSONHidingSensitiveValues(const google::protobuf::Message* message, std::string* out);

// For a message the run reads or sends, as soon as it holds it: every value
// that masking changes becomes one of the run's secrets (RegisterSecret),
// hidden wherever a line the run writes repeats it (a peer's refusal that
// quotes the password it was sent), whether or not anything logs the
// message. A field masked only to leave it out of the logs (a public key)
// holds no secret. The message is walked, never copied.
void RegisterMaskedSecrets(const google::protobuf::Message& message);
// The same for a message the run receives, before any line tells of it
// (a reply's header that repeats the token the reply holds): its values are
// secrets the run received (RegisterReceivedSecret).
void RegisterReceivedSecrets(const google::protobuf::Message& message);

// The same JSON form without masking.
fendral::errors::Result<std::string> MarshalForLog(const google::protobuf::Message& message);

}  // namespace pkg::logutil
