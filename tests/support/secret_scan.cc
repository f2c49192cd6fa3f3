#include "tests/support/secret_scan.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include <gtest/gtest.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "tests/support/run_oru.h"

namespace oru::testing {

namespace {

std::string DirName(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The value of a global flag ("--name v", "--name=v", one dash too), or "".
std::string FlagValue(const std::vector<std::string>& args, const std::string& name) {
  std::string value;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") break;
    for (const std::string& flag : {"--" + name, "-" + name}) {
      if (a == flag && i + 1 < args.size()) value = args[i + 1];
      if (a.starts_with(flag + "=")) value = a.substr(flag.size() + 1);
    }
  }
  return value;
}

// The account's home from the password database, for a run whose HOME is empty.
std::string AccountHome() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) != 0 || found == nullptr || !pw.pw_dir) return "";
  return pw.pw_dir;
}

// The kind a flag's value has when the flag carries a secret, or "".
std::string SecretFlagKind(const std::string& name) {
  if (name == "token") return "OAuth token";
  // --read-password and --generate-password are switches, not values.
  if (name.ends_with("password") && !name.starts_with("read-") && !name.starts_with("generate-")) return "password";
  return "";
}

// The values of the secret properties in a key=value record ("name=x,
// password=v"), wherever they stand: after a comma, a bracket, a brace or a
// double quote, also when the record is malformed. A value runs to the next
// comma, bracket, brace or double quote; one that opens with a bracket runs
// to the closing one.
void AddSecretProperties(const std::string& record, std::vector<tests::testcloud::Secret>& out) {
  const std::string separators = ",[]{}\"";
  for (size_t eq = record.find('='); eq != std::string::npos; eq = record.find('=', eq + 1)) {
    size_t key_start = record.find_last_of(separators + "=", eq == 0 ? 0 : eq - 1);
    key_start = key_start == std::string::npos || eq == 0 ? 0 : key_start + 1;
    std::string key = record.substr(key_start, eq - key_start);
    key.erase(0, key.find_first_not_of(' '));
    key.erase(key.find_last_not_of(' ') + 1);
    std::string kind = SecretFlagKind(key);
    if (kind.empty()) continue;
    size_t from = eq + 1;
    size_t to = record.find_first_of(separators, from);
    if (from < record.size() && (record[from] == '[' || record[from] == '{')) {
      const char close = record[from] == '[' ? ']' : '}';
      to = record.find(close, ++from);
    }
    out.push_back({kind, record.substr(from, to == std::string::npos ? std::string::npos : to - from)});
  }
}

}  // namespace

TraceLogWatch::TraceLogWatch(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  auto get = [&](const std::string& key) {
    auto it = env.find(key);
    return it == env.end() ? std::string() : it->second;
  };
  exact_ = FlagValue(args, "trace-log");
  std::string config_dir;
  if (std::string config = FlagValue(args, "config"); !config.empty()) {
    config_dir = DirName(config);
  } else {
    std::string home = get("HOME");
    if (home.empty()) home = AccountHome();
    if (!home.empty()) config_dir = DirName(home + "/" + cli::buildtype::GetParams().HomeConfigPath);
  }
  if (!config_dir.empty()) log_dir_ = config_dir + "/logs";
  tmp_dir_ = get("TMPDIR").empty() ? "/tmp" : get("TMPDIR");
  before_ = List();
}

std::map<std::string, TraceLogWatch::Stamp> TraceLogWatch::List() const {
  std::map<std::string, Stamp> files;
  auto add = [&](const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    files[path] = {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, st.st_size};
  };
  auto add_dir = [&](const std::string& dir) {
    for (const auto& name : DirEntries(dir)) add(dir + "/" + name);
  };
  if (!exact_.empty()) add(exact_);
  if (!log_dir_.empty()) add_dir(log_dir_);
  // A run without a usable log directory writes into a fresh directory of its own here.
  const std::string prefix = cli::buildtype::GetParams().BinName + "_logs";
  for (const auto& name : DirEntries(tmp_dir_)) {
    if (name.starts_with(prefix)) add_dir(tmp_dir_ + "/" + name);
  }
  return files;
}

std::vector<std::string> TraceLogWatch::Written() const {
  std::vector<std::string> out;
  for (const auto& [path, stamp] : List()) {
    auto it = before_.find(path);
    if (it == before_.end() || !(it->second == stamp)) out.push_back(path);
  }
  return out;
}

std::vector<tests::testcloud::Secret> SecretFlagValues(const std::vector<std::string>& args) {
  std::vector<tests::testcloud::Secret> out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") break;
    if (!a.starts_with("-")) continue;
    std::string name = a.substr(a.starts_with("--") ? 2 : 1);
    std::string value;
    bool has_value = false;
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      has_value = true;
    }
    std::string kind = SecretFlagKind(name);
    if (kind.empty()) {
      // Any other flag's value may be a record with secret properties.
      if (has_value) {
        AddSecretProperties(value, out);
      } else if (i + 1 < args.size() && !args[i + 1].starts_with("-")) {
        AddSecretProperties(args[i + 1], out);
      }
      continue;
    }
    if (!has_value && i + 1 < args.size()) value = args[++i];
    out.push_back({kind, value});
  }
  return out;
}

void ExpectNoSecrets(const std::string& text, const std::string& where,
                     const std::vector<tests::testcloud::Secret>& secrets, const std::vector<std::string>& args) {
  std::set<std::string> kinds;
  for (const auto& s : secrets) {
    if (s.value.size() >= tests::testcloud::kMinSecretLength && text.find(s.value) != std::string::npos) {
      kinds.insert(s.kind);
    }
  }
  if (kinds.empty()) return;
  std::string run = "oru";
  for (std::string a : args) {
    for (const auto& s : secrets) {
      if (s.value.size() < tests::testcloud::kMinSecretLength) continue;
      for (auto pos = a.find(s.value); pos != std::string::npos; pos = a.find(s.value, pos + 3)) {
        a.replace(pos, s.value.size(), "***");
      }
    }
    run += " " + a;
  }
  for (const auto& kind : kinds) ADD_FAILURE() << "a secret (" << kind << ") reached " << where << " in: " << run;
}

}  // namespace oru::testing
