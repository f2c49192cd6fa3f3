#include "cli/pkg/flags/key_value_flag.h"

#include <tuple>

#include <gtest/gtest.h>

#include "cli/pkg/flags/enum_flags.h"
#include "pkg/logutil/hider.h"
#include "zarvok/cloud/sample/v1/sample.pb.h"

namespace cli::flags {
namespace {

struct Disk {
  int64_t size = 0;
  std::string type;
  bool boot = false;
  zarvok::cloud::sample::v1::Colour colour = zarvok::cloud::sample::v1::COLOUR_UNSPECIFIED;
};

std::shared_ptr<KeyValueSpecs<Disk>> DiskSpecs() {
  return std::make_shared<KeyValueSpecs<Disk>>([](Disk& d, keyvalue::FlagSet& fs) {
    fs.Int64Var(&d.size, "size", 10, "Size in GB.");
    fs.StringVar(&d.type, "type", "hdd", "Disk type.");
    fs.BoolVar(&d.boot, "boot", false, "Boot disk.");
    EnumVar(fs, &d.colour, "colour", d.colour, "Colour.");
    ASSERT_EQ(fs.MarkHidden("boot"), nullptr);
  });
}

TEST(KeyValueFlagTest, OneObjectPerOccurrence) {
  auto disks = DiskSpecs();
  pkg::cmdline::FlagSet fs("test");
  KeyValueFlagSetVar(fs, disks, "disk", "Attach a disk.");
  ASSERT_EQ(fs.Parse({"--disk", "size=20,type=ssd", "--disk=", "--disk", "boot,colour=green"}), nullptr);
  ASSERT_EQ(disks->specs().size(), 3u);
  const auto& s = disks->specs();
  EXPECT_EQ(s[0].value->size, 20);
  EXPECT_EQ(s[0].value->type, "ssd");
  EXPECT_TRUE(s[0].properties->Changed("size"));
  EXPECT_FALSE(s[0].properties->Changed("boot"));
  EXPECT_EQ(s[1].value->size, 10);  // an empty spec holds the defaults
  EXPECT_FALSE(s[1].properties->Changed("size"));
  EXPECT_TRUE(s[2].value->boot);
  EXPECT_EQ(s[2].value->colour, zarvok::cloud::sample::v1::GREEN);
  EXPECT_TRUE(s[2].properties->Changed("boot"));
}

TEST(KeyValueFlagTest, FailedSpecStillReachesTheOwner) {
  auto disks = DiskSpecs();
  pkg::cmdline::FlagSet fs("test");
  KeyValueFlagSetVar(fs, disks, "disk", "Attach a disk.");
  auto err = fs.Parse({"--disk", "size=1", "--disk", "size=x"});
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(),
            "invalid argument \"size=x\" for \"--disk\" flag: invalid argument \"x\" for \"size\" property: "
            "cannot parse \"x\" as an integer: invalid syntax");
  EXPECT_EQ(disks->specs().size(), 2u);
  auto missing = pkg::cmdline::FlagSet("test");
  KeyValueFlagSetVar(missing, DiskSpecs(), "disk", "");
  EXPECT_NE(missing.Parse({"--disk"}), nullptr) << "the flag needs a value";
}

// A property that takes one of a few values is refused as the line is
// parsed, in its rule's own words with nothing quoted around them; with
// `absent_too` a spec that leaves it out is refused too. What the specs
// tell together is the owner's Check, added to the command's checks.
TEST(KeyValueFlagTest, RuledPropertiesAndTheOwnersCheck) {
  struct Host {
    std::string type;
    std::string zone;
  };
  class Hosts : public KeyValueSpecs<Host> {
   public:
    Hosts()
        : KeyValueSpecs<Host>([](Host& h, keyvalue::FlagSet& fs) {
            fs.RuledStringVar(
                &h.type, "type", "", "Host type.",
                [](const std::string& v) -> fendral::errors::Error {
                  if (v == "data" || v == "master") return nullptr;
                  return fendral::errors::Plain("unknown host type: '" + v + "'");
                },
                /*absent_too=*/true);
            fs.RuledStringVar(&h.zone, "zone", "", "Zone.", [](const std::string& v) -> fendral::errors::Error {
              if (v == "z1") return nullptr;
              return fendral::errors::Plain("zone must be \"z1\"");
            });
          }) {}
    fendral::errors::Error Check() const override {
      if (specs().size() > 1 && specs()[0].value->type == specs()[1].value->type) {
        return fendral::errors::Plain("one host of each type");
      }
      return nullptr;
    }
  };
  for (const auto& [args, err, check] : std::vector<std::tuple<std::vector<std::string>, std::string, std::string>>{
           {{"--host", "type=data,zone=z1", "--host", "type=master"}, "", ""},
           {{"--host", "type=bogus"}, "unknown host type: 'bogus'", ""},
           {{"--host", "zone=z1"}, "unknown host type: ''", ""},
           {{"--host", "type=data,zone=z2"}, "zone must be \"z1\"", ""},
           {{"--host", "type=data", "--host", "type=data"}, "", "one host of each type"},
       }) {
    SCOPED_TRACE(args.back());
    pkg::cmdline::FlagSet fs("test");
    KeyValueFlagSetVar(fs, std::make_shared<Hosts>(), "host", "Hosts.");
    fendral::errors::Error got = fs.Parse(args);
    EXPECT_EQ(got ? got->Text() : "", err);
    if (got) continue;
    got = fs.RunChecks();
    EXPECT_EQ(got ? got->Text() : "", check);
  }
}

TEST(KeyValueFlagTest, HelpAndKeys) {
  pkg::cmdline::FlagSet fs("test");
  KeyValueFlagSetVar(fs, DiskSpecs(), "disk", "Attach a disk.");
  const auto* flag = fs.Lookup("disk");
  EXPECT_EQ(flag->usage,
            "Attach a disk.\nPossible property names:\nsize\tSize in GB.\ntype\tDisk type.\n"
            "colour\tColour. Values: 'red', 'green'\n");
  EXPECT_EQ(flag->value->Type(), "PROPERTY=VALUE[,PROPERTY=VALUE...]");
  EXPECT_EQ(flag->def_value, "");
  auto* value = dynamic_cast<KeyValueFlagSetValue*>(flag->value.get());
  ASSERT_NE(value, nullptr);
  std::vector<std::string> keys;
  for (const auto& k : value->Keys()) keys.push_back(k.name + ":" + k.type + (k.hidden ? ":hidden" : ""));
  EXPECT_EQ(keys, (std::vector<std::string>{"size:int64", "type:string", "boot:bool:hidden", "colour:string"}));
}

// A value the parser rejects is quoted in the error; a secret one never is.
// A spec with a secret property is a secret whole, as a wholly secret flag
// is: every piece of it that an error quotes (a value, a key it does not
// declare) is hidden there, while the error's words and the names of the
// properties it declares stay whole.
TEST(KeyValueFlagTest, SecretValuesStayOutOfParseErrors) {
  struct Login {
    std::string user;
    int64_t pin = 0;
    int64_t port = 0;
  };
  auto bind = [](Login& l, keyvalue::FlagSet& kv) {
    kv.StringVar(&l.user, "user", "", "");
    kv.Int64Var(&l.pin, "pin", 0, "");
    kv.Int64Var(&l.port, "port", 0, "");
    ASSERT_EQ(kv.MarkSecret("pin"), nullptr);
  };
  const std::string hidden_pin =
      "invalid argument \"*** hidden ***\" for \"--login\" flag: invalid argument \"*** hidden ***\" for \"pin\" "
      "property: cannot parse \"*** hidden ***\" as an integer: invalid syntax";
  const std::string hidden_port =
      "invalid argument \"*** hidden ***\" for \"--login\" flag: invalid argument \"*** hidden ***\" for \"port\" "
      "property: cannot parse \"*** hidden ***\" as an integer: invalid syntax";
  const std::string unknown =
      "invalid argument \"*** hidden ***\" for \"--login\" flag: unknown property '*** hidden ***'";
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--pin", "12ab"},
       "invalid argument \"*** hidden ***\" for \"-p, --pin\" flag: cannot parse \"*** hidden ***\" as an integer: "
       "invalid syntax"},
      {{"-p12ab"},
       "invalid argument \"*** hidden ***\" for \"-p, --pin\" flag: cannot parse \"*** hidden ***\" as an integer: "
       "invalid syntax"},
      {{"--login", "user=u,pin=12ab"}, hidden_pin},
      {{"--whole=user=u,pin=12ab"},
       "invalid argument \"*** hidden ***\" for \"--whole\" flag: invalid argument \"*** hidden ***\" for \"pin\" "
       "property: cannot parse \"*** hidden ***\" as an integer: invalid syntax"},
      // A wholly secret spec hides every property's value, and so does a
      // spec with a secret property.
      {{"--whole", "port=x1"},
       "invalid argument \"*** hidden ***\" for \"--whole\" flag: invalid argument \"*** hidden ***\" for \"port\" "
       "property: cannot parse \"*** hidden ***\" as an integer: invalid syntax"},
      {{"--login", "port=x1"}, hidden_port},
      // A secret is hidden where a message quotes it, never inside the
      // message's own words; an unknown key is the spec's own text.
      {{"--pin", "a"},
       "invalid argument \"*** hidden ***\" for \"-p, --pin\" flag: cannot parse \"*** hidden ***\" as an integer: "
       "invalid syntax"},
      {{"--login", "pin=a"}, hidden_pin},
      {{"--whole", "e"}, "invalid argument \"*** hidden ***\" for \"--whole\" flag: unknown property '*** hidden ***'"},
      {{"--login", "user=u,pin=1,bad"}, unknown},
      // A secret cut at a comma, in double quotes or not, leaves its rest an
      // unknown key; a misspelt key of the secret is unknown too.
      {{"--login", "user=u,pin=1234,S3cretTail"}, unknown},
      {{"--login", "user=u,pin=\"1234,S3cretTail\""}, hidden_pin},
      {{"--login", "user=u,pni=S3cret1"}, unknown},
      // Other values are quoted as given.
      {{"--retry", "12ab"},
       "invalid argument \"12ab\" for \"--retry\" flag: cannot parse \"12ab\" as an integer: invalid syntax"},
      // A secret after an unbalanced bracket or a stray quote.
      {{"--login", "user=[u,pin=S3cret1,port=1"},
       "invalid argument \"*** hidden ***\" for \"--login\" flag: there is open bracket '[' without matching close"},
      {{"--login", "user=u\",pin=S3cret1"},
       "invalid argument \"*** hidden ***\" for \"--login\" flag: unexpected double quote at pos 6: a double quote "
       "right before a comma"},
      {{"--login", "\"pin=S3cret1\",user=u"},
       "invalid argument \"*** hidden ***\" for \"--login\" flag: unexpected double quote at pos 12: a double quote "
       "right before a comma"},
      // A spec that is not UTF-8 is refused naming the flag only, wherever
      // the byte stands; the log hides the whole value.
      {{"--login", "user=u,pin=S3cret1\xff,port=1"}, "value of --login is not valid UTF-8"},
      {{"--whole", "us\xc3r=u"}, "value of --whole is not valid UTF-8"},
      // A single quote stays in its value and hides no comma.
      {{"--login", "user=\"u,pin=S3cret1"}, hidden_pin},
      // A secret inside another property's value, and one whose name the
      // reader puts together from around brackets.
      {{"--login", "port=[x,pin=S3cret1]"}, hidden_port},
      {{"--login", "p[i]n=S3cret1"}, hidden_pin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    pkg::cmdline::FlagSet fs("test");
    int64_t pin = 0, retry = 0;
    fs.Int64(&pin, "pin", "p", 0, "")->secret = true;
    fs.Int64(&retry, "retry", "", 0, "");
    KeyValueFlagSetVar(fs, std::make_shared<KeyValueSpecs<Login>>(bind), "login", "");
    KeyValueFlagSetVar(fs, std::make_shared<KeyValueSpecs<Login>>(bind), "whole", "");
    ASSERT_EQ(fs.MarkSecret("whole"), nullptr);
    std::string logged;
    for (const auto& word : fs.MaskArgs(c.args)) logged += word + " ";
    EXPECT_EQ(logged.find("S3cret"), std::string::npos) << logged;
    fendral::errors::Error err = fs.Parse(c.args);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->Text(), c.error);
  }
}

