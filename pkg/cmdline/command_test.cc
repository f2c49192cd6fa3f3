#include "pkg/cmdline/command.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pkg/logutil/own_words.h"

namespace pkg::cmdline {
namespace {

// Whether `piece`, where it first stands in `text`, lies inside an own word.
bool Inside(std::string_view text, std::string_view piece) {
  const size_t at = text.find(piece);
  return pkg::logutil::InsideOwnWord(text, at, at + piece.size());
}

// The command found for a run's command line tells the hider its words
// before its flags are parsed: its name and those above it with their
// aliases, and its flags with those it inherits; a refusal of the parse
// names them as the tool's own. Another command's words are none.
TEST(CommandTest, TheCommandFoundTellsItsWordsAsTheToolsOwn) {
  pkg::logutil::ForgetOwnWords();
  std::string folder;
  int64_t copies = 0;
  int64_t other = 0;
  Command root;
  root.use = "prog";
  root.PersistentFlags().String(&folder, "folder-name", "", "", "The folder.");
  auto* group = root.AddCommand(std::make_unique<Command>());
  group->use = "managed-sample";
  group->aliases = {"sample-group"};
  auto* create = group->AddCommand(std::make_unique<Command>());
  create->use = "create";
  create->run = [](Command&, const Args&) -> Error { return nullptr; };
  create->Flags().Int64(&copies, "retained-copies", "", 0, "How many copies.");
  auto* update = group->AddCommand(std::make_unique<Command>());
  update->use = "update";
  update->run = create->run;
  update->Flags().Int64(&other, "other-copies", "", 0, "How many others.");

  auto [cmd, err] = root.ExecuteC({"managed-sample", "create", "--retained-copies", "many"});
  ASSERT_NE(err, nullptr);
  const std::string refusal = err->Text();
  EXPECT_NE(refusal.find("--retained-copies"), std::string::npos) << refusal;
  EXPECT_TRUE(Inside(refusal, "ained-co"));
  EXPECT_TRUE(Inside("prog managed-sample create", "aged-sam"));
  EXPECT_TRUE(Inside("prog sample-group", "ple-gro"));
  EXPECT_TRUE(Inside("--folder-name", "older-na"));
  EXPECT_FALSE(Inside("--other-copies", "ther-co"));
  pkg::logutil::ForgetOwnWords();
}

}  // namespace
}  // namespace pkg::cmdline
