#include "cli/pkg/logging/logging.h"

#include <fmt/format.h>
#include <algorithm>
#include <csignal>

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/encoder/visible_text.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/interrupt/interrupt.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/quote.h"
#include "sdk/gen/logreading/logreading.h"
#include "sdk/pkg/grpcclient/page_walk.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/logging/v1/log_reading_service.oru.pb.h"

namespace cli::logging {

namespace {

namespace lg = ::zarvok::cloud::logging::v1;
using fendral::errors::Error;
using framework::clierrors::New;

constexpr char kTimeFormats[] =
    "in HH:MM:SS format or RFC-3339, or duration since now. Examples: '15:04:05', '2006-01-02T15:04:05Z', '2h', "
    "'3h30m ago'";
// The pause of a follow cycle whose page held fewer entries than the limit.
constexpr std::chrono::seconds kFollowPause{1};
constexpr char kReadMethod[] = "zarvok.cloud.logging.v1.LogReadingService.Read";

encoder::Value EntryList(std::vector<encoder::MessagePtr> entries) {
  return encoder::Value::List(lg::LogEntry::descriptor(), std::move(entries));
}

// The page's entries as pointers the result can hold.
std::vector<encoder::MessagePtr> EntriesOf(const std::shared_ptr<const lg::ReadResponse>& page, size_t from,
                                           size_t to) {
  std::vector<encoder::MessagePtr> out;
  out.reserve(to - from);
  for (size_t i = from; i < to; ++i) {
    // Aliases the page, which stays alive as long as any of its entries.
    out.emplace_back(page, &page->entries(static_cast<int>(i)));
  }
  return out;
}

// Writes one page to standard output in the profile's format, nothing added.
// In yaml the pages printed one after another make one list, which the "[]"
// of an empty page would break: that page adds nothing.
Error PrintPage(const framework::Context& ctx, framework::Deps& deps, std::vector<encoder::MessagePtr> entries) {
  if (entries.empty() && deps.OutputFormat() == encoder::kFormatYAML) return nullptr;
  auto bytes = deps.Encode(ctx, EntryList(std::move(entries)));
  if (!bytes.ok()) return framework::clierrors::WithMessage(bytes.error(), "result encode failed");
  if (Error err = deps.Stdout().Write(*bytes)) return framework::clierrors::WithMessage(err, "output write failed");
  return nullptr;
}

// The timestamp of the page's last entry plus one microsecond, or `since`
// unchanged for an empty page.
void MoveSince(const lg::ReadResponse& page, std::optional<google::protobuf::Timestamp>& since) {
  if (page.entries().empty()) return;
  const auto& last = page.entries(page.entries_size() - 1).timestamp();
  int64_t seconds = last.seconds();
  int64_t nanos = int64_t{last.nanos()} + 1000;
  seconds += nanos / 1000000000;
  nanos %= 1000000000;
  google::protobuf::Timestamp moved;
  moved.set_seconds(seconds);
  moved.set_nanos(static_cast<int32_t>(nanos));
  since = moved;
}

}  // namespace

void LogsListCmd::BindFlags(pkg::cmdline::FlagSet& fs) {
  fs_ = &fs;
  fs.Int64(&Limit, "limit", "", kUnsetLimit, "The maximum number of items to list.");
  flags::TimestampVar(fs, flags::MessageSlot::Of(&since_), "since", nullptr,
                      fmt::format("Show logs since this time {}", kTimeFormats));
  flags::TimestampVar(fs, flags::MessageSlot::Of(&until_), "until", nullptr,
                      fmt::format("Show logs until this time {}", kTimeFormats));
  fs.Bool(&follow_, "follow", "f", false, "Output logs as they arrive");
  fs.StringSlice(&levels_, "levels", "", {}, "Show logs with these levels (comma-separated)");
  // The levels are read whole before anything is looked up.
  fs.AddCheck([this] { return ParseLevels(levels_).error(); });
  pkg::cmdline::MarkText(*fs.String(&Filter, "filter", "", "", "Use this filter"));
  flags::CommandLineFlags binder(fs);
  flags::StrictByteSizeVar(binder, &MaxResponseSize, "max-response-size", kDefaultMaxResponseSize,
                           "Specifies the maximum response size in bytes. You can also use M and T suffixes to specify "
                           "MiB or TiB respectively. Default is 3.5 MiB.");
}

namespace {

lg::ReadRequest CriteriaRequest(const cmdcommon::LoggingData& selection,
                                const std::optional<google::protobuf::Timestamp>& since,
                                const std::optional<google::protobuf::Timestamp>& until,
                                const std::vector<int>& levels, int64_t page_size, int64_t max_response_size) {
  lg::ReadRequest request;
  lg::Criteria& c = *request.mutable_criteria();
  c.set_log_group_id(selection.GroupID);
  for (const auto& t : selection.ResourceTypes) c.add_resource_types(t);
  for (const auto& id : selection.ResourceIDs) c.add_resource_ids(id);
  for (const auto& s : selection.StreamNames) c.add_stream_names(s);
  c.set_filter(selection.Filter);
  if (since) *c.mutable_since() = *since;
  if (until) *c.mutable_until() = *until;
  for (int level : levels) c.add_levels(static_cast<lg::LogLevel::Level>(level));
  c.set_page_size(page_size);
  c.set_max_response_size(max_response_size);
  return request;
}


}  // namespace

Result<std::vector<int>> ParseLevels(const std::vector<std::string>& names) {
  std::vector<int> out;
  const auto* levels = lg::LogLevel::Level_descriptor();
  for (const auto& name : names) {
    std::string upper = pkg::strutil::ToUpper(name);
    const auto* value = levels->FindValueByName(upper);
    if (value == nullptr) return framework::clierrors::Newf("Unknown level: {}", pkg::strutil::Quote(name));
    out.push_back(value->number());
  }
  return out;
}

Result<encoder::Value> LogsListCmd::ListLog(const framework::Context& ctx, framework::Deps& deps,
                                            const SelectionSource& source) {
  ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
  const bool follow_given = fs_->Changed("follow");
  const bool since_given = fs_->Changed("since");
  const bool until_given = fs_->Changed("until");
  const bool forward = since_given && !until_given;
  const bool streaming =
      forward && (config.OutputFormat == encoder::kFormatText || config.OutputFormat == encoder::kFormatYAML);
  if (follow_given && (since_given || until_given)) {
    return New("since and until flags are incompatible with follow flag");
  }
  if (Limit < 1) return fendral::errors::Plain("limit must be positive");
  ORU_ASSIGN_OR_RETURN(proto_levels_, ParseLevels(levels_));
  ORU_ASSIGN_OR_RETURN(Selection selection, source());
  if (selection == nullptr) selection = std::make_shared<cmdcommon::LoggingData>();
  if (follow_) return Follow(ctx, deps, source, std::move(selection));
  ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
  auto client = sdk->LogReading().LogReadingService();

  int64_t remaining = (Limit == kUnsetLimit && !streaming) ? kMaxPageSize : Limit;
  int64_t page_size = std::min(remaining, kMaxPageSize);
  std::vector<encoder::MessagePtr> gathered;
  std::string token;
  sdk::grpcclient::PageWalk walk(kReadMethod);
  bool printed = false;  // a page went out while reading
  while (remaining > 0) {
    page_size = std::min(page_size, remaining);
    lg::ReadRequest request;
    if (!token.empty()) {
      request.set_page_token(token);
    } else {
      request = CriteriaRequest(*selection, since_, until_, proto_levels_, page_size, MaxResponseSize);
    }
    ORU_ASSIGN_OR_RETURN(lg::ReadResponse read, client.Read(ctx, request));
    auto page = std::make_shared<const lg::ReadResponse>(std::move(read));
    token = forward ? page->next_page_token() : page->previous_page_token();
    ORU_RETURN_IF_ERROR(walk.Follow(token));
    // A later page read by token comes in the first page's size: only the
    // entries still wanted are kept, those next to the ones gathered.
    const size_t n = static_cast<size_t>(page->entries_size());
    const size_t keep = std::min(n, static_cast<size_t>(remaining));
    std::vector<encoder::MessagePtr> entries =
        forward ? EntriesOf(page, 0, keep) : EntriesOf(page, n - keep, n);
    remaining -= static_cast<int64_t>(keep);
    if (streaming) {
      // The last page is the result; the ones before it are printed now. An
      // empty last page after printed ones ends the yaml list as it stands.
      if (token.empty()) {
        if (entries.empty() && printed && config.OutputFormat == encoder::kFormatYAML) return encoder::Value();
        return EntryList(std::move(entries));
      }
      printed = printed || !entries.empty();
      ORU_RETURN_IF_ERROR(PrintPage(ctx, deps, std::move(entries)));
      continue;
    }
    if (forward) {
      gathered.insert(gathered.end(), entries.begin(), entries.end());
    } else {
      gathered.insert(gathered.begin(), entries.begin(), entries.end());
    }
    if (token.empty()) break;
  }
  return EntryList(std::move(gathered));
}

Result<encoder::Value> LogsListCmd::Follow(const framework::Context& parent, framework::Deps& deps,
                                           const SelectionSource& source, Selection selection) {
  ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(parent));
  auto client = sdk->LogReading().LogReadingService();
  // The first Ctrl-C ends following through the context; a second one ends
  // the process.
  auto [ctx, cancel] = parent.WithCancel();
  pkg::interrupt::CancelOnInterrupt(cancel, {SIGINT});

