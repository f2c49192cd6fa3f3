#include "pkg/genutil/validate.h"

#include <gtest/gtest.h>

#include "pkg/genutil/rule.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "google/rpc/error_details.pb.h"
#include "google/rpc/status.pb.h"
#include "oru/testing/in_place.pb.h"
#include "oru/testing/rules.pb.h"
#include "pkg/grpcstatus/status.h"
#include "pkg/protoregistry/registry.h"
#include "zarvok/cloud/access/access.pb.h"
#include "zarvok/cloud/iam/v1/iam_token_service.pb.h"
#include "zarvok/cloud/oauth/claims.pb.h"
#include "zarvok/cloud/operation/operation_service.pb.h"

namespace pkg::genutil {
namespace {

using oru::testing::Rules;

constexpr char kKey[] = "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqkeybody\n-----END PRIVATE KEY-----\n";
constexpr char kCertificate[] = "-----BEGIN CERTIFICATE-----\nMIIBcertificatebody\n-----END CERTIFICATE-----\n";
constexpr char kHoldsKey[] = "holds a private key, which would be sent as a certificate; give the certificate alone";

// "path: message" for every violation, in order.
std::vector<std::string> Found(const google::protobuf::Message& m, std::shared_ptr<const Mask> mask = nullptr) {
  Violations v;
  Validate(m, MaskedField::Root(std::move(mask)), v);
  std::vector<std::string> out;
  for (const auto& d : v.Details()) out.push_back(d.field + ": " + d.description);
  return out;
}

// A message that breaks no rule.
Rules Valid() {
  Rules r;
  r.set_name("abc");
  r.set_exact(std::string(20, 'x'));
  r.set_blob("ab");
  r.set_cores(2);
  r.set_colour(oru::testing::RED);
  r.add_children()->set_id("a");
  r.mutable_child()->set_id("c");
  r.set_short_("ab");
  r.set_digits("1");
  r.add_names("n");
  r.set_private_rule("abcd");
  r.set_target(1);
  r.set_floor(0.5);
  r.add_single()->set_id("s");
  r.add_codes("ab");
  r.set_disk_size(4194304);
  return r;
}

std::string Cyrillic(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\xD0\x96";  // Ж, two bytes
  return s;
}

google::protobuf::Duration Seconds(int64_t s, int32_t nanos = 0) {
  google::protobuf::Duration d;
  d.set_seconds(s);
  d.set_nanos(nanos);
  return d;
}

struct Case {
  const char* what;
  std::function<void(Rules&)> change;
  std::vector<std::string> want;
};

TEST(GenutilValidate, EveryRuleKind) {
  const std::string pattern_name = "Field does not match the pattern /[a-z]+/";
  const std::vector<Case> cases = {
      {"valid", [](Rules&) {}, {}},
      {"two violations on one field", [](Rules& r) { r.set_name(""); },
       {"name: Field is required", "name: " + pattern_name}},
      {"length and pattern", [](Rules& r) { r.set_name("abcdef1"); },
       {"name: Length must be less than or equal to 5", "name: " + pattern_name}},
      {"exact length", [](Rules& r) { r.set_exact(std::string(19, 'x')); },
       {"exact: Length must be equal to 20"}},
      {"50 two-byte letters pass length, fail bytes", [](Rules& r) { r.set_text(Cyrillic(50)); },
       {"text: Size in bytes must be less than or equal to 99"}},
      {"characters, not bytes", [](Rules& r) { r.set_text(Cyrillic(51)); },
       {"text: Length must be less than or equal to 50", "text: Size in bytes must be less than or equal to 99"}},
      {"invalid UTF-8 counts per byte", [](Rules& r) { r.set_text(std::string(51, '\xff')); },
       {"text: Length must be less than or equal to 50"}},
      {"bytes length", [](Rules& r) { r.set_blob("a"); }, {"blob: Length must be in the range of 2 to 3"}},
      {"negative lower bound holds", [](Rules& r) { r.set_range(-1); }, {}},
      {"below a negative lower bound", [](Rules& r) { r.set_range(-2); },
       {"range: Value must be in the range of -1 to 86400"}},
      {"required number in a list", [](Rules& r) { r.set_cores(0); },
       {"cores: Field is required", "cores: Value must be one of {2, 4, 6, 8, 80}"}},
      {"decimals in shortest form", [](Rules& r) { r.set_ratio(1.5); },
       {"ratio: Value must be in the range of 0 to 1"}},
      {"NaN passes", [](Rules& r) { r.set_ratio(std::nan("")); }, {}},
      {"uint64 above int64", [](Rules& r) { r.set_big(std::numeric_limits<uint64_t>::max()); },
       {"big: Value must be less than or equal to 9223372036854775807"}},
      {"int64 bounds", [](Rules& r) {
         r.set_big(std::numeric_limits<int64_t>::max());
         r.set_small(std::numeric_limits<int64_t>::min());
       },
       {}},
      {"whole seconds: 600.5s passes at most 10m", [](Rules& r) { *r.mutable_timeout() = Seconds(600, 500000000); },
       {}},
      {"duration bounds in seconds", [](Rules& r) { *r.mutable_timeout() = Seconds(601); },
       {"timeout: Value must be in the range of 60s to 600s"}},
      {"0.5s fails at least 1s", [](Rules& r) { *r.mutable_period() = Seconds(0, 500000000); },
       {"period: Value must be greater than or equal to 1s"}},
      {"wrapper tested when present", [](Rules& r) { r.mutable_wrapped()->set_value(0); },
       {"wrapped: Value must be greater than 0"}},
      {"required enum zero", [](Rules& r) { r.set_colour(oru::testing::COLOUR_UNSPECIFIED); },
       {"colour: Field is required"}},
      {"enum above the highest", [](Rules& r) { r.set_colour(static_cast<oru::testing::Colour>(3)); },
       {"colour: Invalid enum value"}},
      {"negative enum", [](Rules& r) { r.set_colour(static_cast<oru::testing::Colour>(-1)); },
       {"colour: Invalid enum value"}},
      {"unique once, after the elements", [](Rules& r) {
         for (const char* t : {"a", "a", "abcd", "a"}) r.add_tags(t);
       },
       {"tags[2]: Length must be less than or equal to 3", "tags: Elements must be unique"}},
      {"size of a list", [](Rules& r) { r.clear_children(); },
       {"children: Number of elements must be in the range of 1 to 2"}},
      {"elements validated at their index", [](Rules& r) { r.add_children(); },
       {"children[1].id: Field is required"}},
      {"map value at the field, key in brackets", [](Rules& r) {
         (*r.mutable_labels())["ab"] = "abcd";
         (*r.mutable_labels())["ABC"] = "v";
       },
       {"labels[ABC]: " + pattern_name, "labels: Length must be less than or equal to 3"}},
      {"empty key reported at the field", [](Rules& r) { (*r.mutable_labels())[""] = "v"; },
       {"labels: " + pattern_name}},
      {"key length", [](Rules& r) { (*r.mutable_labels())["abcde"] = "v"; },
       {"labels[abcde]: Length must be less than or equal to 4"}},
      {"size of a map", [](Rules& r) {
         for (const char* k : {"a", "b", "c"}) (*r.mutable_labels())[k] = "v";
       },
       {"labels: Number of elements must be less than or equal to 2"}},
      {"missing message is not descended into", [](Rules& r) { r.clear_child(); }, {"child: Field is required"}},
      {"nested message", [](Rules& r) { r.mutable_child()->clear_id(); }, {"child.id: Field is required"}},
      {"exactly one, none set", [](Rules& r) { r.clear_choice(); }, {"choice: One of the options must be selected"}},
      {"oneof option at its own name", [](Rules& r) { r.set_short_("abc"); },
       {"short: Length must be less than or equal to 2"}},
      {"oneof message option", [](Rules& r) { r.mutable_nested(); }, {"nested.id: Field is required"}},
      {"pattern with an empty alternative accepts empty", [](Rules& r) { r.set_host(""); }, {}},
      {"pattern anchored", [](Rules& r) { r.set_host("a"); },
       {"host: Field does not match the pattern /|[a-z][-a-z0-9]{1,61}[a-z0-9]/"}},
      {"required false keeps the pattern", [](Rules& r) { r.set_digits(""); },
       {"digits: Field does not match the pattern /[0-9]+/"}},
      {"required elements", [](Rules& r) { r.add_names(""); }, {"names[1]: Field is required"}},
      {"empty list passes required", [](Rules& r) { r.clear_names(); }, {}},
      {"map message values at the field", [](Rules& r) { (*r.mutable_kids())["k"]; },
       {"kids.id: Field is required"}},
      {"unique enums and their range", [](Rules& r) {
         r.add_colours(oru::testing::RED);
         r.add_colours(oru::testing::RED);
         r.add_colours(static_cast<oru::testing::Colour>(7));
       },
       {"colours[2]: Invalid enum value", "colours: Elements must be unique"}},
      {"private options", [](Rules& r) { r.set_private_rule("abc"); },
       {"private_rule: Length must be greater than 3"}},
      {"strictly less", [](Rules& r) { r.set_level(1.5f); }, {"level: Value must be less than 1.5"}},
      {"more than zero on a double", [](Rules& r) { r.set_target(0); }, {"target: Value must be greater than 0"}},
      {"just above zero passes", [](Rules& r) { r.set_target(0.001); }, {}},
      {"NaN is not greater than anything", [](Rules& r) { r.set_target(std::nan("")); },
       {"target: Value must be greater than 0"}},
      {"at least on a double", [](Rules& r) { r.set_floor(0.49); },
       {"floor: Value must be greater than or equal to 0.5"}},
      {"NaN is not below an at-least bound", [](Rules& r) { r.set_floor(std::nan("")); }, {}},
      {"exact size, every element still checked", [](Rules& r) { r.add_single(); },
       {"single: Number of elements must be equal to 1", "single[1].id: Field is required"}},
      {"at least one element", [](Rules& r) { r.clear_codes(); },
       {"codes: Number of elements must be greater than or equal to 1"}},
      {"element lengths, then unique once", [](Rules& r) {
         for (const char* c : {"a", "ab", "abcd"}) r.add_codes(c);
       },
       {"codes[1]: Length must be in the range of 2 to 3", "codes[3]: Length must be in the range of 2 to 3",
        "codes: Elements must be unique"}},
      {"plain oneof unset", [](Rules& r) { r.clear_source(); }, {}},
      {"plain oneof member's rule at its own path", [](Rules& r) { r.set_image_id("abcd"); },
       {"image_id: Length must be less than or equal to 3"}},
      {"plain oneof message member", [](Rules& r) { r.mutable_snapshot(); }, {"snapshot.id: Field is required"}},
      {"hours in seconds", [](Rules& r) { *r.mutable_grace() = Seconds(86400, 900000000); }, {}},
      {"below one second", [](Rules& r) { *r.mutable_grace() = Seconds(0, 500000000); },
       {"grace: Value must be in the range of 1s to 86400s"}},
      {"bound above 32 bits", [](Rules& r) { r.set_disk_size(28587302322177); },
       {"disk_size: Value must be in the range of 4194304 to 28587302322176"}},
      {"bound above 32 bits holds", [](Rules& r) { r.set_disk_size(28587302322176); }, {}},
      {"certificates pass", [](Rules& r) {
         r.set_ca(kCertificate);
         r.add_chain(kCertificate);
         r.add_chain(kCertificate);
       },
       {}},
      {"a private key where a certificate goes, alone or after one", [](Rules& r) {
         r.set_ca(kKey);
         r.add_chain(kCertificate);
         r.add_chain(std::string(kCertificate) + kKey);
       },
       {std::string("ca: ") + kHoldsKey, std::string("chain[1]: ") + kHoldsKey}},
  };
  for (const Case& c : cases) {
    Rules r = Valid();
    c.change(r);
    EXPECT_EQ(Found(r), c.want) << c.what;
  }
}

// Every rule text of every schema in the program is one the grammar reads
// and every pattern compiles; a bad one aborts here, naming its field,
// rather than in the first command that validates the message.
TEST(GenutilValidate, EverySchemaRuleReads) {
  const auto names = protoregistry::AllMessageNames();
  ASSERT_FALSE(names.empty());
  for (std::string_view name : names) {
    const google::protobuf::Descriptor* type = protoregistry::FindMessageTypeByName(name);
    ASSERT_NE(type, nullptr) << name;
    HasRules(type);
  }
  EXPECT_TRUE(HasRules(Rules::descriptor()));
  EXPECT_FALSE(HasRules(oru::testing::Plain::descriptor()));
}

// A duration's bound is its text read as every duration text is, in whole
// seconds: exactly, whatever its fraction.
TEST(GenutilRule, DurationBoundsAreTheirWholeSeconds) {
  const struct {
    const char* rule;
    const char* want;
  } cases[] = {
      {"1m-10m", "Value must be in the range of 60s to 600s"},
      {"<=2.1h", "Value must be less than or equal to 7560s"},
      {">=0.26h", "Value must be greater than or equal to 936s"},
      {"1.5s-90m", "Value must be in the range of 1s to 5400s"},
  };
  for (const auto& c : cases) EXPECT_EQ(Rule::Parse(c.rule, Rule::Unit::kSeconds).Message("Value"), c.want) << c.rule;
}

// A rule the grammar does not read stops the program, saying where it is.
TEST(GenutilRuleDeathTest, BadRuleNamesItsField) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(Rule::Parse("10..100", Rule::Unit::kPlain, "x.v1.Policy.target"),
               "invalid validation rule \"10\\.\\.100\" in a schema, on x\\.v1\\.Policy\\.target");
  // A unit belongs on durations only.
  EXPECT_DEATH(Rule::Parse("<=600s", Rule::Unit::kPlain, "x.v1.Policy.size"), "\"<=600s\" in a schema, on x");
}

// Rules that a type reaches only through a cycle and a oneof are still
// found when the walk's first plan is made from inside the cycle. In a
// process of its own: plans are made once per process, in the order of use.
TEST(GenutilValidateDeathTest, RulesBeyondACycleThroughAOneof) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        oru::testing::Link link;
        link.mutable_loop()->mutable_link()->mutable_child();
        const auto found = Found(link);
        const bool ok = found == std::vector<std::string>{"loop.link.child.id: Field is required"};
        std::fprintf(stderr, "found: %d\n", ok);
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "found: 1");
}

