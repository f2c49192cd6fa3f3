// The caching and delivery options of a CDN resource as flags of resource
// create and update, and the ResourceOptions message they give. Create sets
// the options given; update sends only those given, and its clear flags
// send an option in its disabled, empty form.
//
//   ResourceOptionsFlags options(/*update=*/true);
//   options.BindFlags(fs);
//   ORU_RETURN_IF_ERROR(options.CheckFlags());
//   ORU_ASSIGN_OR_RETURN(*request.mutable_options(), options.Request());
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/public/cdn/internal/opt_bool_flag.h"
#include "pkg/cmdline/flag.h"
#include "zarvok/cloud/cdn/v1/resource.pb.h"

namespace cli::public_::cdn {

class ResourceOptionsFlags {
 public:
  explicit ResourceOptionsFlags(bool update) : update_(update) {}

  void BindFlags(pkg::cmdline::FlagSet& fs);
  // The flag-group rules, before any call.
  fendral::errors::Error CheckFlags() const;
  fendral::errors::Result<::zarvok::cloud::cdn::v1::ResourceOptions> Request() const;
  // The request paths below `options` that Request may set.
  static std::vector<std::string> Paths();

 private:
  // A switch on create, a tri-state on update.
  struct Toggle {
    bool on = false;
    std::shared_ptr<internal::OptionalBoolFlag> tri;
  };
  void BindToggle(pkg::cmdline::FlagSet& fs, Toggle& t, const char* name, const std::string& usage);
  // Given, whatever the value: for the rules and the value flags.
  bool Given(const char* name) const;
  bool ToggleValue(const Toggle& t) const { return update_ ? t.tri->Value() : t.on; }
  bool Clear(const char* name) const { return update_ && given_.Acts(name); }

  bool update_;
  flags::MaskFlagSet given_;

  Toggle disable_cache_;
  int64_t cache_expiration_time_ = 0;
  std::map<std::string, std::string> cache_expiration_time_custom_;
  int64_t cache_expiration_time_default_ = 0;
  int64_t browser_cache_expiration_time_ = 0;
  std::vector<std::string> cache_http_headers_;
  bool ignore_query_string_ = false;
  std::vector<std::string> query_params_whitelist_;
  std::vector<std::string> query_params_blacklist_;
  Toggle slice_;
  bool fetch_compressed_ = false;
  bool gzip_on_ = false;
  std::vector<std::string> brotli_compression_;
  bool redirect_http_to_https_ = false;
  bool redirect_https_to_http_ = false;
  std::string host_header_;
  bool forward_host_header_ = false;
  std::map<std::string, std::string> static_headers_;
  std::vector<std::string> cors_;
  std::vector<std::string> stale_;
  std::vector<std::string> allowed_http_methods_;
  Toggle proxy_cache_methods_set_;
  Toggle disable_proxy_force_ranges_;
  std::map<std::string, std::string> static_request_headers_;
  std::string custom_server_name_;
  Toggle ignore_cookie_;
  std::string rewrite_flag_;
  std::string rewrite_body_;
  std::string secure_key_;
  bool url_sign_type_ = false;
  std::string policy_type_;
  std::vector<std::string> excepted_values_;
  // The clear flags of update, by flag name.
  std::map<std::string, bool> clear_;
};

}  // namespace cli::public_::cdn
