// Terraform text from the records of a zone file: one zone block, then one
// record-set block per owner and type, in order of first appearance.
//
//   ORU_ASSIGN_OR_RETURN(std::string text, GenerateTerraform({"zone.test."}, {"zone-test"}, records));
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "cli/pkg/public/dns/bindfile/zone_reader.h"
#include "fendral/errors/error.h"

namespace cli::public_::dns::bindfile {

// One merged record set.
struct DnsRecord {
  std::string name;
  std::string type;
  uint32_t ttl = 0;
  std::vector<std::string> data;
  std::vector<std::string> comments;
};

// The record sets of `records` without the `excluded` types, merged by
// lower-cased owner and type: the first record's TTL stays, data and
// comments add up.
std::vector<DnsRecord> MergeRecords(std::vector<ZoneRecord> records, const std::set<uint16_t>& excluded);

// The zone's resource name derived from its domain (one trailing dot), an
// identifier: "zone.test." gives "zone-test", "café.test." "café-test",
// "1.test." "_1-test"; a result holding other characters than letters,
// digits, '_' and '-' is made an identifier as a record's resource name is
// ("a\"b.test." gives "a_b-test").
fendral::errors::Result<std::string> ZoneNameFromDomain(const std::string& domain);

// A text of the zone block, the domain or the zone name. One the user typed
// goes in between its quotes as it is; one from the zone file (or made from
// the domain) is quoted for HCL.
struct ZoneText {
  std::string text;
  bool given = false;  // typed by the user
};

// The whole text; fails, writing nothing, when an owner gives no resource
// name. The zone name goes into the references as it is.
fendral::errors::Result<std::string> GenerateTerraform(const ZoneText& domain, const ZoneText& zone_name,
                                                       const std::vector<DnsRecord>& records);

// The set of type numbers of a comma-separated list of mnemonics ("NS,SOA");
// empty items are skipped, an unknown one is "invalid record type %s".
fendral::errors::Result<std::set<uint16_t>> ExcludedTypesFromString(const std::string& text);

}  // namespace cli::public_::dns::bindfile
