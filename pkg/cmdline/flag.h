// Command-line flags: typed values bound to caller-owned variables, flag sets
// that keep their binding order, and the parser with its exact error texts
// ("unknown flag: --x", "flag needs an argument: --x", "invalid argument ...").
//
//   cmdline::FlagSet fs("deps");
//   fs.Int64(&retry, "retry", "", 5, "Enable gRPC retries.");
//   ORU_RETURN_IF_ERROR(fs.Parse(args));
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"

namespace pkg::cmdline {

using fendral::errors::Error;

// The value behind a flag: parses its text form and names its type.
class FlagValue {
 public:
  virtual ~FlagValue() = default;
  virtual std::string String() const = 0;
  // Parses one occurrence; the error text is shown after "invalid argument".
  virtual Error Set(const std::string& text) = 0;
  virtual std::string Type() const = 0;
  // The texts that `text`, a value Set took, gives as the person gave them:
  // the text of a string, each item of a list, each value (not the key) of
  // a map or a key=value record; none for a value that is no text (a switch,
  // a number, a word of a fixed few). Each text a secret flag is given is a
  // secret of the run from its parse on (pkg::logutil::RegisterSecret).
  virtual std::vector<std::string> GivenTexts(const std::string& /*text*/) const { return {}; }
};

// A list value: also offers its items (used by completion and help).
class SliceValue {
 public:
  virtual ~SliceValue() = default;
  virtual std::vector<std::string> GetSlice() const = 0;
};

struct Flag {
  std::string name;
  std::string shorthand;  // one letter or empty
  std::string usage;
  std::shared_ptr<FlagValue> value;
  std::string def_value;      // the text form of the default
  bool changed = false;       // set on the command line
  std::string no_opt_def_val;  // the value used when the flag is given without one
  std::string deprecated;
  std::string shorthand_deprecated;
  bool hidden = false;
  std::map<std::string, std::vector<std::string>> annotations;
  // A secret value: logs and error messages show "*** hidden ***" instead,
  // and every piece of it that an error quotes is hidden there.
  bool secret = false;
  // Where `secret` is false, whether the value is a secret all the same,
  // asked with the flag itself when that is wanted (IsSecret): for a flag
  // whose answer costs a look into the schemas, which a run that never gives
  // it does not pay.
  std::function<bool(const Flag& self)> secret_when;
  // Whether the value is text, which must be UTF-8: asked only of a value
  // given that is not, which the parse then refuses (NotUTF8ValueText)
  // before the value sees it. For a flag that fills a text field, which a
  // run that gives only UTF-8 never asks about.
  std::function<bool(const Flag& self)> text_when;
};

// Whether the flag's value is a secret (Flag::secret, Flag::secret_when).
bool IsSecret(const Flag& flag);
// Declares the flag's value text whatever it fills (Flag::text_when).
void MarkText(Flag& flag);

// What stands in logs and messages for a secret.
inline constexpr std::string_view kHiddenValue = "*** hidden ***";

// The value as logs and error messages may show it.
std::string ShownValue(const Flag& flag, const std::string& value);

// The error of a value that failed to parse: 'invalid argument "<value>" for
// <subject>: <cause>' (the subject is "\"--flag\" flag", or a property of a
// key=value flag). The value, and the cause's every quote of it, stand as
// `show` gives them; a cause that does not say where it quotes its input,
// yet holds a value shown otherwise, is left out.
Error InvalidArgument(const std::string& value, std::string_view subject, const Error& cause,
                      const std::function<std::string(std::string_view value)>& show);

// The refusal of a flag's value that is not UTF-8 where text is wanted:
// "value of --<name> is not valid UTF-8". It names the flag only, never the
// value, which may be a secret. A value whose parser refuses it so (a
// pkg::genutil::InvalidUTF8Error) fails the parse with this text.
std::string NotUTF8ValueText(std::string_view name);

// A value's refusal in the words of its own rule (a spec key that takes one
// of a few values): the parser returns `refusal` as it stands, where it
// quotes a refused value and its flag around any other error.
Error RefusedInOwnWords(Error refusal);
// The refusal inside an error of RefusedInOwnWords, or null.
Error OwnWordsRefusal(const Error& err);

// The same refusal for a value taken from a flag after its parse (a global
// flag applied to the profile): none when `value` is UTF-8, else a
// pkg::genutil::InvalidUTF8Error of that text, which keeps the value so that
// the run can tell where it was given.
Error CheckValueUTF8(std::string_view name, const std::string& value);

using FlagPtr = std::shared_ptr<Flag>;

// How messages show a line of words.
using ShownWords = std::function<std::vector<std::string>(const std::vector<std::string>& words)>;

class FlagSet {
 public:
  explicit FlagSet(std::string name = "") : name_(std::move(name)) {}

  const std::string& name() const { return name_; }

