// The caching and delivery options of cdn resource create and update: each
// row a set of flags and the options message it sends, or the error that
// stops it before any call.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/cdn_handlers.h"
#include "zarvok/cloud/cdn/v1/resource.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;

// Rows are filled by position: name, flags, options, error. A success row stops after `options`
// and leaves `error` empty; an error row must write "" for `options` so that its text lands in
// `error`. A new field placed before the last one would shift every row in both tests.
struct OptionsRow {
  std::string name;
  // Each element is one command-line argument, so a value with a space in it, such as "/a/(.*)
  // /b/$1", stays whole without quoting.
  std::vector<std::string> flags;
  // The `options` of the request as JSON, or the error.
  std::string options;
  // Empty means the command is expected to succeed; this field alone picks the branch in `Run`. A
  // row with both `options` and `error` empty would count as a success and build the broken JSON
  // `"options":}`, which is why a success row with no options has to say "{}".
  std::string error;
};

// googletest builds a new fixture for each TEST_F, so the create and update tests never share a
// cloud. Within one test, though, all rows run against the same `cloud_`, so a row cannot count on
// a freshly seeded one.
class CdnOptionsTest : public ::testing::Test {
 protected:
  // Runs before each test body. The cloud has to exist before the handlers are installed on it and
  // the resource is put into it, as both steps dereference or call through `cloud_`.
  void SetUp() override {
    cloud_ = TestCloud::Start();
    tests::testcloud::CdnHandlers::Install(*cloud_);
    auto r = std::make_unique<zarvok::cloud::cdn::v1::Resource>();
    // This id ties three places together: the positional argument of the update command,
    // `resource_id` in the expected request and the id looked for in the output. Change all of
    // them at once.
    r->set_id("resource-1");
    // Matches the `--folder-id` that `Run` appends to every command.
    r->set_folder_id("folder-1");
    // Differs from the "site-2" that the create rows use, so the output check for a created
    // resource cannot be met by this seeded one.
    r->set_cname("site-1");
    // Ownership goes to the cloud here and `r` is null afterwards, so every field must be set
    // before this line.
    cloud_->Put("zarvok.cloud.cdn.v1.ResourceService", std::move(r));
  }

  // Turns rows into command-line cases and runs them as one batch. `update` chooses three things
  // that have to agree: the leading arguments, the text expected in the output and the expected
  // call. The same row can thus be written for either command, differing only where the commands
  // themselves differ.
  void Run(bool update, const std::vector<OptionsRow>& rows) {
    std::vector<CliCase> cases;
    for (const auto& row : rows) {
      // Update needs only the id of the seeded resource. Create also carries an origin group and
      // protocol, and these come back in the expected request below: `7` as "7" and `http` as
      // "HTTP".
      std::vector<std::string> args =
          update ? std::vector<std::string>{"cdn", "resource", "update", "resource-1"}
                 : std::vector<std::string>{"cdn", "resource", "create", "site-2", "--origin-group-id", "7",
                                            "--origin-protocol", "http"};
      args.insert(args.end(), row.flags.begin(), row.flags.end());
      // These follow the row's flags, so the last flag of a row is never the last argument. The
      // update row with a bare `--slice` therefore has `--folder-id` right behind it. JSON output
      // is needed because the success check looks for a JSON field.
      args.insert(args.end(), {"--folder-id", "folder-1", "--format", "json"});
      CliCase c{.name = row.name, .args = args};
      // An error row sets only the exit code and the message; `calls` keeps its default, as no
      // request is expected.
      if (!row.error.empty()) {
        c.exit_code = 1;
        // Matched as a part of the output, so a row may give just a fragment: the last update row
        // asks only that `--slice` be mentioned.
        c.err_contains = row.error;
      } else {
        // The space after the colon is part of the match, so this depends on how the command lays
        // out its JSON. The request JSON below is written without such spaces.
        c.out_contains = update ? "\"id\": \"resource-1\"" : "\"cname\": \"site-2\"";
        // `row.options` is pasted in as raw JSON and must be a complete object. With "{}" the
        // update request becomes {"resource_id":"resource-1","options":{}}; the final "}" closes
        // the outer message. The update request has no folder, although `--folder-id` is passed.
        c.calls = {update ? ExpectedCall{"ResourceService/Update",
                                         R"({"resource_id":"resource-1","options":)" + row.options + "}"}
                          : ExpectedCall{"ResourceService/Create",
                                         R"({"folder_id":"folder-1","cname":"site-2","origin":{"origin_group_id":"7"},)"
                                         R"("origin_protocol":"HTTP","options":)" +
                                             row.options + "}"}};
      }
      cases.push_back(std::move(c));
    }
    RunCases(*cloud_, cases);
  }

