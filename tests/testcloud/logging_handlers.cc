/*
 * Keeps log entries and log events in memory and answers the logging services from them, while the
 * log groups themselves live in the cloud's store. Writes check the group against the store and
 * append under the mutex; reads filter and sort what was kept, cut out a page and remember its
 * neighbours as cursors behind generated tokens. Default groups are made lazily, one per folder,
 * whenever a group method is called or entries are read or written. The handlers own the shared
 * state, so it lasts as long as they stay installed.
 */
#include "tests/testcloud/logging_handlers.h"

#include <google/protobuf/util/time_util.h>

#include <algorithm>
#include <cstdint>

#include "pkg/protoregistry/registry.h"
#include "tests/testcloud/fields.h"
#include "tests/testcloud/handler_sets.h"
#include "zarvok/cloud/logging/v1/log_group_service.pb.h"
#include "zarvok/cloud/logging/v1/log_ingestion_service.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace tests::testcloud {

namespace logging = ::zarvok::cloud::logging::v1;
namespace logs = ::zarvok::cloud::logs::v1;
using google::protobuf::util::TimeUtil;

namespace {

constexpr char kGroups[] = "zarvok.cloud.logging.v1.LogGroupService";
constexpr char kFolders[] = "zarvok.cloud.resourcemanager.v1.FolderService";
// Used both to name a group made for a folder and to find it again when a write names only the
// folder, so the two uses have to agree.
constexpr char kDefaultName[] = "default";
// The page size of a read that names none.
constexpr size_t kDefaultPageSize = 100;

std::string Path(const std::string& service, const std::string& method) { return "/" + service + "/" + method; }

grpc::Status NotFound(const std::string& what) { return {grpc::StatusCode::NOT_FOUND, what + " not found"}; }

// An empty list sets no limit, which is how an unset repeated criterion reads.
template <typename List, typename Value>
bool AllowedBy(const List& allowed, const Value& v) {
  return allowed.empty() || std::find(allowed.begin(), allowed.end(), v) != allowed.end();
}

}  // namespace

std::shared_ptr<LoggingHandlers> LoggingHandlers::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().logging) return kept;
  // The calls below use shared_from_this(), which needs a shared_ptr that already owns the object.
  std::shared_ptr<LoggingHandlers> state(new LoggingHandlers(cloud));
  state->InstallDefaultGroups();
  state->InstallReading();
  state->InstallIngestion();
  state->InstallGroupFacts();
  state->InstallEvents();
  return state;
}

// Depends on the folder id alone, so it can be worked out before the group exists: folder "f1"
// gives "default-group-f1".
std::string LoggingHandlers::DefaultGroupID(const std::string& folder_id) { return "default-group-" + folder_id; }

void LoggingHandlers::AddEntries(const std::string& group_id, const std::vector<LogEntry>& entries) {
  std::lock_guard lock(mu_);
  auto& kept = entries_[group_id];
  // Entries are kept as given: unlike the Write handler, this checks no group, assigns no uid and
  // fills in no defaults.
  kept.insert(kept.end(), entries.begin(), entries.end());
}

std::vector<LoggingHandlers::LogEntry> LoggingHandlers::Entries(const std::string& group_id) const {
  std::lock_guard lock(mu_);
  // Looks up without inserting, because Read takes a key in entries_ as a sign that the group is
  // known. The caller gets a copy, in order of arrival.
  auto it = entries_.find(group_id);
  return it == entries_.end() ? std::vector<LogEntry>{} : it->second;
}

std::vector<LoggingHandlers::LogEvent> LoggingHandlers::Events(const std::string& group_id,
                                                               const std::string& stream_name) const {
  std::lock_guard lock(mu_);
  // Events are kept apart from entries, so they show up neither in LogReadingService reads nor in
  // the group's statistics.
  auto it = events_.find({group_id, stream_name});
  return it == events_.end() ? std::vector<LogEvent>{} : it->second;
}

void LoggingHandlers::EnsureDefaultGroups() {
  // The lock makes the check and the creation one step, so two calls at once cannot both make a
  // folder's group. Read and Write call this before they lock mu_ themselves.
  std::lock_guard lock(mu_);
  for (const auto& stored : cloud_.Stored(kFolders)) {
    zarvok::cloud::resourcemanager::v1::Folder folder;
    folder.CopyFrom(*stored);
    if (!defaulted_folders_.insert(folder.id()).second) continue;
    // Made once: a default group deleted later stays deleted.
    auto group = std::make_unique<logging::LogGroup>();
    group->set_id(DefaultGroupID(folder.id()));
    group->set_folder_id(folder.id());
    group->set_cloud_id(folder.cloud_id());
    group->set_name(kDefaultName);
    group->set_status(logging::LogGroup::ACTIVE);
    *group->mutable_created_at() = TimeUtil::GetCurrentTime();
    cloud_.Put(kGroups, std::move(group));
  }
}