  // Binders: each points the flag at the caller's variable, stores the default
  // there and returns the new flag. A duplicate name aborts (programming error).
  Flag* String(std::string* p, std::string_view name, std::string_view shorthand, std::string def,
               std::string_view usage);
  Flag* Bool(bool* p, std::string_view name, std::string_view shorthand, bool def, std::string_view usage);
  // Both hold 64 bits; they differ only in the type name shown ("int", "int64").
  Flag* Int(int64_t* p, std::string_view name, std::string_view shorthand, int64_t def, std::string_view usage);
  Flag* Int64(int64_t* p, std::string_view name, std::string_view shorthand, int64_t def, std::string_view usage);
  Flag* Uint64(uint64_t* p, std::string_view name, std::string_view shorthand, uint64_t def,
               std::string_view usage);
  Flag* Float64(double* p, std::string_view name, std::string_view shorthand, double def, std::string_view usage);
  // "a,b" occurrences accumulate; the first occurrence replaces the default.
  Flag* StringSlice(std::vector<std::string>* p, std::string_view name, std::string_view shorthand,
                    std::vector<std::string> def, std::string_view usage);
  // Each occurrence is one item, commas kept.
  Flag* StringArray(std::vector<std::string>* p, std::string_view name, std::string_view shorthand,
                    std::vector<std::string> def, std::string_view usage);
  // KEY=VALUE pairs, later occurrences adding or replacing keys: a value with
  // one "=" is one pair (double quotes around it dropped), one with more is
  // one comma-separated record of pairs.
  Flag* StringToString(std::map<std::string, std::string>* p, std::string_view name, std::string_view shorthand,
                       std::map<std::string, std::string> def, std::string_view usage);
  // Any value type of the caller's.
  Flag* Var(std::shared_ptr<FlagValue> value, std::string_view name, std::string_view shorthand,
            std::string_view usage);

  // Adds an existing flag (shared with another set); a name already present
  // is skipped.
  void AddFlag(const FlagPtr& flag);
  // Adds the flag as AddFlag does; where a flag of its name is present
  // already, its shorthand, when no flag of the set has it yet, still stands
  // for it. For a set gathered from the flags of many commands, which reads
  // words that may be meant for any of them.
  void AddFlagOrShorthand(const FlagPtr& flag);
  // Adds every flag of `other` whose name is not present yet, in its order.
  void AddFlagSet(const FlagSet& other);

  Flag* Lookup(std::string_view name) const;
  FlagPtr LookupShared(std::string_view name) const;
  Flag* ShorthandLookup(std::string_view shorthand) const;
  bool Changed(std::string_view name) const;
  bool HasFlags() const { return !ordered_.empty(); }
  bool HasAvailableFlags() const;
  // Flags in binding order.
  const std::vector<FlagPtr>& Ordered() const { return ordered_; }

  Error MarkHidden(std::string_view name);
  Error MarkDeprecated(std::string_view name, std::string_view message);
  Error MarkShorthandDeprecated(std::string_view name, std::string_view message);
  Error SetAnnotation(std::string_view name, std::string_view key, std::vector<std::string> values);
  // Declares the flag's value a secret (see Flag::secret).
  Error MarkSecret(std::string_view name);

  // Sets a flag as the command line would (marks it changed).
  Error Set(std::string_view name, const std::string& value);

  // A check of what the set's values tell together, added by whoever binds
  // them (a pair rule, a spec's keys across its uses, a value read whole):
  // the command that owns the set runs its checks once its line is parsed,
  // before it reads or sends anything (RunChecks). Copies of the set share
  // them.
  void AddCheck(std::function<Error()> check);
  // The first failing check, in the order they were added; none without.
  Error RunChecks() const;

  // Parser behaviour.
  bool interspersed = true;          // flags may follow plain words
  bool skip_unknown_flags = false;   // undefined flags (and their values) are dropped
  std::string* deprecation_output = nullptr;  // deprecation notices go here when set
  // How messages show the words parsed, where that hides more than the
  // set's own secret flags do (words that may be meant for flags the set
  // does not know): every error of the parse quotes a word as it gives it,
  // and a value that fails to parse is quoted as hidden when its word is
  // shown otherwise than typed. Asked only then, and only where the word
  // may be shown so (MayShowOtherwise).
  ShownWords shown_words;