  // Created anew in `SetUp` and kept until the fixture is destroyed, so it outlives the cases that
  // `RunCases` runs against it.
  std::unique_ptr<TestCloud> cloud_;
};

// Custom times split at commas, so "404=60,500=0" gives two entries, while "a,b" for
// `--cache-http-headers` stays one item. Lone dependent flags differ: `--rewrite-body` or
// `--enable-ip-url-signing` alone is accepted and yields {}, but custom times without the caching
// time, or either half of an access list, is an error. "404=+60" is sent as "60", whereas
// "404=600s" is refused.
TEST_F(CdnOptionsTest, Create) {
  // Switches may stand bare here, as in `--slice`; on update the same flag needs a value.
  Run(false,
      {
          {"no option flag sends an empty options message", {}, "{}"},
          {"caching time with custom times per code",
           {"--cache-expiration-time", "3600", "--cache-expiration-time-custom", "404=60,500=0"},
           R"({"edge_cache_settings":{"enabled":true,"value":{"simple_value":"3600","custom_values":{"404":"60","500":"0"}}}})"},
          {"origin-driven caching",
           {"--cache-expiration-time-default", "30"},
           R"({"edge_cache_settings":{"enabled":true,"default_value":"30"}})"},
          {"the switches turn their options on",
           {"--disable-cache", "--slice", "--proxy-cache-methods-set", "--disable-proxy-force-ranges",
            "--ignore-cookie"},
           R"({"disable_cache":{"enabled":true,"value":true},"slice":{"enabled":true,"value":true},)"
           R"("proxy_cache_methods_set":{"enabled":true,"value":true},)"
           R"("disable_proxy_force_ranges":{"enabled":true,"value":true},"ignore_cookie":{"enabled":true,"value":true}})"},
          {"lists take one item per use, maps key=value",
           {"--stale", "error", "--stale", "timeout", "--cors", "*", "--cache-http-headers", "a,b",
            "--allowed-http-methods", "GET", "--static-headers", "h=1", "--static-request-headers", "r=2"},
           R"({"cache_http_headers":{"enabled":true,"value":["a,b"]},"static_headers":{"enabled":true,"value":{"h":"1"}},)"
           R"("cors":{"enabled":true,"value":["*"]},"stale":{"enabled":true,"value":["error","timeout"]},)"
           R"("allowed_http_methods":{"enabled":true,"value":["GET"]},)"
           R"("static_request_headers":{"enabled":true,"value":{"r":"2"}}})"},
          {"the oneof groups and plain values",
           {"--browser-cache-expiration-time", "60", "--query-params-blacklist", "q", "--brotli-compression",
            "text/html", "--redirect-https-to-http", "--host-header", "h.example.com", "--custom-server-name", "s"},
           R"({"browser_cache_settings":{"enabled":true,"value":"60"},)"
           R"("query_params_options":{"query_params_blacklist":{"enabled":true,"value":["q"]}},)"
           R"("compression_options":{"brotli_compression":{"enabled":true,"value":["text/html"]}},)"
           R"("redirect_options":{"redirect_https_to_http":{"enabled":true,"value":true}},)"
           R"("host_options":{"host":{"enabled":true,"value":"h.example.com"}},)"
           R"("custom_server_name":{"enabled":true,"value":"s"}})"},
          {"the first of a group's switches wins its oneof",
           {"--ignore-query-string", "--forward-host-header", "--gzip-on"},
           R"({"query_params_options":{"ignore_query_string":{"enabled":true,"value":true}},)"
           R"("compression_options":{"gzip_on":{"enabled":true,"value":true}},)"
           R"("host_options":{"forward_host_header":{"enabled":true,"value":true}}})"},
          {"rewrite",
           {"--rewrite-flag", "redirect", "--rewrite-body", "/a/(.*) /b/$1"},
           R"({"rewrite":{"enabled":true,"body":"/a/(.*) /b/$1","flag":"REDIRECT"}})"},
          {"a rewrite body alone sends nothing", {"--rewrite-body", "/a/(.*) /b/$1"}, "{}"},
          {"URL signing by IP",
           {"--secure-key", "key-12345", "--enable-ip-url-signing"},
           R"({"secure_key":{"enabled":true,"key":"key-12345","type":"ENABLE_IP_SIGNING"}})"},
          {"the signing type alone sends nothing", {"--enable-ip-url-signing"}, "{}"},
          {"an access list",
           {"--policy-type", "Deny", "--acl-excepted-values", "10.0.0.0/8"},
           R"({"ip_address_acl":{"enabled":true,"policy_type":"POLICY_TYPE_DENY","excepted_values":["10.0.0.0/8"]}})"},
          {"a custom time takes its sign",
           {"--cache-expiration-time", "3600", "--cache-expiration-time-custom", "404=+60"},
           R"({"edge_cache_settings":{"enabled":true,"value":{"simple_value":"3600","custom_values":{"404":"60"}}}})"},
          {"custom times that are no integers",
           {"--cache-expiration-time-custom", "404=600s", "--cache-expiration-time", "60"},
           "",
           "custom expiration time is not an integer"},
          {"custom times without the caching time",
           {"--cache-expiration-time-custom", "404=60"},
           "",
           "--cache-expiration-time-custom should be set with --cache-expiration-time"},
          {"two caching modes",
           {"--cache-expiration-time", "1", "--cache-expiration-time-default", "2"},
           "",
           "maximum one of '--cache-expiration-time' or '--cache-expiration-time-default' should be set"},
          {"a switch given as false still conflicts",
           {"--gzip-on=false", "--fetch-compressed"},
           "",
           "maximum one of '--fetch-compressed', '--gzip-on' or '--brotli-compression' should be set"},
          {"a switch given as true still conflicts",
           {"--gzip-on", "--fetch-compressed"},
           "",
           "maximum one of '--fetch-compressed', '--gzip-on' or '--brotli-compression' should be set"},
          {"two query modes",
           {"--ignore-query-string", "--query-params-whitelist", "a"},
           "",
           "maximum one of '--ignore-query-string', '--query-params-whitelist' or '--query-params-blacklist' should be "
           "set"},
          {"two redirects",
           {"--redirect-http-to-https", "--redirect-https-to-http"},
           "",
           "maximum one of '--redirect-http-to-https' or '--redirect-https-to-http' should be set"},
          {"two host modes",
           {"--host-header", "h", "--forward-host-header"},
           "",
           "maximum one of '--host-header' or '--forward-host-header' should be set"},
          {"a policy type without values",
           {"--policy-type", "allow"},
           "",
           "--policy-type flag should be set with --acl-excepted-values"},
          {"values without a policy type",
           {"--acl-excepted-values", "10.0.0.0/8"},
           "",
           "unknown policy type '', specify one from 'allow' or 'deny'."},
          {"an unknown rewrite flag", {"--rewrite-flag", "jump"}, "", "unknown value 'jump' for rewrite flag"},
      });
}