// The texts of a secret spec are secrets of the run from the parse on, each
// as its property's value reads it (a list's items apart); its keys and its
// numbers are not, nor anything of a spec that is not secret.
TEST(KeyValueFlagTest, TheTextsOfASecretSpecAreSecretsOfTheRun) {
  struct Login {
    std::string user;
    std::string pin;
    std::vector<std::string> hosts;
    int64_t port = 0;
  };
  auto bind = [](Login& l, keyvalue::FlagSet& kv) {
    kv.StringVar(&l.user, "user", "", "");
    kv.StringVar(&l.pin, "pin", "", "");
    kv.StringArrayVar(&l.hosts, "hosts", {}, "");
    kv.Int64Var(&l.port, "port", 0, "");
    ASSERT_EQ(kv.MarkSecret("pin"), nullptr);
  };
  pkg::logutil::ForgetSecrets();
  pkg::cmdline::FlagSet fs("test");
  KeyValueFlagSetVar(fs, std::make_shared<KeyValueSpecs<Login>>(bind), "login", "");
  KeyValueFlagSetVar(fs, DiskSpecs(), "disk", "");
  // A spec secret whole, as one filling a masked field is, has no secret
  // property of its own: each of its texts is a secret.
  KeyValueFlagSetVar(fs, DiskSpecs(), "sealed-disk", "");
  fs.Lookup("sealed-disk")->secret = true;
  ASSERT_EQ(fs.Parse({"--login", "user=user-name-1,pin=pin-secret-1,hosts=[host-one-1,host-two-1],port=5432", "--disk",
                      "type=disk-type-1", "--sealed-disk", "type=disk-type-2"}),
            nullptr);
  // Of a spec secret for its secret property, only that property's text.
  EXPECT_EQ(pkg::logutil::HideSecrets("user-name-1 pin-secret-1 host-one-1 disk-type-2").value_or(""),
            "user-name-1 *** hidden *** host-one-1 *** hidden ***");
  EXPECT_EQ(pkg::logutil::HideSecrets("user pin hosts port 5432 disk-type-1"), std::nullopt);
  pkg::logutil::ForgetSecrets();
}

}  // namespace
}  // namespace cli::flags
