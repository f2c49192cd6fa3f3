// The one validator of every wire message: reads the validation options of
// the schemas (public, private and in-house) into a plan per message type,
// made once and cached, and checks a message and everything it holds.
//
//   ORU_RETURN_IF_ERROR(pkg::genutil::Validate(request));
//   // "Validation error:\noperation_id: Field is required"
#pragma once

#include <memory>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "fendral/errors/error.h"
#include "pkg/genutil/masked_field.h"

namespace pkg::genutil {

// Validates at the root under an optional mask (null: every field) and
// returns the ValidationError of what was found; null when every rule holds.
fendral::errors::Error Validate(const google::protobuf::Message& message,
                                std::shared_ptr<const Mask> mask = nullptr);

// Adds the violations of `message` below the step `field` to `violations`;
// the form one validator uses for the messages it holds.
void Validate(const google::protobuf::Message& message, const MaskedField::Ptr& field, Violations& violations);

// Whether messages of this type have rules, directly or in a message they
// hold (whether they "have a validator").
bool HasRules(const google::protobuf::Descriptor* type);

// Whether the text of this string or bytes field (each element of a list) is
// a certificate or a chain of them (oru.certificate): public, so a value that
// holds a private key breaks its rule. False for null and for other fields.
bool FillsCertificate(const google::protobuf::FieldDescriptor* field);

// Validate of the certificate rule alone, the check of every message before
// it is sent: the ValidationError of the fields that fill a certificate and
// hold a private key, wherever they stand in the message ("Validation
// error:\ntls.ca: holds a private key, ..."); null when none does. The plan
// per type is made once; a type that can hold no such field costs a lookup.
fendral::errors::Error ValidateCertificates(const google::protobuf::Message& message);

}  // namespace pkg::genutil
