/*
 * Puts together the version text of the build, and parses and compares such texts. String passes
 * the build settings from BuildParams to New, which joins them to the base version, and Semantic
 * parses the result back into numbers and identifiers. Compare works on parsed values, splitting
 * the pre-release text again to rank it piece by piece.
 */
#include "cli/pkg/version/version.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cli/pkg/buildtype/buildtype.h"

// Build-time settings; empty in ordinary builds.
#ifndef ORU_BUILD_PRE_RELEASE_VERSION
#define ORU_BUILD_PRE_RELEASE_VERSION ""
#endif
#ifndef ORU_BUILD_VERSION_METADATA
#define ORU_BUILD_VERSION_METADATA ""
#endif
#ifndef ORU_BUILD_GIT_BRANCH
#define ORU_BUILD_GIT_BRANCH ""
#endif
#ifndef ORU_BUILD_GIT_REVISION
#define ORU_BUILD_GIT_REVISION ""
#endif
#ifndef ORU_BUILD_DATE
#define ORU_BUILD_DATE ""
#endif

namespace cli::version {

namespace {

// Takes digits without a leading zero: "0" and "10" pass, while "", "01" and "1a" fail. `*out` is
// written only on success.
bool ParseNumber(const std::string& s, int* out) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

// Keeps empty pieces, which lets callers refuse them: "1..2" gives "1", "" and "2", and an empty
// text gives one empty piece. For the last piece `pos` is npos, and substr cuts the oversized
// count at the end of the text.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t pos = s.find(sep, start);
    out.push_back(s.substr(start, pos - start));
    if (pos == std::string::npos) return out;
    start = pos + 1;
  }
}

bool ValidIdentifiers(const std::string& s) {
  if (s.empty()) return false;
  for (const auto& id : Split(s, '.')) {
    if (id.empty()) return false;
    for (char c : id) {
      // The cast is needed because isalnum is undefined for negative char values.
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    }
  }
  return true;
}

}  // namespace

std::string SemVer::String() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) s += "-" + pre_release;
  if (!metadata.empty()) s += "+" + metadata;
  return s;
}

bool ParseSemVer(const std::string& text, SemVer* out) {
  SemVer v;
  std::string rest = text;
  // The metadata is cut off first because it may hold a dash itself: "1.2.3+a-b" has the metadata
  // "a-b" and no pre-release. `*out` stays untouched on failure.
  if (auto plus = rest.find('+'); plus != std::string::npos) {
    v.metadata = rest.substr(plus + 1);
    if (!ValidIdentifiers(v.metadata)) return false;
    rest.resize(plus);
  }
  if (auto dash = rest.find('-'); dash != std::string::npos) {
    v.pre_release = rest.substr(dash + 1);
    if (!ValidIdentifiers(v.pre_release)) return false;
    rest.resize(dash);
  }
  auto nums = Split(rest, '.');
  if (nums.size() != 3 || !ParseNumber(nums[0], &v.major) || !ParseNumber(nums[1], &v.minor) ||
      !ParseNumber(nums[2], &v.patch)) {
    return false;
  }
  *out = v;
  return true;
}

int Compare(const SemVer& a, const SemVer& b) {
  auto cmp = [](int x, int y) { return x < y ? -1 : x > y ? 1 : 0; };
  if (int c = cmp(a.major, b.major)) return c;
  if (int c = cmp(a.minor, b.minor)) return c;
  if (int c = cmp(a.patch, b.patch)) return c;
  if (a.pre_release.empty() || b.pre_release.empty()) {
    // With equal numbers a release ranks above its pre-release, so 1.0.0 comes after 1.0.0-rc1;
    // two releases are equal.
    return a.pre_release.empty() == b.pre_release.empty() ? 0 : a.pre_release.empty() ? 1 : -1;
  }
  auto pa = Split(a.pre_release, '.');
  auto pb = Split(b.pre_release, '.');
  for (size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
    // `na` and `nb` have a value only when their parse succeeded, so they are compared only when
    // both did. Numbers rank by value ("rc.2" before "rc.10") and below words.
    int na, nb;
    bool da = ParseNumber(pa[i], &na), db = ParseNumber(pb[i], &nb);
    if (da && db) {
      if (int c = cmp(na, nb)) return c;
    } else if (da != db) {
      return da ? -1 : 1;
    } else if (pa[i] != pb[i]) {
      return pa[i] < pb[i] ? -1 : 1;
    }
  }
  // All shared pieces are equal here, so the shorter list ranks lower: "rc" before "rc.1".
  return cmp(static_cast<int>(pa.size()), static_cast<int>(pb.size()));
}

std::string PreReleaseVersionNumber() {
  SemVer v;
  // The result is not checked, so `kBaseVersion` has to stay parseable; otherwise the zeros left
  // in `v` would give "0.1.0".
  ParseSemVer(kBaseVersion, &v);
  return std::to_string(v.major) + "." + std::to_string(v.minor + 1) + ".0";
}

// A pre-release counts towards the next minor version. With "rc1", the tag "Drovik" and the
// metadata "abc" the text grows from "0.123.0-rc1" to "0.123.0-rc1+Drovik.abc"; the plus sign
// appears only when there is a tag or metadata.
std::string New(const std::string& edition, const std::string& pre_release, const std::string& metadata) {
  std::string v = kBaseVersion;
  if (!pre_release.empty()) v = PreReleaseVersionNumber() + "-" + pre_release;
  std::vector<std::string> parts;
  std::string tag = buildtype::Get(edition).VersionTag;
  if (!tag.empty()) parts.push_back(tag);
  if (!metadata.empty()) parts.push_back(metadata);
  if (parts.empty()) return v;
  v += "+" + parts[0];
  for (size_t i = 1; i < parts.size(); ++i) v += "." + parts[i];
  return v;
}

BuildInfo BuildParams() {
  return {buildtype::kCompiledIn, ORU_BUILD_PRE_RELEASE_VERSION, ORU_BUILD_VERSION_METADATA};
}

std::string String() {
  BuildInfo b = BuildParams();
  return New(b.edition, b.pre_release, b.metadata);
}

SemVer Semantic() {
  SemVer v;
  // A build setting with a character outside letters, digits, dashes and dots, such as "rc_1",
  // ends here.
  if (!ParseSemVer(String(), &v)) {
    std::fprintf(stderr, "version %s does not parse as a semantic version\n", String().c_str());
    std::abort();
  }
  return v;
}

ExtraBuildInfo Extra() { return {ORU_BUILD_GIT_BRANCH, ORU_BUILD_GIT_REVISION, ORU_BUILD_DATE}; }

}  // namespace cli::version
