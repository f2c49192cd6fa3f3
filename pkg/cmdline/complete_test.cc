#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pkg/cmdline/bash_completion_legacy.h"
#include "pkg/cmdline/command.h"

namespace pkg::cmdline {
namespace {

using Lines = std::vector<std::string>;

Error Nothing(Command&, const Args&) { return nullptr; }

// prog [--profile|-p] [--debug] [--config (hidden)]
//   compute "Manage compute"
//     instance "Manage instances"
//       list [--limit] [--format] [--label (repeatable)]
//       get <names from a function>
//       create --name (required) [--password|-P (secret)]
//       secret (hidden)
//   config "Manage config" [--local-only]
//     set
//   hidden-cmd (hidden), old (deprecated)
struct Tree {
  std::unique_ptr<Command> root = std::make_unique<Command>();
  std::string profile, config, format, name, password;
  bool debug = false, local_only = false;
  int64_t limit = 0;
  std::vector<std::string> labels;
  // What the completion functions were called with.
  Args seen_args;
  std::string seen_to_complete;

  Tree() {
    root->use = "prog";
    root->PersistentFlags().String(&profile, "profile", "p", "", "Set the profile.");
    root->PersistentFlags().Bool(&debug, "debug", "", false, "Debug logging.");
    root->PersistentFlags().String(&config, "config", "", "", "Config path.");
    (void)root->PersistentFlags().MarkHidden("config");
    root->RegisterFlagCompletionFunc("profile", [this](Command&, const Args& args, const std::string& to_complete) {
      seen_args = args;
      seen_to_complete = to_complete;
      return Completions{{"default\tthe default one", "prod"}, kShellCompDirectiveNoFileComp};
    });

    Command* compute = Add(*root, "compute", "Manage compute", false);
    Command* instance = Add(*compute, "instance", "Manage instances", false);
    Command* list = Add(*instance, "list", "List instances", true);
    list->Flags().Int64(&limit, "limit", "", 0, "The limit.");
    list->Flags().String(&format, "format", "", "", "Output format.");
    list->Flags().StringArray(&labels, "label", "", {}, "A label.");
    list->RegisterFlagCompletionFunc("format", [this](Command&, const Args& args, const std::string& to_complete) {
      seen_args = args;
      seen_to_complete = to_complete;
      return Completions{{"text", "yaml", "json"}, kShellCompDirectiveDefault};
    });
    Command* get = Add(*instance, "get", "Get an instance", true);
    get->valid_args_function = [this](Command&, const Args& args, const std::string& to_complete) {
      seen_args = args;
      seen_to_complete = to_complete;
      return Completions{{"vm-1\tfirst\nsecond line", "vm-2  \t  "}, kShellCompDirectiveNoSpace | kShellCompDirectiveNoFileComp};
    };
    Command* create = Add(*instance, "create", "Create an instance", true);
    create->Flags().String(&name, "name", "n", "", "The name.");
    create->Flags().String(&password, "password", "P", "", "The password.")->secret = true;
    (void)create->Flags().SetAnnotation("name", kBashCompOneRequiredFlag, {"true"});
    Add(*instance, "secret", "Hidden one", true)->hidden = true;

    Command* cfg = Add(*root, "config", "Manage config", true);
    cfg->Flags().Bool(&local_only, "local-only", "", false, "Only this one.");
    Add(*cfg, "set", "Set a value", true);
    Add(*root, "hidden-cmd", "Hidden", true)->hidden = true;
    Add(*root, "old", "Old", true)->deprecated = "use new";
  }

