/*
 * Keeps the record sets of each DNS zone in memory and answers the zone service's record calls
 * from them. Changes go through ZoneRecords, whose steps edit the sets and write what really
 * changed into a diff; the handlers wrap that diff in a finished operation. Listing filters first
 * and then cuts a page out of the matches. One mutex guards the zones and the operation counter,
 * and ZoneRecords itself does not lock.
 */
#include "tests/testcloud/dns_handlers.h"

#include <re2/re2.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "tests/testcloud/fields.h"
#include "tests/testcloud/handler_sets.h"
#include "tests/testcloud/operations.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace tests::testcloud {

namespace dns = zarvok::cloud::dns::v1;

namespace {

constexpr char kService[] = "/zarvok.cloud.dns.v1.DnsZoneService/";

bool Has(const dns::RecordSet& set, const std::string& data) {
  return std::find(set.data().begin(), set.data().end(), data) != set.data().end();
}

// `set`'s name, type and TTL with no data.
dns::RecordSet Header(const dns::RecordSet& set) {
  dns::RecordSet out;
  out.set_name(set.name());
  out.set_type(set.type());
  out.set_ttl(set.ttl());
  return out;
}

}  // namespace

// Name and type together identify a set; the TTL plays no part. The pointer goes into sets_, so
// adding or erasing a set makes it invalid.
dns::RecordSet* ZoneRecords::Find(const dns::RecordSet& like) {
  for (auto& s : sets_) {
    if (s.name() == like.name() && s.type() == like.type()) return &s;
  }
  return nullptr;
}

// Empty data means the whole set. With "1" and "2" stored, deleting "2" and "3" records a deletion
// of "2" and keeps "1"; a set that loses its last value is erased.
void ZoneRecords::Delete(const dns::RecordSet& set, dns::RecordSetDiff& diff) {
  dns::RecordSet* have = Find(set);
  if (have == nullptr) return;
  dns::RecordSet removed = Header(*have);
  dns::RecordSet kept = Header(*have);
  for (const auto& d : have->data()) {
    if (set.data().empty() || Has(set, d)) {
      removed.add_data(d);
    } else {
      kept.add_data(d);
    }
  }
  // Nothing matched, so the diff gets no empty deletion.
  if (removed.data().empty()) return;
  *diff.add_deletions() = removed;
  if (kept.data().empty()) {
    // The pointer is turned into an index for erase, and `have` is dangling afterwards.
    sets_.erase(sets_.begin() + (have - sets_.data()));
  } else {
    *have = kept;
  }
}

void ZoneRecords::Replace(const dns::RecordSet& set, dns::RecordSetDiff& diff) {
  if (set.data().empty()) return Delete(set, diff);
  dns::RecordSet* have = Find(set);
  if (have == nullptr) {
    sets_.push_back(set);
    *diff.add_additions() = set;
    return;
  }
  // Values are compared in order, so "1", "2" against "2", "1" counts as a change. A change is
  // recorded as the full old set deleted and the full new one added.
  if (std::equal(have->data().begin(), have->data().end(), set.data().begin(), set.data().end())) return;
  *diff.add_deletions() = *have;
  *have->mutable_data() = set.data();
  *diff.add_additions() = *have;
}

void ZoneRecords::Merge(const dns::RecordSet& set, dns::RecordSetDiff& diff) {
  // Returning here keeps a set without any data from being created.
  if (set.data().empty()) return;
  dns::RecordSet* have = Find(set);
  if (have == nullptr) {
    // Only the header is stored, so a new set's values pass through the same loop as those of an
    // existing one, which also drops repeats within the request.
    sets_.push_back(Header(set));
    have = &sets_.back();
  }
  dns::RecordSet added = Header(*have);
  for (const auto& d : set.data()) {
    if (Has(*have, d)) continue;
    have->add_data(d);
    added.add_data(d);
  }
  // The diff names just the values that were new: merging "1" and "2" into a set holding "1"
  // records "2".
  if (!added.data().empty()) *diff.add_additions() = added;
}

dns::RecordSetDiff ZoneRecords::Upsert(const dns::UpsertRecordSetsRequest& request) {
  dns::RecordSetDiff diff;
  // Each step sees the result of the one before, so a value both deleted and merged in one request
  // ends up present, and the diff shows it on both sides if it was there before.
  for (const auto& s : request.deletions()) Delete(s, diff);
  for (const auto& s : request.replacements()) Replace(s, diff);
  for (const auto& s : request.merges()) Merge(s, diff);
  return diff;
}

dns::RecordSetDiff ZoneRecords::Update(const dns::UpdateRecordSetsRequest& request) {
  dns::RecordSetDiff diff;
  for (const auto& s : request.deletions()) Delete(s, diff);
  for (const auto& s : request.additions()) Merge(s, diff);
  return diff;
}

