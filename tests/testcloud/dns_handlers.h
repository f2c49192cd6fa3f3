// The record sets of DNS zones in the test cloud, which the plain resource
// store cannot keep: listed with type and name filters and page tokens, read
// one by name and type, and changed by UpsertRecordSets and UpdateRecordSets,
// whose operations answer with the RecordSetDiff of what changed. Zones
// themselves stay in the resource store.
//
//   auto dns = tests::testcloud::DnsHandlers::Install(*cloud);
//   dns->Seed("zone-1", record_set);
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <grpcpp/support/status.h>

#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/dns/v1/dns_zone_service.pb.h"

namespace tests::testcloud {

// One zone's record sets, in the order they were made.
class ZoneRecords {
 public:
  // Deletions first: the listed data leave the set of that name and type, and
  // a set left without data (or named with none) goes. Then replacements: the
  // set of that name and type gets the new data and keeps its TTL, or the set
  // is added; one with no data deletes the set. Then merges: data the set
  // lacks join it, or the set is added. Answers what was added and removed,
  // per set; nothing for a change that changes nothing.
  zarvok::cloud::dns::v1::RecordSetDiff Upsert(const zarvok::cloud::dns::v1::UpsertRecordSetsRequest& request);
  // Deletions as Upsert's, then additions as its merges.
  zarvok::cloud::dns::v1::RecordSetDiff Update(const zarvok::cloud::dns::v1::UpdateRecordSetsRequest& request);

  // The sets a filter admits: empty, `type="..."`, `name="..."` or both joined
  // by AND; INVALID_ARGUMENT for any other filter.
  grpc::Status Matching(const std::string& filter, std::vector<zarvok::cloud::dns::v1::RecordSet>* out) const;

  const std::vector<zarvok::cloud::dns::v1::RecordSet>& sets() const { return sets_; }

 private:
  zarvok::cloud::dns::v1::RecordSet* Find(const zarvok::cloud::dns::v1::RecordSet& like);
  void Delete(const zarvok::cloud::dns::v1::RecordSet& set, zarvok::cloud::dns::v1::RecordSetDiff& diff);
  void Replace(const zarvok::cloud::dns::v1::RecordSet& set, zarvok::cloud::dns::v1::RecordSetDiff& diff);
  void Merge(const zarvok::cloud::dns::v1::RecordSet& set, zarvok::cloud::dns::v1::RecordSetDiff& diff);

  std::vector<zarvok::cloud::dns::v1::RecordSet> sets_;
};

class DnsHandlers {
 public:
  // Installs the record-set handlers on `cloud`; the handlers hold the returned state.
  static std::shared_ptr<DnsHandlers> Install(TestCloud& cloud);

  // Adds a record set to a zone, as a merge would.
  void Seed(const std::string& dns_zone_id, const zarvok::cloud::dns::v1::RecordSet& set);
  std::vector<zarvok::cloud::dns::v1::RecordSet> RecordSets(const std::string& dns_zone_id) const;

 private:
  DnsHandlers() = default;

  mutable std::mutex mu_;
  std::map<std::string, ZoneRecords> zones_;  // by zone id
  int next_operation_ = 1;
};

}  // namespace tests::testcloud
