// The text check of outgoing wire messages: every string field must hold
// valid UTF-8, which the services require and the wire encoder does not
// enforce. Its error also refuses text going into the tool's own files.
//
//   ORU_RETURN_IF_ERROR(pkg::genutil::CheckUTF8(request));
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <google/protobuf/message.h>

#include "fendral/errors/error.h"

namespace pkg::genutil {

// A string holding bytes that are not UTF-8 where text is wanted: a field
// of an outgoing message, a value going into one of the tool's own files.
// Its text names where the string was going only; the value is kept for
// callers that look for where it came from and never shown, since it may be
// a secret.
class InvalidUTF8Error : public fendral::errors::ErrorValue {
 public:
  // `what` names the place: "request field 'spec.labels'".
  InvalidUTF8Error(std::string what, std::string value) : what_(std::move(what)), value_(std::move(value)) {}
  std::string Text() const override { return what_ + " is not valid UTF-8"; }

  const std::string& value() const { return value_; }

 private:
  std::string what_;
  std::string value_;
};

// The InvalidUTF8Error that `err` is or wraps, or the first of the errors it
// gathers holds; null when there is none.
std::shared_ptr<const InvalidUTF8Error> FindInvalidUTF8(const fendral::errors::Error& err);

// The first string field (map keys and values and the fields of nested
// messages included) that is not valid UTF-8, as an InvalidUTF8Error; null
// when there is none.
fendral::errors::Error CheckUTF8(const google::protobuf::Message& message);

// How the refusal of a text tells its first bad byte: with the byte, or, for
// a text bound for a secret, by its place alone.
enum class BadByteShown { kByteAndPlace, kPlaceOnly };

// The check of a text read whole (a request file, a document from standard
// input) before anything parses it: none when it is valid UTF-8, else an
// error that names `what` and the first bad byte's place, counted from 1 in
// lines and characters, a byte order mark not counted: "request file
// 'r.yaml' is not valid UTF-8: byte 0xE9 at line 3, column 7", or with
// kPlaceOnly "... is not valid UTF-8 at line 3, column 7".
fendral::errors::Error CheckTextUTF8(std::string_view what, std::string_view text,
                                     BadByteShown shown = BadByteShown::kByteAndPlace);

}  // namespace pkg::genutil