grpc::Status ZoneRecords::Matching(const std::string& filter, std::vector<dns::RecordSet>* out) const {
  std::string want_type, want_name;
  re2::StringPiece rest(filter);
  // Matches one condition and an optional AND after it, so type="A" AND name="x." is consumed in
  // two rounds.
  static const RE2 kCondition(R"re(\s*(type|name)\s*=\s*"([^"]*)"\s*(?:AND\b)?)re");
  std::string key, value;
  while (!rest.empty()) {
    // Consume matches at the start of what is left, so unknown text anywhere in the filter is an
    // error. An empty filter never gets here and matches every set; a repeated key keeps its last
    // value.
    if (!RE2::Consume(&rest, kCondition, &key, &value)) {
      return {grpc::StatusCode::INVALID_ARGUMENT, "unsupported filter " + filter};
    }
    (key == "type" ? want_type : want_name) = value;
  }
  for (const auto& s : sets_) {
    if ((want_type.empty() || s.type() == want_type) && (want_name.empty() || s.name() == want_name)) {
      out->push_back(s);
    }
  }
  return grpc::Status::OK;
}

std::shared_ptr<DnsHandlers> DnsHandlers::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().dns) return kept;
  std::shared_ptr<DnsHandlers> self(new DnsHandlers());
  const std::string service = kService;
  cloud.SetHandler(service + "ListRecordSets", [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<dns::ListDnsZoneRecordSetsRequest>(call.request());
    std::vector<dns::RecordSet> matched;
    {
      std::lock_guard lock(self->mu_);
      // Indexing creates an empty zone for an unknown id, so the answer is an empty list and not
      // an error. The matches are copies, which lets the paging below run without the lock.
      if (grpc::Status st = self->zones_[req.dns_zone_id()].Matching(req.filter(), &matched); !st.ok()) return st;
    }
    // The page token is the offset of the page's first set.
    size_t start = std::min<size_t>(std::strtoul(req.page_token().c_str(), nullptr, 10), matched.size());
    // Five matches with a page size of 2 give tokens "2" and "4", then none. A size of 0 returns
    // all the rest, and an offset past the end has been cut to the end, giving an empty page.
    size_t end = req.page_size() > 0 ? std::min(matched.size(), start + req.page_size()) : matched.size();
    dns::ListDnsZoneRecordSetsResponse out;
    for (size_t i = start; i < end; ++i) *out.add_record_sets() = matched[i];
    if (end < matched.size()) out.set_next_page_token(std::to_string(end));
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
  cloud.SetHandler(service + "GetRecordSet", [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<dns::GetDnsZoneRecordSetRequest>(call.request());
    std::lock_guard lock(self->mu_);
    for (const auto& s : std::as_const(self->zones_[req.dns_zone_id()]).sets()) {
      if (s.name() == req.name() && s.type() == req.type()) {
        reply.Add()->CopyFrom(s);
        return grpc::Status::OK;
      }
    }
    return grpc::Status(grpc::StatusCode::NOT_FOUND, "RecordSet " + req.name() + " " + req.type() + " not found");
  });
  // Both changes answer with a done operation around the diff.
  auto change = [self, service](const std::string& method, auto apply) {
    // Path and `apply` are captured by value, because the handler outlives this call.
    return [self, path = service + method, apply](const RecordedCall& call, Reply& reply) {
      std::lock_guard lock(self->mu_);
      dns::RecordSetDiff diff = apply(self->zones_[StringField(call.request(), "dns_zone_id")], call.request());
      FillHandlerOperation(path, call.request(), &diff, "dns-op-" + std::to_string(self->next_operation_++),
                           reply.Add());
      return grpc::Status::OK;
    };
  };
  cloud.SetHandler(service + "UpsertRecordSets",
                   change("UpsertRecordSets", [](ZoneRecords& z, const google::protobuf::Message& m) {
                     return z.Upsert(RequestAs<dns::UpsertRecordSetsRequest>(m));
                   }));
  cloud.SetHandler(service + "UpdateRecordSets",
                   change("UpdateRecordSets", [](ZoneRecords& z, const google::protobuf::Message& m) {
                     return z.Update(RequestAs<dns::UpdateRecordSetsRequest>(m));
                   }));
  return self;
}

void DnsHandlers::Seed(const std::string& dns_zone_id, const dns::RecordSet& set) {
  // Seeding is a merge, so repeated calls for one name and type add up their values, and the diff
  // is dropped.
  dns::UpsertRecordSetsRequest merge;
  *merge.add_merges() = set;
  std::lock_guard lock(mu_);
  zones_[dns_zone_id].Upsert(merge);
}

std::vector<dns::RecordSet> DnsHandlers::RecordSets(const std::string& dns_zone_id) const {
  std::lock_guard lock(mu_);
  // Uses find, since indexing would insert a zone and is not possible in a const method.
  auto it = zones_.find(dns_zone_id);
  return it == zones_.end() ? std::vector<dns::RecordSet>{} : it->second.sets();
}

}  // namespace tests::testcloud
