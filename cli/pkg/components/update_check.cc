/*
 * Finds out whether a newer release exists while keeping requests rare. PerformCheck reads the
 * saved time of the last check and, when that is recent and the check is not forced, returns
 * without asking; otherwise it fetches the latest version, saves the new time and compares.
 * Trouble with the record is logged and at worst costs an extra request, whereas a failed fetch is
 * returned to the caller. A result that is not outdated can therefore also mean that nobody asked.
 */
#include "cli/pkg/components/update_check.h"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "api/pkg/cliutil/fedcreds/rfc3339.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "fendral/errors/wrapper.h"
#include "pkg/netconn/http_client.h"
#include "pkg/protojson/read.h"
#include "pkg/strutil/quote.h"

namespace cli::components {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;

constexpr auto kConnectTimeout = std::chrono::seconds(10);
// A version text is a few dozen bytes; a longer answer is no version.
constexpr size_t kMaxVersionReply = 4096;

std::string Trim(const std::string& s) {
  const char* ws = " \t\n\r\v\f";
  size_t b = s.find_first_not_of(ws);
  // Text of whitespace alone leaves here, as substr would throw on npos. Past this point at least
  // one character remains: " 0.1.0\n" has its first at 1 and its last at 5, which gives a length
  // of 5.
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

Result<version::SemVer> DoPerformCheck(const pkg::context::Context& ctx, const std::string& update_source) {
  std::string url = update_source + "/release/stable";
  // Parsed ahead of the request so that a malformed source is reported as such, without the "api
  // call" prefix that request failures carry.
  if (auto parsed = pkg::netconn::ParseURL(url); !parsed.ok()) return parsed.error();
  auto resp = pkg::netconn::HttpGet(ctx, url, {.connect_timeout = kConnectTimeout, .max_body = kMaxVersionReply});
  if (!resp.ok()) return fendral::errors::WithMessage(resp.error(), "api call");
  if (resp->status != 200) {
    return fendral::errors::New("error making a request",
                                {api::log::String("url", url), api::log::String("status", resp->status_text),
                                 api::log::String("body", resp->body)});
  }
  // Takes off surrounding whitespace, such as a final newline, so "0.123.0\n" is parsed as
  // 0.123.0.
  std::string text = Trim(resp->body);
  version::SemVer latest;
  if (!version::ParseSemVer(text, &latest)) {
    return fendral::errors::Newf("the latest version {} is not a semantic version", pkg::strutil::Quote(text));
  }
  return latest;
}

}  // namespace

bool Cache::ShouldCheckVersion(const pkg::clock::Clock& clock) const {
  // The comparison is strict: exactly 24 hours after the last check, none is due yet. A timestamp
  // ahead of the clock also counts as fresh, and stays so until a day past it.
  return CheckTimestamp + kUpdateInterval < clock.Now();
}

namespace {

std::string Encode(const Cache& cache) {
  return nlohmann::json{{"check-timestamp", api::cliutil::fedcreds::FormatRFC3339UTC(cache.CheckTimestamp)}}.dump();
}

}  // namespace

void Cache::Save(const api::log::Logger& logger, const config::Loader& loader) const {
  if (Error err = loader.SaveFile(kUpdateCheckFile, Encode(*this), kUpdateCheckKind)) {
    // A lost write only means that the next check finds the old time and asks again, so the caller
    // is not told.
    logger.Debug("unable to write update-check file", {api::log::Err(err)});
  }
}

// Takes no lock itself; PerformCheck holds the read lock around the call.
pkg::clock::Time ReadCache(const api::log::Logger& logger, const config::Loader& loader) {
  auto bytes = loader.LoadFile(kUpdateCheckFile);
  if (!bytes.ok()) {
    logger.Debug("unable to read update-check cache file", {api::log::Err(bytes.error())});
    return {};
  }
  auto j = pkg::protojson::Read<nlohmann::json>(*bytes);
  // Stays empty for a record of the wrong shape, which sets it apart from a valid record that
  // merely has no time.
  std::optional<pkg::clock::Time> t;
  if (j.ok() && j->is_object()) {
    auto it = j->find("check-timestamp");
    if (it == j->end() || it->is_null()) {
      // A missing or null timestamp is a readable record of no check: it gives the same zero time
      // as a malformed one, without the error in the log.
      t = pkg::clock::Time{};
    } else if (it->is_string()) {
      t = api::cliutil::fedcreds::ParseRFC3339(it->get<std::string>());
    }
  }
  if (!t) {
    logger.Debug("unable to unmarshal update-check cache file",
                 {api::log::Err(j.ok() ? fendral::errors::Plain("malformed update-check record") : j.error())});
    return {};
  }
  logger.Debug("Update cache read",
               {api::log::Json("cache", {{"check-timestamp", api::cliutil::fedcreds::FormatRFC3339UTC(*t)}})});
  return *t;
}

// Ask Outdated() first. Calling this on any other result ends the process rather than handing out
// an empty version.
const std::string& CheckResult::NewVersion() const {
  if (!outdated_) {
    std::fprintf(stderr, "current version is not outdated\n");
    std::abort();
  }
  return version_;
}

std::string DownloadPath(const std::string& update_source, const std::string& version, const std::string& os,
                         const std::string& arch) {
  // With the program name oru, source S, version 0.123.0, os "windows" and arch "amd64", the
  // result is "S/release/0.123.0/windows/amd64/oru.exe".
  std::string bin = buildtype::GetParams().BinName;
  if (os == "windows") bin += ".exe";
  return fmt::format("{}/release/{}/{}/{}/{}", update_source, version, os, arch, bin);
}

Result<CheckResult> PerformCheck(const pkg::context::Context& ctx, const api::log::Logger& logger,
                                 const config::Loader& loader, const std::string& update_source, bool force,
                                 const pkg::clock::Clock& clock, const version::SemVer& current) {
  Cache cache;
  {
    // Lives to the end of this block, before Save locks the record for writing. Two checks at once
    // may both find the record due and both ask; the lock keeps the record whole, not the requests
    // single.
    auto lock = loader.LockFile(kUpdateCheckFile, /*for_write=*/false, kUpdateCheckKind);
    cache.Put(ReadCache(logger, loader));
    if (!force && !cache.ShouldCheckVersion(clock)) {
      logger.Debug("Update check cached.",
                   {api::log::String("last_update_check",
                                     api::cliutil::fedcreds::FormatRFC3339UTC(cache.CheckTimestamp))});
      // The record holds a time and no version, so a newer release seen by an earlier check is not
      // reported again here.
      return CheckResult{};
    }
  }
  logger.Debug("Update check started.");
  auto latest = DoPerformCheck(ctx, update_source);
  // Renewed whatever the fetch gave: a failed fetch counts as a check too,
  // and the next one waits a day.
  cache.Put(clock.Now());
  cache.Save(logger, loader);
  if (!latest.ok()) {
    logger.Debug("Failed to perform update check", {api::log::Err(latest.error())});
    return fendral::errors::WithMessage(latest.error(), "perform version check");
  }
  // Strictly greater: a tie, or a running version ahead of the published one, is up to date.
  if (version::Compare(latest.value(), current) > 0) {
    logger.Debug("Update check finished. Current version is outdated.");
    std::string text = latest->String();
    return CheckResult(text, DownloadPath(update_source, text, "linux", "amd64"));
  }
  logger.Debug("Update check finished. Current version is up to date.");
  return CheckResult{};
}

Result<CheckResult> Check(const pkg::context::Context& ctx, const api::log::Logger& logger,
                          const config::Loader& loader, const std::string& update_source, bool force) {
  return PerformCheck(ctx, logger, loader, update_source, force, pkg::clock::RealClock::Instance(),
                      version::Semantic());
}

}  // namespace cli::components
