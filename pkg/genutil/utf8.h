// The text check of outgoing wire messages: every string field must hold
// valid UTF-8, which the services require and the wire encoder does not
// enforce.
//
//   ORU_RETURN_IF_ERROR(pkg::genutil::CheckUTF8(request));
#pragma once

#include <string>
#include <string_view>

#include <google/protobuf/message.h>

#include "fendral/errors/error.h"

namespace pkg::genutil {

// A string field holding bytes that are not UTF-8. Its text names the field
// only; the value is kept for callers that look for where it came from and
// never shown, since it may be a secret.
class InvalidUTF8Error : public fendral::errors::ErrorValue {
 public:
  InvalidUTF8Error(std::string path, std::string value) : path_(std::move(path)), value_(std::move(value)) {}
  std::string Text() const override { return "request field '" + path_ + "' is not valid UTF-8"; }

  // The field's dotted path ("spec.labels").
  const std::string& path() const { return path_; }
  const std::string& value() const { return value_; }

 private:
  std::string path_;
  std::string value_;
};

// The first string field (map keys and values and the fields of nested
// messages included) that is not valid UTF-8, as an InvalidUTF8Error; null
// when there is none.
fendral::errors::Error CheckUTF8(const google::protobuf::Message& message);

// The check of a text read whole (a request file, a document from standard
// input) before anything parses it: none when it is valid UTF-8, else an
// error that names `what` and the first bad byte's place, counted from 1 in
// lines and characters: "request file 'r.yaml' is not valid UTF-8: byte 0xE9
// at line 3, column 7".
fendral::errors::Error CheckTextUTF8(std::string_view what, std::string_view text);

}  // namespace pkg::genutil
