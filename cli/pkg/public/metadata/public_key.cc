#include "cli/pkg/public/metadata/public_key.h"

#include <map>
#include <utility>
#include <vector>

#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::metadata {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;

constexpr std::string_view kPrivateKey = "PRIVATE KEY";
constexpr std::string_view kPuTTYHeader = "PuTTY-User-Key-File-";
constexpr std::string_view kPuTTYPrivateLines = "Private-Lines:";
// "openssh-key-v1" and its terminating zero byte, in base64: the first
// characters of every OpenSSH private key's body.
constexpr std::string_view kOpenSSHKeyMagic = "b3BlbnNzaC1rZXktdjE";

// Whether only blanks stand between `at` and the start of its line.
bool StartsLine(std::string_view text, size_t at) {
  while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\t')) --at;
  return at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r';
}

bool LabelChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '; }

// An armour line of a private key: "-----<word> <label>PRIVATE KEY-----" or
// "---- <word> <label>PRIVATE KEY ----", the word BEGIN or END, the label of
// capital letters, digits and blanks (empty too).
struct Armour {
  size_t start = 0;  // its first dash
  size_t end = 0;    // just past its last dash
  bool begins = false;
  std::pair<bool, std::string_view> form;  // five dashes or four, and the label
};

// The armour lines of the text, in order. Each is found from its "PRIVATE
// KEY" back over its label, so the text is read a bounded number of times.
std::vector<Armour> FindArmours(std::string_view text) {
  std::vector<Armour> found;
  for (size_t at = text.find(kPrivateKey); at != std::string_view::npos; at = text.find(kPrivateKey, at + 1)) {
    const std::string_view tail = text.substr(at + kPrivateKey.size());
    const bool five = tail.starts_with("-----");
    if (!five && !tail.starts_with(" ----")) continue;
    size_t head = at;
    while (head > 0 && LabelChar(text[head - 1])) --head;
    // Before the head stand the dashes; the head is the word, then the label.
    const std::string_view dashes = five ? "-----" : "----";
    if (head < dashes.size() || text.substr(head - dashes.size(), dashes.size()) != dashes) continue;
    std::string_view words = text.substr(head, at - head);
    if (!five) {
      if (!words.starts_with(' ')) continue;
      words.remove_prefix(1);
    }
    Armour armour{.start = head - dashes.size(), .end = at + kPrivateKey.size() + 5};
    if (words.starts_with("BEGIN ")) {
      armour.begins = true;
      words.remove_prefix(6);
    } else if (words.starts_with("END ")) {
      words.remove_prefix(4);
    } else {
      continue;
    }
    armour.form = {five, words};
    found.push_back(armour);
  }
  return found;
}

}  // namespace

bool HoldsPrivateKey(std::string_view text) {
  const std::vector<Armour> armours = FindArmours(text);
  // The last end of each label; an opening before it is closed.
  std::map<std::pair<bool, std::string_view>, size_t> last_end;
  for (const Armour& a : armours) {
    if (!a.begins) last_end[a.form] = a.start;
  }
  for (const Armour& a : armours) {
    if (!a.begins) continue;
    auto end = last_end.find(a.form);
    if (StartsLine(text, a.start) || (end != last_end.end() && end->second >= a.end)) return true;
  }
  const size_t private_lines = text.rfind(kPuTTYPrivateLines);
  for (size_t at = text.find(kPuTTYHeader); at != std::string_view::npos; at = text.find(kPuTTYHeader, at + 1)) {
    if (StartsLine(text, at) || (private_lines != std::string_view::npos && private_lines > at)) return true;
  }
  return text.find(kOpenSSHKeyMagic) != std::string_view::npos;
}

Error RefusePrivateKey(std::string_view text, const PublicKeyInput& input) {
  if (!HoldsPrivateKey(text)) return nullptr;
  std::string given = "--" + input.flag;
  if (!input.entry.empty()) given += " entry '" + input.entry + "'";
  if (!input.path.empty()) given += " file '" + input.path + "'";
  std::string message =
      given + " holds a private key, which would be " + input.exposure + "; give its public key instead";
  // A file of one key is most often beside its public half.
  if (!input.path.empty() && input.entry.empty() && !input.path.ends_with(".pub")) {
    message += ", such as '" + input.path + ".pub'";
  }
  return framework::clierrors::New(std::move(message));
}

Result<Metadata> JoinInstanceMetadata(const Metadata& metadata, const Metadata& metadata_files,
                                      const MetadataFlags& flags) {
  ORU_ASSIGN_OR_RETURN(Metadata joined, JoinMetadata(metadata, metadata_files));
  constexpr const char* kSSHKeys = "ssh-keys";
  auto keys = joined.find(kSSHKeys);
  if (keys == joined.end()) return joined;
  auto file = metadata_files.find(kSSHKeys);
  const bool from_file = file != metadata_files.end();
  ORU_RETURN_IF_ERROR(RefusePrivateKey(keys->second, {.flag = from_file ? flags.files : flags.values,
                                                      .path = from_file ? file->second : "",
                                                      .entry = kSSHKeys,
                                                      .exposure = flags.exposure}));
  return joined;
}

}  // namespace cli::metadata
