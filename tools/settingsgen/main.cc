// settingsgen TABLE OUT_DIR: writes one .proto file per message of a settings
// family table into OUT_DIR (see family.h). `make settings-protos` runs it
// over the tables kept beside the files it writes.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/settingsgen/family.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: settingsgen TABLE OUT_DIR\n");
    return 2;
  }
  std::string path = argv[1];
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "settingsgen: cannot read %s\n", path.c_str());
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string source = path.substr(path.find_last_of('/') + 1);
  settingsgen::Family family;
  std::string error;
  if (!settingsgen::ParseFamily(text.str(), source, &family, &error)) {
    std::fprintf(stderr, "settingsgen: %s\n", error.c_str());
    return 1;
  }
  for (const settingsgen::GeneratedFile& g : settingsgen::Generate(family)) {
    std::string out_path = std::string(argv[2]) + "/" + g.name;
    // An unchanged file keeps its time, so that the build does not compile it again.
    std::ifstream old(out_path, std::ios::binary);
    std::ostringstream old_text;
    old_text << old.rdbuf();
    if (old && old_text.str() == g.content) continue;
    std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
    out << g.content;
    if (!out.flush()) {
      std::fprintf(stderr, "settingsgen: cannot write %s\n", out_path.c_str());
      return 1;
    }
  }
  return 0;
}