  static Command* Add(Command& parent, const std::string& use, const std::string& short_help, bool runnable) {
    auto c = std::make_unique<Command>();
    c->use = use;
    c->short_help = short_help;
    if (runnable) c->run = Nothing;
    return parent.AddCommand(std::move(c));
  }
};

struct Case {
  Args words;
  Lines values;
  int directive;
};

TEST(GetCompletionsTest, Table) {
  const Case cases[] = {
      // Subcommands with their descriptions; hidden and deprecated ones left out.
      {{""}, {"compute\tManage compute", "config\tManage config"}, kShellCompDirectiveNoFileComp},
      {{"co"}, {"compute\tManage compute", "config\tManage config"}, kShellCompDirectiveNoFileComp},
      {{"compute", "instance", ""},
       {"list\tList instances", "get\tGet an instance", "create\tCreate an instance"},
       kShellCompDirectiveNoFileComp},
      // A persistent flag before the command words does not stop the search.
      {{"--profile", "x", "compute", "i"}, {"instance\tManage instances"}, kShellCompDirectiveNoFileComp},
      // A switch takes no value: the next word is a subcommand.
      {{"--debug", "com"}, {"compute\tManage compute"}, kShellCompDirectiveNoFileComp},
      // Flag names: inherited first, then the command's own (with the help flag
      // that the library adds); hidden flags left out.
      {{"compute", "instance", "list", "-"},
       {"--profile\tSet the profile.", "-p\tSet the profile.", "--debug\tDebug logging.", "--limit\tThe limit.",
        "--format\tOutput format.", "--label\tA label.", "--help\thelp for list", "-h\thelp for list"},
       kShellCompDirectiveNoFileComp},
      {{"compute", "instance", "list", "--l"},
       {"--limit\tThe limit.", "--label\tA label."},
       kShellCompDirectiveNoFileComp},
      // A flag already given is not offered again, unless it can repeat.
      {{"compute", "instance", "list", "--limit", "3", "--label", "a", "--l"},
       {"--label\tA label."},
       kShellCompDirectiveNoFileComp},
      // Flag values from a completion function, in all spellings.
      {{"compute", "instance", "list", "--format", ""}, {"text", "yaml", "json"}, kShellCompDirectiveDefault},
      {{"compute", "instance", "list", "--format=y"}, {"text", "yaml", "json"}, kShellCompDirectiveDefault},
      {{"-p", ""}, {"default\tthe default one", "prod"}, kShellCompDirectiveNoFileComp},
      {{"-p=pr"}, {"default\tthe default one", "prod"}, kShellCompDirectiveNoFileComp},
      {{"compute", "--profile", "d"}, {"default\tthe default one", "prod"}, kShellCompDirectiveNoFileComp},
      // A flag without a completion function: nothing, file completion.
      {{"compute", "instance", "list", "--limit", ""}, {}, kShellCompDirectiveDefault},
      // Arguments from the command's function, with its directive.
      {{"compute", "instance", "get", ""},
       {"vm-1\tfirst\nsecond line", "vm-2  \t  "},
       kShellCompDirectiveNoSpace | kShellCompDirectiveNoFileComp},
      // After "--" no flag names are completed: the word is an argument.
      {{"compute", "instance", "get", "--", "-"},
       {"vm-1\tfirst\nsecond line", "vm-2  \t  "},
       kShellCompDirectiveNoSpace | kShellCompDirectiveNoFileComp},
      // A required flag comes first, even without a "-".
      {{"compute", "instance", "create", ""}, {"--name\tThe name.", "-n\tThe name."}, kShellCompDirectiveDefault},
      {{"compute", "instance", "create", "-"}, {"--name\tThe name.", "-n\tThe name."}, kShellCompDirectiveNoFileComp},
      {{"compute", "instance", "create", "--name", "x", ""}, {}, kShellCompDirectiveDefault},
      // A run of shorthands read as the parser reads it: the value glued to
      // -P names no flag, and the letter that takes a value is completed.
      {{"compute", "instance", "create", "-Ppw-1Z", ""},
       {"--name\tThe name.", "-n\tThe name."},
       kShellCompDirectiveDefault},
      {{"-dp", "pr"}, {"default\tthe default one", "prod"}, kShellCompDirectiveNoFileComp},
      {{"-pd=pr"}, {"default\tthe default one", "prod"}, kShellCompDirectiveNoFileComp},
      // A local flag of the command on the line ends subcommand completion.
      {{"config", ""}, {"set\tSet a value"}, kShellCompDirectiveNoFileComp},
      {{"config", "--local-only", ""}, {}, kShellCompDirectiveDefault},
      // The library's own help flag ends completion.
      {{"compute", "--help", ""}, {}, kShellCompDirectiveNoFileComp},
      // Unknown commands and flags: nothing.
      {{"nosuch", ""}, {}, kShellCompDirectiveDefault},
      {{"compute", "instance", "list", "--nosuch", ""}, {}, kShellCompDirectiveDefault},
      {{"compute", "instance", "list", "--nosuch="}, {}, kShellCompDirectiveDefault},
      // A hidden command still completes when named.
      {{"hidden-cmd", "-"},
       {"--profile\tSet the profile.", "-p\tSet the profile.", "--debug\tDebug logging.", "--help\thelp for hidden-cmd",
        "-h\thelp for hidden-cmd"},
       kShellCompDirectiveNoFileComp},
  };
  for (const auto& c : cases) {
    Tree tree;
    Completions got = tree.root->GetCompletions(c.words);
    std::string line;
    for (const auto& w : c.words) line += "[" + w + "]";
    EXPECT_EQ(got.values, c.values) << line;
    EXPECT_EQ(got.directive, c.directive) << line;
  }
}

TEST(GetCompletionsTest, FunctionsReceiveArgumentsAndPartialWord) {
  {
    Tree tree;
    tree.root->GetCompletions({"compute", "instance", "get", "vm-1", "--debug", "vm"});
    EXPECT_EQ(tree.seen_args, (Args{"vm-1"}));
    EXPECT_EQ(tree.seen_to_complete, "vm");
  }
  {
    // The flag and its unfinished value are not arguments; "=" forms give
    // only the value part.
    Tree tree;
    tree.root->GetCompletions({"compute", "instance", "list", "a", "--format=js"});
    EXPECT_EQ(tree.seen_args, (Args{"a"}));
    EXPECT_EQ(tree.seen_to_complete, "js");
  }
  {
    Tree tree;
    tree.root->GetCompletions({"compute", "instance", "list", "b", "--format", "ya"});
    EXPECT_EQ(tree.seen_args, (Args{"b"}));
    EXPECT_EQ(tree.seen_to_complete, "ya");
  }
}

struct Output {
  std::string out, err;
};

Output Execute(Tree& tree, const Args& args) {
  Output run;
  tree.root->SetOut([&](std::string_view t) { run.out += t; });
  tree.root->SetErr([&](std::string_view t) { run.err += t; });
  auto [cmd, err] = tree.root->ExecuteC(args);
  EXPECT_EQ(err, nullptr);
  return run;
}

TEST(CompleteCommandTest, PrintsCompletionsAndDirective) {
  Tree tree;
  Output run = Execute(tree, {"__complete", "compute", "instance", "get", ""});
  // First line of each only, trimmed.
  EXPECT_EQ(run.out, "vm-1\tfirst\nvm-2\n:6\n");
  EXPECT_EQ(run.err, "completion directive: no space after the word, no file names\n");

  Tree plain;
  run = Execute(plain, {"__completeNoDesc", "co"});
  EXPECT_EQ(run.out, "compute\nconfig\n:4\n");
  EXPECT_EQ(run.err, "completion directive: no file names\n");
}

TEST(CompleteCommandTest, ReportsProblemsAndStillPrintsDirective) {
  Tree tree;
  Output run = Execute(tree, {"__complete", "nosuch", "x", ""});
  EXPECT_EQ(run.out, ":0\n");
  EXPECT_EQ(run.err,
            "[Error] no command takes the arguments [nosuch x]\n"
            "completion directive: default\n");

  Tree other;
  run = Execute(other, {"__complete", "compute", "instance", "list", "--limit", "x", ""});
  EXPECT_EQ(run.out, ":0\n");
  EXPECT_EQ(run.err,
            "[Error] cannot parse the flags in [--limit x]: invalid argument \"x\" for \"--limit\" flag: "
            "cannot parse \"x\" as an integer: invalid syntax\n"
            "completion directive: default\n");

  // The words quoted show a secret flag's name, never its value: one of the
  // command being completed, or, where the words name none, of a command
  // they lead to.
  const std::pair<Args, std::string> secrets[] = {
      {{"compute", "instance", "create", "--password", "pw-1", "--bogus", ""},
       "[Error] cannot parse the flags in [--password *** hidden *** --bogus]: unknown flag: --bogus\n"},
      {{"compute", "instance", "create", "-xPpw-1", ""},
       "[Error] cannot parse the flags in [-xP*** hidden ***]: unknown flag: -x (in -xP*** hidden ***)\n"},
      {{"compute", "instnce", "create", "--debug=x", "--password=pw-1", ""},
       "[Error] cannot parse the flags in [instnce create --debug=x --password=*** hidden ***]: invalid argument "
       "\"x\" for \"--debug\" flag: cannot parse \"x\" as a boolean: invalid syntax\n"},
      // A word that names no flag, where it is the value of a secret one.
      {{"compute", "instance", "create", "-P", "--pw-1", ""},
       "[Error] the command create has no flag *** hidden ***\n"},
  };
  for (const auto& [words, error] : secrets) {
    Tree secret;
    Args line = words;
    line.insert(line.begin(), std::string(kShellCompRequestCmd));
    run = Execute(secret, line);
    EXPECT_EQ(run.out, ":0\n");
    EXPECT_EQ(run.err, error + "completion directive: default\n");
  }
}

TEST(CompleteCommandTest, ExistsOnlyWhileCalled) {
  Tree tree;
  auto has_request_cmd = [&] {
    for (const auto& c : tree.root->Commands()) {
      if (c->Name() == kShellCompRequestCmd) return true;
    }
    return false;
  };
  Execute(tree, {"config"});
  EXPECT_FALSE(has_request_cmd());
  Output run = Execute(tree, {"__complete", ""});
  EXPECT_TRUE(has_request_cmd());
  // Hidden: it never offers itself.
  EXPECT_EQ(run.out, "compute\tManage compute\nconfig\tManage config\n:4\n");
  // A second request on the same tree works the same.
  run = Execute(tree, {"__complete", ""});
  EXPECT_EQ(run.out, "compute\tManage compute\nconfig\tManage config\n:4\n");
  Execute(tree, {"config"});
  EXPECT_FALSE(has_request_cmd());
}

TEST(CompleteCommandTest, HelpCommandIsOffered) {
  Tree tree;
  auto help = std::make_unique<Command>();
  help->use = "help [command]";
  help->short_help = "Help about any command";
  help->run = Nothing;
  tree.root->SetHelpCommand(std::move(help));
  Output run = Execute(tree, {"__completeNoDesc", "h"});
  EXPECT_EQ(run.out, "help\n:4\n");
}

}  // namespace
}  // namespace pkg::cmdline