TEST(GenutilValidate, Masks) {
  Rules empty;
  // Only the named field is checked, required ones elsewhere included.
  EXPECT_EQ(Found(empty, Mask::FromPaths({"name"})),
            (std::vector<std::string>{"name: Field is required",
                                      "name: Field does not match the pattern /[a-z]+/"}));
  // A present empty node checks the field and everything below it.
  Rules r = Valid();
  r.mutable_child()->clear_id();
  EXPECT_EQ(Found(r, Mask::FromPaths({"child"})), std::vector<std::string>{"child.id: Field is required"});
  EXPECT_EQ(Found(r, Mask::FromPaths({"child.other"})), std::vector<std::string>{});
  // Elements are validated in full whatever the mask says below the list.
  r = Valid();
  r.add_children();
  EXPECT_EQ(Found(r, Mask::FromPaths({"children.other"})),
            std::vector<std::string>{"children[1].id: Field is required"});
  // The set option masked out of a non-empty mask that names another option.
  r = Valid();
  EXPECT_EQ(Found(r, Mask::FromPaths({"nested"})),
            std::vector<std::string>{"choice: One of the options must be selected"});
  // A mask naming no option skips the oneof.
  EXPECT_EQ(Found(r, Mask::FromPaths({"name"})), std::vector<std::string>{});
  // A plain oneof's set member masked out is no violation.
  r = Valid();
  r.set_image_id("abcd");
  EXPECT_EQ(Found(r, Mask::FromPaths({"snapshot"})), std::vector<std::string>{});
  EXPECT_EQ(Found(r, Mask::FromPaths({"image_id"})),
            std::vector<std::string>{"image_id: Length must be less than or equal to 3"});
}

