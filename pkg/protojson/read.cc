#include "pkg/protojson/read.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pkg/protojson/json_text.h"
#include "pkg/protojson/utf8.h"

namespace pkg::protojson {

namespace {

// The text with "0" and blanks of the same length in place of each of its
// numbers past a double's range, so that the library reads the rest and
// names its faults at their own bytes.
std::string MaskNumbers(std::string_view text, const std::vector<JsonCut::Number>& numbers) {
  std::string masked(text);
  for (const JsonCut::Number& n : numbers) {
    masked.replace(n.at, n.end - n.at, n.end - n.at, ' ');
    masked[n.at] = '0';
  }
  return masked;
}

// Builds the document as the library's own reader does, but for the numbers
// past a double's range that MaskNumbers put "0" in place of: each is the
// infinity of its sign, as a double holds the nearest to it.
template <class Json>
class LargeNumberReader {
 public:
  using Inner = nlohmann::detail::json_sax_dom_callback_parser<Json>;
  using string_t = typename Json::string_t;

  LargeNumberReader(Json& doc, typename Json::parser_callback_t events, std::string_view text,
                    const std::vector<JsonCut::Number>& large)
      : inner_(
            doc, events ? std::move(events) : [](int, typename Json::parse_event_t, Json&) { return true; }),
        text_(text),
        large_(large) {}

  bool null() { return inner_.null(); }
  bool boolean(bool v) { return inner_.boolean(v); }
  bool number_integer(typename Json::number_integer_t v) { return NextIsLarge() ? Large() : inner_.number_integer(v); }
  bool number_unsigned(typename Json::number_unsigned_t v) {
    return NextIsLarge() ? Large() : inner_.number_unsigned(v);
  }
  bool number_float(typename Json::number_float_t v, const string_t& s) {
    return NextIsLarge() ? Large() : inner_.number_float(v, s);
  }
  bool string(string_t& v) { return inner_.string(v); }
  bool binary(typename Json::binary_t& v) { return inner_.binary(v); }
  bool start_object(size_t n) { return inner_.start_object(n); }
  bool key(string_t& v) { return inner_.key(v); }
  bool end_object() { return inner_.end_object(); }
  bool start_array(size_t n) { return inner_.start_array(n); }
  bool end_array() { return inner_.end_array(); }
  template <class Exception>
  bool parse_error(size_t at, const std::string& token, const Exception& e) {
    return inner_.parse_error(at, token, e);
  }

 private:
  // Takes the text's next number: whether it is the next of those past a
  // double's range.
  bool NextIsLarge() {
    const size_t ordinal = seen_++;
    return next_ < large_.size() && large_[next_].ordinal == ordinal;
  }

  // Hands the builder the next number past a double's range.
  bool Large() {
    const JsonCut::Number& n = large_[next_++];
    const double inf = std::numeric_limits<double>::infinity();
    return inner_.number_float(text_[n.at] == '-' ? -inf : inf, string_t(text_.substr(n.at, n.end - n.at)));
  }

  Inner inner_;
  std::string_view text_;
  const std::vector<JsonCut::Number>& large_;
  size_t seen_ = 0;
  size_t next_ = 0;
};

}  // namespace

template <class Json>
fendral::errors::Result<Json> Read(std::string_view text, typename Json::parser_callback_t events) {
  if (fendral::errors::Error mark = RefuseByteOrderMark(text)) return mark;
  const JsonCut cut = CutJsonText(text);
  const std::string_view head = text.substr(0, cut.at);
  try {
    Json doc;
    if (cut.past_range.empty()) {
      doc = Json::parse(head, std::move(events));
    } else {
      LargeNumberReader<Json> reader(doc, std::move(events), head, cut.past_range);
      Json::sax_parse(MaskNumbers(head, cut.past_range), &reader);
      // As the library's reader does: a document the events drop is null.
      if (doc.is_discarded()) doc = nullptr;
    }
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
