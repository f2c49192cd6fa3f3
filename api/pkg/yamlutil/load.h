// The one way a YAML text becomes yaml-cpp documents in this tool: the
// first document, or every one, refused before it is built when the text
// holds a byte the parser would misread, or a document nests too deep or its
// aliases would expand into too many nodes.
//
//   YAML::Node doc = api::yamlutil::LoadDocument(text);  // throws YAML::Exception
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <yaml-cpp/yaml.h>

namespace api::yamlutil {

// The most nodes that the aliases of one text may add when its documents
// are walked as trees, all of them together: each use of an alias counts
// every node of what it names.
inline constexpr int64_t kMaxAliasNodes = 1'000'000;

// A document refused by a bound: the message is this tool's own.
class BoundExceeded : public YAML::ParserException {
 public:
  using YAML::ParserException::ParserException;
};

// A byte that the parser would not read as written: a NUL byte, which it
// takes for the start of an escape (so "ab<NUL>n" would read as a line
// break) or for a sign of another encoding, and 0x04, which it takes for the
// end of the text. YAML allows neither. The message is this tool's own.
class ByteRefused : public YAML::ParserException {
 public:
  using YAML::ParserException::ParserException;
};

// YAML::Load of the text's first document. A text holding a byte that
// ByteRefused names throws it at the first such byte, its line and column
// (in characters) those of the byte itself. A document whose mappings and
// sequences nest deeper than pkg::protojson::kMaxNesting (aliases counted
// as what they name), or whose aliases add more than kMaxAliasNodes nodes,
// throws BoundExceeded at the place where the bound was crossed; a syntax
// error throws the parser's YAML::ParserException.
YAML::Node LoadDocument(const std::string& text);
// As above; `found` tells whether the text holds a document at all: false
// for a text of nothing but blanks, line ends and comments.
YAML::Node LoadDocument(const std::string& text, bool* found);

// YAML::LoadAll: every document of the text, each checked as LoadDocument
// checks the first but the nodes their aliases add counted over them all,
// the whole text read before any is built (the check ends at the first
// document refused); none for a text of nothing but blanks, line ends and
// comments.
std::vector<YAML::Node> LoadDocuments(const std::string& text);

}  // namespace api::yamlutil