// By default a oneof is checked after every field; a file that asks for it
// has each oneof checked where its first option stands.
TEST(GenutilValidate, OneofsInPlace) {
  Rules r = Valid();
  r.clear_choice();
  r.clear_name();
  EXPECT_EQ(Found(r), (std::vector<std::string>{"name: Field is required",
                                                "name: Field does not match the pattern /[a-z]+/",
                                                "choice: One of the options must be selected"}));
  oru::testing::InPlace in_place;
  EXPECT_EQ(Found(in_place), (std::vector<std::string>{"before: Field is required",
                                                       "choice: One of the options must be selected",
                                                       "after: Field is required",
                                                       "tail: One of the options must be selected"}));
  in_place.set_second("");
  EXPECT_EQ(Found(in_place, Mask::FromPaths({"after", "first"})),
            (std::vector<std::string>{"choice: One of the options must be selected", "after: Field is required"}));
}

TEST(GenutilValidate, CommonSchemas) {
  zarvok::cloud::operation::GetOperationRequest get;
  EXPECT_EQ(Found(get), std::vector<std::string>{"operation_id: Field is required"});
  get.set_operation_id(std::string(500, 'x'));
  EXPECT_EQ(Found(get), std::vector<std::string>{});

  zarvok::cloud::access::UpdateAccessBindingsRequest update;
  update.set_resource_id(std::string(50, 'r'));
  EXPECT_EQ(Found(update),
            std::vector<std::string>{"access_binding_deltas: Number of elements must be in the range of 1 to 1000"});
  for (int i = 0; i < 3; ++i) {
    auto* d = update.add_access_binding_deltas();
    d->set_action(zarvok::cloud::access::ADD);
    d->mutable_access_binding()->set_role_id(i == 2 ? "" : "viewer");
    d->mutable_access_binding()->mutable_subject()->set_id("u");
    d->mutable_access_binding()->mutable_subject()->set_type("userAccount");
  }
  update.mutable_access_binding_deltas(1)->mutable_access_binding()->mutable_subject()->Clear();
  update.mutable_access_binding_deltas(0)->set_action(static_cast<zarvok::cloud::access::AccessBindingAction>(-1));
  EXPECT_EQ(Found(update), (std::vector<std::string>{
                               "access_binding_deltas[0].action: Invalid enum value",
                               "access_binding_deltas[1].access_binding.subject.id: Field is required",
                               "access_binding_deltas[1].access_binding.subject.type: Field is required",
                               "access_binding_deltas[2].access_binding.role_id: Field is required",
                           }));

  zarvok::cloud::iam::v1::CreateIamTokenRequest token;
  EXPECT_EQ(Found(token), std::vector<std::string>{"identity: One of the options must be selected"});
  token.set_jwt("");
  EXPECT_EQ(Found(token), std::vector<std::string>{});
  token.set_zarvok_passport_oauth_token("t");
  EXPECT_EQ(Found(token, Mask::FromPaths({"jwt"})),
            std::vector<std::string>{"identity: One of the options must be selected"});

  zarvok::cloud::oauth::SubjectClaims claims;
  claims.set_sub(Cyrillic(50));
  claims.mutable_federation();
  EXPECT_EQ(Found(claims), std::vector<std::string>{"federation.id: Field is required"});
}

