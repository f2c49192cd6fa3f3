/*
 * Turns the option flags of a CDN resource into one ResourceOptions message, for both create and
 * update. BindFlags registers the flags and ends by building given_, the view of given flags that
 * the later steps consult; CheckFlags then refuses combinations that conflict, and Request builds
 * the message. That order matters, because Request resolves conflicts merely by the order of its
 * branches. The update_ switch runs through all of it: update adds clear flags and on/off flags
 * that can tell false from absent. In the message, presence carries meaning: an absent option was
 * not mentioned, while a present one with nothing enabled is a clear.
 */
#include "cli/pkg/public/cdn/resource_options.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/numbers.h"

namespace cli::public_::cdn {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;
using Options = ::zarvok::cloud::cdn::v1::ResourceOptions;
namespace clierrors = framework::clierrors;

// Usage texts. Where create and update differ, update's names the clear flag.
constexpr const char* kCacheExpirationTime =
    "Caching time for a response with codes 200, 206, 301, 302 in seconds.\n"
    "Responses with codes 4xx, 5xx will not be cached.\n"
    "Use cache-expiration-time-custom to specify a custom caching time for a response with specific codes.\n"
    "Mutually exclusive with --cache-expiration-time-default";
// The text is the same for create and update, as no clear flag excludes this one directly.
// CheckFlags ties it to --cache-expiration-time instead.
constexpr const char* kCacheExpirationTimeCustom =
    "List of pairs code=caching_time.\n"
    "Caching time for a response with specific codes.\n"
    "These settings have a higher priority than the cache-expiration-time value.\n"
    "Response code ('304', '404' for example) to caching time in seconds ('0s', '600s' for example).";
constexpr const char* kCacheExpirationTimeDefault =
    "Content will be cached according to origin cache settings.\n"
    "The value (in seconds) applies for a response with codes 200, 201, 204, 206, 301, 302, 303, 304, 307, 308\n"
    "if an origin server does not have caching HTTP headers.\n"
    "Responses with other codes will not be cached.\n"
    "Mutually exclusive with --cache-expiration-time";
constexpr const char* kBrowserCache = "Cache expiration time for customers' browsers in seconds.";
constexpr const char* kCacheHTTPHeaders = "List of HTTP Headers that must be included in the response.";
constexpr const char* kIgnoreQueryString = "Files with different query strings will be cached as one object.\n";
constexpr const char* kWhitelist = "Files with these query strings will be cached as different objects.\n";
constexpr const char* kBlacklist = "Files with these query strings will be cached as one object.\n";
constexpr const char* kSlice =
    "Files larger than 10 MB will be requested and cached in parts (no larger than 10 MB each part).\n"
    "It reduces time to first byte. The origin must support HTTP Range requests.";
constexpr const char* kFetchCompressed =
    "A CDN request and cache already compressed content.\n"
    "Your server should support compression.\n"
    "CDN servers won't ungzip your content even if a user's browser doesn't accept compression (nowadays almost "
    "all browsers support it).\n";
constexpr const char* kGzipOn =
    "The option allows to compress content with gzip on the CDN`s end.\n"
    "CDN servers will request only uncompressed content from the origin.\n";
constexpr const char* kBrotli =
    "The option allows to compress content with brotli on the CDN's end.\n"
    "Specify the content-type for each type of content you wish to have compressed.\n"
    "CDN servers will request only uncompressed content from the origin. Compression is performed on the Origin "
    "Shielding.\n"
    "If a pre-cache server doesn't active for a resource, compression does not occur even if the option is "
    "enabled.\n";
constexpr const char* kHostHeader =
    "Specify the Host header that CDN servers use when request content from an origin server.\n"
    "Your server must be able to process requests with the chosen header.\n"
    "If the option is in NULL state Host Header value is taken from the CNAME field.\n";
constexpr const char* kForwardHostHeader =
    "When a CDN requests content from an origin server the option allows forwarding\n"
    "the Host header used in the request made to a CDN.\n";
constexpr const char* kStaticHeaders =
    "Specify up to 50 custom HTTP Headers that a CDN server adds to response.\n"
    "You can add header with multiple values if these values are different.";
constexpr const char* kCors =
    "The option adds the Access-Control-Allow-Origin header to responses from CDN servers. It has 3 parameters:\n"
    "1. Adds * as the Access-Control-Allow-Origin header value, \"value\": [\"*\"]\n"
    "2. Adds \"$http_origin\" as the Access-Control-Allow-Origin header value if the origin matches one of the "
    "listed domains\n"
    "\"value\": [\"example.com\", \"sub.example.com\"]\n"
    "3. Adds \"$http_origin\" as the Access-Control-Allow-Origin header value, \"value\": [\"$http_origin\"]";
constexpr const char* kStale =
    "The list of errors which the option is applied for. Possible values:\n"
    "'error', 'http_403', 'http_404', 'http_429', 'http_500', 'http_502', 'http_503', 'http_504', "
    "'invalid_header', 'timeout', 'updating'";
constexpr const char* kAllowedMethods =
    "The list of allowed HTTP methods. Available methods:\nGET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS.";
constexpr const char* kProxyCacheMethodsSet = "Allows caching for GET, HEAD and POST requests.";
constexpr const char* kDisableProxyForceRanges =
    "The option is enabled by default. It allows getting 206 responses regardless settings of an origin source.";
constexpr const char* kStaticRequestHeaders =
    "Specify up to 50 custom HTTP Headers for a CDN server to add to request.\n"
    "Header name ('Header-One', 'Header-Two' in the example) is restricted to 255 symbols and can contain\n"
    "latin letters (A-Z, a-z), numbers (0-9), dashes, and underscores.\n"
    "Header value ('Value 1', 'Value 2' in the example) is restricted to 512 symbols and can contain\n"
    "latin letters (a-z), numbers (0-9), spaces, underscores and symbols (-/.:). Space can be used only between "
    "words.";
constexpr const char* kCustomServerName =
    "Wildcard additional CNAME. If a resource has a wildcard additional CNAME,\n"
    "you can use your own certificate for content delivery via HTTPS.";
constexpr const char* kIgnoreCookie =
    "By default, files pulled from an origin source with cookies are not cached in a CDN.\n"
    "Enable this option to cache such objects.";
constexpr const char* kRewriteFlag =
    "Defines flag for the Rewrite option. Possible values:\n"
    "last — stops processing of the current set of ngx_http_rewrite_module directives and starts a search\n"
    "    for a new location matching changed URI.\n"
    "break — stops processing of the current set of the Rewrite option.\n"
    "redirect — returns a temporary redirect with the 302 code; It is used when a replacement string\n"
    "    does not start with \"http://\", \"https://\", or \"$scheme\".\n"
    "permanent — returns a permanent redirect with the 301 code.";
constexpr const char* kRewriteBody =
    "The pattern for Rewrite. At least one group should be specified.\n"
    "For Example: /rewrite_from/(.*) /rewrite_to/$1";
constexpr const char* kSecureKey = "A key generated on clients side that will be used for URL signing.";
constexpr const char* kIPURLSigning =
    "The type of the URL signing with secure key and IP address. The URL could be available for all IP addresses "
    "or for the only one IP.\n"
    "Enable this option to give access only for specified IP address.";
constexpr const char* kPolicyType =
    "The policy type for ip address acl option.\n"
    "Must be specified with acl-excepted-values flag. Possible values:\n"
    "allow - to allow access to all IP addresses except the ones specified in the acl-excepted-values field.\n"
    "deny — to block access to all IP addresses except the ones specified in the acl-excepted-values field.";
constexpr const char* kExceptedValues =
    "The list of specified IP addresses to be allowed or denied depending on acl policy type.\n"
    "Provide an IP address with a subnet mask. Example, 192.168.3.2/32 or 2001:db8::1/128.\n"
    "The access policy operates on network addresses calculated based on the specified IP addresses.\n"
    "Therefore, after saving the resource, IP addresses will be converted to network addresses.\n"
    "For example, IP address 1.2.3.4/2 will be translated to network address 0.0.0.0/2.\n"
    "If two or more IP addresses belong to the same network, it is sufficient to specify only one of these IP "
    "addresses.";

// The create text, or update's with its own tail.
std::string Pick(bool update, const std::string& create, const std::string& update_text) {
  // Mind the order of the arguments: the create text comes before the update text. Both are built
  // before the call, whichever is returned.
  return update ? update_text : create;
}

// Switches on a yes/no option. These options carry two booleans, enabled and value, and both must
// be set for "on". It is a template because every option is a message type of its own with the
// same two setters.
template <class Opt>
void On(Opt* option) {
  option->set_enabled(true);
  option->set_value(true);
}

// Appends to the option's values, which start out empty because Request builds a new message and
// fills each option once. Order and duplicates are kept as given.
template <class Opt>
void SetList(Opt* option, const std::vector<std::string>& values) {
  option->set_enabled(true);
  for (const auto& v : values) option->add_value(v);
}

// The map counterpart of SetList. A protobuf map insert doesn't replace existing keys, which makes
// no difference here since the target is still empty.
template <class Opt>
void SetMap(Opt* option, const std::map<std::string, std::string>& values) {
  option->set_enabled(true);
  option->mutable_value()->insert(values.begin(), values.end());
}

// Parses by enum value name. Those lookups are case-sensitive, so the text is upper-cased first:
// "last" is looked up as "LAST". The unspecified value is also a valid name and has to be ruled
// out by hand, or a user could send it. The error quotes the text as typed, not the upper-cased
// form.
Result<::zarvok::cloud::cdn::v1::RewriteFlag> RewriteFlagFromString(const std::string& text) {
  const std::string upper = pkg::strutil::ToUpper(text);
  ::zarvok::cloud::cdn::v1::RewriteFlag flag;
  if (upper != "REWRITE_FLAG_UNSPECIFIED" && ::zarvok::cloud::cdn::v1::RewriteFlag_Parse(upper, &flag)) return flag;
  return clierrors::Newf("unknown value '{}' for rewrite flag", text);
}

// Accepts the two words in any letter case, so "Deny" works. Empty text is an error as well, which
// is how an ACL given without --policy-type gets refused when Request calls this.
Result<::zarvok::cloud::cdn::v1::PolicyType> PolicyTypeFromString(const std::string& text) {
  const std::string lower = pkg::strutil::ToLower(text);
  if (lower == "allow") return ::zarvok::cloud::cdn::v1::POLICY_TYPE_ALLOW;
  if (lower == "deny") return ::zarvok::cloud::cdn::v1::POLICY_TYPE_DENY;
  return clierrors::Newf("unknown policy type '{}', specify one from 'allow' or 'deny'.", text);
}

// Converts the code=time pairs for the message, whose map holds integers: {"404": "600"} becomes
// {"404": 600}. One bad value rejects the whole map, so a partly converted one is never returned.
// The keys, the response codes, are copied without a check.
Result<std::map<std::string, int64_t>> MapValuesToIntegers(const std::map<std::string, std::string>& in) {
  std::map<std::string, int64_t> out;
  for (const auto& [key, text] : in) {
    Result<int64_t> n = pkg::strutil::ParseInt(text, 10, 64);
    if (!n.ok()) return clierrors::New("custom expiration time is not an integer");
    out[key] = *n;
  }
  return out;
}

}  // namespace

