#include "cli/pkg/public/k8s/internal/taint/taint.h"

#include <re2/re2.h>

#include <fmt/format.h>

#include "fendral/errors/wrapper.h"

namespace cli::public_::k8s::taint {

namespace {

namespace v1 = ::zarvok::cloud::k8s::v1;
using fendral::errors::Result;

constexpr char kNamePattern[] = "([A-Za-z0-9][-A-Za-z0-9_.]*)?[A-Za-z0-9]";
constexpr char kSubdomainPattern[] = "[a-z0-9]([-a-z0-9]*[a-z0-9])?(\\.[a-z0-9]([-a-z0-9]*[a-z0-9])?)*";
constexpr char kValuePattern[] = "(([A-Za-z0-9][-A-Za-z0-9_.]*)?[A-Za-z0-9])?";

bool FullMatch(const std::string& text, const char* pattern) {
  static const RE2* const name = new RE2(kNamePattern);
  static const RE2* const subdomain = new RE2(kSubdomainPattern);
  static const RE2* const value = new RE2(kValuePattern);
  const RE2* re = pattern == kNamePattern ? name : pattern == kSubdomainPattern ? subdomain : value;
  return RE2::FullMatch(text, *re);
}

// "WHAT (e.g. 'a',  or 'b', regex used for validation is 'P')": each example
// quoted and followed by ", ", the examples joined by " or ".
std::string Described(const std::string& what, const std::vector<std::string>& examples, const char* pattern) {
  std::string quoted;
  for (size_t i = 0; i < examples.size(); ++i) quoted += (i > 0 ? " or '" : "'") + examples[i] + "', ";
  return fmt::format("{} (e.g. {}regex used for validation is '{}')", what, quoted, pattern);
}

std::string NameMessage() {
  return Described(
      "must consist of alphanumeric characters, '-', '_' or '.', and must start and end with an alphanumeric "
      "character",
      {"MyName", "my.name", "123-abc"}, kNamePattern);
}

std::string SubdomainMessage() {
  return Described(
      "a lowercase RFC 1123 subdomain must consist of lower case alphanumeric characters, '-' or '.', and must "
      "start and end with an alphanumeric character",
      {"example.com"}, kSubdomainPattern);
}

const std::vector<std::pair<std::string, v1::Taint::Effect>>& Effects() {
  static const auto* const kEffects = new std::vector<std::pair<std::string, v1::Taint::Effect>>{
      {"NoSchedule", v1::Taint::NO_SCHEDULE},
      {"PreferNoSchedule", v1::Taint::PREFER_NO_SCHEDULE},
      {"NoExecute", v1::Taint::NO_EXECUTE},
  };
  return *kEffects;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = s.find(sep); at != std::string::npos; at = s.find(sep, start)) {
    parts.push_back(s.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(s.substr(start));
  return parts;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i > 0 ? "; " : "") + parts[i];
  return out;
}

}  // namespace

std::vector<std::string> QualifiedNameProblems(const std::string& name) {
  std::vector<std::string> problems;
  std::vector<std::string> parts = Split(name, '/');
  std::string short_name;
  if (parts.size() == 1) {
    short_name = parts[0];
  } else if (parts.size() == 2) {
    const std::string& prefix = parts[0];
    short_name = parts[1];
    if (prefix.empty()) {
      problems.push_back("prefix part must be non-empty");
    } else if (prefix.size() > 253) {
      problems.push_back("prefix part must be no more than 253 characters");
    } else if (!FullMatch(prefix, kSubdomainPattern)) {
      problems.push_back("prefix part " + SubdomainMessage());
    }
  } else {
    return {"a qualified name " + NameMessage() +
            " with an optional DNS subdomain prefix and '/' (e.g. 'example.com/MyName')"};
  }
  if (short_name.empty()) {
    problems.push_back("name part must be non-empty");
  } else if (short_name.size() > 63) {
    problems.push_back("name part must be no more than 63 characters");
  }
  if (!FullMatch(short_name, kNamePattern)) problems.push_back("name part " + NameMessage());
  return problems;
}

std::vector<std::string> LabelValueProblems(const std::string& value) {
  std::vector<std::string> problems;
  if (value.size() > 63) problems.push_back("must be no more than 63 characters");
  if (!FullMatch(value, kValuePattern)) {
    problems.push_back(Described(
        "a valid label must be an empty string or consist of alphanumeric characters, '-', '_' or '.', and must "
        "start and end with an alphanumeric character",
        {"MyValue", "my_value", "12345"}, kValuePattern));
  }
  return problems;
}

Result<v1::Taint::Effect> toAPI(const std::string& effect) {
  std::vector<std::string> names;
  for (const auto& [name, value] : Effects()) {
    if (name == effect) return value;
    names.push_back(name);
  }
  return fendral::errors::Newf("invalid taint effect: {}, supported taint effects: {}", effect,
                               fmt::join(names, ", "));
}

Result<v1::Taint> Parse(const std::string& item) {
  auto invalid = [&item] { return fendral::errors::Newf("invalid taint spec: {}", item); };
  std::vector<std::string> parts = Split(item, ':');
  if (parts.size() != 2) return invalid();
  ORU_ASSIGN_OR_RETURN(v1::Taint::Effect effect, toAPI(parts[1]));
  std::vector<std::string> kv = Split(parts[0], '=');
  if (kv.size() != 2) return invalid();
  if (auto problems = QualifiedNameProblems(kv[0]); !problems.empty()) {
    return fendral::errors::Newf("invalid taint spec: {}, {}", item, Join(problems));
  }
  if (auto problems = LabelValueProblems(kv[1]); !problems.empty()) {
    return fendral::errors::Newf("invalid taint spec: {}, {}", item, Join(problems));
  }
  v1::Taint t;
  t.set_key(kv[0]);
  t.set_value(kv[1]);
  t.set_effect(effect);
  return t;
}

}  // namespace cli::public_::k8s::taint
