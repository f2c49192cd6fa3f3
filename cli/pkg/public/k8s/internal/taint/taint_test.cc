#include "cli/pkg/public/k8s/internal/taint/taint.h"

#include <gtest/gtest.h>

namespace cli::public_::k8s::taint {
namespace {

namespace v1 = ::zarvok::cloud::k8s::v1;

constexpr char kNameRule[] =
    "must consist of alphanumeric characters, '-', '_' or '.', and must start and end with an alphanumeric "
    "character (e.g. 'MyName',  or 'my.name',  or '123-abc', regex used for validation is "
    "'([A-Za-z0-9][-A-Za-z0-9_.]*)?[A-Za-z0-9]')";

TEST(TaintTest, Parse) {
  const std::string long_key(64, 'k');
  struct Case {
    std::string item;
    std::string want;  // "key|value|effect" or the error
  } cases[] = {
      {"dedicated=gpu:NoSchedule", "dedicated|gpu|1"},
      {"spare=:NoExecute", "spare||3"},
      {"example.com/role=db:PreferNoSchedule", "example.com/role|db|2"},
      {"key:NoSchedule", "invalid taint spec: key:NoSchedule"},
      {"key=value", "invalid taint spec: key=value"},
      {"key=value:Bad:NoSchedule", "invalid taint spec: key=value:Bad:NoSchedule"},
      {"A=B=C:NoSchedule", "invalid taint spec: A=B=C:NoSchedule"},
      // Effects are case-sensitive and tested before the key.
      {"key=value:noschedule",
       "invalid taint effect: noschedule, supported taint effects: NoSchedule, PreferNoSchedule, NoExecute"},
      {"-bad=v:Wrong", "invalid taint effect: Wrong, supported taint effects: NoSchedule, PreferNoSchedule, NoExecute"},
      {long_key + "=v:NoSchedule",
       "invalid taint spec: " + long_key + "=v:NoSchedule, name part must be no more than 63 characters"},
      {"-bad=v:NoSchedule", std::string("invalid taint spec: -bad=v:NoSchedule, name part ") + kNameRule},
      {"/x=v:NoSchedule", "invalid taint spec: /x=v:NoSchedule, prefix part must be non-empty"},
      {"a/=v:NoSchedule",
       std::string("invalid taint spec: a/=v:NoSchedule, name part must be non-empty; name part ") + kNameRule},
      {"Upper.com/x=v:NoSchedule",
       "invalid taint spec: Upper.com/x=v:NoSchedule, prefix part a lowercase RFC 1123 subdomain must consist of "
       "lower case alphanumeric characters, '-' or '.', and must start and end with an alphanumeric character (e.g. "
       "'example.com', regex used for validation is "
       "'[a-z0-9]([-a-z0-9]*[a-z0-9])?(\\.[a-z0-9]([-a-z0-9]*[a-z0-9])?)*')"},
      {"a/b/c=v:NoSchedule", std::string("invalid taint spec: a/b/c=v:NoSchedule, a qualified name ") + kNameRule +
                                 " with an optional DNS subdomain prefix and '/' (e.g. 'example.com/MyName')"},
      {"k=-v:NoSchedule",
       "invalid taint spec: k=-v:NoSchedule, a valid label must be an empty string or consist of alphanumeric "
       "characters, '-', '_' or '.', and must start and end with an alphanumeric character (e.g. 'MyValue',  or "
       "'my_value',  or '12345', regex used for validation is '(([A-Za-z0-9][-A-Za-z0-9_.]*)?[A-Za-z0-9])?')"},
      // Nothing is trimmed.
      {"k=v: NoSchedule",
       "invalid taint effect:  NoSchedule, supported taint effects: NoSchedule, PreferNoSchedule, NoExecute"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    auto t = Parse(c.item);
    std::string got = t.ok() ? t->key() + "|" + t->value() + "|" + std::to_string(t->effect())
                             : fendral::errors::TextOf(t.error());
    EXPECT_EQ(got, c.want);
  }
}

}  // namespace
}  // namespace cli::public_::k8s::taint