// Registers an on/off option in the form its command needs. Update needs three states, not given,
// true and false, so it uses an optional flag. Create needs just two, because leaving an option
// out and declining it amount to the same request. Only one of tri and on is in use for a given
// object, chosen by update_, and Request picks the same one.
void ResourceOptionsFlags::BindToggle(pkg::cmdline::FlagSet& fs, Toggle& t, const char* name,
                                      const std::string& usage) {
  if (update_) {
    t.tri = internal::OptionalBoolVar(fs, name, usage);
  } else {
    fs.Bool(&t.on, name, "", false, usage);
  }
}

// Tells whether a flag was given, whatever its value. given_ is assigned at the end of BindFlags,
// so an answer is meaningful only after that.
bool ResourceOptionsFlags::Given(const char* name) const { return given_.Changed(name); }

void ResourceOptionsFlags::BindFlags(pkg::cmdline::FlagSet& fs) {
  const bool u = update_;
  auto clear = [&](const char* name, const std::string& usage) {
    // Clear flags are registered for update alone; on create this does nothing and clear_ stays
    // empty. The flag set keeps the address of the map entry, so clear_ must be a container whose
    // entries stay put while later ones are added.
    if (u) fs.Bool(&clear_[name], name, "", false, usage);
  };
  BindToggle(fs, disable_cache_, "disable-cache", u ? "Disable cache." : "Disable cache");
  // The default of 0 can't signal "not given", since 0 seconds is a value a user may ask for.
  // Request therefore looks at whether the flag was given.
  fs.Int64(&cache_expiration_time_, "cache-expiration-time", "", 0,
           Pick(u, kCacheExpirationTime, std::string(kCacheExpirationTime) + " and --clear-cache-expiration-settings"));
  flags::StringMapVar(fs, &cache_expiration_time_custom_, "cache-expiration-time-custom", {},
                      kCacheExpirationTimeCustom);
  fs.Int64(&cache_expiration_time_default_, "cache-expiration-time-default", "", 0,
           Pick(u, kCacheExpirationTimeDefault,
                std::string(kCacheExpirationTimeDefault) + ", --clear-cache-expiration-settings"));
  clear("clear-cache-expiration-settings",
        "Clear clear cache expiration settings option.\n"
        "Mutually exclusive with --cache-expiration-time-default, --cache-expiration-time");
  fs.Int64(&browser_cache_expiration_time_, "browser-cache-expiration-time", "", 0,
           Pick(u, kBrowserCache,
                std::string(kBrowserCache) + "\nMutually exclusive with --clear-browser-cache-expiration-time"));
  clear("clear-browser-cache-expiration-time",
        "Clear browser cache settings, reset them to default state.\n"
        "Mutually exclusive with --browser-cache-expiration-time");
  fs.StringArray(&cache_http_headers_, "cache-http-headers", "", {},
                 Pick(u, kCacheHTTPHeaders,
                      std::string(kCacheHTTPHeaders) + "Mutually exclusive with --clear-cache-http-headers"));
  clear("clear-cache-http-headers", "Clear cache http header settings.\nMutually exclusive with --cache-http-headers");
  // For the flags from here on that have a shared opening text, Pick supplies just the closing
  // sentence, in which update also names the clear flag.
  fs.Bool(&ignore_query_string_, "ignore-query-string", "", false,
          std::string(kIgnoreQueryString) +
              Pick(u, "Mutually exclusive with --query-params-whitelist and --query-params-blacklist",
                   "Mutually exclusive with --query-params-whitelist, --query-params-blacklist, "
                   "--clear-query-params-options."));
  fs.StringArray(&query_params_whitelist_, "query-params-whitelist", "", {},
                 std::string(kWhitelist) +
                     Pick(u, "Mutually exclusive with --query-params-blacklist and --ignore-query-string",
                          "Mutually exclusive with --ignore-query-string, --query-params-blacklist, "
                          "--clear-query-params-options."));
  fs.StringArray(&query_params_blacklist_, "query-params-blacklist", "", {},
                 std::string(kBlacklist) +
                     Pick(u, "Mutually exclusive with --query-params-whitelist and --ignore-query-string",
                          "Mutually exclusive with --ignore-query-string, --query-params-whitelist, "
                          "--clear-query-params-options."));
  clear("clear-query-params-options",
        "Clear query params options.\n"
        "Mutually exclusive with --ignore-query-string, --query-params-whitelist, --query-params-blacklist");
  BindToggle(fs, slice_, "slice", kSlice);
  fs.Bool(&fetch_compressed_, "fetch-compressed", "", false,
          std::string(kFetchCompressed) +
              Pick(u, "Mutually exclusive with --gzip-on and --brotli-compression.",
                   "Mutually exclusive with --gzip-on, --brotli-compression, --clear-compression-options."));
  fs.Bool(&gzip_on_, "gzip-on", "", false,
          std::string(kGzipOn) +
              Pick(u, "Mutually exclusive with --fetch-compressed and --brotli-compression.",
                   "Mutually exclusive with --fetch-compressed, --brotli-compression, --clear-compression-options."));
  fs.StringArray(&brotli_compression_, "brotli-compression", "", {},
                 std::string(kBrotli) +
                     Pick(u, "Mutually exclusive with --fetch-compressed and --gzip-on",
                          "Mutually exclusive with --fetch-compressed, --gzip-on, --clear-compression-options"));
  clear("clear-compression-options",
        "Clear compression options.Mutually exclusive with --fetch-compressed, --gzip-on, --brotli-compression.");
  fs.Bool(&redirect_http_to_https_, "redirect-http-to-https", "", false,
          "Redirects HTTP requests to HTTPS.\n" +
              Pick(u, "Mutually exclusive with --redirect-https-to-http.",
                   "Mutually exclusive with --redirect-https-to-http, --clear-redirect-options."));
  fs.Bool(&redirect_https_to_http_, "redirect-https-to-http", "", false,
          "Redirects HTTPS requests to HTTP.\n" +
              Pick(u, "Mutually exclusive with --redirect-http-to-https.",
                   "Mutually exclusive with --redirect-http-to-https, --clear-redirect-options."));
  clear("clear-redirect-options",
        "Clear redirect options.\nMutually exclusive with --redirect-http-to-https, --redirect-https-to-http.");
  // Here an empty string does mean "not given": Request tests the value, so an empty --host-header
  // sends nothing.
  fs.String(&host_header_, "host-header", "", "",
            std::string(kHostHeader) + Pick(u, "Mutually exclusive with --forward-host-header.",
                                             "Mutually exclusive with --forward-host-header, --clear-host-options."));
  fs.Bool(&forward_host_header_, "forward-host-header", "", false,
          std::string(kForwardHostHeader) + Pick(u, "Mutually exclusive with --host-header.",
                                                 "Mutually exclusive with --host-header, --clear-host-options."));
  clear("clear-host-options", "Clear host options.");
  flags::StringMapVar(fs, &static_headers_, "static-headers", {}, kStaticHeaders);
  clear("clear-static-headers", "Clear static headers option.");
  fs.StringArray(&cors_, "cors", "", {}, Pick(u, kCors, std::string(kCors) + ".\n"));
  clear("clear-cors", "Clear CORS option.");
  fs.StringArray(&stale_, "stale", "", {}, kStale);
  clear("clear-stale", "Clear stale option.");
  fs.StringArray(&allowed_http_methods_, "allowed-http-methods", "", {}, kAllowedMethods);
  clear("clear-allowed-http-methods", "Clear allowed http methods option.");
  BindToggle(fs, proxy_cache_methods_set_, "proxy-cache-methods-set", kProxyCacheMethodsSet);
  BindToggle(fs, disable_proxy_force_ranges_, "disable-proxy-force-ranges", kDisableProxyForceRanges);
  flags::StringMapVar(fs, &static_request_headers_, "static-request-headers", {},
                      Pick(u, kStaticRequestHeaders,
                           std::string(kStaticRequestHeaders) +
                               "\nMutually exclusive with --clear-static-request-headers"));
  clear("clear-static-request-headers",
        "Clear static request headers option.\nMutually exclusive with --static-request-headers");
  fs.String(&custom_server_name_, "custom-server-name", "", "",
            Pick(u, kCustomServerName,
                 std::string(kCustomServerName) + "\nMutually exclusive with --clear-custom-server-name"));
  clear("clear-custom-server-name", "Clear custom server name option.\nMutually exclusive with --custom-server-name");
  BindToggle(fs, ignore_cookie_, "ignore-cookie", kIgnoreCookie);
  fs.String(&rewrite_flag_, "rewrite-flag", "", "",
            Pick(u, kRewriteFlag, std::string(kRewriteFlag) + "\nMutually exclusive with --clear-rewrite"));
  pkg::cmdline::MarkText(*fs.String(&rewrite_body_, "rewrite-body", "", "", kRewriteBody));
  clear("clear-rewrite", "Clear rewrite option.\nMutually exclusive with --rewrite-flag");
  fs.String(&secure_key_, "secure-key", "", "", kSecureKey);
  // The URL-signing key never reaches a log or an error message.
  (void)fs.MarkSecret("secure-key");
  fs.Bool(&url_sign_type_, "enable-ip-url-signing", "", false, kIPURLSigning);
  clear("clear-secure-key", "Clear secure key option.\nMutually exclusive with --secure-key");
  fs.String(&policy_type_, "policy-type", "", "", kPolicyType);
  fs.StringArray(&excepted_values_, "acl-excepted-values", "", {}, kExceptedValues);
  clear("clear-ip-address-acl", "Clear ip address acl option.\nMutually exclusive with --acl-excepted-values");
  // A clear flag given as false clears nothing; the rules count it.
  std::vector<std::string> switches;
  // Collects the names from clear_, so this has to follow the last call to clear above; a clear
  // flag bound later would be missing from the list. On create the list is empty.
  for (const auto& [name, value] : clear_) switches.push_back(name);
  given_ = flags::MaskFlagSet(fs, std::move(switches));
}