TEST(GenutilValidate, ErrorCarriesBadRequest) {
  zarvok::cloud::operation::CancelOperationRequest cancel;
  fendral::errors::Error err = Validate(cancel);
  ASSERT_NE(err, nullptr);
  auto [status, found] = grpcstatus::FromError(err);
  ASSERT_TRUE(found && status);
  EXPECT_EQ(status->code, grpcstatus::Code::kInvalidArgument);
  EXPECT_EQ(status->message, "Validation error:\noperation_id: Field is required");
  google::rpc::Status wire;
  ASSERT_TRUE(wire.ParseFromString(status->details));
  ASSERT_EQ(wire.details_size(), 1);
  google::rpc::BadRequest bad;
  ASSERT_TRUE(wire.details(0).UnpackTo(&bad));
  ASSERT_EQ(bad.field_violations_size(), 1);
  EXPECT_EQ(bad.field_violations(0).field(), "operation_id");
  EXPECT_EQ(bad.field_violations(0).description(), "Field is required");

  cancel.set_operation_id("op");
  EXPECT_EQ(Validate(cancel), nullptr);
  EXPECT_EQ(Violations().ValidationError(), nullptr);
}

// The check of every message before it is sent holds it to the certificate
// rule alone, wherever a certificate stands, and says so as the validator
// does.
TEST(GenutilValidate, CertificatesBeforeSending) {
  using oru::testing::Tls;
  Tls base;
  base.set_name("longer than its rule");
  base.set_key(kKey);
  base.set_ca(kCertificate);
  base.add_chain(kCertificate);
  EXPECT_EQ(ValidateCertificates(base), nullptr);
  EXPECT_EQ(Found(base), std::vector<std::string>{"name: Length must be less than or equal to 3"});

  const struct {
    const char* what;
    std::function<void(Tls&)> change;
    std::string path;
  } cases[] = {
      {"a field", [](Tls& t) { t.set_ca(kKey); }, "ca"},
      {"a list's element", [](Tls& t) { t.add_chain(kKey); }, "chain[1]"},
      {"bytes", [](Tls& t) { t.set_der(kKey); }, "der"},
      {"a oneof's text", [](Tls& t) { t.set_pem(kKey); }, "pem"},
      {"a oneof's message, the type again", [](Tls& t) { t.mutable_inner()->mutable_inner()->set_ca(kKey); },
       "inner.inner.ca"},
      {"a map's value, told at the map", [](Tls& t) { (*t.mutable_peers())["p"].add_chain(kKey); }, "peers.chain[0]"},
  };
  for (const auto& c : cases) {
    Tls t = base;
    c.change(t);
    auto [status, found] = grpcstatus::FromError(ValidateCertificates(t));
    ASSERT_TRUE(found && status) << c.what;
    EXPECT_EQ(status->code, grpcstatus::Code::kInvalidArgument) << c.what;
    EXPECT_EQ(status->message, "Validation error:\n" + c.path + ": " + kHoldsKey) << c.what;
    // The validator tells the same, beside the rules of other kinds.
    EXPECT_EQ(Found(t), (std::vector<std::string>{"name: Length must be less than or equal to 3",
                                                  c.path + ": " + kHoldsKey}))
        << c.what;
  }
}

