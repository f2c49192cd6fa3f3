#include "tools/settingsgen/family.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <utility>

namespace settingsgen {
namespace {

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(s);
  while (std::getline(in, item, sep)) out.push_back(item);
  return out;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The text after the first word of a line.
std::string Rest(const std::string& line) {
  size_t start = line.find_first_not_of(" \t");
  size_t gap = line.find_first_of(" \t", start);
  if (gap == std::string::npos) return "";
  size_t text = line.find_first_not_of(" \t", gap);
  return text == std::string::npos ? "" : line.substr(text);
}

bool ParseInt(const std::string& s, int* out) {
  if (s.empty() || s.find_first_not_of("0123456789-") != std::string::npos) return false;
  try {
    size_t used = 0;
    *out = std::stoi(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

bool IsWrapper(const std::string& kind) {
  return kind == "Int64Value" || kind == "DoubleValue" || kind == "BoolValue";
}

std::string EnumOf(const std::string& kind) {
  constexpr std::string_view kRepeated = "repeated:";
  if (kind.rfind(kRepeated, 0) == 0) return kind.substr(kRepeated.size());
  if (IsWrapper(kind) || kind == "string") return "";
  return kind;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

bool Declares(const EnumValue& v, const std::string& stem) {
  return v.only.empty() || std::find(v.only.begin(), v.only.end(), stem) != v.only.end();
}

}  // namespace

bool ParseFamily(const std::string& text, const std::string& source, Family* out, std::string* error) {
  Family f;
  f.source = source;
  std::istringstream in(text);
  std::string line;
  int line_no = 0;
  auto fail = [&](const std::string& what) {
    *error = source + ":" + std::to_string(line_no) + ": " + what;
    return false;
  };
  auto column = [&](const std::string& stem) -> Column* {
    for (Column& c : f.columns) {
      if (c.stem == stem) return &c;
    }
    return nullptr;
  };
  while (std::getline(in, line)) {
    ++line_no;
    std::vector<std::string> w = Words(line);
    if (w.empty() || w[0][0] == '#') continue;
    const std::string& key = w[0];
    if (key == "package" && w.size() == 2) {
      f.package = w[1];
    } else if (key == "import" && w.size() == 2) {
      f.imports.push_back(w[1]);
    } else if (key == "option") {
      f.options.push_back(Rest(line));
    } else if (key == "value-option" && w.size() == 2) {
      f.value_option = w[1];
    } else if (key == "required-option" && w.size() == 2) {
      f.required_option = w[1];
    } else if (key == "about") {
      f.about = Rest(line);
    } else if (key == "companion-about") {
      f.companion_about = Rest(line);
    } else if (key == "message" && (w.size() == 3 || w.size() == 4)) {
      if (!f.settings.empty()) return fail("messages come before the settings");
      if (column(w[1])) return fail("message file " + w[1] + " named twice");
      f.columns.push_back({w[1], w[2], w.size() == 4 ? w[3] : "", {}});
    } else if (key == "enum" && w.size() >= 3) {
      EnumKind k{w[1], {}};
      for (size_t i = 2; i < w.size(); ++i) {
        std::vector<std::string> limit = Split(w[i], '@');
        std::vector<std::string> pair = Split(limit[0], '=');
        EnumValue v;
        if (pair.size() != 2 || !ParseInt(pair[1], &v.number)) return fail("enum value " + w[i] + " is no NAME=number");
        v.name = pair[0];
        if (limit.size() == 2) {
          v.only = Split(limit[1], ',');
          for (const std::string& stem : v.only) {
            if (!column(stem)) return fail("enum value " + v.name + " names an unknown message file " + stem);
          }
        }
        k.values.push_back(std::move(v));
      }
      if (!f.kinds.emplace(k.name, k).second) return fail("enum " + k.name + " declared twice");
    } else if (key == "order" && w.size() >= 2) {
      for (const std::string& stem : Split(w[1], ',')) {
        Column* c = column(stem);
        if (!c) return fail("order names an unknown message file " + stem);
        if (!c->enums.empty()) return fail("second order for " + stem);
        for (size_t i = 2; i < w.size(); ++i) {
          if (!f.kinds.count(w[i])) return fail("order names an unknown enum " + w[i]);
          c->enums.push_back(w[i]);
        }
      }
    } else if (key == "companion-field" && (w.size() == 3 || w.size() == 4)) {
      CompanionField cf;
      cf.name = w[1];
      if (!ParseInt(w[2], &cf.number)) return fail("companion field number " + w[2]);
      if (w.size() == 4) {
        std::vector<std::string> req = Split(w[3], '@');
        if (req.size() != 2 || req[0] != "required") return fail("expected required@<files>, not " + w[3]);
        cf.required_in = Split(req[1], ',');
      }
      f.companion_fields.push_back(std::move(cf));
    } else if (key == "field" && w.size() == 4 + f.columns.size()) {
      Setting s;
      s.name = w[1];
      s.kind = w[2];
      if (w[3] != "-") {
        if (w[3].size() < 2 || w[3].front() != '"' || w[3].back() != '"') {
          return fail("rule " + w[3] + " is not quoted");
        }
        s.value_rule = w[3].substr(1, w[3].size() - 2);
      }
      for (size_t i = 4; i < w.size(); ++i) {
        int n = 0;
        if (w[i] != "-" && (!ParseInt(w[i], &n) || n <= 0)) return fail("field number " + w[i]);
        s.numbers.push_back(n);
      }
      std::string e = EnumOf(s.kind);
      if (!e.empty() && !f.kinds.count(e)) return fail("unknown kind " + s.kind);
      f.settings.push_back(std::move(s));
    } else {
      return fail("cannot read this line");
    }
  }
  *out = std::move(f);
  return CheckFamily(*out, error);
}

bool CheckFamily(const Family& f, std::string* error) {
  if (f.package.empty() || f.columns.empty()) {
    *error = f.source + ": a table needs a package and at least one message";
    return false;
  }
  for (size_t c = 0; c < f.columns.size(); ++c) {
    const Column& col = f.columns[c];
    std::set<int> numbers;
    std::set<std::string> used;
    for (const Setting& s : f.settings) {
      int n = s.numbers[c];
      if (n == 0) continue;
      if (!numbers.insert(n).second) {
        *error = f.source + ": number " + std::to_string(n) + " twice in " + col.stem;
        return false;
      }
      if (std::string e = EnumOf(s.kind); !e.empty()) used.insert(e);
    }
    for (const std::string& e : used) {
      if (std::find(col.enums.begin(), col.enums.end(), e) == col.enums.end()) {
        *error = f.source + ": " + col.stem + " has a field of " + e + " but does not declare it";
        return false;
      }
    }
    if (!col.companion.empty() && f.companion_fields.empty()) {
      *error = f.source + ": " + col.stem + " names a companion but the table gives no companion fields";
      return false;
    }
  }
  return true;
}

std::vector<GeneratedFile> Generate(const Family& f) {
  std::vector<GeneratedFile> files;
  for (size_t c = 0; c < f.columns.size(); ++c) {
    const Column& col = f.columns[c];
    std::ostringstream o;
    o << "// Generated by settingsgen from " << f.source << ". DO NOT EDIT.\n"
      << "// Regenerate with `make settings-protos` after changing the table.\n";
    if (!f.about.empty()) o << "//\n// " << Replace(f.about, "{message}", col.message) << "\n";
    o << "syntax = \"proto3\";\n\npackage " << f.package << ";\n\n";
    for (const std::string& i : f.imports) o << "import \"" << i << "\";\n";
    if (!f.imports.empty()) o << "\n";
    for (const std::string& opt : f.options) o << "option " << opt << ";\n";
    if (!f.options.empty()) o << "\n";

    std::vector<std::pair<int, const Setting*>> fields;
    for (const Setting& s : f.settings) {
      if (s.numbers[c] != 0) fields.emplace_back(s.numbers[c], &s);
    }
    std::sort(fields.begin(), fields.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    o << "message " << col.message << " {\n";
    for (const auto& [number, s] : fields) {
      o << "  ";
      if (IsWrapper(s->kind)) {
        o << "google.protobuf." << s->kind;
      } else if (s->kind.rfind("repeated:", 0) == 0) {
        o << "repeated " << EnumOf(s->kind);
      } else {
        o << s->kind;
      }
      o << " " << s->name << " = " << number;
      if (!s->value_rule.empty()) o << " [(" << f.value_option << ") = \"" << s->value_rule << "\"]";
      o << ";\n";
    }
    for (const std::string& name : col.enums) {
      const EnumKind& k = f.kinds.at(name);
      o << "\n  enum " << k.name << " {\n";
      for (const EnumValue& v : k.values) {
        if (Declares(v, col.stem)) o << "    " << v.name << " = " << v.number << ";\n";
      }
      o << "  }\n";
    }
    o << "}\n";

    if (!col.companion.empty()) {
      o << "\n";
      if (!f.companion_about.empty()) o << "// " << Replace(f.companion_about, "{message}", col.message) << "\n";
      o << "message " << col.companion << " {\n";
      for (const CompanionField& cf : f.companion_fields) {
        bool required = std::find(cf.required_in.begin(), cf.required_in.end(), col.stem) != cf.required_in.end();
        o << "  " << col.message << " " << cf.name << " = " << cf.number;
        if (required) o << " [(" << f.required_option << ") = true]";
        o << ";\n";
      }
      o << "}\n";
    }
    files.push_back({col.stem + ".proto", o.str()});
  }
  return files;
}

}  // namespace settingsgen
