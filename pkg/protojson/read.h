// A whole JSON text read by the JSON library, with the bounds it lacks
// (CutJsonText): errors are values, never exceptions. Every JSON text from
// outside the tool is read here, or by ReadTree (json_text.h), which refuses
// it as Read does, where it becomes a tree or a message.
//
//   ORU_ASSIGN_OR_RETURN(nlohmann::json doc, pkg::protojson::Read<nlohmann::json>(text));
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fendral/errors/error.h"
#include "pkg/protojson/json_text.h"

namespace pkg::protojson {

// The one document of `text`, white space around it allowed, each parse
// event passed to `events` when given. A text that is no such document is
// refused at its first fault: a byte order mark (RefuseByteOrderMark), a
// byte that is not UTF-8 (a NotUTF8Error, "not valid UTF-8 at byte N"), the
// NUL or the nesting of CutJsonText, or "not valid JSON at byte N" (N counts
// from 1). A number past a double's range (1e400) is a number like another,
// held as the infinity of its sign: a reader whose field cannot hold it
// refuses it there, one that ignores the member reads on.
template <class Json>
fendral::errors::Result<Json> Read(std::string_view text, typename Json::parser_callback_t events = nullptr);

// Whether `value` is a number past a double's range, as Read holds one.
template <class Json>
bool PastDoubleRange(const Json& value) {
  return value.is_number_float() && std::isinf(value.template get<double>());
}

// How an error tells a number past a double's range, whose text Read keeps not.
inline constexpr std::string_view kPastDoubleRange = "a number past a double's range";

// A value as an error quotes it: its JSON text, or kPastDoubleRange.
template <class Json>
std::string ValueText(const Json& value) {
  return PastDoubleRange(value) ? std::string(kPastDoubleRange) : value.dump();
}

extern template fendral::errors::Result<nlohmann::json> Read<nlohmann::json>(std::string_view,
                                                                             nlohmann::json::parser_callback_t);
extern template fendral::errors::Result<nlohmann::ordered_json> Read<nlohmann::ordered_json>(
    std::string_view, nlohmann::ordered_json::parser_callback_t);

}  // namespace pkg::protojson
