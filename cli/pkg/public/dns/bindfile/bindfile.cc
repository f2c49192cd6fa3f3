/*
 * Turns a zone file into Terraform text and writes it to standard output. A run first settles the
 * file path, then the domain, then the zone's resource name, each later value falling back on the
 * one before it. The text then passes through reading, merging with type exclusion, and
 * generation, and it is written only once the whole of it exists. Without --domain the file is
 * read twice: once for its $ORIGIN and once for its records.
 */
#include "cli/pkg/public/dns/bindfile/bindfile.h"

#include "cli/pkg/encoder/visible_text.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/dns/bindfile/terraform.h"
#include "cli/pkg/public/dns/bindfile/zone_reader.h"
#include "pkg/cmdline/flag.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/ioutil2/writer.h"
#include "pkg/protojson/utf8.h"

namespace cli::public_::dns::bindfile {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;
using framework::Command;

Result<std::string> ReadFile(const std::string& path) {
  return pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), path, pkg::fs::InputKind::kData);
}

class FromBindFile : public framework::BindRunner {
 public:
  // The fields receive the flag values directly, and an empty string counts as "not given", so
  // `--domain ""` acts like no flag at all.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.String(&file_, "file", "", "",
              "Path to a text file that contains dns resource records in text form described in rfc1035.");
    fs.String(&zone_name_, "zone-name", "", "", "The name of the dns zone where records will be created.");
    fs.String(&exclude_types_, "exclude-types", "", "NS,SOA",
              "The types of records to exclude. Default value - NS,SOA.");
    fs.String(&domain_, "domain", "", "", "The domain that will be used as origin.");
    flag_set_ = flags::MaskFlagSet(fs);
  }

  // Overwrites the flag fields with the final values, in an order that matters: the file yields
  // the domain, and the domain yields the zone name.
  Error PrepareData(const framework::Args& args) {
    if (file_.empty()) {
      // The argument counts only when --file is empty; beside --file it is ignored.
      if (args.empty()) return framework::clierrors::New("either --file flag or argument required");
      file_ = args[0];
    }
    // Taken before domain_ is filled from the file, after which a typed domain and a found one
    // look alike.
    domain_given_ = !domain_.empty();
    // The zone's domain is a name, which no text but UTF-8 makes.
    ORU_RETURN_IF_ERROR(pkg::cmdline::CheckValueUTF8("domain", domain_));
    if (!domain_given_) {
      ORU_ASSIGN_OR_RETURN(domain_, GetDomain(file_));
      if (domain_.empty()) {
        return fendral::errors::Plain("either --domain flag or $ORIGIN parameter at the bind file required");
      }
    }
    while (!domain_.empty() && domain_.back() == '.') domain_.pop_back();
    // Exactly one final dot remains, which makes the domain absolute: "zone.test" and
    // "zone.test.." both end as "zone.test.".
    domain_ += '.';
    zone_name_given_ = !zone_name_.empty();
    if (!zone_name_given_) {
      // Works on the domain with its final dot: "Zone.Test." gives "Zone-Test".
      ORU_ASSIGN_OR_RETURN(zone_name_, ZoneNameFromDomain(domain_));
    }
    return nullptr;
  }

  Result<encoder::Value> Run(const framework::Context&, framework::Deps&, const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(PrepareData(args));
    ORU_ASSIGN_OR_RETURN(std::string text, ReadFile(file_));
    // A bad type name fails here, before anything is written.
    ORU_ASSIGN_OR_RETURN(std::set<uint16_t> excluded, ExcludedTypesFromString(exclude_types_));
    ORU_ASSIGN_OR_RETURN(std::string out, ConvertZoneFile(file_, text, {domain_, domain_given_},
                                                          {zone_name_, zone_name_given_}, excluded));
    // The comments are the file's text as it was read: unchanged to a file
    // or a pipe, made visible on a terminal.
    ORU_RETURN_IF_ERROR(encoder::WriteReceived(*pkg::ioutil2::Stdout(), out));
    // The text has already gone to standard output, so the result carries nothing.
    return encoder::Value();
  }

 private:
  flags::MaskFlagSet flag_set_;
  std::string file_;
  std::string domain_;
  std::string zone_name_;
  std::string exclude_types_;
  // Whether --domain and --zone-name gave them (else the file and the domain).
  bool domain_given_ = false;
  bool zone_name_given_ = false;
};

class MigrateToTerraform : public FromBindFile {};

}  // namespace

// Scans the raw lines without parsing records; each match replaces the one before, so the last
// wins.
Result<std::string> GetDomain(const std::string& path) {
  ORU_ASSIGN_OR_RETURN(std::string text, ReadFile(path));
  ORU_ASSIGN_OR_RETURN(std::vector<Line> lines, SplitLines(path, text));
  std::string domain;
  int domain_line = 0;
  for (const Line& line : lines) {
    // With '\r' in the set, a carriage return at a line's end cannot become part of the name.
    constexpr std::string_view kSpace = " \t\v\f\r";
    std::string_view s = line.text;
    size_t start = s.find_first_not_of(kSpace);
    if (start == std::string_view::npos) continue;
    size_t end = s.find_first_of(kSpace, start);
    // The first word must match exactly, capitals included, and something must follow it.
    if (s.substr(start, end - start) != "$ORIGIN" || end == std::string_view::npos) continue;
    size_t second = s.find_first_not_of(kSpace, end);
    if (second == std::string_view::npos) continue;
    // When the name ends the line the search gives npos, and substr stops at the end: in "$ORIGIN
    // zone.test." the name starts at 8 and runs to the last dot.
    domain = std::string(s.substr(second, s.find_first_of(kSpace, second) - second));
    domain_line = line.number;
  }
  // The zone's domain is a name, which no text but UTF-8 makes, as --domain's.
  if (!pkg::protojson::ValidUTF8(domain)) {
    return LineError(path, domain_line, "the $ORIGIN name is not valid UTF-8");
  }
  return domain;
}

// The reader is not told of the excluded types, so a faulty record stops the conversion even if
// its type would be dropped in the merge.
Result<std::string> ConvertZoneFile(const std::string& path, std::string_view text, const ZoneText& domain,
                                    const ZoneText& zone_name, const std::set<uint16_t>& excluded) {
  ORU_ASSIGN_OR_RETURN(std::vector<ZoneRecord> records, ReadZoneRecords(path, text, domain.text));
  return GenerateTerraform(domain, zone_name, MergeRecords(std::move(records), excluded));
}

// The path may come from --file, so the parser accepts zero arguments and PrepareData refuses a
// run that has neither.
Command BindCommand() {
  return Command{
      .use = "bind-file",
      .aliases = {"master-file", "zone-file"},
      .short_help = "Manage bind file",
      .make_sub_commands =
          [] {
            return std::vector<Command>{Command{
                .use = "migrate-to-terraform <PATH TO FILE> [Global Flags...]",
                .short_help = "Writes terraform specification to stdout",
                .args = pkg::cmdline::MaximumNArgs(1),
                .bind_runner = std::make_shared<MigrateToTerraform>(),
            }};
          },
  };
}

}  // namespace cli::public_::dns::bindfile
