// Tables of validation cases for schema tests: each row builds a message,
// optionally names a field mask, and lists the violations expected, in order.
//   RunRuleCases({{"empty id", [] { return std::make_unique<GetFooRequest>(); }, {"foo_id: Field is required"}}});
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/message.h>

namespace oru::testing {

struct RuleCase {
  const char* what;
  std::function<std::unique_ptr<google::protobuf::Message>()> make;
  // "path: message" per violation.
  std::vector<std::string> want;
  // Field-mask paths of the root node; none means every field.
  std::vector<std::string> mask = {};
};

// A new M filled by `fill`, for the `make` of a case.
template <typename M>
std::unique_ptr<google::protobuf::Message> MakeMessage(std::function<void(M&)> fill) {
  auto m = std::make_unique<M>();
  fill(*m);
  return m;
}

// The same as a row's `make`: a factory of fresh Ms filled by `fill`.
template <typename M>
std::function<std::unique_ptr<google::protobuf::Message>()> MakeRow(std::function<void(M&)> fill) {
  return [fill] { return MakeMessage<M>(fill); };
}

// A message of the type of that full name read from JSON (field names of
// either form); null, with a test failure, for an unknown type or bad JSON.
std::unique_ptr<google::protobuf::Message> FromJson(const std::string& full_name, const std::string& json);

// "path: message" for every violation of `m` under a root with `mask`, in order.
std::vector<std::string> Violated(const google::protobuf::Message& m, const std::vector<std::string>& mask = {});

// Checks every case, naming the failing ones by `what`.
void RunRuleCases(const std::vector<RuleCase>& cases);

// A case whose message is a type of the registry read from JSON.
struct JsonRuleCase {
  const char* what;
  const char* type;  // below the package of RunJsonRuleCases
  const char* json;
  std::vector<std::string> want;
  std::vector<std::string> mask = {};
};

// Checks every case with its type looked up in `package`.
void RunJsonRuleCases(const std::string& package, const std::vector<JsonRuleCase>& cases);

}  // namespace oru::testing
