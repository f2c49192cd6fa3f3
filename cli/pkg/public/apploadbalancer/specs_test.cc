// The key=value grammars of the group's commands: health checks, session
// affinity, listener endpoints, HTTP/2 options and discard rules.
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include "cli/pkg/public/apploadbalancer/backend_specs.h"
#include "cli/pkg/public/apploadbalancer/endpoint_specs.h"
#include "cli/pkg/public/apploadbalancer/logging_settings.h"

namespace cli::public_::apploadbalancer {
namespace {

// Prints a message for comparison with the expected strings. Field names stay as the proto spells
// them, so the tables say "http_codes" and not "httpCodes". Protobuf's JSON writes 64-bit integers
// as quoted strings, which is why a port appears as "80".
std::string Json(const google::protobuf::Message& m) {
  std::string json;
  google::protobuf::util::JsonPrintOptions options;
  options.preserve_proto_field_names = true;
  (void)google::protobuf::util::MessageToJsonString(m, &json, options);
  return json;
}

// The messages of the parsed values, one JSON a line, or the error text.
template <class Callback, class ParseFn>
std::string Outcome(std::shared_ptr<Callback> callback, const std::vector<std::string>& texts, ParseFn parse) {
  // Each text is set in turn, like one use of a repeated flag, and the first refusal ends the run.
  // The "parse: " prefix marks errors raised while a text is read; the parse callbacks put "error:
  // " before those found later, when the values are turned into messages. With no texts the
  // callback is handed to parse without Set having been called.
  flags::KeyValueFlagSetValue value(callback);
  for (const auto& text : texts) {
    if (auto err = value.Set(text)) return "parse: " + fendral::errors::TextOf(err);
  }
  return parse(*callback);
}

// The check type is given to the callback up front, because it decides which properties the
// grammar knows.
std::string HealthChecksOf(HealthCheckSpec::Type type, const std::vector<std::string>& texts) {
  return Outcome(std::make_shared<HealthChecks>(type), texts, [](const HealthChecks& c) {
    auto checks = c.Parse();
    if (!checks.ok()) return "error: " + fendral::errors::TextOf(checks.error());
    std::string out;
    for (const auto& check : *checks) out += (out.empty() ? "" : "\n") + Json(check);
    return out;
  });
}

// The type decides both the known properties and the required ones. An HTTP check without a path
// is read but then refused ("error: "), while path on a gRPC check already fails in reading
// ("parse: "). In the gRPC case with all properties, 1500ms comes out as "1.500s", the JSON form
// of a duration.
TEST(BackendSpecsTest, HealthChecks) {
  using T = HealthCheckSpec::Type;
  struct Case {
    T type;
    std::vector<std::string> texts;
    // Either one JSON line per check or an error text with its prefix.
    const char* want;
  } cases[] = {
      {T::kHTTP, {"timeout=1s,interval=2s,path=/"}, R"({"timeout":"1s","interval":"2s","http":{"path":"/"}})"},
      // The defaults of timeout and interval do not count as given.
      {T::kHTTP, {"timeout=1s,interval=1s"}, "error: flag 'path' should be set"},
      {T::kGRPC, {"interval=1s"},
       "error: all of '--timeout' and '--interval' should be set, but only 'interval' is set"},
      {T::kStream, {"timeout=1s,interval=1s"}, R"({"timeout":"1s","interval":"1s","stream":{}})"},
      {T::kStream, {"timeout=1s,interval=1s,send-text=ping"},
       R"({"timeout":"1s","interval":"1s","stream":{"send":{"text":"ping"}}})"},
      {T::kGRPC, {"timeout=1500ms,interval=1s,port=81,healthy-threshold=2,service-name=s"},
       R"({"timeout":"1.500s","interval":"1s","healthy_threshold":"2","healthcheck_port":"81","grpc":{"service_name":"s"}})"},
      // One spec per occurrence, in order.
      {T::kHTTP, {"timeout=1s,interval=1s,path=/a", "timeout=2s,interval=2s,path=/b"},
       "{\"timeout\":\"1s\",\"interval\":\"1s\",\"http\":{\"path\":\"/a\"}}\n"
       "{\"timeout\":\"2s\",\"interval\":\"2s\",\"http\":{\"path\":\"/b\"}}"},
      {T::kGRPC, {"path=/"}, "parse: unknown property 'path'"},
  };
  for (const auto& c : cases) {
    // The first text labels a failure, so each case in this table needs at least one.
    EXPECT_EQ(HealthChecksOf(c.type, c.texts), c.want) << c.texts.front();
  }
}

// These callbacks hand out their message through Parsed, with no error to check. A ttl of 0s is
// printed and a missing one is not, so a given zero stays distinct from none. When the flag is
// repeated, the last use replaces the whole value: after "name=a,ttl=5s" and "name=b" no ttl of 5s
// is left over.
TEST(BackendSpecsTest, SessionAffinity) {
  auto cookie = [](const std::vector<std::string>& texts) {
    return Outcome(std::make_shared<CookieAffinity>(), texts, [](const CookieAffinity& a) { return Json(a.Parsed()); });
  };
  EXPECT_EQ(cookie({"name=s,ttl=0s"}), R"({"name":"s","ttl":"0s"})");
  EXPECT_EQ(cookie({"name=s"}), R"({"name":"s"})");
  EXPECT_EQ(cookie({"name=a,ttl=5s", "name=b"}), R"({"name":"b"})") << "the last occurrence wins";
  // A property named without a value, as source-ip is here, counts as true.
  EXPECT_EQ(Outcome(std::make_shared<ConnectionAffinity>(), {"source-ip"},
                    [](const ConnectionAffinity& a) { return Json(a.Parsed()); }),
            R"({"source_ip":true})");
  EXPECT_EQ(Outcome(std::make_shared<HeaderAffinity>(), {"name=X-U"},
                    [](const HeaderAffinity& a) { return Json(a.Parsed()); }),
            R"({"header_name":"X-U"})");
}

// There are three outcomes: an error, no endpoint because the flag wasn't used, or a spec. The
// first star unwraps the result, the second the optional inside it.
std::string EndpointOf(EndpointSpecFlag::Kind kind, const std::vector<std::string>& texts) {
  return Outcome(std::make_shared<EndpointSpecFlag>(kind), texts, [](const EndpointSpecFlag& e) {
    auto spec = e.Parse();
    if (!spec.ok()) return "error: " + fendral::errors::TextOf(spec.error());
    return *spec ? Json(**spec) : std::string("none");
  });
}

TEST(EndpointSpecsTest, Endpoints) {
  using K = EndpointSpecFlag::Kind;
  struct Case {
    K kind;
    std::vector<std::string> texts;
    const char* want;
  } cases[] = {
      {K::kExternalV4, {}, "none"},
      {K::kExternalV4, {"port=80"}, R"({"address_specs":[{"external_ipv4_address_spec":{}}],"ports":["80"]})"},
      {K::kExternalV4, {"port=[80,443],address=10.0.0.1"},
       R"({"address_specs":[{"external_ipv4_address_spec":{"address":"10.0.0.1"}}],"ports":["80","443"]})"},
      {K::kExternalV4, {"address=10.0.0.1"}, "error: at least one port should be specified for endpoint"},
      {K::kExternalV4, {"port=http"}, "error: failed to parse port number\ncannot parse \"http\" as an integer: invalid syntax"},
      // No range test on the client.
      {K::kExternalV4, {"port=70000"}, R"({"address_specs":[{"external_ipv4_address_spec":{}}],"ports":["70000"]})"},
      {K::kExternalV4, {"port=-1"}, R"({"address_specs":[{"external_ipv4_address_spec":{}}],"ports":["-1"]})"},
      {K::kExternalV6, {"port=443,address=10.0.0.1"}, "error: endpoint address is not IPv6"},
      {K::kExternalV6, {"port=443,address=::ffff:10.0.0.1"}, "error: endpoint address is not IPv6"},
      {K::kExternalV4, {"port=80,address=::1"}, "error: endpoint address is not IPv4"},
      {K::kExternalV4, {"port=80,address=::ffff:10.0.0.1"},
       R"({"address_specs":[{"external_ipv4_address_spec":{"address":"::ffff:10.0.0.1"}}],"ports":["80"]})"},
      {K::kExternalV4, {"port=80,address=abc"}, "error: failed to parse endpoint ipv4 address"},
      {K::kExternalV6, {"port=80,address=abc"}, "error: failed to parse endpoint ipv6 address"},
      // The subnet is checked before the ports.
      {K::kInternalV4, {"port=80"}, "error: flag 'subnet-id' should be set"},
      {K::kInternalV4, {"subnet-id=s1"}, "error: at least one port should be specified for endpoint"},
      {K::kInternalV4, {"port=80,subnet-id=s1"},
       R"({"address_specs":[{"internal_ipv4_address_spec":{"subnet_id":"s1"}}],"ports":["80"]})"},
      {K::kExternalV4, {"port=1", "port=2"}, R"({"address_specs":[{"external_ipv4_address_spec":{}}],"ports":["2"]})"},
  };
  for (const auto& c : cases) {
    // The first case has no texts, so the label is guarded before front() is called.
    EXPECT_EQ(EndpointOf(c.kind, c.texts), c.want) << (c.texts.empty() ? "" : c.texts.front());
  }
}

// A flag that was never used yields no options and no error. The limit accepts a hexadecimal
// number: 0x10 is read as 16.
TEST(EndpointSpecsTest, HTTP2Options) {
  auto parse = [](const HTTP2OptionsFlag& f) {
    auto options = f.Parse();
    if (!options.ok()) return "error: " + fendral::errors::TextOf(options.error());
    return *options ? Json(**options) : std::string("none");
  };
  EXPECT_EQ(Outcome(std::make_shared<HTTP2OptionsFlag>(), {}, parse), "none");
  EXPECT_EQ(Outcome(std::make_shared<HTTP2OptionsFlag>(), {""}, parse),
            "error: flag 'max-concurrent-streams' should be set");
  EXPECT_EQ(Outcome(std::make_shared<HTTP2OptionsFlag>(), {"max-concurrent-streams=0x10"}, parse),
            R"({"max_concurrent_streams":"16"})");
}

// The rules are converted as one list, so a single bad rule gives an error in place of the whole
// output.
std::string RulesOf(const std::vector<DiscardRule>& rules) {
  auto converted = DiscardRulesToAPI(rules);
  if (!converted.ok()) return "error: " + fendral::errors::TextOf(converted.error());
  std::string out;
  for (const auto& r : *converted) out += (out.empty() ? "" : "\n") + Json(r);
  return out;
}

// One list of codes is split over three fields by form: 200 goes to http_codes, 3XX to
// http_code_intervals as HTTP_3XX, and GRPC_OK to grpc_codes without its prefix. ALL becomes the
// interval HTTP_ALL.
TEST(LoggingSettingsTest, DiscardRules) {
  EXPECT_EQ(RulesOf({{{"200", "3XX", "GRPC_OK"}, 90}, {{"ALL"}, 15}}),
            "{\"http_codes\":[\"200\"],\"http_code_intervals\":[\"HTTP_3XX\"],\"grpc_codes\":[\"OK\"],"
            "\"discard_percent\":\"90\"}\n"
            "{\"http_code_intervals\":[\"HTTP_ALL\"],\"discard_percent\":\"15\"}");
  // A sign and a leading zero are accepted, and 0200 is read as decimal 200, not as octal 128.
  // Duplicates are kept, so 200 is sent twice. A percent of 0 is valid and still printed.
  EXPECT_EQ(RulesOf({{{"+200", "0200"}, 0}}), R"({"http_codes":["200","200"],"discard_percent":"0"})");
  // Letter case matters, so 3xx and GRPC_ok fail where 3XX and GRPC_OK pass. 99 and 600 are
  // numbers outside the accepted codes.
  for (const char* bad : {"3xx", "600", "99", "-200", "GRPC_", "GRPC_ok"}) {
    EXPECT_EQ(RulesOf({{{bad}, 10}}), std::string("error: discard rule property error: invalid code ") + bad);
  }
  // The nearest values outside the percent range on either side, 101 and -1, are refused.
  EXPECT_EQ(RulesOf({{{"200"}, 101}}), "error: discard rule property error: invalid percent 101");
  EXPECT_EQ(RulesOf({{{"200"}, -1}}), "error: discard rule property error: invalid percent -1");
}

}  // namespace
}  // namespace cli::public_::apploadbalancer
