/*
 * Checks the form of an image reference by peeling it from the right: digest first, then tag, then
 * the length of what is left, then the registry host, and last each part of the path. Each step
 * shortens the text for the next one, so their order matters. The first mismatch is returned as an
 * error that says what is wrong, and nothing is looked up over the network.
 */
#include "cli/pkg/public/serverless/containers/revision/image_reference.h"

#include <re2/re2.h>

#include <string>

#include <fmt/format.h>

#include "pkg/strutil/quote.h"

namespace cli::public_::serverless::containers::revision {

namespace {

// Counts the registry host and its port along with the path, but not the tag or digest.
constexpr size_t kMaxNameLength = 255;

// The registry host: a dotted name or "localhost", or anything with a port.
bool IsRegistry(std::string_view first) {
  // In "team/app" the first part has no dot or colon, so it belongs to the path.
  return first.find('.') != std::string_view::npos || first.find(':') != std::string_view::npos ||
         first == "localhost";
}

}  // namespace

fendral::errors::Error ParseImageReference(std::string_view text) {
  // The patterns are compiled once and used with FullMatch, so they need no anchors.
  static const re2::RE2 kHost(R"(([a-zA-Z0-9]|[a-zA-Z0-9][a-zA-Z0-9-]*[a-zA-Z0-9])(\.([a-zA-Z0-9]|[a-zA-Z0-9][a-zA-Z0-9-]*[a-zA-Z0-9]))*(:[0-9]+)?)");
  static const re2::RE2 kComponent(R"([a-z0-9]+(([._]|__|-+)[a-z0-9]+)*)");
  static const re2::RE2 kTag(R"([A-Za-z0-9_][A-Za-z0-9_.-]{0,127})");
  static const re2::RE2 kDigest(R"([A-Za-z][A-Za-z0-9]*([-_+.][A-Za-z][A-Za-z0-9]*)*:[0-9a-fA-F]{32,})");
  if (text.empty()) return fendral::errors::Plain("the image reference is empty");
  std::string_view rest = text;
  // The digest goes first because it holds a colon itself, which the search for a tag would
  // otherwise find.
  if (auto at = rest.find('@'); at != std::string_view::npos) {
    if (const std::string_view digest = rest.substr(at + 1); !re2::RE2::FullMatch(digest, kDigest)) {
      return fendral::errors::Plain(fmt::format(
          "the digest {} is not an algorithm name, a colon and at least 32 hexadecimal digits",
          pkg::strutil::Quote(digest)));
    }
    rest = rest.substr(0, at);
  }
  // A colon after the last slash starts the tag; one before it is a port.
  const size_t slash = rest.rfind('/');
  // In "localhost:5000/app" the colon is at 9 and the slash at 14, so there is no tag. With no
  // slash, as in "localhost:5000", 5000 is read as the tag.
  if (auto colon = rest.rfind(':'); colon != std::string_view::npos && (slash == std::string_view::npos || colon > slash)) {
    if (const std::string_view tag = rest.substr(colon + 1); !re2::RE2::FullMatch(tag, kTag)) {
      return fendral::errors::Plain(fmt::format(
          "the tag {} is not 1 to 128 letters, digits, '_', '.' or '-' that begin with a letter, a digit or '_'",
          pkg::strutil::Quote(tag)));
    }
    rest = rest.substr(0, colon);
  }
  if (rest.size() > kMaxNameLength) {
    return fendral::errors::Plain(fmt::format(
        "the name before the tag and digest is {} characters long, more than the {} allowed", rest.size(),
        kMaxNameLength));
  }
  std::string_view path = rest;
  // A host needs a slash after it; a bare "localhost" is checked as a path.
  if (auto first = rest.find('/'); first != std::string_view::npos && IsRegistry(rest.substr(0, first))) {
    if (const std::string_view host = rest.substr(0, first); !re2::RE2::FullMatch(host, kHost)) {
      return fendral::errors::Plain(
          fmt::format("the registry {} is not a host name with an optional port", pkg::strutil::Quote(host)));
    }
    path = rest.substr(first + 1);
  }
  while (true) {
    const size_t next = path.find('/');
    const std::string_view component = path.substr(0, next);
    // Also catches a name that is empty once the tag or digest is cut off, as in ":v1".
    if (component.empty()) {
      return fendral::errors::Plain(
          "the repository path has an empty part (two slashes in a row, or one at its start or end)");
    }
    if (!re2::RE2::FullMatch(component, kComponent)) {
      return fendral::errors::Plain(fmt::format(
          "the repository path part {} is not lower-case letters and digits joined by '.', '_', '__' or '-'",
          pkg::strutil::Quote(component)));
    }
    if (next == std::string_view::npos) break;
    path = path.substr(next + 1);
  }
  return nullptr;
}

}  // namespace cli::public_::serverless::containers::revision
