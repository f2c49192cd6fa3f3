// The kms group end to end: keys and their versions, data encrypted and
// decrypted through files and standard input, data keys, asymmetric
// decryption and signatures checked by the openssl command, and the output
// files the crypto commands write.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "pkg/strutil/base64.h"
#include "tests/support/cli_cases.h"
#include "tests/support/hang_guard.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/kms_handlers.h"

namespace oru::testing {
namespace {

using tests::testcloud::KmsHandlers;
using tests::testcloud::TestCloud;

// Each test gets its own fake cloud and its own temporary directory, so the keys and files of one
// test are not there in the next and names such as key-1 can be used again. Within a test both
// last from command to command: a key made by Create is found by later RunCase calls, and a file
// one command writes under dir_ is the input of another.
class KmsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    // The handlers are installed before any test body runs, so the first command of a test already
    // finds the kms services.
    KmsHandlers::Install(*cloud_);
    dir_ = MakeTempDir();
  }

  // Puts the group name first and the folder last: Kms({"symmetric-key", "list"}) gives kms
  // symmetric-key list --folder-id folder-1. As --folder-id follows whatever the caller passed, a
  // flag that takes a value must come with its value, or it would take "--folder-id" as one.
  static std::vector<std::string> Kms(std::vector<std::string> args) {
    std::vector<std::string> out = {"kms"};
    out.insert(out.end(), args.begin(), args.end());
    out.insert(out.end(), {"--folder-id", "folder-1"});
    return out;
  }

  // Creates a key in the subgroup; its id.
  std::string Create(const std::string& group, std::vector<std::string> flags) {
    std::vector<std::string> args = {group, "create"};
    args.insert(args.end(), flags.begin(), flags.end());
    // The id is cut out of the JSON output below, so the format is fixed here, after the caller's
    // flags.
    args.insert(args.end(), {"--format", "json"});
    auto r = RunCase(*cloud_, {.args = Kms(args)});
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
    // returns a string cannot do. A failed create therefore goes on and usually ends in the empty
    // id.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The search text starts with the quote before id, so a field such as "folder_id" does not
    // match. The first match wins: the key's own id must come before the id of anything nested in
    // it.
    const auto at = r.out.find("\"id\": \"");
    // An empty string tells the caller that no id was printed. Callers check for it, since an
    // empty id would only make the later commands fail in less clear ways.
    if (at == std::string::npos) return "";
    // 7 is the length of the search text, so at + 7 is the first character of the id. The value
    // runs up to the next quote; an id holds no escaped quotes, so no JSON parsing is needed.
    return r.out.substr(at + 7, r.out.find('"', at + 7) - at - 7);
  }

  std::string File(const std::string& name) const { return dir_ + "/" + name; }
  // Replaces a file that is already there. The mode is set by a separate chmod, so the file gets
  // exactly the given bits whatever the umask is; the tests that compare modes rely on that.
  void Write(const std::string& name, const std::string& data, mode_t mode = 0644) const {
    // The stream is a temporary and is closed at the end of this statement, so the data is on the
    // file before its mode changes and before any command reads it.
    std::ofstream(File(name), std::ios::binary) << data;
    ::chmod(File(name).c_str(), mode);
  }
  // The key's public key from get-public-key, written to pub.pem.
  void PublicKey(const std::string& group, const std::string& id) {
    // Takes the key by name or by id. JSON is asked for because the PEM text has many lines: they
    // come escaped in one string, and the parser turns them back into real line breaks.
    auto r = RunCase(*cloud_, {.args = Kms({group, "get-public-key", id, "--format", "json"})});
    // A failed ASSERT leaves this helper only; the calling test is marked as failed but runs on,
    // with no pub.pem or an old one.
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string pem = nlohmann::json::parse(r.out).at("public_key");
    ASSERT_TRUE(pem.starts_with("-----BEGIN PUBLIC KEY-----\n")) << pem;
    Write("pub.pem", pem);
  }

  std::unique_ptr<TestCloud> cloud_;
  std::string dir_;
};