// Refuses flag combinations before any request is built. Create and update have separate rule
// lists because the clear flags take part only in update. Checks stop at the first failure, so a
// user sees one conflict at a time.
Error ResourceOptionsFlags::CheckFlags() const {
  auto max_one = [this](std::vector<std::string> names) { return flags::MaxOneFlagChanged(given_, names); };
  // Shared by both commands. It works in one direction: a policy type without addresses is refused
  // here, while addresses without a policy type get through and fail later in
  // PolicyTypeFromString.
  auto policy_needs_values = [this]() -> Error {
    if (Given("policy-type") && !Given("acl-excepted-values")) {
      return clierrors::New("--policy-type flag should be set with --acl-excepted-values");
    }
    return {};
  };
  // Custom times refine --cache-expiration-time; alone they would be dropped.
  auto custom_needs_time = [this]() -> Error {
    // Request reads the custom times only in its --cache-expiration-time branch, and this rule
    // mirrors that. If that branch changes, this check must change with it.
    if (Given("cache-expiration-time-custom") && !Given("cache-expiration-time")) {
      return clierrors::New("--cache-expiration-time-custom should be set with --cache-expiration-time");
    }
    return {};
  };
  // Create returns from inside this block, so the rules below are for update only. A new rule that
  // concerns both commands has to be added in both places.
  if (!update_) {
    ORU_RETURN_IF_ERROR(max_one({"cache-expiration-time", "cache-expiration-time-default"}));
    ORU_RETURN_IF_ERROR(custom_needs_time());
    ORU_RETURN_IF_ERROR(max_one({"ignore-query-string", "query-params-whitelist", "query-params-blacklist"}));
    ORU_RETURN_IF_ERROR(max_one({"fetch-compressed", "gzip-on", "brotli-compression"}));
    ORU_RETURN_IF_ERROR(max_one({"redirect-http-to-https", "redirect-https-to-http"}));
    ORU_RETURN_IF_ERROR(max_one({"host-header", "forward-host-header"}));
    return policy_needs_values();
  }
  // In update the clear flag joins the group it clears, so setting and clearing the same option in
  // one command is an error. Without it Request would quietly let the set flag win, as its
  // branches test that first.
  ORU_RETURN_IF_ERROR(
      max_one({"cache-expiration-time", "cache-expiration-time-default", "clear-cache-expiration-settings"}));
  ORU_RETURN_IF_ERROR(custom_needs_time());
  ORU_RETURN_IF_ERROR(max_one({"browser-cache-expiration-time", "clear-browser-cache-expiration-time"}));
  ORU_RETURN_IF_ERROR(max_one({"cache-http-headers", "clear-cache-http-headers"}));
  // Four flags, one choice: they all write the same query parameter message, and Request sends the
  // first that applies.
  ORU_RETURN_IF_ERROR(max_one(
      {"ignore-query-string", "query-params-whitelist", "query-params-blacklist", "clear-query-params-options"}));
  ORU_RETURN_IF_ERROR(
      max_one({"fetch-compressed", "gzip-on", "brotli-compression", "clear-compression-options"}));
  ORU_RETURN_IF_ERROR(max_one({"redirect-http-to-https", "redirect-https-to-http", "clear-redirect-options"}));
  ORU_RETURN_IF_ERROR(max_one({"host-header", "forward-host-header", "clear-host-options"}));
  ORU_RETURN_IF_ERROR(max_one({"static-headers", "clear-static-headers"}));
  ORU_RETURN_IF_ERROR(max_one({"cors", "clear-cors"}));
  ORU_RETURN_IF_ERROR(max_one({"stale", "clear-stale"}));
  ORU_RETURN_IF_ERROR(max_one({"allowed-http-methods", "clear-allowed-http-methods"}));
  ORU_RETURN_IF_ERROR(max_one({"static-request-headers", "clear-static-request-headers"}));
  ORU_RETURN_IF_ERROR(max_one({"custom-server-name", "clear-custom-server-name"}));
  ORU_RETURN_IF_ERROR(policy_needs_values());
  ORU_RETURN_IF_ERROR(max_one({"clear-ip-address-acl", "acl-excepted-values"}));
  return max_one({"rewrite-flag", "clear-rewrite"});
}

