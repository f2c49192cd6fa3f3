/*
 * Matches command-line words against a set of flags, stores their values, and renders the same
 * words for messages with secret values hidden. Flags are held by shared pointer and indexed by
 * name, by letter and in order of definition, so several sets can hold one flag and see the same
 * state. Scan walks the words and hands them to ParseLong or ParseShort, both of which store
 * values through SetParsed. Errors that quote a whole word go through ShownWordAt, and from there
 * to a hook or to MaskArgs. MaskArgs reads the words on its own, so a change in how the parser
 * takes values has to be matched there.
 */
#include "pkg/cmdline/flag.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "pkg/cmdline/flag_values.h"
#include "pkg/genutil/utf8.h"
#include "pkg/logutil/hider.h"
#include "pkg/protojson/utf8.h"
#include "pkg/strutil/quote.h"
#include "pkg/strutil/quoting_error.h"

namespace pkg::cmdline {

using fendral::errors::Plain;

// One shared error object, allocated once and never destroyed, so the reference stays valid even
// during program exit. ParseLong and ParseShort return it only when the set defines no flag for
// "help" or "h"; a set that does define one gets an ordinary flag.
const Error& HelpRequested() {
  static const Error* err = new Error(Plain("help flag given"));
  return *err;
}

// Gives "-p, --profile" for a flag with a letter. A deprecated letter is left out, so messages
// don't advertise it.
std::string FlagDisplayName(const Flag& flag) {
  if (!flag.shorthand.empty() && flag.shorthand_deprecated.empty()) {
    return fmt::format("-{}, --{}", flag.shorthand, flag.name);
  }
  return "--" + flag.name;
}

// The typed definers and Var all end here. A name or letter defined twice is a programming error
// and aborts the process, unlike AddFlag, which keeps the first flag silently. The returned
// pointer is not owned by the caller and is good while some set holds the flag.
Flag* FlagSet::Add(std::shared_ptr<FlagValue> value, std::string_view name, std::string_view shorthand,
                   std::string_view usage) {
  if (formal_.count(name)) {
    std::fprintf(stderr, "oru: flag --%.*s is defined twice in the flag set %s\n", static_cast<int>(name.size()),
                 name.data(), name_.c_str());
    std::abort();
  }
  auto flag = std::make_shared<Flag>();
  flag->name = std::string(name);
  flag->shorthand = std::string(shorthand);
  flag->usage = std::string(usage);
  flag->def_value = value->String();
  flag->value = std::move(value);
  // A non-empty no_opt_def_val is what tells the parser that the flag needs no value: in "--debug
  // com" the word "com" is left alone.
  if (flag->value->Type() == "bool") flag->no_opt_def_val = "true";
  if (!flag->shorthand.empty()) {
    // Exactly one byte, because ParseShort reads a word such as "-dp" byte by byte and could never
    // match a longer shorthand.
    if (flag->shorthand.size() != 1 || shorthands_.count(flag->shorthand)) {
      std::fprintf(stderr, "oru: shorthand -%s of flag --%s is not one letter or is taken in the flag set %s\n",
                   flag->shorthand.c_str(), flag->name.c_str(), name_.c_str());
      std::abort();
    }
    shorthands_[flag->shorthand] = flag;
  }
  formal_[flag->name] = flag;
  ordered_.push_back(flag);
  return flag.get();
}

// The default goes into *p before Add is called, since Add reads it back through value->String()
// to fill def_value. The other typed definers keep the same order.
Flag* FlagSet::String(std::string* p, std::string_view name, std::string_view shorthand, std::string def,
                      std::string_view usage) {
  *p = std::move(def);
  return Add(std::make_shared<StringValue>(p), name, shorthand, usage);
}

Flag* FlagSet::Bool(bool* p, std::string_view name, std::string_view shorthand, bool def, std::string_view usage) {
  *p = def;
  return Add(std::make_shared<BoolValue>(p), name, shorthand, usage);
}

// Has the same storage as Int64; only the type name given to the value differs.
Flag* FlagSet::Int(int64_t* p, std::string_view name, std::string_view shorthand, int64_t def, std::string_view usage) {
  *p = def;
  return Add(std::make_shared<IntValue<int64_t>>(p, "int"), name, shorthand, usage);
}

Flag* FlagSet::Int64(int64_t* p, std::string_view name, std::string_view shorthand, int64_t def,
                     std::string_view usage) {
  *p = def;
  return Add(std::make_shared<IntValue<int64_t>>(p, "int64"), name, shorthand, usage);
}

Flag* FlagSet::Uint64(uint64_t* p, std::string_view name, std::string_view shorthand, uint64_t def,
                      std::string_view usage) {
  *p = def;
  return Add(std::make_shared<IntValue<uint64_t>>(p, "uint64"), name, shorthand, usage);
}

Flag* FlagSet::Float64(double* p, std::string_view name, std::string_view shorthand, double def,
                       std::string_view usage) {
  *p = def;
  return Add(std::make_shared<Float64Value>(p), name, shorthand, usage);
}

Flag* FlagSet::StringSlice(std::vector<std::string>* p, std::string_view name, std::string_view shorthand,
                           std::vector<std::string> def, std::string_view usage) {
  *p = std::move(def);
  return Add(std::make_shared<StringSliceValue>(p), name, shorthand, usage);
}

Flag* FlagSet::StringArray(std::vector<std::string>* p, std::string_view name, std::string_view shorthand,
                           std::vector<std::string> def, std::string_view usage) {
  *p = std::move(def);
  return Add(std::make_shared<StringArrayValue>(p), name, shorthand, usage);
}

Flag* FlagSet::StringToString(std::map<std::string, std::string>* p, std::string_view name,
                              std::string_view shorthand, std::map<std::string, std::string> def,
                              std::string_view usage) {
  *p = std::move(def);
  return Add(std::make_shared<StringToStringValue>(p), name, shorthand, usage);
}

// The value must already hold its default when passed in, because Add records value->String() as
// def_value.
Flag* FlagSet::Var(std::shared_ptr<FlagValue> value, std::string_view name, std::string_view shorthand,
                   std::string_view usage) {
  return Add(std::move(value), name, shorthand, usage);
}

// Shares the flag rather than copying it: a value or changed mark set through one set shows in the
// other. The first flag with a name wins. If only the letter is taken, the flag is still added but
// can be reached by name alone.
void FlagSet::AddFlag(const FlagPtr& flag) {
  if (formal_.count(flag->name)) return;
  if (!flag->shorthand.empty() && !shorthands_.count(flag->shorthand)) shorthands_[flag->shorthand] = flag;
  formal_[flag->name] = flag;
  ordered_.push_back(flag);
}

// When the name is already known, only the free letter is added. The name and the letter may then
// lead to two different Flag objects.
void FlagSet::AddFlagOrShorthand(const FlagPtr& flag) {
  if (!formal_.count(flag->name)) return AddFlag(flag);
  if (!flag->shorthand.empty() && !shorthands_.count(flag->shorthand)) shorthands_[flag->shorthand] = flag;
}

void FlagSet::AddFlagSet(const FlagSet& other) {
  for (const auto& f : other.ordered_) AddFlag(f);
}

Flag* FlagSet::Lookup(std::string_view name) const {
  auto it = formal_.find(name);
  return it == formal_.end() ? nullptr : it->second.get();
}

// Returns the owning pointer, which is what AddFlag needs to share the flag with another set.
FlagPtr FlagSet::LookupShared(std::string_view name) const {
  auto it = formal_.find(name);
  return it == formal_.end() ? nullptr : it->second;
}

Flag* FlagSet::ShorthandLookup(std::string_view shorthand) const {
  auto it = shorthands_.find(shorthand);
  return it == shorthands_.end() ? nullptr : it->second.get();
}

// An unknown name reads as not changed, so callers need not look it up first.
bool FlagSet::Changed(std::string_view name) const {
  Flag* f = Lookup(name);
  return f && f->changed;
}

bool FlagSet::HasAvailableFlags() const {
  for (const auto& f : ordered_) {
    if (!f->hidden) return true;
  }
  return false;
}

Error FlagSet::MarkHidden(std::string_view name) {
  Flag* f = Lookup(name);
  if (!f) return Plain(fmt::format("flag {} does not exist", pkg::strutil::Quote(name)));
  f->hidden = true;
  return nullptr;
}

// A deprecated flag stays listed, its usage followed by " (DEPRECATED: <message>)",
// and leaves a notice when used; completion no longer offers it.
Error FlagSet::MarkDeprecated(std::string_view name, std::string_view message) {
  Flag* f = Lookup(name);
  if (!f) return Plain(fmt::format("flag {} does not exist", pkg::strutil::Quote(name)));
  // An empty deprecated string is how SetParsed recognises a flag that is not deprecated, so an
  // empty message would mark nothing.
  if (message.empty()) {
    return Plain(fmt::format("flag {} cannot be deprecated without a message", pkg::strutil::Quote(name)));
  }
  f->deprecated = std::string(message);
  return nullptr;
}

// The letter keeps working: ParseShort accepts it and writes a notice, while FlagDisplayName stops
// showing it.
Error FlagSet::MarkShorthandDeprecated(std::string_view name, std::string_view message) {
  Flag* f = Lookup(name);
  if (!f) return Plain(fmt::format("flag {} does not exist", pkg::strutil::Quote(name)));
  f->shorthand_deprecated = std::string(message);
  return nullptr;
}

// Replaces the values already stored under the key; it does not append to them.
Error FlagSet::SetAnnotation(std::string_view name, std::string_view key, std::vector<std::string> values) {
  Flag* f = Lookup(name);
  if (!f) return Plain(fmt::format("flag {} does not exist", pkg::strutil::Quote(name)));
  f->annotations[std::string(key)] = std::move(values);
  return nullptr;
}

Error FlagSet::MarkSecret(std::string_view name) {
  Flag* f = Lookup(name);
  if (!f) return Plain(fmt::format("flag {} does not exist", pkg::strutil::Quote(name)));
  f->secret = true;
  return nullptr;
}

// secret_when is asked on each call, so the answer can change as the flag's state does. Don't
// cache it across a Set.
bool IsSecret(const Flag& flag) { return flag.secret || (flag.secret_when && flag.secret_when(flag)); }

// Makes SetParsed refuse a value that is not valid UTF-8 before the value object sees it.
void MarkText(Flag& flag) {
  flag.text_when = [](const Flag&) { return true; };
}

std::string ShownValue(const Flag& flag, const std::string& value) {
  if (IsSecret(flag)) return std::string(kHiddenValue);
  return value;
}

// Quotes the value as show renders it and has the cause rendered through the same function, so
// that both halves of the message hide the same text.
Error InvalidArgument(const std::string& value, std::string_view subject, const Error& cause,
                      const std::function<std::string(std::string_view value)>& show) {
  using pkg::strutil::QuotedInput;
  using pkg::strutil::QuotingErrorf;
  const std::string shown = show(value);
  std::optional<std::vector<pkg::strutil::TextPiece>> pieces = pkg::strutil::PiecesShowing(cause, show);
  if (!pieces) {
    const std::string text = cause->Text();
    // A cause without pieces is plain text that can't be partly hidden. If the value is hidden and
    // the text repeats it, the whole cause is dropped: a hidden "pw-1" with the cause "bad pw-1"
    // gives only the first half of the message. An empty value is excluded because find("")
    // matches every text and would drop every cause.
    if (shown != value && !value.empty() && text.find(value) != std::string::npos) {
      return QuotingErrorf("invalid argument {} for {}", QuotedInput(shown), subject);
    }
    pieces = {{.text = text}};
  }
  return QuotingErrorf("invalid argument {} for {}: {}", QuotedInput(shown), subject, *pieces);
}

// Goes through the same checks as a parsed value, but with no words, so nothing is added to
// taken_.
Error FlagSet::Set(std::string_view name, const std::string& value) {
  Flag* f = Lookup(name);
  if (!f) return Plain(fmt::format("flag {} does not exist", pkg::strutil::Quote(name)));
  return SetParsed(f, value);
}

namespace {

std::string ValueOfFlag(std::string_view name) { return fmt::format("value of --{}", name); }

}  // namespace

// Built with an empty value, so the text can name the flag but cannot carry the bad bytes.
std::string NotUTF8ValueText(std::string_view name) {
  return pkg::genutil::InvalidUTF8Error(ValueOfFlag(name), "").Text();
}

// Returns a typed error so that SetParsed can find it, even inside another error, and answer with
// the text that leaves the value out.
Error CheckValueUTF8(std::string_view name, const std::string& value) {
  if (pkg::protojson::ValidUTF8(value)) return nullptr;
  return std::make_shared<pkg::genutil::InvalidUTF8Error>(ValueOfFlag(name), value);
}

namespace {

// Marks a refusal whose text is complete as it stands, so that SetParsed returns it without the
// "invalid argument ... for ..." frame.
class OwnWordsError : public fendral::errors::ErrorValue {
 public:
  explicit OwnWordsError(Error refusal) : refusal_(std::move(refusal)) {}
  std::string Text() const override { return refusal_->Text(); }
  Error Unwrap() const override { return refusal_; }
  const Error& refusal() const { return refusal_; }

