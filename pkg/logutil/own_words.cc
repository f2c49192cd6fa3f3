#include "pkg/logutil/own_words.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pkg/logutil/search_reads.h"

namespace pkg::logutil {
namespace {

using google::protobuf::Descriptor;

// Calls `each` with the names of the types told and of every message type
// their fields hold, each type once.
void EachName(const std::set<const Descriptor*>& told, const std::function<void(std::string_view)>& each) {
  std::vector<const Descriptor*> open(told.begin(), told.end());
  std::unordered_set<const Descriptor*> seen(told.begin(), told.end());
  while (!open.empty()) {
    const Descriptor* type = open.back();
    open.pop_back();
    each(type->full_name());
    for (int i = 0; i < type->field_count(); ++i) {
      const google::protobuf::FieldDescriptor* field = type->field(i);
      each(field->name());
      if (field->json_name() != field->name()) each(field->json_name());
      const Descriptor* held = field->message_type();
      if (held != nullptr && seen.insert(held).second) open.push_back(held);
    }
  }
}

// The run's own words. Telling one costs a look-up; they are read only when
// a secret's search found a piece of text, and what was read is kept until
// another word is told.
class Registry {
 public:
  void Tell(std::string_view word) {
    if (word.empty()) return;
    std::lock_guard lock(mu_);
    if (words_.find(word) != words_.end()) return;
    words_.emplace(word);
    Unread();
  }

  void Tell(std::shared_ptr<const OwnWords> words) {
    if (words == nullptr) return;
    std::lock_guard lock(mu_);
    sources_.push_back(std::move(words));
    Unread();
  }

  void Tell(const Descriptor* type) {
    if (type == nullptr) return;
    std::lock_guard lock(mu_);
    if (types_.insert(type).second) Unread();
  }

  void Clear() {
    // The sources are let go outside the lock: what they hold may ask for
    // it as it goes.
    std::vector<std::shared_ptr<const OwnWords>> sources;
    {
      std::lock_guard lock(mu_);
      words_.clear();
      sources.swap(sources_);
      types_.clear();
      Unread();
    }
  }

  bool Inside(std::string_view text, size_t begin, size_t end, bool or_is) {
    std::lock_guard lock(mu_);
    if (!read_) Read();
    // A span longer than the longest word is inside none, however often a
    // secret that long stands in the text.
    if (end - begin > longest_ || (end - begin == longest_ && !or_is)) return false;
    size_t reads = 0;
    bool inside = false;
    for (std::string_view word : HoldersOf(text.substr(begin, end - begin))) {
      if (word.size() == end - begin && !or_is) continue;
      // The word holds the span where it begins from as far before the
      // span's end as it is long up to the span's beginning: only that much
      // of the text is read, however long the text is.
      const size_t from = end >= word.size() ? end - word.size() : 0;
      const std::string_view around = text.substr(from, begin - from + word.size());
      reads += around.size();
      if (around.find(word) != std::string_view::npos) {
        inside = true;
        break;
      }
    }
    CountSearchReads(reads);
    return inside;
  }

 private:
  // Forgets what was read of the words: more are told, or none are.
  void Unread() {
    read_ = false;
    all_.clear();
    longest_ = 0;
    holders_.clear();
  }

  // Reads every word told, each once.
  void Read() {
    auto add = [&](std::string_view word) {
      all_.push_back(word);
      longest_ = std::max(longest_, word.size());
    };
    for (const std::string& word : words_) add(word);
    for (const auto& source : sources_) source->Each(add);
    EachName(types_, add);
    std::sort(all_.begin(), all_.end());
    all_.erase(std::unique(all_.begin(), all_.end()), all_.end());
    read_ = true;
  }

  // The own words that hold `piece`, itself among them where it is one.
  const std::vector<std::string_view>& HoldersOf(std::string_view piece) {
    if (auto known = holders_.find(piece); known != holders_.end()) return known->second;
    std::vector<std::string_view> holding;
    for (std::string_view word : all_) {
      if (word.size() >= piece.size() && word.find(piece) != std::string_view::npos) holding.push_back(word);
    }
    return holders_.emplace(std::string(piece), std::move(holding)).first->second;
  }

  std::mutex mu_;
  std::set<std::string, std::less<>> words_;
  std::vector<std::shared_ptr<const OwnWords>> sources_;
  std::set<const Descriptor*> types_;
  // What was read of them since the last was told: every word (views of
  // the words above, of the sources' and of the schemas' names), the
  // longest one's size, and by the pieces of text asked about the words
  // that hold each.
  bool read_ = false;
  std::vector<std::string_view> all_;
  size_t longest_ = 0;
  std::map<std::string, std::vector<std::string_view>, std::less<>> holders_;
};

Registry& RunWords() {
  static auto* registry = new Registry();
  return *registry;
}

}  // namespace

void TellOwnWord(std::string_view word) { RunWords().Tell(word); }

void TellOwnWords(std::shared_ptr<const OwnWords> words) { RunWords().Tell(std::move(words)); }

void TellOwnMessage(const Descriptor* type) { RunWords().Tell(type); }

void ForgetOwnWords() { RunWords().Clear(); }

bool InsideOwnWord(std::string_view text, size_t begin, size_t end, bool or_is) {
  return RunWords().Inside(text, begin, end, or_is);
}

}  // namespace pkg::logutil