// Asks the store and not entries_, so a group that only has entries added by AddEntries does not
// exist here.
bool LoggingHandlers::GroupExists(const std::string& id) const { return cloud_.Find(kGroups, id) != nullptr; }

std::string LoggingHandlers::GroupNamed(const std::string& folder_id, const std::string& name) const {
  // The first match in the store's order wins, and an empty string means there is none.
  for (const auto& g : cloud_.Stored(kGroups)) {
    if (StringField(*g, "folder_id") == folder_id && StringField(*g, "name") == name) return StringField(*g, "id");
  }
  return "";
}

void LoggingHandlers::InstallDefaultGroups() {
  auto self = shared_from_this();
  const auto* service = pkg::protoregistry::FindServiceByName(kGroups);
  // Folders can appear at any time, so every method of the group service gets the hook that
  // catches up on them. If the registry does not know the service, no hook is set.
  for (int i = 0; service != nullptr && i < service->method_count(); ++i) {
    cloud_.SetHook(Path(kGroups, service->method(i)->name()),
                   [self](const RecordedCall&) { self->EnsureDefaultGroups(); });
  }
}

// The caller must hold mu_ for as long as it uses the result: the pointers lead into entries_, and
// an append may move what they point to.
std::vector<const LoggingHandlers::LogEntry*> LoggingHandlers::Selected(const logging::Criteria& c) const {
  std::vector<const LogEntry*> out;
  auto it = entries_.find(c.log_group_id());
  if (it == entries_.end()) return out;
  for (const auto& e : it->second) {
    // Both ends are inclusive: an entry stamped exactly at since or until is kept.
    if (c.has_since() && e.timestamp() < c.since()) continue;
    if (c.has_until() && e.timestamp() > c.until()) continue;
    if (!AllowedBy(c.levels(), static_cast<int>(e.level())) || !AllowedBy(c.resource_types(), e.resource().type()) ||
        !AllowedBy(c.resource_ids(), e.resource().id()) || !AllowedBy(c.stream_names(), e.stream_name())) {
      continue;
    }
    out.push_back(&e);
  }
  // A stable sort keeps entries of equal time in order of arrival, so that positions held in
  // cursors mean the same entries on the next read.
  std::stable_sort(out.begin(), out.end(),
                   [](const LogEntry* a, const LogEntry* b) { return a->timestamp() < b->timestamp(); });
  return out;
}