TEST(GenutilMaskedField, PathsAndUniqueness) {
  auto root = MaskedField::Root();
  EXPECT_EQ(root->String(), "");
  EXPECT_TRUE(root->IsRoot());
  auto labels = root->Field("labels");
  EXPECT_EQ(labels->Key("env")->String(), "labels[env]");
  EXPECT_EQ(labels->Key("")->String(), "labels");
  auto host = root->Field("host_specs")->Index(0)->Field("name");
  EXPECT_EQ(host->String(), "host_specs[0].name");
  EXPECT_EQ(root->Field("config_spec")->Field("resources")->String(), "config_spec.resources");
  auto masked = MaskedField::Root(Mask::FromPaths({"a.b"}));
  EXPECT_EQ(masked->Field("c"), nullptr);
  EXPECT_EQ(masked->Field("a")->Field("c"), nullptr);
  EXPECT_NE(masked->Field("a")->Field("b"), nullptr);

  UniqueChecker numbers;
  numbers.Add(int64_t{1});
  numbers.Add(uint64_t{1});  // a different type is a different value
  EXPECT_TRUE(numbers.IsUnique());
  numbers.Add(int64_t{1});
  EXPECT_FALSE(numbers.IsUnique());
  UniqueChecker messages;
  oru::testing::Child a;
  a.set_id("x");
  messages.Add(a);
  a.set_id("y");
  messages.Add(a);
  EXPECT_TRUE(messages.IsUnique());
  messages.Add(a);
  EXPECT_FALSE(messages.IsUnique());
}

}  // namespace
}  // namespace pkg::genutil
