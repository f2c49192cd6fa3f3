// How the use lines of a kind's commands name its objects: one, one or more,
// and the name a create takes.
#pragma once

#include <string>

namespace cli::resourcecmd {

// How use lines name the objects of a kind: one ("<FOLDER-NAME>|<FOLDER-ID>"),
// one or more ("<FOLDER-NAME>|<FOLDER-ID> [<FOLDER-NAME>|<FOLDER-ID>...]"),
// and the name a create takes ("<FOLDER-NAME>").
struct UseWords {
  std::string one;
  std::string many;
  std::string name;
};
// A kind named by name or by id: "FOLDER" gives the words above.
UseWords NameOrID(const std::string& placeholder);
// A kind named by one word, repeated for several: "<KEY-ID>" gives
// "<KEY-ID> [<KEY-ID>...]"; a create takes the word itself.
UseWords OneWord(std::string one);

}  // namespace cli::resourcecmd
