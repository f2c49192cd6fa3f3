#include "cli/pkg/resourcecmd/wrappers.h"

#include <gtest/gtest.h>

namespace cli::resourcecmd {
namespace {

// Binds --id, --name, --async and --target, reads them through its own set
// when it runs.
class Sample : public framework::BindRunner {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    fs.String(&id_, "id", "", "", "");
    fs.String(&name_, "name", "", "", "");
    fs.Bool(&async_, "async", "", false, "");
    fs.String(&target_, "target", "t", "", "");
    // Looks up a flag the command's set held before its own.
    folder_seen_ = fs.Lookup("folder-id") != nullptr;
  }
  fendral::errors::Result<encoder::Value> Run(const framework::Context&, framework::Deps&,
                                              const framework::Args&) override {
    return encoder::Value();
  }

  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::string id_, name_, target_;
  bool async_ = false;
  bool folder_seen_ = false;
};

std::vector<std::string> Names(const pkg::cmdline::FlagSet& fs) {
  std::vector<std::string> names;
  for (const auto& f : fs.Ordered()) names.push_back(f->name);
  return names;
}

// The named flags lead in the order named, the rest follow in the order
// bound; the command line sets what the inner command reads and what its
// own set reports as changed.
TEST(InOrderTest, PutsTheNamedFlagsFirstAndSharesThem) {
  auto sample = std::make_shared<Sample>();
  auto runner = InOrder(sample, {"target", "async"});
  pkg::cmdline::FlagSet fs("add-targets");
  std::string folder;
  fs.String(&folder, "folder-id", "", "", "");
  runner->BindFlags(fs);
  EXPECT_EQ(Names(fs), (std::vector<std::string>{"folder-id", "target", "async", "id", "name"}));
  EXPECT_TRUE(sample->folder_seen_);
  ASSERT_EQ(fs.Parse({"-t", "t1", "--id", "tg-1", "--async"}), nullptr);
  EXPECT_EQ(sample->target_, "t1");
  EXPECT_EQ(sample->id_, "tg-1");
  EXPECT_TRUE(sample->async_);
  EXPECT_TRUE(sample->fs_->Changed("target"));
  EXPECT_FALSE(sample->fs_->Changed("name"));
}

// The checks the inner command's binders add run where the command's own
// set runs its checks.
TEST(InOrderTest, TheInnerCommandsChecksRunWithTheCommandsSet) {
  class Checked : public framework::BindRunner {
   public:
    void BindFlags(pkg::cmdline::FlagSet& fs) override {
      fs.String(&target_, "target", "", "", "");
      fs.AddCheck([this]() -> fendral::errors::Error {
        return target_ == "bad" ? fendral::errors::Plain("target 'bad' is refused") : nullptr;
      });
    }
    fendral::errors::Result<encoder::Value> Run(const framework::Context&, framework::Deps&,
                                                const framework::Args&) override {
      return encoder::Value();
    }

   private:
    std::string target_;
  };
  auto runner = InOrder(std::make_shared<Checked>(), {"target"});
  pkg::cmdline::FlagSet fs("update");
  runner->BindFlags(fs);
  ASSERT_EQ(fs.Parse({"--target", "bad"}), nullptr);
  ASSERT_NE(fs.RunChecks(), nullptr);
  EXPECT_EQ(fs.RunChecks()->Text(), "target 'bad' is refused");
}

// Flags named after kOtherFlags follow the ones the order does not name.
TEST(InOrderTest, TheOthersStandWhereTheOrderSays) {
  struct Case {
    std::vector<std::string> order;
    std::vector<std::string> want;
  };
  for (const Case& c : std::vector<Case>{
           {{kOtherFlags, "id", "name"}, {"async", "target", "id", "name"}},
           {{"target", kOtherFlags, "id"}, {"target", "name", "async", "id"}},
           {{"target", "async", kOtherFlags}, {"target", "async", "id", "name"}},
       }) {
    pkg::cmdline::FlagSet fs("update");
    InOrder(std::make_shared<Sample>(), c.order)->BindFlags(fs);
    EXPECT_EQ(Names(fs), c.want);
  }
}

TEST(InOrderTest, ANameTheCommandDoesNotBindAborts) {
  for (const std::vector<std::string>& first :
       {std::vector<std::string>{"nope"}, {"id", "id"}, {"id", kOtherFlags, "id"}, {kOtherFlags, "id", kOtherFlags}}) {
    pkg::cmdline::FlagSet fs("update");
    EXPECT_DEATH(InOrder(std::make_shared<Sample>(), first)->BindFlags(fs), "cannot put --" + first.back());
  }
}

}  // namespace
}  // namespace cli::resourcecmd