  ORU_ASSIGN_OR_RETURN(lg::ReadResponse page,
                       client.Read(ctx, CriteriaRequest(*selection, std::nullopt, until_, proto_levels_, kMaxPageSize,
                                                        MaxResponseSize)));
  MoveSince(page, since_);
  std::string asked;  // the token the last page was read with
  while (true) {
    const std::string token = page.next_page_token();
    if (ctx.Done()) return encoder::Value();
    // A page that hands back the token it was read with brought nothing
    // new, full or not: the next read waits as after a short page.
    const bool again = !token.empty() && token == asked;
    // A wait cut short by the context ends following as the check above
    // does, rather than sending a read that could only fail.
    if ((page.entries_size() < Limit || again) && !ctx.Sleep(kFollowPause)) continue;
    ORU_ASSIGN_OR_RETURN(Selection next, source());
    if (next != nullptr) selection = std::move(next);
    lg::ReadRequest request;
    if (!token.empty()) {
      request.set_page_token(token);
    } else {
      request = CriteriaRequest(*selection, since_, until_, proto_levels_, kMaxPageSize, MaxResponseSize);
    }
    asked = token;
    ORU_ASSIGN_OR_RETURN(page, client.Read(ctx, request));
    MoveSince(page, since_);
    auto held = std::make_shared<const lg::ReadResponse>(page);
    ORU_RETURN_IF_ERROR(PrintPage(ctx, deps, EntriesOf(held, 0, static_cast<size_t>(held->entries_size()))));
  }
}

