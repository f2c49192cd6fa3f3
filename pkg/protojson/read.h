// A whole JSON text read by the JSON library, with the bounds it lacks
// (CutJsonText): errors are values, never exceptions.
//
//   ORU_ASSIGN_OR_RETURN(nlohmann::json doc, pkg::protojson::Read<nlohmann::json>(text));
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "fendral/errors/error.h"

namespace pkg::protojson {

// The one document of `text`, white space around it allowed, each parse
// event passed to `events` when given. A text that is no such document is
// refused at its first fault: a byte order mark (RefuseByteOrderMark), a
// byte that is not UTF-8 (a NotUTF8Error, "not valid UTF-8 at byte N"), the
// NUL or the nesting of CutJsonText, or "not valid JSON at byte N" (N counts
// from 1).
template <class Json>
fendral::errors::Result<Json> Read(std::string_view text, typename Json::parser_callback_t events = nullptr);

extern template fendral::errors::Result<nlohmann::json> Read<nlohmann::json>(std::string_view,
                                                                             nlohmann::json::parser_callback_t);
extern template fendral::errors::Result<nlohmann::ordered_json> Read<nlohmann::ordered_json>(
    std::string_view, nlohmann::ordered_json::parser_callback_t);

}  // namespace pkg::protojson
