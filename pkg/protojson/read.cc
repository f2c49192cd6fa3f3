#include "pkg/protojson/read.h"

#include <utility>

#include "pkg/protojson/json_text.h"

namespace pkg::protojson {

template <class Json>
fendral::errors::Result<Json> Read(std::string_view text, typename Json::parser_callback_t events) {
  if (fendral::errors::Error err = CheckJsonText(text)) return err;
  try {
    return Json::parse(text, std::move(events));
  } catch (const nlohmann::json::parse_error& e) {
    return NotJsonAt(e.byte);
  } catch (const nlohmann::json::exception&) {
    return fendral::errors::Plain("not valid JSON");
  }
}

template fendral::errors::Result<nlohmann::json> Read<nlohmann::json>(std::string_view,
                                                                      nlohmann::json::parser_callback_t);
template fendral::errors::Result<nlohmann::ordered_json> Read<nlohmann::ordered_json>(
    std::string_view, nlohmann::ordered_json::parser_callback_t);

}  // namespace pkg::protojson