void LoggingHandlers::InstallReading() {
  auto self = shared_from_this();
  // The filter expression is not evaluated; every other criterion is.
  cloud_.SetHandler("/zarvok.cloud.logging.v1.LogReadingService/Read", [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<logging::ReadRequest>(call.request());
    // Has to come before the lock below, as it takes mu_ itself.
    self->EnsureDefaultGroups();
    std::lock_guard lock(self->mu_);
    // The edge of a cursor is a position in the selected list: the first index of the page when
    // going forward, one past its last when going back.
    Cursor at;
    // Criteria win over a page token sent along with them. With neither, the empty token is looked
    // up like any other.
    if (req.has_criteria()) {
      at.criteria = req.criteria();
      // Forward from a start time alone; otherwise the newest page first.
      at.forward = at.criteria.has_since() && !at.criteria.has_until();
      // SIZE_MAX means the end of the list, whose length is not known yet; the min below brings it
      // down to n.
      at.edge = at.forward ? 0 : SIZE_MAX;
    } else if (auto it = self->cursors_.find(req.page_token()); it != self->cursors_.end()) {
      at = it->second;
    } else {
      return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unknown page token \"" + req.page_token() + "\"");
    }
    const std::string& group = at.criteria.log_group_id();
    // Entries alone are enough, so a group filled through AddEntries can be read without being in
    // the store.
    if (!self->entries_.count(group) && !self->GroupExists(group)) return NotFound("Log group " + group);
    // Selected anew for each page, so entries that arrived after the token was made are included.
    // One with an earlier time shifts the positions after it.
    const auto selected = self->Selected(at.criteria);
    const size_t n = selected.size();
    const size_t size = at.criteria.page_size() > 0 ? static_cast<size_t>(at.criteria.page_size()) : kDefaultPageSize;
    const size_t edge = std::min(at.edge, n);
    // With 250 entries and size 100, a read without a start time gives 150 to 250. Its previous
    // token holds edge 150 and gives 50 to 150, and the next one back holds edge 50 and gives 0 to
    // 50.
    const size_t lo = at.forward ? edge : (edge > size ? edge - size : 0);
    const size_t hi = at.forward ? std::min(n, edge + size) : edge;
    logging::ReadResponse out;
    out.set_log_group_id(group);
    for (size_t i = lo; i < hi; ++i) *out.add_entries() = *selected[i];
    // Cursors stay after use, so a token can be read again. next_ also numbers entry uids and
    // event tokens, so the numbers are unique but may have gaps.
    auto token = [&](size_t edge, bool forward) {
      const std::string t = "read-" + std::to_string(self->next_++);
      self->cursors_[t] = Cursor{at.criteria, edge, forward};
      return t;
    };
    // A token is made only where entries remain on that side, so a page that reaches the end has
    // no next token.
    if (hi < n) out.set_next_page_token(token(hi, true));
    if (lo > 0) out.set_previous_page_token(token(lo, false));
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
}

void LoggingHandlers::InstallIngestion() {
  auto self = shared_from_this();
  cloud_.SetHandler("/zarvok.cloud.logging.v1.LogIngestionService/Write",
                    [self](const RecordedCall& call, Reply& reply) {
                      const auto req = RequestAs<logging::WriteRequest>(call.request());
                      self->EnsureDefaultGroups();
                      std::string group;
                      if (req.destination().has_folder_id()) {
                        // EnsureDefaultGroups makes a folder's group only once, so a write to a
                        // folder whose default group was deleted ends in NOT_FOUND.
                        group = self->GroupNamed(req.destination().folder_id(), kDefaultName);
                        if (group.empty())
                          return NotFound("Default log group of folder " + req.destination().folder_id());
                      } else {
                        group = req.destination().log_group_id();
                        if (!self->GroupExists(group)) return NotFound("Log group " + group);
                      }
                      logging::WriteResponse out;
                      std::lock_guard lock(self->mu_);
                      // Entries succeed or fail one by one and the call itself stays OK. If the
                      // second of three has no timestamp, errors holds key 1 and the other two are
                      // stored.
                      for (int i = 0; i < req.entries_size(); ++i) {
                        const auto& in = req.entries(i);
                        if (!in.has_timestamp()) {
                          auto& failed = (*out.mutable_errors())[i];
                          failed.set_code(static_cast<int>(grpc::StatusCode::INVALID_ARGUMENT));
                          failed.set_message("timestamp is required");
                          continue;
                        }
                        LogEntry e;
                        CopySameNamedFields(in, &e);
                        e.set_uid("entry-" + std::to_string(self->next_++));
                        // The request's resource applies to the whole batch and replaces whatever
                        // the copy above put there.
                        if (req.has_resource()) *e.mutable_resource() = req.resource();
                        // Defaults fill only what the entry left out, so they must come after the
                        // copy. The level stays unspecified if the defaults name none.
                        if (e.level() == logging::LogLevel::LEVEL_UNSPECIFIED) e.set_level(req.defaults().level());
                        if (!e.has_json_payload() && req.defaults().has_json_payload()) {
                          *e.mutable_json_payload() = req.defaults().json_payload();
                        }
                        if (e.stream_name().empty()) e.set_stream_name(req.defaults().stream_name());
                        *e.mutable_ingested_at() = TimeUtil::GetCurrentTime();
                        *e.mutable_saved_at() = e.ingested_at();
                        // Entries are appended in request order and not by time; Selected sorts
                        // them when they are read.
                        self->entries_[group].push_back(std::move(e));
                      }
                      reply.Add()->CopyFrom(out);
                      return grpc::Status::OK;
                    });
}

void LoggingHandlers::InstallGroupFacts() {
  auto self = shared_from_this();
  cloud_.SetHandler(Path(kGroups, "Stats"), [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<logging::GetLogGroupStatsRequest>(call.request());
    if (!self->GroupExists(req.log_group_id())) return NotFound("Log group " + req.log_group_id());
    logging::GetLogGroupStatsResponse out;
    out.set_log_group_id(req.log_group_id());
    // Entries takes the lock and returns a copy, so this handler works without holding mu_.
    for (const auto& e : self->Entries(req.log_group_id())) {
      out.set_records(out.records() + 1);
      // The size counted is that of the serialized entry, including the uid and times added on
      // ingestion.
      out.set_bytes(out.bytes() + static_cast<int64_t>(e.ByteSizeLong()));
    }
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
  // The resources the group's entries came from, by type in order of first
  // appearance.
  cloud_.SetHandler(Path(kGroups, "ListResources"), [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<logging::ListResourcesRequest>(call.request());
    if (!self->GroupExists(req.log_group_id())) return NotFound("Log group " + req.log_group_id());
    logging::ListResourcesResponse out;
    for (const auto& e : self->Entries(req.log_group_id())) {
      if (!e.has_resource() || (!req.type().empty() && e.resource().type() != req.type())) continue;
      logging::LogGroupResource* kind = nullptr;
      // Entries of (vm, a), (db, x), (vm, b) and (vm, a) give vm with a and b, then db with x.
      for (auto& r : *out.mutable_resources()) {
        if (r.type() == e.resource().type()) kind = &r;
      }
      if (kind == nullptr) {
        kind = out.add_resources();
        kind->set_type(e.resource().type());
      }
      if (std::find(kind->ids().begin(), kind->ids().end(), e.resource().id()) == kind->ids().end()) {
        kind->add_ids(e.resource().id());
      }
    }
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
}

void LoggingHandlers::InstallEvents() {
  auto self = shared_from_this();
  const std::string service = "zarvok.cloud.logs.v1.LogEventService";
  cloud_.SetHandler(Path(service, "Write"), [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<logs::WriteLogEventsRequest>(call.request());
    if (!self->GroupExists(req.log_group_id())) return NotFound("Log group " + req.log_group_id());
    std::lock_guard lock(self->mu_);
    // The group was checked before the lock, but the stream needs no check: its first write
    // creates it.
    auto& kept = self->events_[{req.log_group_id(), req.stream_name()}];
    for (const auto& in : req.events()) {
      LogEvent e;
      e.set_log_group_id(req.log_group_id());
      e.set_stream_name(req.stream_name());
      *e.mutable_created_at() = in.created_at();
      e.set_message(in.message());
      *e.mutable_ingested_at() = TimeUtil::GetCurrentTime();
      *e.mutable_saved_at() = e.ingested_at();
      kept.push_back(std::move(e));
    }
    reply.Add()->CopyFrom(logs::WriteLogEventsResponse());
    return grpc::Status::OK;
  });
  // Oldest first, forward from the first read's start.
  cloud_.SetHandler(Path(service, "Read"), [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<logs::ReadLogEventsRequest>(call.request());
    std::lock_guard lock(self->mu_);
    size_t from = 0;
    if (req.has_page_token()) {
      auto it = self->event_cursors_.find(req.page_token());
      if (it == self->event_cursors_.end()) {
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unknown page token \"" + req.page_token() + "\"");
      }
      from = it->second.second;
      // The new page size has to be read before req is replaced by the saved request. From the new
      // request only the token and this size count; the criteria, group and stream come from the
      // first read.
      const int64_t size = req.page_size();
      req = it->second.first;
      // Changes the copy and not the saved cursor, but tokens made below carry the new size on.
      if (size > 0) req.set_page_size(size);
    }
    std::vector<const LogEvent*> selected;
    // An unknown group or stream comes out as an empty page, not as an error.
    for (const auto& e : self->events_[{req.log_group_id(), req.stream_name()}]) {
      if (req.criteria().has_since() && e.created_at() < req.criteria().since()) continue;
      if (req.criteria().has_until() && e.created_at() > req.criteria().until()) continue;
      selected.push_back(&e);
    }
    std::stable_sort(selected.begin(), selected.end(),
                     [](const LogEvent* a, const LogEvent* b) { return a->created_at() < b->created_at(); });
    const size_t size = req.page_size() > 0 ? static_cast<size_t>(req.page_size()) : kDefaultPageSize;
    // With 250 events and size 100, the pages are 0 to 100, 100 to 200 and 200 to 250. The last
    // has no next token, and its previous token holds offset 100.
    const size_t to = std::min(selected.size(), from + size);
    logs::ReadLogEventsResponse out;
    for (size_t i = std::min(from, to); i < to; ++i) *out.add_log_events() = *selected[i];
    auto token = [&](size_t offset) {
      const std::string t = "events-" + std::to_string(self->next_++);
      // Saves the whole request with the offset, so a later read needs nothing but the token.
      self->event_cursors_[t] = {req, offset};
      return t;
    };
    if (to < selected.size()) out.set_next_page_token(token(to));
    // The offset is unsigned, so it is held at 0 when less than a full page lies before this one.
    if (from > 0) out.set_previous_page_token(token(from > size ? from - size : 0));
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
}

}  // namespace tests::testcloud
