/*
 * Turns a JSON text into a Document and retells the refusals of such a text by line and column.
 */
#include "pkg/protojson/document.h"

#include <fmt/format.h>

#include "pkg/protojson/json_text.h"

namespace pkg::protojson {

fendral::errors::Result<Document> ReadJsonDocument(std::string_view text) {
  ORU_ASSIGN_OR_RETURN(DocValue root, ReadDocValue(text));
  Document doc{.root = std::move(root)};
  doc.place = [text](uint32_t offset) { return PlaceOf(text, offset); };
  return doc;
}

std::string JsonFaultText(std::string_view text, const fendral::errors::Error& refusal) {
  size_t byte = 0;
  std::string problem;
  if (const auto* at = dynamic_cast<const JsonFault*>(refusal.get())) {
    byte = at->byte();
    problem = at->problem();
  } else if (fendral::errors::As<NotUTF8Error>(refusal) != nullptr) {
    // InvalidUTF8At counts from 0; adding 1 matches the bytes of a JsonFault, which count from 1.
    byte = InvalidUTF8At(text) + 1;
    problem = "not valid UTF-8";
  } else {
    return refusal->Text();
  }
  // PlaceOf takes an offset from 0: a fault at byte 14 of a one-line ASCII text is offset 13, told
  // as column 14.
  const TextPlace place = PlaceOf(text, byte - 1);
  return fmt::format("{} at line {}, column {}", problem, place.line, place.column);
}

}  // namespace pkg::protojson
