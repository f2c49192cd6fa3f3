// The run's own words: what the tool itself names in the lines it writes,
// never taken from its input or from a peer (the trace log's path, the
// methods it calls, its command's words and flag names, the labels of the
// payloads it logs, the names of the messages and fields it logs). Bytes of
// a secret that stand inside one of them are that word's, not the secret's:
// HideSecrets leaves them be, and a secret only received where it stands as
// one of them too.
//
//   pkg::logutil::TellOwnWord(file->Name());                 // a text kept
//   pkg::logutil::TellOwnMessage(request.GetDescriptor());   // walked when asked
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace google::protobuf {
class Descriptor;
}

namespace pkg::logutil {

// Words that are read only where a secret found in a line needs them.
// `Each` is called from any task with the hider's lock held: it calls
// `each` with every word, and neither writes a line nor tells words.
class OwnWords {
 public:
  virtual ~OwnWords() = default;
  virtual void Each(const std::function<void(std::string_view word)>& each) const = 0;
};

// Adds one own word, kept as a copy; an empty or known one does nothing.
// Safe from any task, as are the others.
void TellOwnWord(std::string_view word);
// Adds words read where needed, held until ForgetOwnWords.
void TellOwnWords(std::shared_ptr<const OwnWords> words);
// Adds the names of a message type as the payload log and error texts
// write them: its full name, the names of its fields (the schema's and
// JSON's) and those of the message types its fields hold, read where
// needed. Cheap when the type is known already; null does nothing.
void TellOwnMessage(const google::protobuf::Descriptor* type);
// Forgets every own word: a run starts with none.
void ForgetOwnWords();

// Whether [begin, end) of the text lies strictly inside an own word that
// stands there: one longer than the span, standing whole around it; with
// `or_is`, also where the span is itself an own word.
bool InsideOwnWord(std::string_view text, size_t begin, size_t end, bool or_is = false);

}  // namespace pkg::logutil