 private:
  Error refusal_;
};

}  // namespace

Error RefusedInOwnWords(Error refusal) { return std::make_shared<OwnWordsError>(std::move(refusal)); }

// Looks at the outermost error only: wrapping a marked refusal in another error loses the mark.
// Returns null for an unmarked or null error.
Error OwnWordsRefusal(const Error& err) {
  const auto* own = dynamic_cast<const OwnWordsError*>(err.get());
  return own == nullptr ? nullptr : own->refusal();
}

void FlagSet::AddCheck(std::function<Error()> check) { checks_.push_back(std::move(check)); }

// Runs the checks in the order they were added and stops at the first failure. Parse does not call
// it.
Error FlagSet::RunChecks() const {
  for (const auto& check : checks_) {
    if (Error err = check()) return err;
  }
  return nullptr;
}

// words and word say where on the command line the value was typed; words is null when the value
// was implied or came from Set.
Error FlagSet::SetParsed(Flag* flag, const std::string& value, const std::vector<std::string>* words, size_t word) {
  // PlainWords scans with a copy whose Flag objects are shared with the real set, so a dry scan
  // must leave before it writes anything.
  if (!set_values_) return nullptr;
  if (flag->text_when && !pkg::protojson::ValidUTF8(value) && flag->text_when(*flag)) {
    return Plain(NotUTF8ValueText(flag->name));
  }
  if (Error err = flag->value->Set(value)) {
    // These two refusals come before InvalidArgument because it would quote the value and add its
    // own frame.
    if (pkg::genutil::FindInvalidUTF8(err)) return Plain(NotUTF8ValueText(flag->name));
    if (Error own = OwnWordsRefusal(err)) return own;
    // A value runs to the end of its word, as the part a secret's value
    // hides does: a word shown otherwise hides some of the value.
    const bool hidden = words != nullptr && shown_words && ShownWordAt(*words, word) != (*words)[word];
    return InvalidArgument(value, pkg::strutil::Quote(FlagDisplayName(*flag)) + " flag", err,
                           [flag, hidden](std::string_view given) {
                             return hidden ? std::string(kHiddenValue) : ShownValue(*flag, std::string(given));
                           });
  }
  // Reached only when Set succeeded, so a refused value does not count as given.
  flag->changed = true;
  // The texts a secret flag is given are secrets of the run before anything
  // can send or write them; a value that gives none asks nothing.
  if (std::vector<std::string> texts = flag->value->GivenTexts(value); !texts.empty() && IsSecret(*flag)) {
    for (const std::string& text : texts) pkg::logutil::RegisterSecret(text);
  }
  // Records only values that were typed and accepted; the implied "true" of a switch leaves no
  // entry.
  if (words != nullptr) taken_.push_back({value, word});
  if (!flag->deprecated.empty() && deprecation_output) {
    *deprecation_output += fmt::format("flag --{} is deprecated: {}\n", flag->name, flag->deprecated);
  }
  return nullptr;
}

namespace {

// Drops the value of an undefined flag written without "=".
template <class Rest>
void StripUnknownFlagValue(Rest& rest) {
  // An unknown flag gives no hint whether it takes a value, so a following word without a dash is
  // taken to be one. In "--nosuch v" the "v" is dropped; in "--nosuch -x" the "-x" stays to be
  // read as a flag. An empty word is dropped too.
  if (rest.empty()) return;
  if (!rest.front().empty() && rest.front()[0] == '-') return;
  rest.Take();
}

}  // namespace

// The word s has already been taken, so its own index is rest.next - 1.
Error FlagSet::ParseLong(const std::string& s, Rest& rest) {
  std::string name = s.substr(2);
  // Where undefined flags are skipped, such a word ("---password", a key's
  // "-----BEGIN …" after --data) is one of them, and skipped as they are:
  // written without "=", with the value that follows it.
  if ((name.empty() || name[0] == '-' || name[0] == '=') && !skip_unknown_flags) {
    // Quoted as shown, not as typed, since a word like "---password=v" may still hold a secret.
    return Plain("malformed flag " + pkg::strutil::Quote(ShownWordAt(rest.words, rest.next - 1)));
  }
  // Splits at the first "=" only: "--label=a=b" gives the value "a=b". "--label=" gives an empty
  // value, which is not the same as no value and does not take the next word.
  auto eq = name.find('=');
  bool has_value = eq != std::string::npos;
  std::string value = has_value ? name.substr(eq + 1) : "";
  if (has_value) name.resize(eq);
  Flag* flag = Lookup(name);
  if (!flag) {
    if (name == "help") return HelpRequested();
    if (skip_unknown_flags) {
      if (!has_value) StripUnknownFlagValue(rest);
      return nullptr;
    }
    // Uses the name with "=value" already cut off, so the message can't repeat a value.
    return Plain("unknown flag: --" + name);
  }
  size_t word = rest.next - 1;
  if (!has_value) {
    // Passes no words, as nothing was typed. A switch therefore takes a value only in the form
    // "--debug=false"; in "--debug false" the second word is an argument.
    if (!flag->no_opt_def_val.empty()) return SetParsed(flag, flag->no_opt_def_val);
    if (!rest.empty()) {
      word = rest.next;
      // The next word is the value whatever it looks like: "--name --debug" sets name to
      // "--debug". MaskArgs and MayShowOtherwise depend on this.
      value = rest.Take();
    } else {
      return Plain("flag needs an argument: " + s);
    }
  }
  return SetParsed(flag, value, &rest.words, word);
}

// The first call stays on letter 0 and later ones move on: "dp" gives "d", then "p", then false.
// An unknown letter still returns true, with a null flag, so that the caller decides what it
// means.
bool ShorthandRun::Next() {
  if (started_) ++at_;
  started_ = true;
  if (ended_ || at_ >= letters_.size()) return false;
  flag_ = flags_.ShorthandLookup(letter());
  return true;
}

// Returns what follows the current letter, with any leading "=", and ends the run so that a
// value's letters are not read as flags. The view points into the original word; MaskArgs relies
// on that to compute offsets.
std::string_view ShorthandRun::TakeRest() {
  ended_ = true;
  return letters_.substr(at_ + 1);
}

// Reads letters until one takes a value. "-p=pr", "-ppr" and "-p pr" all give "pr".
Error FlagSet::ParseShort(const std::string& s, Rest& rest) {
  // The word's own place: skipping an unknown letter's value moves on.
  const size_t at = rest.next - 1;
  for (ShorthandRun run(std::string_view(s).substr(1), *this); run.Next();) {
    Flag* flag = run.flag();
    const char c = run.letter()[0];
    if (!flag) {
      if (c == 'h') return HelpRequested();
      if (skip_unknown_flags) {
        // "-x=value" is the unknown flag's value; "-x value" may be.
        if (run.EqualsValue()) {
          run.TakeRest();
        } else {
          StripUnknownFlagValue(rest);
        }
        continue;
      }
      // With two characters the word is just the letter, so there is nothing to hide. A longer
      // word may hold a secret's value and is quoted as shown.
      if (s.size() == 2) return Plain(fmt::format("unknown flag: -{}", c));
      return Plain(fmt::format("unknown flag: -{} (in {})", c, ShownWordAt(rest.words, at)));
    }
    std::string value;
    size_t word = at;
    const std::vector<std::string>* words = &rest.words;
    // "=" is tested before the implied value so that a switch can be turned off with "=false". The
    // implied value comes before the rest of the word, so that letters after a switch are read as
    // more flags.
    if (run.EqualsValue()) {
      value = run.TakeRest().substr(1);
    } else if (!flag->no_opt_def_val.empty()) {
      value = flag->no_opt_def_val;
      // Tells SetParsed that the value was not typed, so it is not recorded in taken_.
      words = nullptr;
    } else if (run.More()) {
      value = run.TakeRest();
    } else if (!rest.empty()) {
      word = rest.next;
      value = rest.Take();
    } else {
      return Plain(fmt::format("flag needs an argument: -{}", c));
    }
    // Written before the value is set, so the notice appears even when the value is then refused.
    if (!flag->shorthand_deprecated.empty() && deprecation_output) {
      *deprecation_output += fmt::format("shorthand -{} of flag --{} is deprecated: {}\n", flag->shorthand, flag->name,
                                         flag->shorthand_deprecated);
    }
    if (Error err = SetParsed(flag, value, words, word)) return err;
  }
  return nullptr;
}

// Returns as many words as it was given, with secret values replaced. It reports no errors and
// hides more than the parser would read as secret, because the words may be mistyped. When places
// is given, it receives the indexes of the arguments and of a "--"; dash is left untouched if
// there is none.
std::vector<std::string> FlagSet::MaskArgs(const std::vector<std::string>& args, WordPlaces* places) const {
  std::vector<std::string> out = args;
  auto needs_value = [](const Flag* f) { return f && f->no_opt_def_val.empty(); };
  auto shown = [](const Flag* f, const std::string& value) { return f ? ShownValue(*f, value) : value; };
  auto plain_from = [&](size_t first) {
    for (size_t j = first; places && j < out.size(); ++j) places->plain.push_back(j);
  };
  // The secret flag that a name stands for, by the flag's name or, for one
  // letter, its shorthand: whatever the dashes before it, it is what the
  // user meant as the secret, even where the parser reads the word otherwise.
  auto secret_named = [this](std::string_view name) -> const Flag* {
    const Flag* f = Lookup(name);
    if (!f && name.size() == 1) f = ShorthandLookup(name);
    return f && IsSecret(*f) ? f : nullptr;
  };
  for (size_t i = 0; i < out.size(); ++i) {
    const std::string& s = args[i];
    // The same test as in Scan: an empty word and a lone "-" are arguments.
    if (s.size() < 2 || s[0] != '-') {
      if (places) places->plain.push_back(i);
      if (!interspersed) {
        plain_from(i + 1);
        break;
      }
      continue;
    }
    if (s == "--") {
      if (places) places->dash = i;
      plain_from(i + 1);
      break;
    }
    const size_t dashes = s.find_first_not_of('-');
    if (dashes == std::string::npos) continue;
    const size_t eq = s.find('=', dashes);
    // For "--password=pw-1", dashes is 2 and eq is 10, so the name is the 8 characters "password".
    // Without "=", the count is npos and the name runs to the end of the word.
    const std::string_view name = std::string_view(s).substr(dashes, eq == std::string::npos ? eq : eq - dashes);
    const Flag* f = secret_named(name);
    if (!f && dashes == 1) {
      // A run of shorthands: the first that takes a value takes the rest of
      // the word ("-Pv", "-P=v") or the next word; a letter the set does not
      // know takes none, so that what a known one would take is hidden. From
      // any letter up to that one, the rest of the name may be a secret
      // flag's, behind letters typed by mistake ("-zqpassword=v"): its value
      // is hidden as that flag's.
      bool taken = false;
      for (ShorthandRun run(std::string_view(s).substr(1), *this); run.Next();) {
        const Flag* g = run.flag();
        // The letter's offset within the name. In "-zqpassword=v" the "p" is at 2 and substr(2)
        // gives "password". Offset 0 was already tried as the whole name, and a letter that is
        // itself secret is handled by the code below.
        const size_t at = static_cast<size_t>(run.letter().data() - s.data()) - dashes;
        if (at > 0 && at < name.size() && (g == nullptr || !IsSecret(*g))) {
          f = secret_named(name.substr(at));
          if (f != nullptr) break;
        }
        if (!needs_value(g)) continue;
        taken = true;
        if (run.More()) {
          std::string_view value = run.TakeRest();
          // Leaves "=" in the visible part: "-P=v" keeps "-P=" and "-Pv" keeps "-P", with only
          // what follows replaced.
          if (value.starts_with('=')) value.remove_prefix(1);
          out[i] = s.substr(0, static_cast<size_t>(value.data() - s.data())) + shown(g, std::string(value));
        } else if (i + 1 < out.size()) {
          // Steps over the value, so that it is neither read as a flag nor listed as an argument.
          ++i;
          out[i] = shown(g, args[i]);
        }
        break;
      }
      if (taken || f == nullptr) continue;
    }
    // A flag that is not secret matters here only for stepping over its value, as the parser does.
    // Otherwise the value in "--name --password" would be read as a secret flag and hide the word
    // after it.
    if (!f && dashes == 2) f = Lookup(name);
    if (eq != std::string::npos) {
      out[i] = s.substr(0, eq + 1) + shown(f, s.substr(eq + 1));
    } else if (needs_value(f) && i + 1 < out.size()) {
      ++i;
      out[i] = shown(f, args[i]);
    }
  }
  return out;
}

// Without a shown_words hook, the set can hide only what its own flags mark as secret.
std::vector<std::string> FlagSet::Shown(const std::vector<std::string>& words) const {
  return shown_words ? shown_words(words) : MaskArgs(words);
}

// Whether a word is a secret depends on the words before it, so the whole list is rendered to show
// one word. The index must lie within words; a hook that returns a shorter list falls back to the
// word as typed.
std::string FlagSet::ShownWordAt(const std::vector<std::string>& words, size_t at) const {
  if (shown_words && !MayShowOtherwise(words, at)) return words[at];
  const std::vector<std::string> shown = Shown(words);
  return at < shown.size() ? shown[at] : words[at];
}

// False means the word is certain to be shown as typed, and lets ShownWordAt skip the hook. True
// is the cautious answer and costs only the full rendering, so any doubt must end in true.
bool FlagSet::MayShowOtherwise(const std::vector<std::string>& words, size_t at) const {
  auto flag_like = [](const std::string& s) { return s.size() >= 2 && s[0] == '-' && s != "--"; };
  // The flag that a word names with two dashes, where it is not secret.
  auto plain_flag = [this](const std::string& s) -> const Flag* {
    if (s.size() < 3 || s[0] != '-' || s[1] != '-' || s[2] == '-') return nullptr;
    // Without "=", find returns npos, and npos - 2 is still large enough to take the rest of the
    // word.
    const Flag* f = Lookup(std::string_view(s).substr(2, s.find('=') - 2));
    return f != nullptr && !IsSecret(*f) ? f : nullptr;
  };
  auto takes_next = [](const std::string& s, const Flag& f) {
    return s.find('=') == std::string::npos && f.no_opt_def_val.empty();
  };
  // After a "--" any word may be an argument, which its command may hide.
  for (size_t i = 0; i < at; ++i) {
    if (words[i] == "--") return true;
  }
  const std::string& word = words[at];
  if (flag_like(word)) {
    // Read as that flag, or as the value of a flag before it that takes any
    // word: shown as typed unless that flag may be a secret one.
    return plain_flag(word) == nullptr || (at > 0 && flag_like(words[at - 1]) && !plain_flag(words[at - 1]));
  }
  // Any other word is shown as typed only as the value of the flag before
  // it, where nothing before makes that flag a value itself.
  const Flag* before = at > 0 ? plain_flag(words[at - 1]) : nullptr;
  if (before == nullptr || !takes_next(words[at - 1], *before)) return true;
  // For "--limit x" the answer is false. For "--password --limit x" it is true: "--limit" may be
  // the password's value, which leaves the role of "x" open.
  if (at < 2 || !flag_like(words[at - 2])) return false;
  const Flag* first = plain_flag(words[at - 2]);
  return first == nullptr || takes_next(words[at - 2], *first);
}

// Marks the set as parsed even if Scan then fails. Secrets are registered first, so they are known
// before any error is built.
Error FlagSet::Parse(const std::vector<std::string>& args) {
  parsed_ = true;
  // A private key is a secret of the run whichever word gives it: a flag's
  // value in any spelling, a flag that is not secret, an argument.
  for (const std::string& word : args) {
    if (pkg::logutil::HoldsPrivateKey(word)) pkg::logutil::RegisterSecret(word);
  }
  return Scan(args, true);
}

// Finds the arguments without setting a flag or writing a notice. Scan's error is ignored, so on a
// bad flag the result is the arguments read up to it.
std::vector<std::string> FlagSet::PlainWords(const std::vector<std::string>& args) const {
  FlagSet copy = *this;
  copy.deprecation_output = nullptr;
  copy.Scan(args, false);
  return copy.args_;
}

Error FlagSet::Scan(const std::vector<std::string>& args, bool set_values) {
  // Each scan starts with fresh arguments and taken values, but flag values and changed marks from
  // an earlier parse remain.
  set_values_ = set_values;
  args_.clear();
  taken_.clear();
  args_len_at_dash_ = -1;
  Rest rest{args};
  // rest.next is the index after the last word taken, so the remaining words are added unread,
  // even those that look like flags.
  auto keep_the_rest = [&] { args_.insert(args_.end(), args.begin() + static_cast<long>(rest.next), args.end()); };
  while (!rest.empty()) {
    const std::string& s = rest.Take();
    if (s.size() < 2 || s[0] != '-') {
      args_.push_back(s);
      // With interspersed off, the first argument ends flag parsing: in "cmd -x" both words become
      // arguments.
      if (!interspersed) {
        keep_the_rest();
        return nullptr;
      }
      continue;
    }
    Error err;
    if (s[1] == '-') {
      if (s.size() == 2) {
        // The number of arguments before "--": "a -- b" gives 1 with the arguments "a" and "b". It
        // stays -1 when no "--" was read.
        args_len_at_dash_ = static_cast<int>(args_.size());
        keep_the_rest();
        break;
      }
      err = ParseLong(s, rest);
    } else {
      err = ParseShort(s, rest);
    }
    // Stops at the first error. Flags set before it keep their new values.
    if (err) return err;
  }
  return nullptr;
}

}  // namespace pkg::cmdline
