// The text output of zones, record sets, a page of record sets and the
// change summary of a record change.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/dns/dns.h"
#include "zarvok/cloud/dns/v1/dns_zone.pb.h"
#include "zarvok/cloud/dns/v1/dns_zone_service.pb.h"

namespace cli::public_::dns {

namespace {

namespace v1 = ::zarvok::cloud::dns::v1;
using fendral::errors::Result;

// "PUBLIC" for a public zone, then "PRIVATE <network>" per network, one per
// line; a private zone without networks adds nothing.
std::string VisibilityCell(const v1::DnsZone& zone) {
  // The two visibilities are tested apart, so one zone can show both: a public zone with networks
  // n1 and n2 gives "PUBLIC", "PRIVATE n1" and "PRIVATE n2". With neither the cell is empty.
  std::vector<std::string> lines;
  if (zone.has_public_visibility()) lines.push_back("PUBLIC");
  if (zone.has_private_visibility()) {
    for (const auto& id : zone.private_visibility().network_ids()) lines.push_back("PRIVATE " + id);
  }
  return fmt::format("{}", fmt::join(lines, "\n"));
}

// Several data values share one cell, one per line, so a record set stays a single row.
std::string DataCell(const v1::RecordSet& set) { return fmt::format("{}", fmt::join(set.data(), "\n")); }

// A table whose every cell is left-aligned.
encoder::TableWriter LeftAligned(const std::vector<std::string>& header, size_t columns) {
  // The column count is passed apart from the header because a table without a header still needs
  // one alignment per column.
  encoder::TableWriter table;
  if (!header.empty()) table.SetHeader(header);
  table.SetColumnAlignment(std::vector<int>(columns, encoder::kAlignLeft));
  return table;
}

Result<std::string> RecordSetPage(const encoder::Value& value) {
  // The cast is unchecked: it relies on RegisterOutput tying this function to the name of this
  // very message type.
  const auto& page = static_cast<const v1::ListDnsZoneRecordSetsResponse&>(*value.message());
  encoder::TableWriter table = LeftAligned({"NAME", "TTL", "TYPE", "DATA"}, 4);
  for (const auto& set : page.record_sets()) {
    table.Append({set.name(), std::to_string(set.ttl()), set.type(), DataCell(set)});
  }
  std::string out = table.Render();
  // The token goes into a one-column table of its own, rendered after the records, so it is no row
  // of the four-column one. An empty token means no such line.
  if (!page.next_page_token().empty()) {
    encoder::TableWriter next = LeftAligned({}, 1);
    next.Append({fmt::format("Next page token: {}", page.next_page_token())});
    out += next.Render();
  }
  return out;
}

Result<std::string> RecordSetChanges(const encoder::Value& value) {
  const auto& diff = static_cast<const v1::RecordSetDiff&>(*value.message());
  encoder::TableWriter table = LeftAligned({"ACTION", "NAME", "TYPE", "DATA", "TTL"}, 5);
  auto append = [&table](const std::string& action, const auto& sets) {
    for (const auto& set : sets) table.Append({action, set.name(), set.type(), DataCell(set), std::to_string(set.ttl())});
  };
  // Deletions come before additions, so a set found in both lists shows its "-" row above its "+"
  // row. The lambda holds table by reference, and rendering waits until both calls have filled it.
  append("-", diff.deletions());
  append("+", diff.additions());
  return table.Render();
}

}  // namespace

void RegisterOutput() {
  encoder::MustRegisterTableEncoder<v1::DnsZone>({
      {"ID", [](const v1::DnsZone& z) { return z.id(); }},
      {"NAME", [](const v1::DnsZone& z) { return z.name(); }},
      {"ZONE", [](const v1::DnsZone& z) { return z.zone(); }},
      {"VISIBILITY", VisibilityCell},
      {"DESCRIPTION", [](const v1::DnsZone& z) { return z.description(); }},
  });
  encoder::MustRegisterTableEncoder<v1::RecordSet>({
      {"NAME", [](const v1::RecordSet& s) { return s.name(); }},
      {"TTL", [](const v1::RecordSet& s) { return s.ttl(); }},
      {"TYPE", [](const v1::RecordSet& s) { return s.type(); }},
      {"DATA", DataCell},
  });
  // By name: building the tree registers no schema.
  encoder::MustRegisterTextEncoderFunc("*zarvok.cloud.dns.v1.ListDnsZoneRecordSetsResponse", RecordSetPage);
  // The name must match the type RecordSetChanges casts to; a change to one needs the same change
  // to the other.
  encoder::MustRegisterTextEncoderFunc("*zarvok.cloud.dns.v1.RecordSetDiff", RecordSetChanges);
}

}  // namespace cli::public_::dns
