// The logging services beyond plain CRUD, as the test cloud keeps them: a
// log group named "default" in every folder the cloud knows, entries read a
// page at a time (oldest first within a page, with next and previous page
// tokens) and written through the ingestion service, a group's statistics
// and resources, and the text events of the log events service. Log groups,
// sinks and exports themselves are the store's; the default groups are made
// by hooks on the log group service's methods, which take those methods'
// one hook each.
//
//   auto logging = tests::testcloud::LoggingHandlers::Install(*cloud);
//   logging->AddEntries(group_id, {entry});
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/logging/v1/log_reading_service.pb.h"
#include "zarvok/cloud/logs/v1/log_event_service.pb.h"

namespace tests::testcloud {

class LoggingHandlers : public std::enable_shared_from_this<LoggingHandlers> {
 public:
  using LogEntry = ::zarvok::cloud::logging::v1::LogEntry;
  using LogEvent = ::zarvok::cloud::logs::v1::LogEvent;

  static std::shared_ptr<LoggingHandlers> Install(TestCloud& cloud);

  // The id of the "default" log group the cloud makes for a folder.
  static std::string DefaultGroupID(const std::string& folder_id);
  // Entries of a group, as if written; Read orders them by timestamp.
  void AddEntries(const std::string& group_id, const std::vector<LogEntry>& entries);
  std::vector<LogEntry> Entries(const std::string& group_id) const;
  std::vector<LogEvent> Events(const std::string& group_id, const std::string& stream_name) const;

 private:
  // Where a page token leads: the criteria of the first read and the edge of
  // the next page, read forward from it or backward to it.
  struct Cursor {
    ::zarvok::cloud::logging::v1::Criteria criteria;
    size_t edge = 0;
    bool forward = true;
  };

  explicit LoggingHandlers(TestCloud& cloud) : cloud_(cloud) {}
  void InstallDefaultGroups();
  void InstallReading();
  void InstallIngestion();
  void InstallGroupFacts();
  void InstallEvents();
  // Makes the missing default groups of the folders the store holds.
  void EnsureDefaultGroups();
  // The stored log groups of that id, or named `name` in a folder.
  bool GroupExists(const std::string& id) const;
  std::string GroupNamed(const std::string& folder_id, const std::string& name) const;
  // The group's entries that the criteria select, oldest first; mu_ is held.
  std::vector<const LogEntry*> Selected(const ::zarvok::cloud::logging::v1::Criteria& criteria) const;

  TestCloud& cloud_;
  mutable std::mutex mu_;
  std::set<std::string> defaulted_folders_;
  std::map<std::string, std::vector<LogEntry>> entries_;                         // by group id
  std::map<std::string, Cursor> cursors_;                                        // by page token
  std::map<std::pair<std::string, std::string>, std::vector<LogEvent>> events_;  // by group and stream
  // Where an events page token leads: the first read and the next offset.
  std::map<std::string, std::pair<::zarvok::cloud::logs::v1::ReadLogEventsRequest, size_t>> event_cursors_;
  int next_ = 1;
};

}  // namespace tests::testcloud
