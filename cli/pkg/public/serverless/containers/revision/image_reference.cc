#include "cli/pkg/public/serverless/containers/revision/image_reference.h"

#include <re2/re2.h>

#include <string>

namespace cli::public_::serverless::containers::revision {

namespace {

constexpr size_t kMaxNameLength = 255;

// The registry host: a dotted name or "localhost", or anything with a port.
bool IsRegistry(std::string_view first) {
  return first.find('.') != std::string_view::npos || first.find(':') != std::string_view::npos ||
         first == "localhost";
}

}  // namespace

fendral::errors::Error ParseImageReference(std::string_view text) {
  static const re2::RE2 kHost(R"(([a-zA-Z0-9]|[a-zA-Z0-9][a-zA-Z0-9-]*[a-zA-Z0-9])(\.([a-zA-Z0-9]|[a-zA-Z0-9][a-zA-Z0-9-]*[a-zA-Z0-9]))*(:[0-9]+)?)");
  static const re2::RE2 kComponent(R"([a-z0-9]+(([._]|__|-+)[a-z0-9]+)*)");
  static const re2::RE2 kTag(R"([A-Za-z0-9_][A-Za-z0-9_.-]{0,127})");
  static const re2::RE2 kDigest(R"([A-Za-z][A-Za-z0-9]*([-_+.][A-Za-z][A-Za-z0-9]*)*:[0-9a-fA-F]{32,})");
  if (text.empty()) return fendral::errors::Plain("repository name must have at least one component");
  std::string_view rest = text;
  if (auto at = rest.find('@'); at != std::string_view::npos) {
    if (!re2::RE2::FullMatch(rest.substr(at + 1), kDigest)) return fendral::errors::Plain("invalid digest format");
    rest = rest.substr(0, at);
  }
  // A colon after the last slash starts the tag; one before it is a port.
  const size_t slash = rest.rfind('/');
  if (auto colon = rest.rfind(':'); colon != std::string_view::npos && (slash == std::string_view::npos || colon > slash)) {
    if (!re2::RE2::FullMatch(rest.substr(colon + 1), kTag)) return fendral::errors::Plain("invalid tag format");
    rest = rest.substr(0, colon);
  }
  if (rest.size() > kMaxNameLength) {
    return fendral::errors::Plain("repository name must not be more than 255 characters");
  }
  std::string_view path = rest;
  if (auto first = rest.find('/'); first != std::string_view::npos && IsRegistry(rest.substr(0, first))) {
    if (!re2::RE2::FullMatch(rest.substr(0, first), kHost)) return fendral::errors::Plain("invalid registry host");
    path = rest.substr(first + 1);
  }
  while (true) {
    const size_t next = path.find('/');
    if (!re2::RE2::FullMatch(path.substr(0, next), kComponent)) {
      return fendral::errors::Plain("invalid reference format");
    }
    if (next == std::string_view::npos) break;
    path = path.substr(next + 1);
  }
  return nullptr;
}

}  // namespace cli::public_::serverless::containers::revision