// The steps build on each other's files: sealed holds version 1 ciphertext bound to the AAD,
// resealed the same plaintext without AAD, and from-pipe and from-fifo data read from pipes.
// Moving a step before the one that writes its input breaks it.
TEST_F(KmsTest, SymmetricRoundTripThroughFilesAndStandardStreams) {
  const std::string id = Create("symmetric-key", {"--name", "key-1", "--default-algorithm", "aes-256"});
  ASSERT_FALSE(id.empty());
  // printf adds no line end, so the AAD is exactly the five bytes ctx-1. Decryption must be given
  // the same bytes again.
  RunBash("printf 'ctx-1' > " + File("aad"));
  // sealed opens only with the aad file: the third case leaves that flag out and fails.
  // Re-encryption names the AAD for the source side alone, so the new ciphertext is bound to none
  // and the case after it opens resealed without the flag.
  RunCases(*cloud_, {
      {.name = "ciphertext into a file: the result holds the ids only",
       .args = Kms({"symmetric-crypto", "encrypt", "key-1", "--aad-context-file", File("aad"), "--ciphertext-file",
                    File("sealed")}),
       .stdin_text = "attack at dawn",
       .out_contains = "key_id: " + id + "\nversion_id: " + id + "-version-1\n",
       .check_calls = false},
      {.name = "plaintext back on standard output, raw, with no line end whatever the format",
       .args = Kms({"symmetric-crypto", "decrypt", "--id", id, "--aad-context-file", File("aad"),
                    "--ciphertext-file", File("sealed"), "--format", "json"}),
       .out = "attack at dawn",
       .check_calls = false},
      {.name = "a wrong AAD fails in the cloud",
       .args = Kms({"symmetric-crypto", "decrypt", "--id", id, "--ciphertext-file", File("sealed")}),
       .exit_code = 1,
       .err_contains = "InvalidArgument",
       .check_calls = false},
      {.name = "re-encrypt sends --source-key-id as typed and writes the new ciphertext",
       .args = Kms({"symmetric-crypto", "re-encrypt", "--id", id, "--source-key-id", id,
                    "--source-aad-context-file", File("aad"), "--source-ciphertext-file", File("sealed"),
                    "--ciphertext-file", File("resealed")}),
       .out_contains = "source_version_id: " + id + "-version-1",
       .check_calls = false},
      {.name = "the new ciphertext has no AAD",
       .args = Kms({"symmetric-crypto", "decrypt", "--id", id, "--ciphertext-file", File("resealed")}),
       .out = "attack at dawn",
       .check_calls = false},
      {.name = "a plaintext file that is a pipe is read as it is",
       .args = Kms({"symmetric-crypto", "encrypt", id, "--plaintext-file", "/dev/stdin", "--ciphertext-file",
                    File("from-pipe")}),
       .stdin_text = "through a pipe",
       .out_contains = "key_id: " + id,
       .check_calls = false},
  });
  // Sends the ciphertext through standard input but names it as a path, so the file-reading code
  // meets a pipe, which has no size to ask for and cannot be read twice.
  auto piped = RunCase(*cloud_, {.args = Kms({"symmetric-crypto", "decrypt", id, "--ciphertext-file", "/dev/stdin"}),
                                 .stdin_text = ReadWholeFile(File("from-pipe"))});
  EXPECT_EQ(piped.out, "through a pipe") << "a ciphertext file that is a pipe too" << piped.err;
  // A FIFO waits for its writer.
  ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0600), 0);
  // Opening a FIFO for writing blocks until a reader opens it, so the writer has to run in the
  // background before the command starts. Its streams go to /dev/null so that it keeps none of
  // RunBash's pipes open, and timeout ends it if the command never opens the FIFO.
  RunBash("((exec </dev/null >/dev/null 2>&1; timeout " + std::to_string(kHangGuard.count()) +
          " sh -c \"printf 'through a FIFO' > " + File("fifo") + "\") &)");
  auto fifo = RunCase(*cloud_, {.args = Kms({"symmetric-crypto", "encrypt", id, "--plaintext-file", File("fifo"),
                                             "--ciphertext-file", File("from-fifo")})});
  EXPECT_EQ(fifo.exit_code, 0) << fifo.err;
  // A zero exit code does not show that the FIFO was read to its end; decrypting the result and
  // comparing the whole text does.
  auto opened = RunCase(*cloud_, {.args = Kms({"symmetric-crypto", "decrypt", id, "--ciphertext-file",
                                               File("from-fifo")})});
  EXPECT_EQ(opened.out, "through a FIFO");
  // After a rotation new data goes to version 2 and old ciphertext still opens.
  auto rotated = RunCase(*cloud_, {.args = Kms({"symmetric-key", "rotate", id})});
  EXPECT_EQ(rotated.exit_code, 0) << rotated.err;
  EXPECT_NE(rotated.out.find("id: " + id + "-version-2"), std::string::npos) << rotated.out;
  // No version is named on the command line: the service picks the primary one, which after the
  // rotation is version 2, and the result reports it.
  auto encrypted = RunCase(*cloud_, {.args = Kms({"symmetric-crypto", "encrypt", id, "--ciphertext-file",
                                                   File("second")}),
                                     .stdin_text = "second text"});
  EXPECT_NE(encrypted.out.find("version_id: " + id + "-version-2"), std::string::npos) << encrypted.out;
  // sealed was made before the rotation. The result names version-1, so the version comes from the
  // ciphertext and not from the key's present primary. With --plaintext-file set, standard output
  // holds this result in place of the plaintext.
  auto old = RunCase(*cloud_, {.args = Kms({"symmetric-crypto", "decrypt", id, "--plaintext-file", File("plain"),
                                             "--aad-context-file", File("aad"), "--ciphertext-file", File("sealed")})});
  EXPECT_TRUE(old.out.starts_with("key_id: " + id + "\nversion_id: " + id + "-version-1\n")) << old.out << old.err;
  EXPECT_EQ(ReadWholeFile(File("plain")), "attack at dawn");
  // plain did not exist before, and a newly created output file is readable by its owner only.
  EXPECT_EQ(FileMode(File("plain")), 0600);
}