// False has two shapes: `--slice=false` sends an empty `slice`, while `--ignore-cookie=false`
// sends `enabled` true with no value. Clearing a grouped option names one member and leaves it
// empty, so `--clear-compression-options` sends an empty `fetch_compressed`; clearing edge caching
// instead sends `default_value` "0". Conflict messages also list the clear flag, so the wording
// from create does not carry over, and the access list message names its clear flag first.
TEST_F(CdnOptionsTest, Update) {
  Run(true, {
      {"no option flag sends an empty options message", {}, "{}"},
      {"the two tri-state shapes", {"--slice=false", "--ignore-cookie=false", "--disable-cache=true"},
       R"({"disable_cache":{"enabled":true,"value":true},"slice":{},"ignore_cookie":{"enabled":true}})"},
      {"every clear flag sends its option disabled and empty",
       {"--clear-cache-expiration-settings", "--clear-browser-cache-expiration-time", "--clear-cache-http-headers",
        "--clear-query-params-options", "--clear-compression-options", "--clear-redirect-options",
        "--clear-host-options", "--clear-static-headers", "--clear-cors", "--clear-stale",
        "--clear-allowed-http-methods", "--clear-static-request-headers", "--clear-custom-server-name",
        "--clear-rewrite", "--clear-secure-key", "--clear-ip-address-acl"},
       R"({"edge_cache_settings":{"default_value":"0"},"browser_cache_settings":{},"cache_http_headers":{},)"
       R"("query_params_options":{"ignore_query_string":{}},"compression_options":{"fetch_compressed":{}},)"
       R"("redirect_options":{"redirect_http_to_https":{}},"host_options":{"forward_host_header":{}},)"
       R"("static_headers":{},"cors":{},"stale":{},"allowed_http_methods":{},"static_request_headers":{},)"
       R"("custom_server_name":{},"rewrite":{},"secure_key":{},"ip_address_acl":{}})"},
      // Given as false a clear flag sends no option, yet counts in its rule.
      {"every clear flag given as false sends nothing",
       {"--clear-cache-expiration-settings=false", "--clear-browser-cache-expiration-time=false",
        "--clear-cache-http-headers=false", "--clear-query-params-options=false", "--clear-compression-options=false",
        "--clear-redirect-options=false", "--clear-host-options=false", "--clear-static-headers=false",
        "--clear-cors=false", "--clear-stale=false", "--clear-allowed-http-methods=false",
        "--clear-static-request-headers=false", "--clear-custom-server-name=false", "--clear-rewrite=false",
        "--clear-secure-key=false", "--clear-ip-address-acl=false"},
       "{}"},
      {"a value beside its clear flag given as false", {"--cors", "a", "--clear-cors=false"}, "",
       "maximum one of '--cors' or '--clear-cors' should be set"},
      {"a switch given as false still conflicts", {"--gzip-on=false", "--fetch-compressed"}, "",
       "maximum one of '--fetch-compressed', '--gzip-on', '--brotli-compression' or '--clear-compression-options' "
       "should be set"},
      {"values as on create", {"--cors", "a", "--cache-expiration-time", "10", "--policy-type", "allow",
                               "--acl-excepted-values", "10.0.0.0/8"},
       R"({"edge_cache_settings":{"enabled":true,"value":{"simple_value":"10"}},"cors":{"enabled":true,"value":["a"]},)"
       R"("ip_address_acl":{"enabled":true,"policy_type":"POLICY_TYPE_ALLOW","excepted_values":["10.0.0.0/8"]}})"},
      {"custom times without the caching time are refused as on create",
       {"--cache-expiration-time-custom", "404=60"}, "",
       "--cache-expiration-time-custom should be set with --cache-expiration-time"},
      {"a value and its clear flag", {"--cors", "a", "--clear-cors"}, "",
       "maximum one of '--cors' or '--clear-cors' should be set"},
      {"a switch given as false beside the clear flag of its option", {"--redirect-http-to-https=false",
                                                                       "--clear-redirect-options"},
       "",
       "maximum one of '--redirect-http-to-https', '--redirect-https-to-http' or '--clear-redirect-options' should "
       "be set"},
      {"caching modes and their clear flag", {"--cache-expiration-time", "5", "--clear-cache-expiration-settings"}, "",
       "maximum one of '--cache-expiration-time', '--cache-expiration-time-default' or "
       "'--clear-cache-expiration-settings' should be set"},
      {"browser caching and its clear flag",
       {"--browser-cache-expiration-time", "5", "--clear-browser-cache-expiration-time"}, "",
       "maximum one of '--browser-cache-expiration-time' or '--clear-browser-cache-expiration-time' should be set"},
      {"compression and its clear flag", {"--gzip-on", "--clear-compression-options"}, "",
       "maximum one of '--fetch-compressed', '--gzip-on', '--brotli-compression' or '--clear-compression-options' "
       "should be set"},
      {"an access list and its clear flag", {"--acl-excepted-values", "a", "--policy-type", "deny",
                                             "--clear-ip-address-acl"},
       "", "maximum one of '--clear-ip-address-acl' or '--acl-excepted-values' should be set"},
      {"rewrite and its clear flag", {"--rewrite-flag", "last", "--clear-rewrite"}, "",
       "maximum one of '--rewrite-flag' or '--clear-rewrite' should be set"},
      {"a tri-state option without a value", {"--slice"}, "", "--slice"},
  });
}

}  // namespace
}  // namespace oru::testing