std::string FormatLogEntries(const std::vector<encoder::MessagePtr>& entries) {
  std::string out;
  for (const auto& m : entries) {
    const auto& e = static_cast<const lg::LogEntry&>(*m);
    const std::string t = e.has_timestamp() ? encoder::PrintTimestamp(e.timestamp()) : "";
    const std::string level = e.level() == lg::LogLevel::LEVEL_UNSPECIFIED ? "" : lg::LogLevel::Level_Name(e.level());
    const std::string line = fmt::format("{} {:>5} {}", t, level, e.message());
    const std::string indent = "\n" + std::string(t.size() + 7, ' ');
    // Every CR and LF starts an indented line; the other controls are shown.
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
      if (i < line.size() && line[i] != '\r' && line[i] != '\n') continue;
      out += encoder::VisibleText(std::string_view(line).substr(start, i - start));
      if (i < line.size()) out += indent;
      start = i + 1;
    }
    out += '\n';
  }
  return out;
}

void RegisterLogEntryTextEncoder() {
  // Keyed by name: nothing of the logging schema is touched at start-up.
  encoder::MustRegisterTextEncoderFunc(
      "[]*zarvok.cloud.logging.v1.LogEntry",
      [](const encoder::Value& v) -> Result<std::string> { return FormatLogEntries(v.messages()); });
}

}  // namespace cli::logging
