// The tool's version string: the base version, the edition's tag and the
// build-time settings ("0.122.0", "0.123.0-rc1+Drovik.abc").
#pragma once

#include <string>

namespace cli::version {

inline constexpr const char* kBaseVersion = "0.122.0";

// A semantic version as parsed from the version string.
struct SemVer {
  int major = 0;
  int minor = 0;
  int patch = 0;
  std::string pre_release;
  std::string metadata;

  // The canonical text form.
  std::string String() const;
};

// Parses "MAJOR.MINOR.PATCH[-PRE][+META]"; false when the text is no version.
bool ParseSemVer(const std::string& text, SemVer* out);
// -1, 0 or 1 by semantic-version precedence (metadata ignored).
int Compare(const SemVer& a, const SemVer& b);

struct BuildInfo {
  std::string edition;
  std::string pre_release;
  std::string metadata;
};

struct ExtraBuildInfo {
  std::string GitBranch;
  std::string GitRevision;
  std::string BuildDate;
};

std::string New(const std::string& edition, const std::string& pre_release, const std::string& metadata);
// The base version with the minor number raised by one: "0.123.0".
std::string PreReleaseVersionNumber();
BuildInfo BuildParams();
// This build's version string.
std::string String();
// String() parsed; aborts when it does not parse.
SemVer Semantic();
ExtraBuildInfo Extra();

}  // namespace cli::version