// Raw bytes on standard output have no line end; their copy in the trace log
// is ended before the next entry, which starts on its own line. The bytes
// are the ciphertext of the reply, which the logs mask: the copy shows it
// hidden.
TEST_F(KmsTest, RawOutputInTheTraceLogEndsItsLine) {
  const std::string id = Create("symmetric-key", {"--name", "key-1", "--default-algorithm", "aes-256"});
  const std::string trace = File("trace.log");
  // No --ciphertext-file is given, so the raw ciphertext goes to standard output, and that is the
  // output which the trace log copies.
  auto r = RunCase(
      *cloud_, {.args = Kms({"symmetric-crypto", "encrypt", id, "--trace-log", trace, "--debug"}), .stdin_text = "X"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The search for r.out in the log below means something only for non-empty output: an empty
  // string is found at position 0 of any text.
  ASSERT_FALSE(r.out.empty());
  const std::string logged = "out> *** hidden ***";
  const std::string log = ReadWholeFile(trace);
  // The real bytes must appear nowhere in the log; the masked text must stand in their place.
  EXPECT_EQ(log.find(r.out), std::string::npos) << log;
  const size_t at = log.find(logged);
  ASSERT_NE(at, std::string::npos) << log;
  // There must be at least one character after the masked text, both to prove that another entry
  // follows and to make the index on the next line a real position in the log.
  ASSERT_LT(at + logged.size(), log.size()) << "an entry follows the output: " << log;
  EXPECT_EQ(log[at + logged.size()], '\n') << log;
}

// Every case expects an empty list of calls. No key is created here, though the commands name
// key-1: the input is checked before the key's name is looked up in the cloud, so a missing key
// never shows.
TEST_F(KmsTest, CryptoInputErrorsComeBeforeAnyCall) {
  Write("empty", "");
  // Emptiness is checked after decoding: two line breaks are valid base64 of zero bytes and get
  // the same message as no input at all. Hex is stricter and refuses even a final line end. In
  // "00SEKRIT" the digits at bytes 0 and 1 are good, so the fault is at byte 2, counted from zero
  // in the text as typed.
  RunCases(*cloud_, {
      {.name = "encrypt of nothing",
       .args = Kms({"symmetric-crypto", "encrypt", "key-1"}),
       .exit_code = 1,
       .err_contains = "Stdin data or flag --plaintext-file with a path to a file containing non-empty data is required",
       .calls = {}},
      {.name = "decrypt of an empty file",
       .args = Kms({"symmetric-crypto", "decrypt", "key-1", "--ciphertext-file", File("empty")}),
       .exit_code = 1,
       .err_contains = "Stdin data or flag --ciphertext-file",
       .calls = {}},
      {.name = "an input file that cannot be read",
       .args = Kms({"symmetric-crypto", "encrypt", "key-1", "--plaintext-file", "/nonexistent/p"}),
       .exit_code = 1,
       .err_contains = "unable to read file '/nonexistent/p'",
       .calls = {}},
      {.name = "generate-data-key without either plaintext option, even with no ciphertext file",
       .args = Kms({"symmetric-crypto", "generate-data-key", "key-1"}),
       .exit_code = 1,
       .err_contains = "either --data-key-plaintext-file or --skip-plaintext are required",
       .calls = {}},
      {.name = "generate-data-key without the ciphertext file",
       .args = Kms({"symmetric-crypto", "generate-data-key", "key-1", "--data-key-plaintext-file", "p"}),
       .exit_code = 1,
       .err_contains = "Flag --data-key-ciphertext-file is required",
       .calls = {}},
      {.name = "re-encrypt without --source-key-id fails before reading standard input",
       .args = Kms({"symmetric-crypto", "re-encrypt", "key-1"}),
       .stdin_text = "x",
       .exit_code = 1,
       .err_contains = "Flag --source-key-id is required",
       .calls = {}},
      {.name = "an --inform in capitals is refused, not read as raw",
       .args = Kms({"asymmetric-signature-crypto", "sign", "key-1", "--inform", "HEX"}),
       .stdin_text = "00ff",
       .exit_code = 1,
       .err_contains = "invalid --inform value 'HEX': can be 'raw', 'hex' or 'base64'",
       .calls = {}},
      {.name = "hex with a line end",
       .args = Kms({"asymmetric-encryption-crypto", "decrypt", "key-1", "--inform", "hex"}),
       .stdin_text = "0A0b\n",
       .exit_code = 1,
       .err_contains = "unable to decode hex value",
       .calls = {}},
      // What is decoded fills a masked field: the fault names its place only.
      {.name = "hex that is no hex names the place of the first byte that is none, not the byte",
       .args = Kms({"asymmetric-signature-crypto", "sign", "key-1", "--inform", "hex"}),
       .stdin_text = "00SEKRIT",
       .exit_code = 1,
       .err_contains = "ERROR: unable to decode hex value\ninvalid hex digit at byte 2\n",
       .calls = {}},
      {.name = "base64 of line breaks alone decodes to nothing",
       .args = Kms({"asymmetric-encryption-crypto", "decrypt", "key-1", "--inform", "base64"}),
       .stdin_text = "\n\n",
       .exit_code = 1,
       .err_contains = "Stdin data or flag --ciphertext-file",
       .calls = {}},
      {.name = "sign-hash of nothing",
       .args = Kms({"asymmetric-signature-crypto", "sign-hash", "key-1", "--inform", "base64"}),
       .stdin_text = "\r\n",
       .exit_code = 1,
       .err_contains = "Stdin data or flag --message-hash-file",
       .calls = {}},
  });
}

TEST_F(KmsTest, SymmetricKeyCommands) {
  // The ids of both keys are needed below because the first one is renamed by an update; from then
  // on key-a no longer names it.
  const std::string a = Create("symmetric-key", {"--name", "key-a", "--rotation-period", "90m"});
  const std::string b = Create("symmetric-key", {"--name", "key-b"});
  ASSERT_FALSE(b.empty());
  // The update cases that expect a call pass --id and --async and list exactly one request. The
  // mask tells which fields change: with 0s or with protection off, the path is in the mask while
  // the body leaves the field out, since it has its zero value. "labels,name" comes out sorted
  // although --new-name was typed first. 90m is 90 * 60 = 5400 seconds, sent as "5400s".
  RunCases(*cloud_, {
      {.name = "create sends the rotation period in whole seconds",
       .args = Kms({"symmetric-key", "create", "--name", "key-c", "--rotation-period", "90m", "--async"}),
       .out_contains = "done: true",
       .calls = {{"SymmetricKeyService/Create",
                  R"({"folder_id":"folder-1","name":"key-c","rotation_period":"5400s"})"}}},
      {.name = "two keys print the table",
       .args = Kms({"symmetric-key", "show", "key-a", b}),
       .out_contains = "PRIMARY VERSION ID",
       .check_calls = false},
      {.name = "list asks for one page",
       .args = Kms({"symmetric-keys", "list", "--limit", "5"}),
       .out_contains = "DEFAULT ALGORITHM",
       .calls = {{"SymmetricKeyService/List", R"({"folder_id":"folder-1","page_size":"5"})"}}},
      {.name = "update: the mask paths sorted",
       .args = Kms({"symmetric-key", "update", "--id", a, "--new-name", "key-a2", "--labels", "env=test", "--async"}),
       .out_contains = "done: true",
       .calls = {{"SymmetricKeyService/Update",
                  R"({"key_id":")" + a + R"(","update_mask":"labels,name","name":"key-a2","labels":{"env":"test"}})"}}},
      {.name = "a rotation period of 0 is in the mask and not in the request",
       .args = Kms({"symmetric-key", "update", "--id", a, "--rotation-period", "0s", "--async"}),
       .out_contains = "done: true",
       .calls = {{"SymmetricKeyService/Update", R"({"key_id":")" + a + R"(","update_mask":"rotationPeriod"})"}}},
      {.name = "update with an empty rotation period clears nothing: it is no duration",
       .args = Kms({"symmetric-key", "update", "--id", a, "--rotation-period=", "--async"}),
       .exit_code = 1,
       .err_contains = R"(invalid argument "" for "--rotation-period" flag: invalid duration "")",
       .calls = {}},
      {.name = "create with an empty rotation period",
       .args = Kms({"symmetric-key", "create", "--name", "key-d", "--rotation-period="}),
       .exit_code = 1,
       .err_contains = R"(invalid argument "" for "--rotation-period" flag: invalid duration "")",
       .calls = {}},
      {.name = "protection off: --deletion-protection=false with --no-deletion-protection",
       .args = Kms({"symmetric-key", "update", "--id", a, "--deletion-protection=false", "--no-deletion-protection",
                    "--async"}),
       .out_contains = "done: true",
       .calls = {{"SymmetricKeyService/Update", R"({"key_id":")" + a + R"(","update_mask":"deletionProtection"})"}}},
      {.name = "--no-deletion-protection=false asks for nothing",
       .args = Kms({"symmetric-key", "update", "--id", a, "--no-deletion-protection=false"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "both protection flags",
       .args = Kms({"symmetric-key", "update", "--id", a, "--deletion-protection", "--no-deletion-protection"}),
       .exit_code = 1,
       .err_contains = "can't use --deletion-protection and --no-deletion-protection flags together",
       .calls = {}},
      {.name = "nothing to update",
       .args = Kms({"symmetric-key", "update", "--id", a}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "list-version is list-versions",
       .args = Kms({"symmetric-key", "list-version", "--id", a}),
       .out_contains = "| " + a + "-version-1 | true    | ACTIVE |",
       .check_calls = false},
      {.name = "rotate takes one key at most",
       .args = Kms({"symmetric-key", "rotate", a, b}),
       .exit_code = 1,
       .calls = {}},
  });
  // The order matters. The refused rotate of two keys above made no version, so this rotation
  // makes version-2. Version-1 is then made primary again, which leaves version-2 free to be
  // scheduled for destruction. The one hour of --pending-period goes out as "3600s". The delete
  // comes last and takes key-b by name and the renamed key by id.
  RunCases(*cloud_, {
      {.name = "a second version, then the first made primary again",
       .args = Kms({"symmetric-key", "rotate", "--id", a}),
       .out_contains = "primary_version:\n  id: " + a + "-version-2",
       .check_calls = false},
      {.name = "set-primary-version",
       .args = Kms({"symmetric-key", "set-primary-version", "--id", a, "--version-id", a + "-version-1"}),
       .out_contains = "primary_version:\n  id: " + a + "-version-1",
       .check_calls = false},
      {.name = "schedule destruction of the other version",
       .args = Kms({"symmetric-key", "schedule-version-destruction", "--id", a, "--version-id", a + "-version-2",
                    "--pending-period", "1h"}),
       .out_contains = "status: SCHEDULED_FOR_DESTRUCTION",
       .calls = {{"SymmetricKeyService/ScheduleVersionDestruction",
                  R"({"key_id":")" + a + R"(","version_id":")" + a + R"(-version-2","pending_period":"3600s"})"}}},
      {.name = "and cancel it",
       .args = Kms({"symmetric-key", "cancel-version-destruction", "--id", a, "--version-id", a + "-version-2"}),
       .out_contains = "status: ACTIVE",
       .check_calls = false},
      {.name = "delete of two: a line for each as typed, then both deleted keys",
       .args = Kms({"symmetric-key", "delete", "key-b", a, "--format", "json"}),
       .out_contains = "\"name\": \"key-b\"",
       .err_contains = "'key-b' is deleting",
       .check_calls = false},
  });
  // The delete case looks only at key-b in the output; this list shows that the other key is gone
  // as well.
  auto gone = RunCase(*cloud_, {.args = Kms({"symmetric-key", "list", "--format", "json"})});
  EXPECT_EQ(gone.out.find(a), std::string::npos) << gone.out;
}

// The table of output files: what a crypto command leaves at the path.
TEST_F(KmsTest, OutputFiles) {
  const std::string id = Create("symmetric-key", {"--name", "key-1"});
  ASSERT_FALSE(id.empty());
  Write("old-cipher", "old", 0644);
  Write("old-plain", "old", 0644);
  Write("linked-to", "kept", 0644);
  ASSERT_EQ(::symlink(File("linked-to").c_str(), File("link").c_str()), 0);
  // Mode 0500 lets the owner enter and list the directory but not create a file in it, so a write
  // to locked/p has to fail.
  ASSERT_EQ(::mkdir(File("locked").c_str(), 0500), 0);
  ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0600), 0);
  auto encrypt = [&](const std::string& path) {
    return RunCase(*cloud_, {.args = Kms({"symmetric-crypto", "encrypt", id, "--ciphertext-file", path}),
                             .stdin_text = "some plaintext"});
  };
  // Reads new-cipher whatever the target is, so encrypt must have written that file before the
  // first call. Each successful call leaves the same text, "some plaintext".
  auto decrypt_to = [&](const std::string& path) {
    return RunCase(*cloud_, {.args = Kms({"symmetric-crypto", "decrypt", id, "--ciphertext-file", File("new-cipher"),
                                          "--plaintext-file", path})});
  };
  ASSERT_EQ(encrypt(File("new-cipher")).exit_code, 0);
  EXPECT_EQ(FileMode(File("new-cipher")), 0600) << "a new file";
  ASSERT_EQ(encrypt(File("old-cipher")).exit_code, 0);
  EXPECT_EQ(FileMode(File("old-cipher")), 0644) << "ciphertext keeps an existing file's mode";
  // The ciphertext cannot be known in advance, so it is enough that the old content is gone.
  EXPECT_NE(ReadWholeFile(File("old-cipher")), "old");
  ASSERT_EQ(decrypt_to(File("old-plain")).exit_code, 0);
  EXPECT_EQ(FileMode(File("old-plain")), 0644) << "plaintext keeps an existing file's mode too";
  EXPECT_EQ(ReadWholeFile(File("old-plain")), "some plaintext");
  // A file with an access control list and an attribute keeps them.
  Write("listed", "old", 0640);
  const std::string listed = File("listed");
  // Sets a named-user entry, an empty group entry, a mask and a user attribute. The ASSERT ends
  // the test here when the file system of dir_ has no support for them, rather than letting the
  // comparison below pass or fail on nothing.
  ASSERT_EQ(RunBash("setfacl -m u:1234:r,g::-,m::r " + listed + " && setfattr -n user.tag -v blue " + listed).exit_code,
            0);
  // The option -m - asks for attributes of every name space. Linux keeps an access control list in
  // a system attribute, so this one dump covers the list and user.tag together, and comparing it
  // before and after the write checks both.
  const std::string attributes = RunBash("getfattr -d -m - -h " + listed).out;
  ASSERT_EQ(decrypt_to(listed).exit_code, 0);
  EXPECT_EQ(ReadWholeFile(listed), "some plaintext");
  EXPECT_EQ(RunBash("getfattr -d -m - -h " + listed).out, attributes);
  // The plaintext must land in the file the link points to, whose old content was "kept".
  // Replacing the link itself would leave that content in place.
  ASSERT_EQ(decrypt_to(File("link")).exit_code, 0);
  EXPECT_EQ(ReadWholeFile(File("linked-to")), "some plaintext") << "a link is followed";
  EXPECT_EQ(FileMode(File("linked-to")), 0644) << "its target keeps its mode";
  // On Linux a symbolic link has the mode 0777, so this value means that the path is still a link;
  // a regular file written in its place would show 0600 or 0644.
  EXPECT_EQ(FileMode(File("link")), 0777) << "the link stays a link";
  // Root may write to a directory whatever its mode bits say, so the failure can only be had as
  // another user.
  if (::geteuid() != 0) {
    auto locked = decrypt_to(File("locked/p"));
    EXPECT_EQ(locked.exit_code, 1);
    EXPECT_NE(locked.err.find("unable to write file '" + File("locked/p") + "'"), std::string::npos) << locked.err;
    // A failed write must not fall back to standard output, where the secret text could end up on
    // a terminal or in a log.
    EXPECT_EQ(locked.out, "") << "the plaintext is then neither written nor printed";
  }
  // A named pipe is written in place.
  RunBash("(cat " + File("fifo") + " > " + File("from-fifo") + " 2>/dev/null </dev/null &)");
  ASSERT_EQ(decrypt_to(File("fifo")).exit_code, 0);
  // The command can end before cat has copied the data into from-fifo, so its exit code does not
  // mean the copy is there. The test waits for the file to fill before it compares the text.
  WaitUntil([&] { return !ReadWholeFile(File("from-fifo")).empty(); });
  EXPECT_EQ(ReadWholeFile(File("from-fifo")), "some plaintext");
  // Here the plaintext and the command's result share one stream, so the text is searched for in
  // the output and not compared with the whole of it.
  auto through = RunCase(*cloud_, {.args = Kms({"symmetric-crypto", "decrypt", id, "--ciphertext-file",
                                                 File("new-cipher"), "--plaintext-file", "/dev/stdout"})});
  EXPECT_EQ(through.exit_code, 0) << through.err;
  EXPECT_NE(through.out.find("some plaintext"), std::string::npos) << "the standard-output device, in place";
  // With standard output closed there is nowhere to write the plaintext, and the command must
  // report that as a failed file write and not end with success.
  auto closed = RunCase(*cloud_, {.args = Kms({"symmetric-crypto", "decrypt", id, "--ciphertext-file",
                                               File("new-cipher"), "--plaintext-file", "/dev/stdout"}),
                                  .close_stdout = true});
  EXPECT_EQ(closed.exit_code, 1);
  EXPECT_NE(closed.err.find("ERROR: unable to write file '/dev/stdout'\ncannot write /dev/stdout: standard output "
                            "is closed or not open for writing\n"),
            std::string::npos)
      << closed.err;
  // Runs last so that it covers all the writes above, the failed ones included: no hidden working
  // file may stay beside the targets.
  for (const auto& name : DirEntries(dir_)) EXPECT_FALSE(name.starts_with(".")) << name << " left behind";
}

TEST_F(KmsTest, GenerateDataKeyEnvelopeWithOpenssl) {
  const std::string id = Create("symmetric-key", {"--name", "key-1"});
  // dk-plain exists beforehand with mode 0644 and other content, so the checks below see both that
  // the content is replaced and that the mode is kept.
  Write("dk-plain", "old plain", 0644);
  auto made = RunCase(*cloud_, {.args = Kms({"symmetric-crypto", "generate-data-key", id, "--data-key-spec", "AES_256",
                                             "--data-key-plaintext-file", File("dk-plain"),
                                             "--data-key-ciphertext-file", File("dk-sealed")})});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  EXPECT_TRUE(made.out.starts_with("key_id: " + id + "\nversion_id: " + id + "-version-1\n")) << made.out;
  const std::string key = ReadWholeFile(File("dk-plain"));
  // AES_256 asks for 256 bits, and 256 / 8 = 32 bytes: the file holds the raw key, with no
  // encoding and no line end.
  ASSERT_EQ(key.size(), 32u);
  EXPECT_EQ(FileMode(File("dk-plain")), 0644) << "an existing file keeps its mode";
  // The sealed copy must open to the same bytes as the plaintext copy. Otherwise data encrypted
  // with the key could not be read once the plaintext key is thrown away.
  auto opened = RunCase(*cloud_, {.args = Kms({"symmetric-crypto", "decrypt", id, "--ciphertext-file",
                                               File("dk-sealed")})});
  EXPECT_EQ(opened.out, key);
  // openssl takes -K as hex, so xxd turns the raw key file into it; -c 64 keeps the 64 digits of
  // the 32 bytes on one line, as a line break would spoil the argument. The text is encrypted and
  // decrypted again with the key from the file.
  auto enc = RunBash("printf 'envelope' | openssl enc -aes-256-cbc -K \"$(xxd -p -c 64 " + File("dk-plain") +
                     ")\" -iv 000102030405060708090a0b0c0d0e0f | openssl enc -d -aes-256-cbc -K \"$(xxd -p -c 64 " +
                     File("dk-plain") + ")\" -iv 000102030405060708090a0b0c0d0e0f");
  EXPECT_EQ(enc.out, "envelope") << enc.err;
  // The encrypted key is written first and stays when the plaintext file
  // cannot be written: the service can still open it.
  Write("dk-sealed-old", "old sealed", 0644);
  // The plaintext path lies in a directory that does not exist, so the second write fails after
  // the first has replaced "old sealed".
  auto failed = RunCase(*cloud_, {.args = Kms({"symmetric-crypto", "generate-data-key", id, "--data-key-spec",
                                               "aes-128", "--data-key-plaintext-file", "/nonexistent/dk",
                                               "--data-key-ciphertext-file", File("dk-sealed-old")})});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.err.find("unable to write file '/nonexistent/dk'"), std::string::npos) << failed.err;
  EXPECT_EQ(FileMode(File("dk-sealed-old")), 0644);
  auto kept = RunCase(*cloud_, {.args = Kms({"symmetric-crypto", "decrypt", id, "--ciphertext-file",
                                             File("dk-sealed-old")})});
  EXPECT_EQ(kept.exit_code, 0) << kept.err;
  // aes-128 gives 128 / 8 = 16 bytes. Opening the file proves that it holds the new sealed key and
  // not the old text, which the service could not decrypt.
  EXPECT_EQ(kept.out.size(), 16u) << "the new 128-bit data key";
  // Both options are given: --skip-plaintext wins, so the path named for the plaintext is never
  // created.
  auto skipped = RunCase(*cloud_, {.args = Kms({"symmetric-crypto", "generate-data-key", id, "--data-key-spec",
                                                "aes-128", "--skip-plaintext", "--data-key-plaintext-file",
                                                File("unused"), "--data-key-ciphertext-file", File("only-sealed")})});
  EXPECT_EQ(skipped.exit_code, 0) << skipped.err;
  // FileMode gives -1 for a path that does not exist.
  EXPECT_EQ(FileMode(File("unused")), -1);
  EXPECT_EQ(FileMode(File("only-sealed")), 0600);
}

TEST_F(KmsTest, AsymmetricDecryptOfOpensslCiphertext) {
  const std::string id = Create("asymmetric-encryption-key",
                                {"--name", "key-1", "--encryption-algorithm", "rsa-2048-enc-oaep-sha-256"});
  ASSERT_FALSE(id.empty());
  PublicKey("asymmetric-encryption-crypto", "key-1");
  // OAEP is randomised, so the ciphertext is made once and then only re-encoded, and the three
  // cases below open the same bytes. SHA-256 is set for both the OAEP digest and MGF1, to match
  // the key's algorithm. The text files hold no line breaks: -w 0 stops base64 from wrapping, and
  // tr removes those of xxd, which the hex decoder would refuse.
  auto spki = RunBash("printf 'byte for byte\\001' | openssl pkeyutl -encrypt -pubin -inkey " +
                      File("pub.pem") + " -pkeyopt rsa_padding_mode:oaep -pkeyopt rsa_oaep_md:sha256 -pkeyopt "
                      "rsa_mgf1_md:sha256 > " + File("sealed") + " && base64 -w 0 " + File("sealed") + " > " +
                      File("sealed.b64") + " && xxd -p " + File("sealed") + " | tr -d '\\n' > " + File("sealed.hex"));
  ASSERT_EQ(spki.exit_code, 0) << spki.err;
  // The plaintext is 14 bytes, 13 letters and spaces and a final byte 1, which shows that nothing
  // is trimmed or treated as text. In hex that is 28 digits ending in 01, in base64 20 characters
  // with one "=". The whole output is compared, so a line end would fail the case.
  RunCases(*cloud_, {
      {.name = "raw",
       .args = Kms({"asymmetric-encryption-crypto", "decrypt", id, "--ciphertext-file", File("sealed")}),
       .out = "byte for byte\001",
       .check_calls = false},
      {.name = "hex in, base64 out",
       .args = Kms({"asymmetric-encryption-crypto", "decrypt", id, "--ciphertext-file", File("sealed.hex"),
                    "--inform", "hex", "--outform", "base64"}),
       .out = "Ynl0ZSBmb3IgYnl0ZQE=",
       .check_calls = false},
      {.name = "base64 in, hex out",
       .args = Kms({"asymmetric-encryption-crypto", "decrypt", id, "--ciphertext-file", File("sealed.b64"),
                    "--inform", "base64", "--outform", "hex"}),
       .out = "6279746520666f72206279746501",
       .check_calls = false},
  });
}

// Each algorithm goes through three paths, sign to standard output, sign into a file and
// sign-hash, and openssl checks every signature with the exported public key. The passes use the
// same file names and overwrite them, so each pass must write pub.pem, msg and digest anew before
// it verifies.
TEST_F(KmsTest, SignaturesVerifyWithOpenssl) {
  for (const std::string algorithm : {"rsa-2048-sign-pss-sha-256", "ecdsa-nist-p256-sha-256", "ecdsa-secp256-k1-sha-256"}) {
    SCOPED_TRACE(algorithm);
    // The algorithm is part of the key's name because all the keys of the loop live in one folder
    // of the same cloud.
    const std::string id = Create("asymmetric-signature-key", {"--name", "key-" + algorithm, "--signature-algorithm", algorithm});
    ASSERT_FALSE(id.empty());
    PublicKey("asymmetric-signature-crypto", id);
    Write("msg", "signed message");
    RunBash("openssl dgst -sha256 -binary " + File("msg") + " > " + File("digest"));
    const bool rsa = algorithm.starts_with("rsa");
    // For PSS, openssl has to be told the padding and a salt as long as the digest, or it would
    // check the signature by other rules. ECDSA has no such options.
    const std::string verify_opts = rsa ? " -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:digest" : "";
    // sign: raw on standard output.
    auto raw = RunCase(*cloud_, {.args = Kms({"asymmetric-signature-crypto", "sign", id, "--message-file", File("msg")})});
    ASSERT_EQ(raw.exit_code, 0) << raw.err;
    // Takes a file of raw signature bytes and lets openssl hash msg itself, so it also shows that
    // the command signed the hash of the message and not the message or a second hash.
    auto check = [&](const std::string& signature_file) {
      return RunBash("openssl dgst -sha256 -verify " + File("pub.pem") + verify_opts + " -signature " + signature_file +
                     " " + File("msg"));
    };
    Write("sig.raw", raw.out);
    EXPECT_NE(check(File("sig.raw")).out.find("Verified OK"), std::string::npos);
    // sign into a file in base64: the result holds the signature as written
    // (a bytes field, so shown in base64 itself).
    auto b64 = RunCase(*cloud_, {.args = Kms({"asymmetric-signature-crypto", "sign", id, "--message-file", File("msg"),
                                              "--outform", "base64", "--signature-output-file", File("sig.b64")})});
    // The value is encoded twice. The file holds the signature as base64 text because of
    // --outform; the result treats that text as bytes and shows it in base64 again, so the test
    // encodes the file's content once more before it compares.
    EXPECT_NE(b64.out.find("signature: " + pkg::strutil::Base64(ReadWholeFile(File("sig.b64")))), std::string::npos)
        << b64.out;
    // One decoding step gives back the raw signature, which is the form openssl reads.
    RunBash("base64 -d " + File("sig.b64") + " > " + File("sig.b64.raw"));
    EXPECT_NE(check(File("sig.b64.raw")).out.find("Verified OK"), std::string::npos);
    // sign-hash of openssl's digest, in hex.
    auto hex = RunCase(*cloud_, {.args = Kms({"asymmetric-signature-crypto", "sign-hash", id, "--message-hash-file",
                                              File("digest"), "--outform", "hex"})});
    ASSERT_EQ(hex.exit_code, 0) << hex.err;
    // Finding no other character means lower-case digits only and also no line end.
    EXPECT_EQ(hex.out.find_first_not_of("0123456789abcdef"), std::string::npos) << hex.out;
    Write("sig.hex", hex.out);
    RunBash("xxd -r -p " + File("sig.hex") + " > " + File("sig.hash"));
    // pkeyutl takes the digest as its input and does not hash it, unlike the dgst check above. It
    // passes only if sign-hash signed the given 32 bytes as they are.
    auto verified = RunBash("openssl pkeyutl -verify -pubin -inkey " + File("pub.pem") + " -in " + File("digest") +
                            " -sigfile " + File("sig.hash") + " -pkeyopt digest:sha256" +
                            (rsa ? " -pkeyopt rsa_padding_mode:pss -pkeyopt rsa_pss_saltlen:digest" : ""));
    EXPECT_NE(verified.out.find("Signature Verified Successfully"), std::string::npos) << verified.out << verified.err;
  }
}

// Both deletion flags are refused before any call with a plain error, which
// the report shows as a failed call: with the ids and the trace-file hint.
TEST_F(KmsTest, BothDeletionFlagsAreReportedLikeAFailedCall) {
  for (const char* kind : {"symmetric-key", "asymmetric-encryption-key", "asymmetric-signature-key"}) {
    SCOPED_TRACE(kind);
    // The loop shares one cloud, so the record is emptied for each kind; the zero at the end then
    // speaks of this pass alone.
    cloud_->ClearCalls();
    // No key-1 exists in this test. The flags are refused before the key is asked for, so the
    // error is about the flags and not about a missing key.
    auto r = RunCase(*cloud_, {.args = Kms({kind, "update", "--id", "key-1", "--deletion-protection",
                                            "--no-deletion-protection"})});
    EXPECT_EQ(r.exit_code, 1);
    // rfind with position 0 can match only at the very start, so this asserts that the error line
    // is the first thing on standard error.
    EXPECT_EQ(r.err.rfind("ERROR: can't use --deletion-protection and --no-deletion-protection flags together\n", 0),
              0u)
        << r.err;
    EXPECT_NE(r.err.find("\nclient-trace-id: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("please send the following trace file: "), std::string::npos) << r.err;
    EXPECT_EQ(RecordedCalls(*cloud_).size(), 0u);
  }
}

TEST_F(KmsTest, AsymmetricKeyCommandsAndHelp) {
  const std::string a = Create("asymmetric-signature-key", {"--name", "key-a", "--signature-algorithm", "ecdsa-nist-p384-sha-384"});
  const std::string b = Create("asymmetric-signature-key", {"--name", "key-b", "--signature-algorithm", "ecdsa-nist-p521-sha-512"});
  // The status is typed in lower case and sent as the enum name INACTIVE. The algorithm outside
  // the list is refused with no call, so the command checks the value itself.
  RunCases(*cloud_, {
      {.name = "two keys print the table with the algorithm third",
       .args = Kms({"asymmetric-signature-keys", "get", a, b}),
       .out_contains = "| ECDSA_NIST_P384_SHA_384 |            | ACTIVE |",
       .check_calls = false},
      {.name = "an algorithm outside the list",
       .args = Kms({"asymmetric-signature-key", "create", "--name", "k", "--signature-algorithm", "dsa"}),
       .exit_code = 1,
       .calls = {}},
      {.name = "update of an encryption key's status",
       .args = Kms({"asymmetric-signature-key", "update", "--id", a, "--status", "inactive", "--async"}),
       .out_contains = "done: true",
       .calls = {{"AsymmetricSignatureKeyService/Update",
                  R"({"key_id":")" + a + R"(","update_mask":"status","status":"INACTIVE"})"}}},
  });
  auto help = [](std::vector<std::string> args, std::string part) {
    args.push_back("--help");
    // The members are initialised in the order written, so args[1] is read for the name before
    // args is moved from. For {"kms"} alone args[1] is the "--help" just added, so the index is
    // valid there too. The empty calls say that help needs no cloud.
    return CliCase{.name = args[1], .args = std::move(args), .out_contains = std::move(part), .calls = {}};
  };
  // The expected lines include the padding: names are filled up to the longest command of the
  // group plus one space. In asymmetric-signature-crypto that is get-public-key with 14
  // characters, so sign-hash, with 9, is followed by 6 spaces. Adding a longer command to a group
  // shifts these lines.
  RunCases(*cloud_, {
      help({"kms"}, "Manage Zarvok Key Management Service resources"),
      help({"kms", "symmetric-keys"}, "  rotate                       Rotate the specified symmetric key"),
      help({"kms", "symmetric-crypto"}, "  re-encrypt        Re-encrypt a ciphertext with the specified symmetric key"),
      help({"kms", "asymmetric-encryption-keys"}, "  remove-access-binding Remove access binding for the specified "
                                                  "asymmetric encryption key"),
      help({"kms", "asymmetric-encryption-crypto"}, "  get-public-key Get public key"),
      help({"kms", "asymmetric-signature-key"}, "  list                  List asymmetric signature keys of the "
                                                "specified folder"),
      help({"kms", "asymmetric-signature-crypto"}, "  sign-hash      Sign hash value with specified asymmetric "
                                                   "signature key"),
  });
  // Uses the singular group name where the case above used the plural asymmetric-signature-keys:
  // both lead to the same command and table.
  auto table = RunCase(*cloud_, {.args = Kms({"asymmetric-signature-key", "get", a, b})});
  EXPECT_NE(table.out.find("SIGNATURE ALGORITHM"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("ECDSA_NIST_P384_SHA_384"), std::string::npos) << table.out;
}

}  // namespace
}  // namespace oru::testing
