#include "cli/pkg/public/metadata/envsubst.h"

#include <cstdlib>
#include <memory>

#include "pkg/protojson/utf8.h"

namespace cli::metadata {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

class Substituter {
 public:
  Substituter(std::string_view text, const EnvLookup& lookup) : text_(text), lookup_(lookup) {}

  Result<std::string> Run(std::vector<std::string>* values) {
    Text out;
    while (pos_ < text_.size()) {
      ORU_RETURN_IF_ERROR(Step(out));
    }
    if (!out.not_utf8.empty()) return Error(std::make_shared<ValueNotUTF8Error>(out.not_utf8));
    if (values != nullptr) *values = std::move(out.values);
    return std::move(out.text);
  }

 private:
  // What a step makes: the text, the values put in it, and the first
  // variable whose value put in it is not valid UTF-8 (none while empty).
  // The text around the values is the file's, which is, so the whole is
  // UTF-8 where every value is.
  struct Text {
    std::string text;
    std::vector<std::string> values;
    std::string not_utf8;

    void Put(const std::string& name, const std::string& value) {
      if (not_utf8.empty() && !pkg::protojson::ValidUTF8(value)) not_utf8 = name;
      text += value;
      if (!value.empty()) values.push_back(value);
    }
    void Put(Text&& other) {
      if (not_utf8.empty()) not_utf8 = std::move(other.not_utf8);
      text += other.text;
      for (std::string& value : other.values) values.push_back(std::move(value));
    }
  };

  // Consumes one character or one reference at pos_ and appends its result.
  Error Step(Text& out) {
    char c = text_[pos_];
    if (c != '$' || pos_ + 1 >= text_.size()) {
      out.text += c;
      ++pos_;
      return nullptr;
    }
    char next = text_[pos_ + 1];
    if (next == '$') {
      out.text += '$';
      pos_ += 2;
      return nullptr;
    }
    if (next == '{') return Braced(out);
    if (IsNameChar(next)) {
      size_t end = pos_ + 1;
      while (end < text_.size() && IsNameChar(text_[end])) ++end;
      const std::string name(text_.substr(pos_ + 1, end - pos_ - 1));
      out.Put(name, lookup_(name).value_or(""));
      pos_ = end;
      return nullptr;
    }
    out.text += c;
    ++pos_;
    return nullptr;
  }

  // A reference starting with "${" at pos_.
  Error Braced(Text& out) {
    size_t start = pos_;
    size_t name_begin = pos_ + 2;
    size_t name_end = name_begin;
    while (name_end < text_.size() && IsNameChar(text_[name_end])) ++name_end;
    std::string name(text_.substr(name_begin, name_end - name_begin));
    pos_ = name_end;

    std::string op;
    if (pos_ < text_.size() && text_[pos_] == ':' && pos_ + 1 < text_.size() &&
        (text_[pos_ + 1] == '-' || text_[pos_ + 1] == '=' || text_[pos_ + 1] == '+')) {
      op = text_.substr(pos_, 2);
      pos_ += 2;
    } else if (pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '=' || text_[pos_] == '+')) {
      op = text_.substr(pos_, 1);
      pos_ += 1;
    }

    // The operand, with its own references substituted, up to the closing brace.
    Text operand;
    while (true) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') return fendral::errors::Plain("closing brace expected");
      if (text_[pos_] == '}') break;
      ORU_RETURN_IF_ERROR(Step(operand));
    }
    ++pos_;  // the closing brace

    if (name.empty() || (op.empty() && !operand.text.empty())) {
      // Not a form we know (such as "${}" or "${A?x}"): the text stays as written.
      out.text += text_.substr(start, pos_ - start);
      return nullptr;
    }
    std::optional<std::string> value = lookup_(name);
    // Whether the value stands, else the operand.
    bool takes_value = true;
    if (op == "-" || op == "=") {
      takes_value = value.has_value();
    } else if (op == ":-" || op == ":=") {
      takes_value = value && !value->empty();
    } else if (!op.empty()) {  // "+" and ":+": the operand where set, else nothing
      takes_value = false;
      if (!value) return nullptr;
    }
    if (takes_value) {
      out.Put(name, value.value_or(""));
    } else {
      out.Put(std::move(operand));
    }
    return nullptr;
  }

  std::string_view text_;
  const EnvLookup& lookup_;
  size_t pos_ = 0;
};

}  // namespace

EnvLookup ProcessEnv() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

ValueNotUTF8Error::ValueNotUTF8Error(std::string variable)
    : PlainError("the value of the environment variable '" + variable + "' is not valid UTF-8"),
      variable_(std::move(variable)) {}

Result<std::string> SubstituteEnv(std::string_view text, const EnvLookup& lookup, std::vector<std::string>* values) {
  return Substituter(text, lookup).Run(values);
}

}  // namespace cli::metadata
