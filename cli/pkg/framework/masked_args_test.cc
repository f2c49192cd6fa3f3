#include "cli/pkg/framework/masked_args.h"

#include <gtest/gtest.h>

#include "cli/pkg/flags/key_value_flag.h"

namespace cli::framework {
namespace {

struct User {
  std::string name;
  std::string password;
};

// db user create: a secret flag with a shorthand, a key=value flag with one
// secret property and one key=value flag declared secret itself.
class UserCreate : public BindRunner {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.String(&password_, "password", "P", "", "")->secret = true;
    fs.String(&name_, "name", "n", "", "");
    fs.Bool(&dry_run_, "dry-run", "d", false, "");
    auto bind = [](User& u, keyvalue::FlagSet& kv) {
      kv.StringVar(&u.name, "name", "", "");
      kv.StringVar(&u.password, "password", "", "");
      (void)kv.MarkSecret("password");
    };
    flags::KeyValueFlagSetVar(fs, std::make_shared<flags::KeyValueSpecs<User>>(bind), "user", "");
    flags::KeyValueFlagSetVar(fs, std::make_shared<flags::KeyValueSpecs<User>>(bind), "connection", "");
    (void)fs.MarkSecret("connection");
  }
  Result<encoder::Value> Run(const Context&, Deps&, const Args&) override { return encoder::Value(); }

 private:
  std::string password_, name_;
  bool dry_run_ = false;
};

struct Tree {
  bool sibling_bound = false;
  Command root;

  Tree() {
    root = Command{
        .use = "oru",
        .sub_commands =
            {
                Command{.use = "db",
                        .sub_commands = {Command{.use = "user",
                                                 .sub_commands = {Command{
                                                     .use = "create",
                                                     .bind_runner = std::make_shared<UserCreate>(),
                                                 }}}}},
                Command{.use = "other", .flag_binder = [this](pkg::cmdline::FlagSet&) { sibling_bound = true; }},
                // A group of the name of one of db's, without its flags.
                Command{.use = "user", .sub_commands = {Command{.use = "list"}}},
                Command{.use = "set",
                        .mask_args =
                            [](Args& a) {
                              if (a.size() == 2 && a[0] == "token") a[1] = "*** hidden ***";
                            }},
            },
        .flag_binder =
            [this](pkg::cmdline::FlagSet& fs) {
              fs.String(&token_, "token", "", "", "")->secret = true;
              fs.String(&format_, "format", "", "", "");
            },
    };
    // A secret flag of create's name, without its shorthand, in a command
    // the walk of the group meets first.
    root.sub_commands[0].sub_commands[0].sub_commands.insert(
        root.sub_commands[0].sub_commands[0].sub_commands.begin(),
        Command{.use = "login", .flag_binder = [this](pkg::cmdline::FlagSet& fs) {
                  fs.String(&login_password_, "password", "", "", "")->secret = true;
                }});
  }

