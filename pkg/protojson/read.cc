#include "pkg/protojson/read.h"

#include <memory>
#include <utility>

#include "pkg/protojson/json_text.h"
#include "pkg/protojson/utf8.h"

namespace pkg::protojson {

namespace {

// The refusal of `text` where the library stopped reading it at `byte`
// (counted from 1): a byte that is not UTF-8 is named at its own place.
fendral::errors::Error FaultAt(std::string_view text, size_t byte) {
  const size_t bad = InvalidUTF8At(text);
  if (bad < byte) return std::make_shared<NotUTF8Error>("not valid UTF-8 at byte " + std::to_string(bad + 1));
  return NotJsonAt(byte);
}

}  // namespace

template <class Json>
fendral::errors::Result<Json> Read(std::string_view text, typename Json::parser_callback_t events) {
  if (fendral::errors::Error mark = RefuseByteOrderMark(text)) return mark;
  const JsonCut cut = CutJsonText(text);
  const std::string_view head = text.substr(0, cut.at);
  try {
    Json doc = Json::parse(head, std::move(events));
    if (cut.refusal) return cut.refusal;
    return doc;
  } catch (const nlohmann::json::parse_error& e) {
    // The library read on to the end of what it was given: the fault is
    // the cut's own.
    if (cut.refusal && e.byte > head.size()) return cut.refusal;
    return FaultAt(head, e.byte);
  } catch (const nlohmann::json::exception&) {
    return fendral::errors::Plain("not valid JSON");
  }
}

template fendral::errors::Result<nlohmann::json> Read<nlohmann::json>(std::string_view,
                                                                      nlohmann::json::parser_callback_t);
template fendral::errors::Result<nlohmann::ordered_json> Read<nlohmann::ordered_json>(
    std::string_view, nlohmann::ordered_json::parser_callback_t);

}  // namespace pkg::protojson
