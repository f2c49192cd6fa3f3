#include "cli/pkg/public/metadata/envsubst.h"

#include <cstdlib>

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

  Result<std::string> Run() {
    std::string out;
    while (pos_ < text_.size()) {
      ORU_RETURN_IF_ERROR(Step(out));
    }
    return out;
  }

 private:
  // Consumes one character or one reference at pos_ and appends its result.
  Error Step(std::string& out) {
    char c = text_[pos_];
    if (c != '$' || pos_ + 1 >= text_.size()) {
      out += c;
      ++pos_;
      return nullptr;
    }
    char next = text_[pos_ + 1];
    if (next == '$') {
      out += '$';
      pos_ += 2;
      return nullptr;
    }
    if (next == '{') return Braced(out);
    if (IsNameChar(next)) {
      size_t end = pos_ + 1;
      while (end < text_.size() && IsNameChar(text_[end])) ++end;
      out += lookup_(std::string(text_.substr(pos_ + 1, end - pos_ - 1))).value_or("");
      pos_ = end;
      return nullptr;
    }
    out += c;
    ++pos_;
    return nullptr;
  }

  // A reference starting with "${" at pos_.
  Error Braced(std::string& out) {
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
    std::string operand;
    while (true) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') return fendral::errors::Plain("closing brace expected");
      if (text_[pos_] == '}') break;
      ORU_RETURN_IF_ERROR(Step(operand));
    }
    ++pos_;  // the closing brace

    if (name.empty() || (op.empty() && !operand.empty())) {
      // Not a form we know (such as "${}" or "${A?x}"): the text stays as written.
      out += text_.substr(start, pos_ - start);
      return nullptr;
    }
    std::optional<std::string> value = lookup_(name);
    if (op.empty()) {
      out += value.value_or("");
    } else if (op == "-" || op == "=") {
      out += value ? *value : operand;
    } else if (op == ":-" || op == ":=") {
      out += (value && !value->empty()) ? *value : operand;
    } else {  // "+" and ":+"
      if (value) out += operand;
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

Result<std::string> SubstituteEnv(std::string_view text, const EnvLookup& lookup) {
  return Substituter(text, lookup).Run();
}

}  // namespace cli::metadata