 private:
  std::string token_, format_, login_password_;
};

TEST(MaskedCommandLineTest, HidesSecretsInEveryForm) {
  const std::string H = "*** hidden ***";
  struct Case {
    const char* what;
    Args args;
    Args want;
    // A mistyped first word: any command may be meant, so every one binds.
    bool binds_all = false;
  } cases[] = {
      {"global flag, next word", {"--token", "t-1", "db"}, {"--token", H, "db"}},
      {"global flag after =", {"db", "--token=t-1"}, {"db", "--token=" + H}},
      {"single dash long name", {"-token", "t-1", "db"}, {"-token", H, "db"}},
      {"long flag of the command",
       {"db", "user", "create", "--password", "pw", "--name", "n"},
       {"db", "user", "create", "--password", H, "--name", "n"}},
      {"after =", {"db", "user", "create", "--password=pw=x"}, {"db", "user", "create", "--password=" + H}},
      {"shorthand, next word", {"db", "user", "create", "-P", "pw"}, {"db", "user", "create", "-P", H}},
      {"shorthand, joined", {"db", "user", "create", "-Ppw"}, {"db", "user", "create", "-P" + H}},
      {"shorthand with =", {"db", "user", "create", "-P=pw"}, {"db", "user", "create", "-P=" + H}},
      {"behind a switch", {"db", "user", "create", "-dPpw"}, {"db", "user", "create", "-dP" + H}},
      {"behind a switch, with =", {"db", "user", "create", "-dP=pw"}, {"db", "user", "create", "-dP=" + H}},
      {"behind a switch, its = alone", {"db", "user", "create", "-dP="}, {"db", "user", "create", "-dP=" + H}},
      {"flag before its command",
       {"db", "--password", "pw", "user", "create"},
       {"db", "--password", H, "user", "create"}},
      {"other values stay",
       {"db", "user", "create", "-n", "pw", "--format", "json", "pw"},
       {"db", "user", "create", "-n", "pw", "--format", "json", "pw"}},
      // A key=value flag with a secret property is a secret whole, however
      // its value is cut.
      {"secret property, next word",
       {"db", "user", "create", "--user", "name=u, password = p,1,name=[a,b]"},
       {"db", "user", "create", "--user", H}},
      {"secret property in brackets, after =",
       {"db", "user", "create", "--user=password=[p,q],name=u"},
       {"db", "user", "create", "--user=" + H}},
      {"a value without the secret key",
       {"db", "user", "create", "--user", "name=password=x"},
       {"db", "user", "create", "--user", H}},
      {"secret key=value flag whole",
       {"db", "user", "create", "--connection", "name=u,host=h"},
       {"db", "user", "create", "--connection", H}},
      {"secret positional argument",
       {"set", "--format", "json", "token", "t-1"},
       {"set", "--format", "json", "token", H}},
      {"other positional arguments", {"set", "format", "json"}, {"set", "format", "json"}},
      // Any number of dashes before a name or a shorthand.
      {"three dashes, after =",
       {"db", "user", "create", "---password=pw"},
       {"db", "user", "create", "---password=" + H}},
      {"three dashes, next word",
       {"db", "user", "create", "---user", "name=u,password=p"},
       {"db", "user", "create", "---user", H}},
      {"a shorthand after two dashes", {"db", "user", "create", "--P=pw"}, {"db", "user", "create", "--P=" + H}},
      // No command named: the secret flags of every command, as a word may
      // be mistyped before the group too, and the group's words after "--"
      // lead on.
      {"a mistyped command word",
       {"db", "usr", "create", "--password=pw"},
       {"db", "usr", "create", "--password=" + H},
       true},
      {"a mistyped last command word",
       {"db", "user", "creat", "x", "-Ppw"},
       {"db", "user", "creat", "x", "-P" + H},
       true},
      {"a group without a command word", {"db", "--password", "pw"}, {"db", "--password", H}, true},
      {"a mistyped first word", {"nosuch", "-dPpw"}, {"nosuch", "-dP" + H}, true},
      {"two mistyped words", {"nosuch", "more", "-dPpw"}, {"nosuch", "more", "-dP" + H}, true},
      {"a mistyped word, then more",
       {"db", "usr", "creat", "x", "-P", "pw"},
       {"db", "usr", "creat", "x", "-P", H},
       true},
      // Another command's flag of the name has no shorthand: -P is still create's.
      {"a shorthand whose name another command has",
       {"db", "user", "creat", "-P", "pw"},
       {"db", "user", "creat", "-P", H},
       true},
      {"a flag no command declares", {"db", "usr", "--pass", "pw"}, {"db", "usr", "--pass", "pw"}, true},
      // A mistyped word before the group takes the group's name as its value:
      // the words reach another group, whose commands have no such flag.
      {"a mistyped word before the group",
       {"--formt", "db", "user", "create", "--password", "pw", "-Ppw"},
       {"--formt", "db", "user", "create", "--password", H, "-P" + H},
       true},
      {"a mistyped word before the group, a word after it",
       {"-x", "db", "user", "creat", "--password=pw"},
       {"-x", "db", "user", "creat", "--password=" + H},
       true},
      // A command named, with a flag another command declares secret.
      {"another command's secret flag",
       {"set", "--password", "pw", "-Ppw", "token", "t-1"},
       {"set", "--password", H, "-P" + H, "token", H},
       true},
      {"a group's words after --",
       {"db", "--", "user", "create", "--password", "pw"},
       {"db", "--", "user", "create", "--password", H}},
      {"a secret positional argument after the root's --", {"--", "set", "token", "t-1"}, {"--", "set", "token", H}},
      // The completion request's words are a command line of their own.
      {"completion request",
       {"--format", "json", "__complete", "db", "user", "create", "-P", "pw", ""},
       {"--format", "json", "__complete", "db", "user", "create", "-P", H, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    EXPECT_EQ(MaskedCommandLine(tree.root, c.args), c.want);
    EXPECT_EQ(tree.sibling_bound, c.binds_all) << "only the commands on the run's path (or that it may mean) bind";
  }
}

// The path is found through the values of the flags of every command on it.
TEST(CommandPathTest, StepsOverFlagValues) {
  struct Case {
    const char* what;
    Args args;
    Args want;
  } cases[] = {
      {"a leaf", {"db", "user", "create", "x"}, {"oru", "db", "user", "create"}},
      {"a global flag's value before the group",
       {"--format", "db", "db", "user", "create"},
       {"oru", "db", "user", "create"}},
      {"a flag of a later command takes the next word",
       {"db", "--password", "user", "user", "create"},
       {"oru", "db", "user", "create"}},
      {"a group", {"db", "--format", "json"}, {"oru", "db"}},
      {"an unknown word ends the path", {"db", "nope", "create"}, {"oru", "db"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    EXPECT_EQ(CommandPath(tree.root, c.args), c.want);
  }
}

}  // namespace
}  // namespace cli::framework