// Builds a new message and touches an option only when a flag calls for it. The rule to keep when
// editing is that every mutable_ call makes its field present, even if nothing is set on it
// afterwards. Calling one just to look would turn "not mentioned" into a clear. It can fail on
// custom cache times, the rewrite flag and the policy type, and then no message is returned.
Result<Options> ResourceOptionsFlags::Request() const {
  Options o;
  // The two tri-state shapes of update: enabled equal to the value, or
  // enabled true beside it.
  auto toggle = [this](const Toggle& t, const char* name, bool enabled_is_value, auto option_of) {
    // The option is reached through option_of, a callback and not a pointer, so that its field
    // comes into being only when it is to be sent. Passing the result of mutable_ directly would
    // make the option present on each call.
    if (update_) {
      if (!Given(name)) return;
      auto* option = option_of();
      // For --slice=false, where enabled_is_value is true, this sends enabled=false and
      // value=false. For --ignore-cookie=false, where it is not, it sends enabled=true and
      // value=false. With a true flag both shapes give the same result, two trues.
      option->set_enabled(enabled_is_value ? t.tri->Value() : true);
      option->set_value(t.tri->Value());
    } else if (t.on) {
      // Create sends the option only when it is on; --slice=false and no flag at all give the same
      // request.
      On(option_of());
    }
  };
  toggle(disable_cache_, "disable-cache", true, [&o] { return o.mutable_disable_cache(); });

  // Decided by presence, so --cache-expiration-time=0 is sent as a real value of 0 and doesn't
  // fall through to the next branch.
  if (Given("cache-expiration-time")) {
    auto* edge = o.mutable_edge_cache_settings();
    edge->set_enabled(true);
    edge->mutable_value()->set_simple_value(cache_expiration_time_);
    // With no custom times this yields an empty map and the insert adds nothing. A bad entry makes
    // the whole call fail, and the half-filled message is discarded with it.
    ORU_ASSIGN_OR_RETURN(auto custom, MapValuesToIntegers(cache_expiration_time_custom_));
    edge->mutable_value()->mutable_custom_values()->insert(custom.begin(), custom.end());
  } else if (Given("cache-expiration-time-default")) {
    auto* edge = o.mutable_edge_cache_settings();
    edge->set_enabled(true);
    edge->set_default_value(cache_expiration_time_default_);
  } else if (Clear("clear-cache-expiration-settings")) {
    // Clearing sets the default value to 0 and leaves enabled false. The difference from
    // --cache-expiration-time-default=0 is just that flag: there, enabled is true.
    o.mutable_edge_cache_settings()->set_default_value(0);
  }

  // Setting the time works the same way in both commands; update differs by the extra branch for
  // its clear flag.
  if (update_) {
    if (Given("browser-cache-expiration-time")) {
      o.mutable_browser_cache_settings()->set_enabled(true);
      o.mutable_browser_cache_settings()->set_value(browser_cache_expiration_time_);
    } else if (Clear("clear-browser-cache-expiration-time")) {
      // A bare mutable_ call: the message becomes present with enabled false, which is how a clear
      // is sent. The same idiom serves the other clear branches below, so these lines must not be
      // dropped as having no effect.
      o.mutable_browser_cache_settings();
    }
  } else if (Given("browser-cache-expiration-time")) {
    o.mutable_browser_cache_settings()->set_enabled(true);
    o.mutable_browser_cache_settings()->set_value(browser_cache_expiration_time_);
  }

  // Sends a list option, its clear form, or nothing. An empty list counts as not given, so a list
  // can be emptied only through its clear flag.
  auto list = [this](const std::vector<std::string>& values, const char* clear, auto option_of) {
    if (!values.empty()) {
      SetList(option_of(), values);
    } else if (clear != nullptr && Clear(clear)) {
      option_of();
    }
  };
  // Does for header maps what the lambda above does for lists. It takes the clear name without a
  // null test, as both calls pass one.
  auto map = [this](const std::map<std::string, std::string>& values, const char* clear, auto option_of) {
    if (!values.empty()) {
      SetMap(option_of(), values);
    } else if (Clear(clear)) {
      option_of();
    }
  };
  list(cache_http_headers_, "clear-cache-http-headers", [&o] { return o.mutable_cache_http_headers(); });

  // Like toggle's callbacks, a lambda so that the outer message is created only inside the branch
  // that needs it.
  auto query = [&o] { return o.mutable_query_params_options(); };
  // Tests the value and not presence, so --ignore-query-string=false passes the rules but selects
  // nothing here. The order of the branches matters only if CheckFlags was skipped.
  if (ignore_query_string_) {
    On(query()->mutable_ignore_query_string());
  } else if (!query_params_whitelist_.empty()) {
    SetList(query()->mutable_query_params_whitelist(), query_params_whitelist_);
  } else if (!query_params_blacklist_.empty()) {
    SetList(query()->mutable_query_params_blacklist(), query_params_blacklist_);
  } else if (Clear("clear-query-params-options")) {
    // The options come as a group inside one outer message, so a clear has to name a member of it.
    // It uses ignore_query_string with nothing enabled; the compression, redirect and host groups
    // below do the same with one of theirs.
    query()->mutable_ignore_query_string();
  }

  toggle(slice_, "slice", true, [&o] { return o.mutable_slice(); });

  // Three ways to compress, of which one can be sent. Two are plain switches that On handles,
  // while brotli carries the list of content types.
  if (fetch_compressed_) {
    On(o.mutable_compression_options()->mutable_fetch_compressed());
  } else if (gzip_on_) {
    On(o.mutable_compression_options()->mutable_gzip_on());
  } else if (!brotli_compression_.empty()) {
    SetList(o.mutable_compression_options()->mutable_brotli_compression(), brotli_compression_);
  } else if (Clear("clear-compression-options")) {
    o.mutable_compression_options()->mutable_fetch_compressed();
  }

  if (redirect_http_to_https_) {
    On(o.mutable_redirect_options()->mutable_redirect_http_to_https());
  } else if (redirect_https_to_http_) {
    On(o.mutable_redirect_options()->mutable_redirect_https_to_http());
  } else if (Clear("clear-redirect-options")) {
    o.mutable_redirect_options()->mutable_redirect_http_to_https();
  }

  // The host name and the forwarding switch live in the same outer message. The name is written
  // directly because its value is text, which On can't set.
  if (!host_header_.empty()) {
    o.mutable_host_options()->mutable_host()->set_enabled(true);
    o.mutable_host_options()->mutable_host()->set_value(host_header_);
  } else if (forward_host_header_) {
    On(o.mutable_host_options()->mutable_forward_host_header());
  } else if (Clear("clear-host-options")) {
    o.mutable_host_options()->mutable_forward_host_header();
  }

  map(static_headers_, "clear-static-headers", [&o] { return o.mutable_static_headers(); });
  list(cors_, "clear-cors", [&o] { return o.mutable_cors(); });
  list(stale_, "clear-stale", [&o] { return o.mutable_stale(); });
  list(allowed_http_methods_, "clear-allowed-http-methods", [&o] { return o.mutable_allowed_http_methods(); });
  // The third argument is false for this option, the next one and ignore-cookie, so in update they
  // are sent as enabled with the chosen value beside it. The first two toggles, disable-cache and
  // slice, pass true. Getting it wrong changes just what an explicit false means.
  toggle(proxy_cache_methods_set_, "proxy-cache-methods-set", false,
         [&o] { return o.mutable_proxy_cache_methods_set(); });
  toggle(disable_proxy_force_ranges_, "disable-proxy-force-ranges", false,
         [&o] { return o.mutable_disable_proxy_force_ranges(); });
  map(static_request_headers_, "clear-static-request-headers", [&o] { return o.mutable_static_request_headers(); });

  if (!custom_server_name_.empty()) {
    o.mutable_custom_server_name()->set_enabled(true);
    o.mutable_custom_server_name()->set_value(custom_server_name_);
  } else if (Clear("clear-custom-server-name")) {
    o.mutable_custom_server_name();
  }

  toggle(ignore_cookie_, "ignore-cookie", false, [&o] { return o.mutable_ignore_cookie(); });

  if (!rewrite_flag_.empty()) {
    // The flag is parsed before mutable_rewrite is called, and an unknown word ends the whole
    // build with an error. The body is taken as typed, without a check of its pattern.
    ORU_ASSIGN_OR_RETURN(auto flag, RewriteFlagFromString(rewrite_flag_));
    o.mutable_rewrite()->set_enabled(true);
    o.mutable_rewrite()->set_body(rewrite_body_);
    o.mutable_rewrite()->set_flag(flag);
  } else if (Clear("clear-rewrite")) {
    o.mutable_rewrite();
  }

  if (!secure_key_.empty()) {
    o.mutable_secure_key()->set_enabled(true);
    o.mutable_secure_key()->set_key(secure_key_);
    // The signing type is set explicitly either way, so a key given without
    // --enable-ip-url-signing is sent with IP signing disabled, not with the type left unset.
    o.mutable_secure_key()->set_type(url_sign_type_ ? ::zarvok::cloud::cdn::v1::ENABLE_IP_SIGNING
                                                    : ::zarvok::cloud::cdn::v1::DISABLE_IP_SIGNING);
  } else if (Clear("clear-secure-key")) {
    o.mutable_secure_key();
  }

  // Create goes by whether the flag was given, update by whether it holds values. In update an
  // empty list therefore changes nothing and lets the clear branch be considered; in create a
  // given but empty list would send an enabled policy without exceptions.
  const bool acl = update_ ? !excepted_values_.empty() : Given("acl-excepted-values");
  if (acl) {
    // Parsed first, so that an unknown or missing policy type is reported before the option is
    // created. An empty policy_type_ fails here too.
    ORU_ASSIGN_OR_RETURN(auto policy, PolicyTypeFromString(policy_type_));
    auto* option = o.mutable_ip_address_acl();
    option->set_enabled(true);
    option->set_policy_type(policy);
    for (const auto& v : excepted_values_) option->add_excepted_values(v);
  } else if (Clear("clear-ip-address-acl")) {
    o.mutable_ip_address_acl();
  }
  return o;
}

// Lists the request paths of the options for the Uses entries of create and update. They are read
// from the message descriptor, so a new field in ResourceOptions appears without an edit here.
// Only the top level is walked: the slice option gives "options.slice", and its enabled and value
// fields are not listed apart.
std::vector<std::string> ResourceOptionsFlags::Paths() {
  std::vector<std::string> paths;
  for (int i = 0; i < Options::descriptor()->field_count(); ++i) {
    paths.push_back("options." + Options::descriptor()->field(i)->name());
  }
  return paths;
}

}  // namespace cli::public_::cdn
