#include "cli/pkg/public/container/rules.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/keyvalue/spec_reader.h"
#include "cli/pkg/public/container/names.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/protojson/read.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/numbers.h"
#include "pkg/timeutil/duration.h"

namespace cli::public_::container {

namespace {

using nlohmann::json;

constexpr int64_t kSecondsPerDay = 86400;

fendral::errors::Error TypeError(const std::string& key, const char* want, size_t index) {
  return framework::clierrors::New("rules file: \"" + key + "\" of rule " + std::to_string(index + 1) + " must be " +
                              want);
}

Result<cr::LifecycleRule> ParseRule(const json& object, size_t index) {
  if (!object.is_object()) {
    return framework::clierrors::New("rules file: rule " + std::to_string(index + 1) + " is not an object");
  }
  cr::LifecycleRule rule;
  for (const auto& [raw_key, value] : object.items()) {
    const std::string key = pkg::strutil::ToLower(raw_key);
    if (key == "description" || key == "tag_regexp" || key == "expire_period") {
      if (!value.is_string() && !value.is_null()) return TypeError(key, "a string", index);
      const std::string text = value.is_null() ? "" : value.get<std::string>();
      if (key == "description") {
        rule.set_description(text);
      } else if (key == "tag_regexp") {
        rule.set_tag_regexp(text);
      } else {
        ORU_ASSIGN_OR_RETURN(auto period, ParseExpirePeriod(text));
        if (period) {
          *rule.mutable_expire_period() = *period;
        } else {
          rule.clear_expire_period();
        }
      }
    } else if (key == "untagged") {
      if (value.is_null()) continue;
      if (!value.is_boolean()) return TypeError(key, "a boolean", index);
      rule.set_untagged(value.get<bool>());
    } else if (key == "retained_top") {
      if (value.is_null()) continue;
      if (!value.is_number_integer() ||
          (value.is_number_unsigned() &&
           value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))) {
        return TypeError(key, "an integer of 64 bits", index);
      }
      rule.set_retained_top(value.get<int64_t>());
    }
  }
  return rule;
}

}  // namespace

Result<std::optional<google::protobuf::Duration>> ParseExpirePeriod(std::string_view written) {
  if (written.empty()) return std::optional<google::protobuf::Duration>();
  const std::string_view text = keyvalue::TrimSpace(written);
  google::protobuf::Duration period;
  if (!text.empty() && text.back() == 'd') {
    Result<int64_t> days = pkg::strutil::ParseInt(text.substr(0, text.size() - 1), 10, 64);
    // A count of days whose seconds do not fit is no period either.
    if (!days.ok() || *days > std::numeric_limits<int64_t>::max() / kSecondsPerDay ||
        *days < std::numeric_limits<int64_t>::min() / kSecondsPerDay) {
      return framework::clierrors::New("'expire_period' has invalid format: " + std::string(written));
    }
    period.set_seconds(*days * kSecondsPerDay);
    return std::optional(period);
  }
  ORU_ASSIGN_OR_RETURN(int64_t ns, pkg::timeutil::ParseDuration(text));
  period.set_seconds(ns / 1000000000);
  period.set_nanos(static_cast<int32_t>(ns % 1000000000));
  return std::optional(period);
}

Result<std::vector<cr::LifecycleRule>> ParseRules(std::string_view text) {
  auto read = pkg::protojson::Read<json>(text);
  if (!read.ok()) return framework::clierrors::New("rules file: " + fendral::errors::TextOf(read.error()));
  const json& doc = *read;
  std::vector<cr::LifecycleRule> rules;
  if (doc.is_null()) return rules;
  if (!doc.is_array()) return framework::clierrors::New("rules file: the content is not an array of rules");
  for (size_t i = 0; i < doc.size(); ++i) {
    ORU_ASSIGN_OR_RETURN(auto rule, ParseRule(doc[i], i));
    rules.push_back(std::move(rule));
  }
  return rules;
}

Result<std::vector<cr::LifecycleRule>> ReadRulesFile(const std::string& path) {
  ORU_ASSIGN_OR_RETURN(std::string text,
                       pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), path, pkg::fs::InputKind::kData));
  return ParseRules(text);
}

}  // namespace cli::public_::container