  // Parses the words; plain words are kept in Args(). "--help"/"-h" undefined
  // in the set give the error HelpRequested(). A word that holds a private
  // key is a secret of the run (pkg::logutil::RegisterSecret) before any is
  // read.
  Error Parse(const std::vector<std::string>& args);
  bool Parsed() const { return parsed_; }
  // The plain words that Parse would keep, without setting any value; errors
  // end the scan.
  std::vector<std::string> PlainWords(const std::vector<std::string>& args) const;
  const std::vector<std::string>& Args() const { return args_; }
  // A value the last Parse took from the words, and where it stands (the
  // flag's own word, after "=" or a shorthand, or the next word).
  struct TakenValue {
    std::string value;
    size_t word;
  };
  const std::vector<TakenValue>& TakenValues() const { return taken_; }
  // Where MaskArgs found the plain words and the "--" that ends the flags.
  struct WordPlaces {
    std::vector<size_t> plain;  // those after "--" among them
    std::optional<size_t> dash;
  };
  // The words with the value of every secret flag of the set masked, in
  // whichever form it is written ("--password v", "--password=v", "-P v",
  // "-Pv", "-P=v", "-xPv" behind a shorthand the set does not know), and
  // with any number of dashes before the flag's name or shorthand
  // ("-password=v", "---password v", "--P=v"). Nothing is parsed or set;
  // undefined flags stay as they are. `places`, when given, receives where
  // the plain words stand.
  std::vector<std::string> MaskArgs(const std::vector<std::string>& args, WordPlaces* places = nullptr) const;
  // The words as messages show them: as `shown_words` gives them, else as
  // MaskArgs does.
  std::vector<std::string> Shown(const std::vector<std::string>& words) const;
  // The word at `at` as messages show it, for the messages that quote it.
  std::string ShownWordAt(const std::vector<std::string>& words, size_t at) const;
  // Whether a reading of the words that knows flags besides the set's may
  // show the word at `at` otherwise than typed. False only where the word is
  // one of the set's flags that is not secret, written with two dashes, or
  // the value such a flag takes from the next word, and where no word before
  // can make it another flag's value or an argument: no flag the set does
  // not know stands right before either, and no "--". That holds where no
  // secret flag of the other reading has the name of one of the set's that
  // is not secret. Reads nothing but the words and the set.
  bool MayShowOtherwise(const std::vector<std::string>& words, size_t at) const;
  // The number of plain words before "--", or -1 when there was none.
  int ArgsLenAtDash() const { return args_len_at_dash_; }

 private:
  Flag* Add(std::shared_ptr<FlagValue> value, std::string_view name, std::string_view shorthand,
            std::string_view usage);
  // The words a scan has not read yet; taking one is constant time, so a
  // line of many flags is read in one pass.
  struct Rest {
    const std::vector<std::string>& words;
    size_t next = 0;
    bool empty() const { return next >= words.size(); }
    const std::string& front() const { return words[next]; }
    const std::string& Take() { return words[next++]; }
  };
  Error ParseLong(const std::string& s, Rest& rest);
  Error ParseShort(const std::string& s, Rest& rest);
  // `words` and `word`: the words a scan reads and the one the value stands
  // in (none for a value not taken from them).
  Error SetParsed(Flag* flag, const std::string& value, const std::vector<std::string>* words = nullptr,
                  size_t word = 0);
  Error Scan(const std::vector<std::string>& args, bool set_values);

  bool set_values_ = true;

  std::string name_;
  std::vector<FlagPtr> ordered_;
  std::map<std::string, FlagPtr, std::less<>> formal_;
  std::map<std::string, FlagPtr, std::less<>> shorthands_;
  std::vector<std::string> args_;
  std::vector<TakenValue> taken_;
  std::vector<std::function<Error()>> checks_;
  int args_len_at_dash_ = -1;
  bool parsed_ = false;
};

// A run of shorthands, the letters of a word after its one dash ("vx",
// "Pvalue", "P=value"), read letter by letter with the set's flag of each,
// until a letter takes what follows it in the word as its value. The parser,
// the masker of secret values and the search for letters a set does not know
// all read a run so; each decides which letters take a value, and the parser
// drops the "=" of "P=value" where the masker drops any "=" after the letter.
//
//   for (ShorthandRun run(word.substr(1), fs); run.Next();) {
//     if (run.flag() != nullptr && run.More()) value = run.TakeRest();
//   }
class ShorthandRun {
 public:
  // `letters` (a view into the word) must outlive the reader.
  ShorthandRun(std::string_view letters, const FlagSet& flags) : letters_(letters), flags_(flags) {}
  // Steps to the next letter; false once the run is read or a letter took
  // the rest.
  bool Next();
  std::string_view letter() const { return letters_.substr(at_, 1); }
  // The set's flag of the letter; null for a letter the set does not know.
  Flag* flag() const { return flag_; }
  // Whether the word goes on after the letter.
  bool More() const { return at_ + 1 < letters_.size(); }
  // Whether "=" and something more follow the letter ("P=value").
  bool EqualsValue() const { return at_ + 2 < letters_.size() && letters_[at_ + 1] == '='; }
  // What follows the letter in the word, taken as its value: the run ends
  // with it.
  std::string_view TakeRest();

 private:
  std::string_view letters_;
  const FlagSet& flags_;
  size_t at_ = 0;
  bool started_ = false;
  bool ended_ = false;
  Flag* flag_ = nullptr;
};

// The error for "--help"/"-h" when the set does not define them.
const Error& HelpRequested();

// "-x, --name" or "--name", as flag errors name a flag.
std::string FlagDisplayName(const Flag& flag);


}  // namespace pkg::cmdline
