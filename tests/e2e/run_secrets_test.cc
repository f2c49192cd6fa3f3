// The secrets a run holds end to end: where a peer's text repeats the token
// the run sent or a password it sent in a masked field, standard error and
// the trace log show "*** hidden ***" in its place (and the scan of every
// run fails the test where one shows); the completion debug file is written
// through the same hider.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "pkg/strutil/base64.h"
#include "sdk/core_schemas.h"
#include "tests/support/byte_spellings.h"
#include "tests/support/run_oru.h"
#include "tests/support/testing_http_server.h"
#include "tests/testcloud/compute_instance_handlers.h"
#include "tests/testcloud/compute_seeds.h"
#include "tests/testcloud/iam_tokens.h"
#include "tests/testcloud/secrets.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/compute/v1/instance.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;

constexpr char kFolderGet[] = "/zarvok.cloud.resourcemanager.v1.FolderService/Get";
constexpr char kUserCreate[] = "/zarvok.cloud.mdb.postgresql.v1.UserService/Create";
constexpr char kEndpointCreate[] = "/zarvok.cloud.zedoradeduve.v1.EndpointService/Create";
constexpr char kTokenCreate[] = "/zarvok.cloud.iam.v1.IamTokenService/Create";
constexpr char kDeviceCreate[] = "/zarvok.cloud.iot.devices.v1.DeviceService/Create";
constexpr char kCertificateCreate[] = "/zarvok.cloud.certificatemanager.v1.CertificateService/Create";
constexpr char kInstanceUpdate[] = "/zarvok.cloud.compute.v1.InstanceService/Update";
constexpr char kMetadataUpdate[] = "/zarvok.cloud.compute.v1.InstanceService/UpdateMetadata";
constexpr char kAccountCreate[] = "/zarvok.cloud.iam.v1.ServiceAccountService/Create";
constexpr char kAccountUpdate[] = "/zarvok.cloud.iam.v1.ServiceAccountService/Update";
constexpr char kTransferCreate[] = "/zarvok.cloud.zedoradeduve.v1.TransferService/Create";
constexpr char kSecretCreate[] = "/zarvok.cloud.safebin.v1.SecretService/Create";
constexpr char kSecretAddVersion[] = "/zarvok.cloud.safebin.v1.SecretService/AddVersion";
constexpr char kPasswordAdd[] = "/zarvok.cloud.iot.devices.v1.RegistryService/AddPassword";
constexpr char kEncrypt[] = "/zarvok.cloud.kms.v1.SymmetricCryptoService/Encrypt";
constexpr char kMetadataTokenPath[] = "/computeMetadata/v1/instance/service-accounts/default/token";

std::string LogDir(const std::string& home) { return home + "/.config/zarvok-cloud/logs"; }

// The one trace log of a run in `home`.
std::string TraceLogOf(const std::string& home) {
  const std::string dir = LogDir(home);
  auto names = DirEntries(dir);
  return names.size() == 1 ? ReadWholeFile(dir + "/" + names[0]) : "";
}

// The bearer token a call carried.
std::string BearerOf(const RecordedCall& call) {
  const std::string auth = call.Header("authorization");
  return auth.substr(auth.find(' ') + 1);
}

// The string field `name` of the call's request.
std::string RequestField(const RecordedCall& call, const char* name) {
  const auto& m = call.request();
  return m.GetReflection()->GetString(m, m.GetDescriptor()->FindFieldByName(name));
}

// Runs that set the profile of `home` up, each with the cloud's address in
// front; with any, the runs that follow sign in by the profile, not by the
// IAM token of `env`, and find no trace log of their own.
void SetUpProfile(tests::testcloud::TestCloud& cloud, const std::vector<std::vector<std::string>>& profile,
                  const std::string& home, std::map<std::string, std::string>& env) {
  if (profile.empty()) return;
  for (std::vector<std::string> args : profile) {
    args.insert(args.begin(), {"--endpoint", cloud.address()});
    auto set = RunOru(args, {.env = env, .home = home});
    ASSERT_EQ(set.exit_code, 0) << set.err;
  }
  env.erase("ORU_IAM_TOKEN");
  std::filesystem::remove_all(LogDir(home));
}

// The instance metadata service giving `answer` to the token request, where
// one is given.
std::unique_ptr<TestingHttpServer> MetadataService(const std::optional<TestingHttpServer::Answer>& answer) {
  if (!answer) return nullptr;
  return std::make_unique<TestingHttpServer>(
      std::map<std::string, TestingHttpServer::Answer>{{kMetadataTokenPath, *answer}}, "169.254.169.254", 80);
}

TEST(RunSecretsTest, APeersTextThatRepeatsASecretOfTheRunShowsItHidden) {
  auto cloud = tests::testcloud::TestCloud::Start();
  cloud->Tokens().AddOAuthToken("oauth-secret-1", "user1");
  const std::string key_file = MakeTempDir() + "/key.json";
  const std::string metadata_token = "metadata-token-1";
  tests::testcloud::AddSecret("instance token", metadata_token);
  const std::string metadata_body = R"({"access_token":")" + metadata_token + R"(","expires_in":3600})";
  // A password in a file, with the line end its line has.
  const std::string password_file = MakeTempDir() + "/pw";
  std::ofstream(password_file) << "XkSeCrEtVaLuEt02\n";
  tests::testcloud::AddSecret("file password", "XkSeCrEtVaLuEt02");
  // A certificate and its private key, and the certificate again as an
  // editor may write it: its lines ended with CRLF, a byte order mark
  // before it and a blank line after it. The key's body, joined and by its
  // lines, and its bytes in hex are secrets of the test.
  const std::string dir = MakeTempDir();
  auto made = RunBash("cd " + dir +
                      " && openssl req -x509 -newkey rsa:2048 -nodes -keyout k.pem -out c.pem -days 30 -subj /CN=c1 "
                      "2>/dev/null && grep -v -- ----- k.pem | base64 -d | od -An -v -tx1 | tr -d ' \\n'");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string key_hex = made.out;
  std::string upper_hex = key_hex;
  for (char& c : upper_hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string key_pem = ReadWholeFile(dir + "/k.pem");
  std::vector<std::string> key_lines;
  std::string key_body;
  for (size_t at = key_pem.find('\n') + 1, end; (end = key_pem.find('\n', at)) != std::string::npos; at = end + 1) {
    if (key_pem.compare(at, 5, "-----") == 0) continue;
    key_lines.push_back(key_pem.substr(at, end - at));
    key_body += key_lines.back();
  }
  tests::testcloud::AddPrivateKey(key_pem);
  for (const std::string& text : {key_body, key_hex, upper_hex}) tests::testcloud::AddSecret("private key", text);
  const std::string cert_pem = ReadWholeFile(dir + "/c.pem");
  std::string crlf_cert = "\xef\xbb\xbf";
  for (char c : cert_pem) crlf_cert += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::ofstream(dir + "/crlf.pem") << crlf_cert << "\r\n";
  const std::string quoted_cert = cert_pem.substr(0, cert_pem.size() - 1);
  struct Case {
    std::string name;
    std::vector<std::string> args;
    // Runs that set the profile up, each with the cloud's address in front;
    // none: the run has the fixed IAM token of the environment.
    std::vector<std::vector<std::string>> profile;
    const char* method;
    std::function<std::string(const RecordedCall&)> refusal;
    // The refusal as standard error and the trace log (its copy of standard
    // error and the logged status) show it.
    std::string shown;
    std::vector<std::string> trace = {};  // more that the trace log holds
    std::vector<std::pair<std::string, std::string>> env = {};
    // Spellings of the secret that neither standard error nor the trace log
    // may hold.
    std::vector<std::string> absent = {};
    // The instance metadata service's answer to the token request, where
    // one listens.
    std::optional<TestingHttpServer::Answer> metadata = std::nullopt;
    // Words of the tool's own that hold the secret (RunOptions::own_words).
    std::vector<std::string> own_words = {};
    // What the run reads on standard input.
    std::string stdin_text = {};
    // The refusal as the logged status's JSON writes it, where that differs.
    std::string logged = {};
  };
  std::vector<Case> cases = {
      {"the IAM token of the environment",
       {"resource-manager", "folder", "get", "--id", "folder-1"},
       {},
       kFolderGet,
       [](const RecordedCall& call) { return "token " + BearerOf(call) + " refused"; },
       "token *** hidden *** refused"},
      {"the profile's token and the IAM token it was exchanged for",
       {"resource-manager", "folder", "get", "--id", "folder-1"},
       {{"config", "set", "token", "oauth-secret-1"}},
       kFolderGet,
       [](const RecordedCall& call) { return "token " + BearerOf(call) + " of oauth-secret-1 refused"; },
       "token *** hidden *** of *** hidden *** refused"},
      {"a password sent in a masked field",
       {"managed-postgresql", "user", "create", "u1", "--cluster-id", "c1", "--password", "pw-Refused-1"},
       {},
       kUserCreate,
       [](const RecordedCall&) { return std::string("password pw-Refused-1 refused."); },
       "password *** hidden *** refused.",
       {R"("password":"*** hidden ***")"}},
      // A password of eight letters that words the tool writes hold: the
      // command's name, so the trace log's, and the method's. Inside them it
      // is no secret's; standing as itself it is.
      {"a password inside the tool's own words",
       {"--debug", "managed-postgresql", "user", "create", "u1", "--cluster-id", "c1", "--password", "postgres"},
       {},
       kUserCreate,
       [](const RecordedCall&) { return std::string("password postgres refused"); },
       "password *** hidden *** refused",
       {std::string(R"({"request": {"method":")") + kUserCreate + '"',
        std::string(R"({"response": {"method":")") + kUserCreate + '"',
        std::string("Getting IAM Token for ") + kUserCreate + "\n"},
       {},
       {},
       std::nullopt,
       {"managed-postgresql", "mdb.postgresql.v1"}},
      {"a password read from a file, quoted without the file's line end",
       {"zedoradeduve", "endpoint", "create", "postgres-source", "--name", "e1", "--folder-id", "folder-1", "--host",
        "h1", "--port", "5432", "--user", "u", "--password-file", password_file, "--database", "db"},
       {},
       kEndpointCreate,
       [](const RecordedCall&) { return std::string("password XkSeCrEtVaLuEt02 refused"); },
       "password *** hidden *** refused"},
      {"a long token joined to the words beside it",
       {"resource-manager", "folder", "get", "--id", "folder-1"},
       {},
       kFolderGet,
       [](const RecordedCall& call) {
         const std::string t = BearerOf(call);
         return "url https://h/v1/" + t + "/x | " + t + "-expired | x." + t + " | u:" + t + "@h | rid-" + t + " | " +
                t + "x";
       },
       "url https://h/v1/*** hidden ***/x | *** hidden ***-expired | x.*** hidden *** | u:*** hidden ***@h | "
       "rid-*** hidden *** | *** hidden ***x"},
      {"a password in the runtime's percent-encoded and C-escaped lines",
       {"--debug-grpc", "managed-postgresql", "user", "create", "u1", "--cluster-id", "c1", "--password",
        "P\xc3\xa4ssw\xc3\xb6rd1234"},
       {},
       kUserCreate,
       [](const RecordedCall&) { return std::string("password P\xc3\xa4ssw\xc3\xb6rd1234 refused"); },
       "password *** hidden *** refused",
       {"grpc-message: password *** hidden *** refused"},
       {{"GRPC_TRACE", "all"}, {"GRPC_VERBOSITY", "debug"}},
       {"P%C3%A4ssw", "P\\303\\244ssw", "P\\xc3\\xa4ssw", "rd1234"}},
      {"the signature of a service account's sign-in, quoted apart from its head",
       {"resource-manager", "folder", "get", "--id", "folder-1"},
       {{"iam", "key", "create", "--service-account-id", "sa-1", "-o", key_file},
        {"config", "set", "service-account-key", key_file}},
       kTokenCreate,
       [](const RecordedCall& call) {
         const std::string jwt = RequestField(call, "jwt");
         return "signature " + jwt.substr(jwt.rfind('.') + 1) + " refused";
       },
       "signature *** hidden *** refused"},
      {"the instance's token, repeated in the head of the metadata service's reply",
       {"resource-manager", "folder", "get", "--id", "folder-1"},
       {{"config", "set", "instance-service-account", "true"}},
       kFolderGet,
       [](const RecordedCall& call) { return "token " + BearerOf(call) + " refused"; },
       "token *** hidden *** refused",
       // The reply's head is the peer's text: its line ends are shown escaped.
       {"\\r\\nX-Debug: issued *** hidden ***\\r\\n"},
       {},
       {},
       TestingHttpServer::Answer{.raw = "HTTP/1.1 200 OK\r\nX-Debug: issued " + metadata_token +
                                        "\r\nContent-Length: " + std::to_string(metadata_body.size()) + "\r\n\r\n" +
                                        metadata_body}},
      {"a password given between blanks, quoted without them",
       {"managed-postgresql", "user", "create", "u1", "--cluster-id", "c1", "--password", " XkSeCrEtVaLuEt02 "},
       {},
       kUserCreate,
       [](const RecordedCall&) { return std::string("password XkSeCrEtVaLuEt02: refused"); },
       "password *** hidden ***: refused"},
      {"a certificate file of CRLF line ends, a byte order mark and a blank line, quoted with LF ends",
       {"iot", "device", "create", "--registry-id", "r1", "--name", "d1", "--certificate-file", dir + "/crlf.pem"},
       {},
       kDeviceCreate,
       [quoted_cert](const RecordedCall&) { return "bad certificate " + quoted_cert + " here"; },
       "bad certificate *** hidden *** here",
       {},
       {},
       {cert_pem.substr(cert_pem.find('\n') + 1, 64)}},
  };
  // A password file as editors and tools write one, the password quoted
  // back alone.
  for (const auto& [what, text] : std::vector<std::pair<std::string, std::string>>{
           {"a byte order mark", "\xef\xbb\xbfXkSeCrEtVaLuEt02\n"},
           {"two line ends", "XkSeCrEtVaLuEt02\n\n"},
           {"a tab before the line end", "XkSeCrEtVaLuEt02\t\r\n"},
           {"a blank before the line end", "XkSeCrEtVaLuEt02 \n"},
           {"a lone carriage return", "XkSeCrEtVaLuEt02\r"},
       }) {
    const std::string file = dir + "/pw-" + std::to_string(cases.size());
    std::ofstream(file) << text;
    cases.push_back(
        {.name = "a password file with " + what,
         .args = {"zedoradeduve", "endpoint", "create", "postgres-source", "--name", "e1", "--folder-id", "folder-1",
                  "--host", "h1", "--port", "5432", "--user", "u", "--password-file", file, "--database", "db"},
         .method = kEndpointCreate,
         .refusal = [](const RecordedCall&) { return std::string("bad password XkSeCrEtVaLuEt02 here"); },
         .shown = "bad password *** hidden *** here"});
  }
  // A private key sent in a masked field, quoted by what it is: in either
  // Base64 alphabet or as hex, with line ends, blanks or colons between its
  // characters, wrapped at any width, or a run of its characters; between
  // brackets, as a letter beside it would be read as one more of them.
  auto wrapped = [](std::string_view text, size_t width, std::string_view separator) {
    std::string out;
    for (size_t at = 0; at < text.size(); at += width) {
      if (at > 0) out.append(separator);
      out.append(text.substr(at, width));
    }
    return out;
  };
  std::string url_body = key_body;
  for (char& c : url_body) c = c == '+' ? '-' : c == '/' ? '_' : c;
  const std::string key_text = wrapped(key_body, 64, "\n");
  for (const auto& [what, quoted] : std::vector<std::pair<std::string, std::string>>{
           {"its body joined", key_body},
           {"a line of its body that holds its private numbers", key_lines[key_lines.size() / 2]},
           {"its bytes in hex", key_hex},
           {"its bytes in upper-case hex", upper_hex},
           {"its body wrapped at 76 columns", wrapped(key_body, 76, "\n")},
           {"its body wrapped at 72 columns with CRLF", wrapped(key_body, 72, "\r\n")},
           {"its body wrapped at 60 columns with JSON's line ends", wrapped(key_body, 60, "\\n")},
           {"its body in base64url wrapped at 76 columns", wrapped(url_body, 76, "\n")},
           {"300 of its bytes from its middle in hex", key_hex.substr(800, 600)},
           {"300 of its bytes from its middle in upper-case hex", upper_hex.substr(800, 600)},
           {"its bytes in hex with colons", wrapped(key_hex.substr(0, 200), 2, ":")},
           {"a run of its body cut inside its lines", key_text.substr(100, 400)},
       }) {
    cases.push_back({.name = "a private key quoted by " + what,
                     .args = {"--debug", "certificate-manager", "certificate", "create", "--name", "c1", "--chain",
                              dir + "/c.pem", "--key", dir + "/k.pem", "--folder-id", "folder-1"},
                     .method = kCertificateCreate,
                     .refusal = [quoted](const RecordedCall&) { return "cannot parse key [" + quoted + "]"; },
                     .shown = "cannot parse key [*** hidden ***]"});
  }
  // A private key's bytes as the writers of binary text write them, for an
  // RSA, an EC and an Ed25519 key: in a bytes literal, a quoted string,
  // octal escapes, a JSON string of a character a byte, hex joined by
  // dashes; and its body percent-encoded in a URL's query. Each is hidden
  // whole; what the writer puts around it stays.
  auto made_more = RunBash("cd " + dir +
                           " && openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ec.pem 2>/dev/null"
                           " && openssl genpkey -algorithm ed25519 -out ed.pem 2>/dev/null");
  ASSERT_EQ(made_more.exit_code, 0) << made_more.err;
  auto body_of = [](const std::string& pem) {
    std::string body;
    for (size_t at = 0, end; (end = pem.find('\n', at)) != std::string::npos; at = end + 1) {
      if (pem.compare(at, 5, "-----") != 0) body += pem.substr(at, end - at);
    }
    return body;
  };
  using oru::testing::ByteWriter;
  for (const char* key : {"k.pem", "ec.pem", "ed.pem"}) {
    const std::string pem = ReadWholeFile(dir + "/" + key);
    tests::testcloud::AddPrivateKey(pem);
    const std::string body = body_of(pem);
    auto der = pkg::strutil::DecodeBase64(body);
    ASSERT_TRUE(der.ok()) << key;
    for (const auto& [writer, what, open] : std::vector<std::tuple<ByteWriter, std::string, size_t>>{
             {ByteWriter::kBytesLiteral, "a bytes literal", 2},
             {ByteWriter::kQuotedString, "a quoted string", 1},
             {ByteWriter::kOctal, "octal escapes", 0},
             {ByteWriter::kJSONBytes, "a JSON string of a character a byte", 1},
             {ByteWriter::kHexDashes, "hex joined by dashes", 0},
         }) {
      const std::string spelled = oru::testing::Spelled(*der, writer);
      const size_t close = open > 0 ? 1 : 0;
      cases.push_back({.name = std::string(key) + " quoted by its bytes in " + what,
                       .args = {"certificate-manager", "certificate", "create", "--name", "c1", "--chain",
                                dir + "/c.pem", "--key", dir + "/" + key, "--folder-id", "folder-1"},
                       .method = kCertificateCreate,
                       .refusal = [spelled](const RecordedCall&) { return "cannot parse key: " + spelled + " end"; },
                       .shown = "cannot parse key: " + spelled.substr(0, open) + "*** hidden ***" +
                                spelled.substr(spelled.size() - close) + " end"});
    }
    const std::string query = "https://h/keys?k=" + oru::testing::PercentEncoded(body) + "&x=1";
    cases.push_back({.name = std::string(key) + " quoted by its body percent-encoded in a URL's query",
                     .args = {"certificate-manager", "certificate", "create", "--name", "c1", "--chain", dir + "/c.pem",
                              "--key", dir + "/" + key, "--folder-id", "folder-1"},
                     .method = kCertificateCreate,
                     .refusal = [query](const RecordedCall&) { return "cannot fetch " + query + " here"; },
                     .shown = "cannot fetch https://h/keys?k=*** hidden ***&x=1 here"});
  }
  // What a key shares with its public key's encodings is no secret: the
  // chain of another key (whose certificate names the same algorithm), the
  // key's own certificate, its authorized_keys line and its PKCS #1 public
  // key are shown whole where the cloud quotes them, their line ends as a
  // JSON text writes them.
  auto made_public = RunBash("cd " + dir +
                             " && openssl req -x509 -newkey rsa:2048 -nodes -keyout kb.pem -out cb.pem -days 30 "
                             "-subj /CN=c2 2>/dev/null && chmod 600 k.pem && ssh-keygen -y -f k.pem > k.pub"
                             " && openssl rsa -in k.pem -RSAPublicKey_out -out k-rsa.pub 2>/dev/null");
  ASSERT_EQ(made_public.exit_code, 0) << made_public.err;
  for (const auto& [what, file] : std::vector<std::pair<std::string, std::string>>{
           {"the chain of another key", "cb.pem"},
           {"the key's own certificate", "c.pem"},
           {"the key's own authorized_keys line", "k.pub"},
           {"the key's own PKCS #1 public key", "k-rsa.pub"},
       }) {
    const std::string text = oru::testing::QuotedAgain(ReadWholeFile(dir + "/" + file));
    cases.push_back({.name = what + " beside the key, shown whole",
                     .args = {"--debug", "certificate-manager", "certificate", "create", "--name", "c1", "--chain",
                              dir + "/c.pem", "--key", dir + "/k.pem", "--folder-id", "folder-1"},
                     .method = kCertificateCreate,
                     .refusal = [text](const RecordedCall&) { return "public [" + text + "] end"; },
                     .shown = "public [" + text + "] end"});
  }
  // The profile's service account key, quoted by pieces of its bytes where
  // the token exchange is refused: hex of either case from its middle, hex
  // with colons, and a run of its body cut inside its lines.
  auto key_piece = [key_file](const std::string& what) {
    const std::string pem = nlohmann::json::parse(ReadWholeFile(key_file)).at("private_key");
    std::string body;
    for (size_t at = 0, end; (end = pem.find('\n', at)) != std::string::npos; at = end + 1) {
      if (pem.compare(at, 5, "-----") != 0) body += pem.substr(at, end - at);
    }
    auto der = pkg::strutil::DecodeBase64(body);
    std::string hex;
    for (unsigned char b : der.ok() ? *der : std::string()) hex += fmt::format("{:02x}", b);
    std::string upper = hex;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string colons;
    for (size_t at = 0; at < 200 && at < hex.size(); at += 2) colons += (at > 0 ? ":" : "") + hex.substr(at, 2);
    if (what == "hex") return hex.substr(hex.size() / 2 - 300, 600);
    if (what == "upper-case hex") return upper.substr(hex.size() / 2 - 300, 600);
    if (what == "hex with colons") return colons;
    return pem.substr(pem.find('\n') + 100, 400);
  };
  for (const char* what : {"hex", "upper-case hex", "hex with colons", "a run of its body"}) {
    cases.push_back(
        {.name = std::string("the profile's service account key quoted by ") + what,
         .args = {"resource-manager", "folder", "get", "--id", "folder-1"},
         .profile = {{"iam", "key", "create", "--service-account-id", "sa-1", "-o", key_file},
                     {"config", "set", "service-account-key", key_file}},
         .method = kTokenCreate,
         .refusal = [key_piece, what](const RecordedCall&) { return "cannot parse key [" + key_piece(what) + "] end"; },
         .shown = "cannot parse key [*** hidden ***] end"});
  }
  // A private key given where nothing is secret but the key: a flag that
  // fills no masked field, as itself or after "=", and a request file's
  // field that is not masked; quoted by a line of its body that holds its
  // private numbers (a line inside the modulus is its public key's) or its
  // body joined.
  std::string indented;
  for (char c : key_pem) indented += c == '\n' ? std::string("\n  ") : std::string(1, c);
  std::ofstream(dir + "/transfer.yaml") << "name: t1\nsource_id: a\ntarget_id: b\ndescription: |\n  " << indented
                                        << "\n";
  for (const auto& [what, args, method] : std::vector<std::tuple<std::string, std::vector<std::string>, const char*>>{
           {"a description",
            {"iam", "service-account", "create", "--name", "sa1", "--description", key_pem},
            kAccountCreate},
           {"a name", {"iam", "service-account", "create", "--name=" + key_pem}, kAccountCreate},
           {"an update's description",
            {"iam", "service-account", "update", "--id", "sa-1", "--description", key_pem},
            kAccountUpdate},
           {"a request file's description",
            {"--folder-id", "folder-1", "zedoradeduve", "transfer", "create", "--file", dir + "/transfer.yaml"},
            kTransferCreate},
       }) {
    for (const std::string& quoted : {key_lines[key_lines.size() / 2], key_body}) {
      cases.push_back({.name = "a private key given as " + what + ", quoted by " +
                               (quoted == key_body ? "its body joined" : "a line of it"),
                       .args = args,
                       .method = method,
                       .refusal = [quoted](const RecordedCall&) { return "description line [" + quoted + "] refused"; },
                       .shown = "description line [*** hidden ***] refused"});
    }
  }
  // A secret given in Base64, quoted as the text given: a payload entry's
  // binary value in YAML on the command line and in JSON on standard input.
  const std::string binary = "QmluYXJ5U2VjcmV0Qnl0ZXM5OQ==";
  tests::testcloud::AddSecret("binary value", binary);
  tests::testcloud::AddSecret("binary value's bytes", "BinarySecretBytes99");
  cases.push_back({.name = "a binary value given in Base64 on the command line",
                   .args = {"safebin", "secret", "add-version", "--id", "s1", "--payload",
                            "[{key: k, binary_value: " + binary + "}]"},
                   .method = kSecretAddVersion,
                   .refusal = [binary](const RecordedCall&) { return "bad " + binary + " here"; },
                   .shown = "bad *** hidden *** here"});
  cases.push_back({.name = "a binary value given in Base64 on standard input",
                   .args = {"safebin", "secret", "create", "--folder-id", "folder-1", "--name", "s1", "--payload", "-"},
                   .method = kSecretCreate,
                   .refusal = [binary](const RecordedCall&) { return "bad " + binary + " here"; },
                   .shown = "bad *** hidden *** here",
                   .stdin_text = R"([{"key": "k", "binaryValue": ")" + binary + R"("}])"});
  // A secret given with blanks or a line end around it, quoted between the
  // peer's own: they stay the peer's. A password, a token, a metadata
  // value, a prompt's answer; a file's last line end.
  const std::string md_file = dir + "/md.txt";
  std::ofstream(md_file) << "XkSeCrEtVaLuEt02\n";
  auto weak = [](const RecordedCall&) { return std::string("value XkSeCrEtVaLuEt02 of user u1 is weak"); };
  for (const auto& [what, args, method, stdin_text] :
       std::vector<std::tuple<std::string, std::vector<std::string>, const char*, std::string>>{
           {"a password",
            {"managed-postgresql", "user", "create", "u1", "--cluster-id", "c1", "--password", " XkSeCrEtVaLuEt02 "},
            kUserCreate,
            ""},
           {"a metadata value",
            {"compute", "instance", "add-metadata", "--id", "ins1", "--metadata", "k= XkSeCrEtVaLuEt02 "},
            kMetadataUpdate,
            ""},
           {"a prompt's answer",
            {"iot", "registry", "password", "add", "--registry-id", "r1"},
            kPasswordAdd,
            "XkSeCrEtVaLuEt02 \n"},
       }) {
    cases.push_back({.name = what + " given between blanks, quoted between the peer's",
                     .args = args,
                     .method = method,
                     .refusal = weak,
                     .shown = "value *** hidden *** of user u1 is weak",
                     .stdin_text = stdin_text});
  }
  // A profile of its own: the token is the one the run signs in by.
  cases.push_back({.name = "a token given between blanks, quoted between the peer's",
                   .args = {"--token", " XkSeCrEtVaLuEt02 ", "resource-manager", "folder", "get", "--id", "folder-1"},
                   .profile = {{"config", "set", "folder-id", "folder-1"}},
                   .method = kTokenCreate,
                   .refusal = weak,
                   .shown = "value *** hidden *** of user u1 is weak"});
  for (const auto& [what, args, method] : std::vector<std::tuple<std::string, std::vector<std::string>, const char*>>{
           {"a metadata file",
            {"compute", "instance", "add-metadata", "--id", "ins1", "--metadata-from-file", "user-data=" + md_file},
            kMetadataUpdate},
           {"a password file",
            {"zedoradeduve", "endpoint", "create", "postgres-source", "--name", "e1", "--folder-id", "folder-1",
             "--host", "h1", "--port", "5432", "--user", "u", "--password-file", md_file, "--database", "db"},
            kEndpointCreate},
           {"a plaintext file",
            {"kms", "symmetric-crypto", "encrypt", "--id", "key-1", "--plaintext-file", md_file},
            kEncrypt},
       }) {
    cases.push_back({.name = what + " ending in a line end, quoted before the peer's next line",
                     .args = args,
                     .method = method,
                     .refusal = [](const RecordedCall&) { return std::string("value XkSeCrEtVaLuEt02\nnext line"); },
                     .shown = "value *** hidden ***\nnext line",
                     .logged = "value *** hidden ***\\nnext line"});
  }
  // A token copied from a web page, with no-break spaces around it, or
  // with the invisible format characters a page or an editor leaves: a
  // zero-width space, a word joiner, a Mongolian vowel separator, a
  // zero-width no-break space.
  for (const auto& [what, token] : std::vector<std::pair<std::string, std::string>>{
           {"no-break spaces around it", "\xc2\xa0OaUtHsEcReTtOkEn12345\xc2\xa0"},
           {"zero-width spaces around it", "\xe2\x80\x8bOaUtHsEcReTtOkEn12345\xe2\x80\x8b"},
           {"word joiners around it", "\xe2\x81\xa0OaUtHsEcReTtOkEn12345\xe2\x81\xa0"},
           {"a Mongolian vowel separator before it", "\xe1\xa0\x8eOaUtHsEcReTtOkEn12345"},
           {"a zero-width no-break space after it", "OaUtHsEcReTtOkEn12345\xef\xbb\xbf"},
       }) {
    cases.push_back({.name = "the profile's token with " + what + ", quoted without them",
                     .args = {"resource-manager", "folder", "get", "--id", "folder-1"},
                     .profile = {{"config", "set", "token", token}},
                     .method = kTokenCreate,
                     .refusal = [](const RecordedCall&) { return std::string("token OaUtHsEcReTtOkEn12345 refused"); },
                     .shown = "token *** hidden *** refused"});
  }
  // A password as a web page writes it back, in the character references
  // HTML reads.
  for (const auto& [password, page] : std::vector<std::pair<std::string, std::string>>{
           {"Pa'ss0rd99x", "Pa&#039;ss0rd99x"},
           {"Pa'ss0rd99x", "Pa&#x0027;ss0rd99x"},
           {"Pa'ss0rd99x", "Pa&#0039;ss0rd99x"},
           {"Pa&ss0rd99x", "Pa&#038;ss0rd99x"},
           {"P\xc3\xa4ssW0rdLong", "P&auml;ssW0rdLong"},
           {"Pa\xe2\x82\xacss0rd99x", "Pa&euro;ss0rd99x"},
           {"P&<\"ss0rd99x", "P&AMP;&LT;&QUOT;ss0rd99x"},
       }) {
    cases.push_back(
        {.name = "a password written back as " + page,
         .args = {"managed-postgresql", "user", "create", "u1", "--cluster-id", "c1", "--password", password},
         .method = kUserCreate,
         .refusal = [page](const RecordedCall&) { return "<p>password " + page + " refused</p>"; },
         .shown = "<p>password *** hidden *** refused</p>"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string home = MakeTempDir();
    auto env = cloud->ClientEnvironment("test-iam-token-1");
    for (const auto& [name, value] : c.env) env[name] = value;
    SetUpProfile(*cloud, c.profile, home, env);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    auto metadata = MetadataService(c.metadata);
    ASSERT_TRUE(!c.metadata || metadata->listening()) << "the metadata address is not on this namespace's loopback";
    cloud->SetHandler(c.method, [&c](const RecordedCall& call, Reply&) {
      return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, c.refusal(call));
    });
    std::vector<std::string> args = {"--endpoint", cloud->address()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunOru(args, {.stdin_text = c.stdin_text, .env = env, .home = home, .own_words = c.own_words});
    cloud->SetHandler(c.method, nullptr);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.shown + "\n"), std::string::npos) << r.err;
    const std::string log = TraceLogOf(home);
    EXPECT_NE(log.find(c.shown.substr(0, c.shown.find('\n')) + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\"message\":\"" + (c.logged.empty() ? oru::testing::QuotedAgain(c.shown) : c.logged) + "\""),
              std::string::npos)
        << log;
    for (const std::string& more : c.trace) {
      EXPECT_NE(log.find(more), std::string::npos) << more << "\n" << log;
    }
    // With --debug standard error names the trace log: the file the run wrote.
    if (std::find(c.args.begin(), c.args.end(), "--debug") != c.args.end()) {
      const std::string lead = "Trace log is written to: ";
      const size_t at = r.err.find(lead);
      EXPECT_NE(at, std::string::npos) << r.err;
      if (at != std::string::npos) {
        const std::string named = r.err.substr(at + lead.size(), r.err.find('\n', at) - at - lead.size());
        EXPECT_TRUE(std::filesystem::is_regular_file(named)) << named;
      }
    }
    for (const std::string& spelling : c.absent) {
      EXPECT_EQ(r.err.find(spelling), std::string::npos) << spelling << "\n" << r.err;
      EXPECT_EQ(log.find(spelling), std::string::npos) << spelling << "\n" << log;
    }
  }
}

// An OpenSSH private key in a cloud-config: the bytes every key of its kind
// holds (its head's names, counts and lengths, quoted as hex) and its public
// key are shown where the cloud quotes them, and so is another key's public
// key that shares the head's words, on standard error and in the trace log;
// its own text is hidden up to its own end, the words of the line after it
// shown. A public key given alone is no secret either: the --ssh-key file is
// shown where the cloud quotes it.
TEST(RunSecretsTest, AnOpenSSHKeysPublicHalfIsShownWhereTheCloudQuotesIt) {
  auto cloud = tests::testcloud::TestCloud::Start();
  tests::testcloud::ComputeInstanceHandlers::Install(*cloud);
  tests::testcloud::SeedImage(*cloud, {.id = "image-ubuntu",
                                       .folder_id = "standard-images",
                                       .name = "ubuntu",
                                       .family = "ubuntu-1804-lts",
                                       .min_disk_size = 10 * tests::testcloud::kGiB});
  tests::testcloud::SeedSubnet(*cloud,
                               {.id = "subnet-a", .folder_id = "folder-1", .name = "net-a", .zone_id = "zone-a"});
  auto instance = std::make_unique<zarvok::cloud::compute::v1::Instance>();
  instance->set_id("ins1");
  instance->set_folder_id("folder-1");
  instance->set_name("ins1");
  instance->set_zone_id("zone-a");
  cloud->Put("zarvok.cloud.compute.v1.InstanceService", std::move(instance));
  const std::string dir = MakeTempDir();
  auto made =
      RunBash("cd " + dir +
              " && ssh-keygen -q -t ed25519 -N '' -C me@host -f ed && ssh-keygen -q -t ed25519 -N '' -C me@host "
              "-f other");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string pem = ReadWholeFile(dir + "/ed");
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = pem.find('\n', at)) != std::string::npos; at = end + 1) {
    if (pem.compare(at, 5, "-----") != 0) lines.push_back(pem.substr(at, end - at));
  }
  ASSERT_GE(lines.size(), 3u);
  // The first line is the head every such key holds; the others hold its own.
  for (size_t i = 1; i < lines.size(); ++i) tests::testcloud::AddSecret("private key", lines[i]);
  std::string cloud_config = "#cloud-config\nwrite_files:\n- path: /root/.ssh/id_ed25519\n  content: |\n";
  for (size_t at = 0, end; (end = pem.find('\n', at)) != std::string::npos; at = end + 1) {
    cloud_config += "    " + pem.substr(at, end - at) + "\n";
  }
  std::ofstream(dir + "/ud.yaml") << cloud_config;
  const auto line_of = [&](const std::string& file) {
    const std::string text = ReadWholeFile(dir + "/" + file);
    return text.substr(0, text.find('\n'));
  };
  std::string body;
  for (const std::string& line : lines) body += (body.empty() ? "" : "\n") + line;
  const std::string shown = "other " + line_of("other.pub") + "\nown " + line_of("ed.pub") +
                            "\nserial 0000000000000001; offset 00000000 00000001; tag 000000046e6f6e65\nstd: ";
  const std::string after = "\nOPENSSH PRIVATE KEY url: x";
  struct Run {
    std::vector<std::string> args;
    const char* method;
    std::string refusal;
    std::string want;
  } runs[] = {
      {{"compute", "instance", "add-metadata", "--id", "ins1", "--metadata-from-file", "user-data=" + dir + "/ud.yaml"},
       "/zarvok.cloud.compute.v1.InstanceService/UpdateMetadata",
       shown + body + after,
       shown + "*** hidden ***" + after},
      {{"compute", "instance", "create", "--zone", "zone-a", "--ssh-key", dir + "/ed.pub", "--folder-id", "folder-1"},
       "/zarvok.cloud.compute.v1.InstanceService/Create",
       "bad key " + line_of("ed.pub") + " for oru-user",
       "bad key " + line_of("ed.pub") + " for oru-user"},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.args[2]);
    const std::string home = MakeTempDir();
    cloud->SetHandler(run.method, [&run](const RecordedCall&, Reply&) {
      return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, run.refusal);
    });
    std::vector<std::string> args = {"--endpoint", cloud->address()};
    args.insert(args.end(), run.args.begin(), run.args.end());
    auto r = RunOru(args, {.env = cloud->ClientEnvironment("test-iam-token-1"), .home = home});
    cloud->SetHandler(run.method, nullptr);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(run.want + "\n"), std::string::npos) << r.err;
    const std::string log = TraceLogOf(home);
    EXPECT_NE(log.find("\"message\":\"" + oru::testing::QuotedAgain(run.want) + "\""), std::string::npos) << log;
  }
}

// A secret is hidden from the moment the run reads or receives it, not from
// its first use: the environment's IAM token and the profile's token in the
// refusal of the endpoint listing, which carries neither, and in the logged
// request of the first call; the token an exchange gives in that reply's own
// header, logged with it; the metadata service's token in a reply the run
// refuses. Each run's scan fails the test where the secret shows.
TEST(RunSecretsTest, ASecretIsHiddenFromTheMomentTheRunHoldsIt) {
  auto cloud = tests::testcloud::TestCloud::Start();
  cloud->Tokens().AddOAuthToken("oauth-secret-2", "user1");
  const std::string env_token = "test-iam-token-2";
  const std::string issued = "t1.issued-secret-2";
  const std::string metadata_token = "metadata-token-2";
  const std::string list(sdk::kEndpointListMethod);
  auto refusing = [](std::string text) {
    return [text](const RecordedCall&, Reply&) { return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, text); };
  };
  const std::string late_expiry = R"({"access_token":")" + metadata_token + R"(","expires_in":"soon"})";
  // Files whose masked values the run reads before it lists the endpoints.
  const std::string dir = MakeTempDir();
  std::ofstream(dir + "/endpoint.yaml") << "name: e1\nsettings:\n  postgres_source:\n    password:\n"
                                           "      raw: XkSeCrEtReQuEsT11\n";
  std::ofstream(dir + "/plaintext") << "XkSeCrEtPlAiNtExT12";
  std::ofstream(dir + "/s3.xml") << "<configuration><property><name>fs.s3a.secret.key</name>"
                                    "<value>XkSeCrEtXmLkEy13</value></property></configuration>";
  // Files sent whole in a masked field, with masked values of their own.
  std::ofstream(dir + "/k1.txt") << "password=${ORU_TEST_PUT};user=u\n";
  std::ofstream(dir + "/group.yaml") << "name: g1\ninstance_template:\n  metadata:\n    k1: XkSeCrEtGrOuP16\n"
                                        "    k2: other\n";
  // A private key that the serial console only reads, for an instance it
  // finds, and the key's body joined, as a peer may quote it.
  auto made = RunBash("cd " + dir + " && openssl genrsa -traditional -out ssh.pem 2048 2>/dev/null");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string ssh_pem = ReadWholeFile(dir + "/ssh.pem");
  std::string ssh_body;
  for (size_t at = ssh_pem.find('\n') + 1, end; (end = ssh_pem.find('\n', at)) != std::string::npos; at = end + 1) {
    if (ssh_pem.compare(at, 5, "-----") != 0) ssh_body += ssh_pem.substr(at, end - at);
  }
  auto instance = std::make_unique<zarvok::cloud::compute::v1::Instance>();
  instance->set_id("instance-1");
  instance->set_folder_id("folder-1");
  cloud->Put("zarvok.cloud.compute.v1.InstanceService", std::move(instance));
  cloud->SetEndpoint("serialssh", "127.0.0.1:1");
  cloud->SetEndpoint("storage", "127.0.0.1:1");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // Runs that set the profile up (SetUpProfile).
    std::vector<std::vector<std::string>> profile;
    std::vector<std::pair<std::string, std::string>> env;
    std::string method;
    tests::testcloud::Handler handler;
    std::string secret;
    // What the trace log shows where the secret stood.
    std::string shown;
    std::optional<TestingHttpServer::Answer> metadata = std::nullopt;
    // What the run reads on standard input: answers typed at its prompts.
    std::string stdin_text = {};
  } cases[] = {
      {"the environment's IAM token in the listing's refusal",
       {"resource-manager", "folder", "get", "--id", "folder-1"},
       {},
       {},
       list,
       refusing("bad token " + env_token + " here"),
       env_token,
       "bad token *** hidden *** here"},
      {"the environment's IAM token in the logged request of the first call",
       {"--debug", "iam", "service-account", "update", "--id", "sa-1", "--description", "d " + env_token + " d"},
       {},
       {},
       "",
       nullptr,
       env_token,
       R"("description":"d *** hidden *** d")"},
      {"the profile's token in the listing's refusal",
       {"resource-manager", "folder", "get", "--id", "folder-1"},
       {{"config", "set", "token", "oauth-secret-2"}},
       {},
       list,
       refusing("bad token oauth-secret-2 here"),
       "oauth-secret-2",
       "bad token *** hidden *** here"},
      {"the environment's OAuth token in the listing's refusal",
       {"--we-calmly-pledge-this-is-our-dev-hook-ok", "resource-manager", "folder", "get", "--id", "folder-1"},
       {},
       {{"ORU_TOKEN", "oauth-secret-2"}},
       list,
       refusing("bad token oauth-secret-2 here"),
       "oauth-secret-2",
       "bad token *** hidden *** here"},
      {"the exchanged token in a header of the exchange's reply",
       {"--debug", "resource-manager", "folder", "get", "--id", "folder-1"},
       {{"config", "set", "token", "oauth-secret-2"}},
       {},
       kTokenCreate,
       [issued](const RecordedCall&, Reply& reply) {
         auto* out = reply.Add();
         out->GetReflection()->SetString(out, out->GetDescriptor()->FindFieldByName("iam_token"), issued);
         reply.header.emplace("x-debug", "issued " + issued);
         return grpc::Status::OK;
       },
       issued,
       R"("x-debug":["issued *** hidden ***"])"},
      // Each masked value a file gives is a secret from its reading on: a
      // request file's, kms's data, a PXF file's, a payload's entry.
      {"a request file's password in the listing's refusal",
       {"--folder-id", "folder-1", "zedoradeduve", "endpoint", "create", "postgres-source", "--file",
        dir + "/endpoint.yaml"},
       {},
       {},
       list,
       refusing("bad value XkSeCrEtReQuEsT11 here"),
       "XkSeCrEtReQuEsT11",
       "bad value *** hidden *** here"},
      {"a plaintext file's data in the listing's refusal",
       {"kms", "symmetric-crypto", "encrypt", "--id", "key-1", "--plaintext-file", dir + "/plaintext"},
       {},
       {},
       list,
       refusing("bad value XkSeCrEtPlAiNtExT12 here"),
       "XkSeCrEtPlAiNtExT12",
       "bad value *** hidden *** here"},
      // The data source's own --endpoint takes the runner's: the profile
      // holds the cloud's address.
      {"an XML file's secret key in the listing's refusal",
       {"managed-greenplum", "pxf-datasource", "create", "s3", "ds-1", "--cluster-id", "c1", "--xml", dir + "/s3.xml"},
       {{"config", "set", "token", "oauth-secret-2"}, {"config", "set", "endpoint", cloud->address()}},
       {},
       list,
       refusing("bad value XkSeCrEtXmLkEy13 here"),
       "XkSeCrEtXmLkEy13",
       "bad value *** hidden *** here"},
      {"a payload entry's value in the listing's refusal",
       {"--folder-id", "folder-1", "safebin", "secret", "create", "--name", "s1", "--payload",
        "[{key: k, text_value: XkSeCrEtPaYlOaD14}]"},
       {},
       {},
       list,
       refusing("bad value XkSeCrEtPaYlOaD14 here"),
       "XkSeCrEtPaYlOaD14",
       "bad value *** hidden *** here"},
      {"a value put into a metadata file in the listing's refusal",
       {"compute", "instance", "create", "--zone", "zone-a", "--folder-id", "folder-1", "--metadata-from-file",
        "k1=" + dir + "/k1.txt"},
       {},
       {{"ORU_TEST_PUT", "XkSeCrEtPuT15"}},
       list,
       refusing("bad value XkSeCrEtPuT15 here"),
       "XkSeCrEtPuT15",
       "bad value *** hidden *** here"},
      {"a metadata value of an instance group's file in the listing's refusal",
       {"--folder-id", "folder-1", "compute", "instance-group", "create", "--file", dir + "/group.yaml"},
       {},
       {},
       list,
       refusing("bad value XkSeCrEtGrOuP16 here"),
       "XkSeCrEtGrOuP16",
       "bad value *** hidden *** here"},
      // What a prompt reads is a secret from its reading on: a password,
      // the token `init` asks for; so is a private key file that a command
      // only reads.
      {"a password typed at the prompt in the listing's refusal",
       {"iot", "registry", "password", "add", "--registry-id", "r1"},
       {},
       {},
       list,
       refusing("bad password XkSeCrEtPrOmPt17 here"),
       "XkSeCrEtPrOmPt17",
       "bad password *** hidden *** here",
       std::nullopt,
       "XkSeCrEtPrOmPt17\n"},
      {"a password typed at a create's prompt in the listing's refusal",
       {"iot", "registry", "create", "--name", "r1", "--read-password"},
       {},
       {},
       list,
       refusing("bad password XkSeCrEtPrOmPt18 here"),
       "XkSeCrEtPrOmPt18",
       "bad password *** hidden *** here",
       std::nullopt,
       "XkSeCrEtPrOmPt18\n"},
      // The run signs in by the environment's IAM token: the typed one is
      // never sent.
      {"the token typed at init in the refusal of the cloud list",
       {"init"},
       {},
       {},
       "/zarvok.cloud.resourcemanager.v1.CloudService/List",
       refusing("bad token oauth-typed-secret-19 here"),
       "oauth-typed-secret-19",
       "bad token *** hidden *** here",
       std::nullopt,
       "oauth-typed-secret-19\n"},
      {"the serial console's private key in the refusal of the instance's update",
       {"compute", "connect-to-serial-port", "--instance-id", "instance-1", "--ssh-key", dir + "/ssh.pem"},
       {},
       {},
       kInstanceUpdate,
       refusing("bad key " + ssh_body + " here"),
       ssh_body,
       "bad key *** hidden *** here"},
      {"the metadata service's token in a reply whose expiry does not read",
       {"resource-manager", "folder", "get", "--id", "folder-1"},
       {{"config", "set", "instance-service-account", "true"}},
       {},
       "",
       nullptr,
       metadata_token,
       "\\r\\nX-Debug: issued *** hidden ***\\r\\n",
       TestingHttpServer::Answer{.raw = "HTTP/1.1 200 OK\r\nX-Debug: issued " + metadata_token +
                                        "\r\nContent-Length: " + std::to_string(late_expiry.size()) + "\r\n\r\n" +
                                        late_expiry}},
      {"the metadata service's token in the body of a failed reply",
       {"resource-manager", "folder", "get", "--id", "folder-1"},
       {{"config", "set", "instance-service-account", "true"}},
       {},
       "",
       nullptr,
       metadata_token,
       R"({"access_token":"*** hidden ***"})",
       TestingHttpServer::Answer{.status = 500, .body = R"({"access_token":")" + metadata_token + R"("})"}},
      // A failed reply that does not read as JSON is written as its status
      // code: its token, in a form, cannot be found.
      {"the metadata service's token in a failed reply written as a form",
       {"resource-manager", "folder", "get", "--id", "folder-1"},
       {{"config", "set", "instance-service-account", "true"}},
       {},
       "",
       nullptr,
       metadata_token,
       "get failed: 500. Body:\\n(45 bytes, not written",
       TestingHttpServer::Answer{
           .raw = "HTTP/1.1 500 issued " + metadata_token + "\r\nX-Debug: issued " + metadata_token +
                  "\r\nContent-Length: 45\r\n\r\naccess_token=" + metadata_token + "&expires_in=3600"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string home = MakeTempDir();
    auto env = cloud->ClientEnvironment(env_token);
    for (const auto& [name, value] : c.env) env[name] = value;
    SetUpProfile(*cloud, c.profile, home, env);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    auto metadata = MetadataService(c.metadata);
    ASSERT_TRUE(!c.metadata || metadata->listening()) << "the metadata address is not on this namespace's loopback";
    if (c.handler) cloud->SetHandler(c.method, c.handler);
    std::vector<std::string> args = {"--endpoint", cloud->address()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunOru(
        args, {.stdin_text = c.stdin_text, .env = env, .home = home, .secrets = {{"the case's secret", c.secret}}});
    if (c.handler) cloud->SetHandler(c.method, nullptr);
    const std::string log = TraceLogOf(home);
    EXPECT_NE(log.find(c.shown), std::string::npos) << log;
  }
}

// A completion problem that quotes a private key writes it hidden into the
// debug file, as standard error shows it, and the file is its owner's alone.
TEST(RunSecretsTest, TheCompletionDebugFileGoesThroughTheHider) {
  const std::string body = "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7";
  const std::string key = "-----BEGIN PRIVATE KEY-----\n" + body + "\n-----END PRIVATE KEY-----";
  const std::string debug_file = MakeTempDir() + "/completion.log";
  auto r = RunOru({"__complete", "compute", "instance", "get", "-Z", key, ""},
                  {.env = {{"ORU_COMPLETION_DEBUG_FILE", debug_file}}, .secrets = {{"private key", body}}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string written = ReadWholeFile(debug_file);
  EXPECT_EQ(written.find(body), std::string::npos) << written;
  // The key alone is hidden: the list's bracket and colon after it stay.
  EXPECT_NE(written.find("[-Z *** hidden ***]: unknown flag: -Z\n"), std::string::npos) << written;
  EXPECT_NE(r.err.find(written), std::string::npos) << "standard error shows what the file holds\n" << r.err;
  EXPECT_EQ(FileMode(debug_file), 0600);
}

// A value that a secret flag took from the word of a global flag is hidden
// where it stands whole, and nowhere inside other words: a one-character
// value ("-", ".") leaves the flags and numbers of the run's lines alone.
TEST(RunSecretsTest, AValueTheLinesQuotingHidesIsHiddenWholeOnly) {
  const std::vector<std::string> create = {"managed-postgresql", "user", "create",    "u1",
                                           "--cluster-id",       "c1",   "--password"};
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string err;
  } cases[] = {
      {"a dash", {"--profile=-", "--bogus-flag"}, "ERROR: unknown flag: --bogus-flag\n"},
      {"a dot", {"--folder-id=.", "--bogus-flag"}, "ERROR: unknown flag: --bogus-flag\n"},
      // shorter than eight bytes: no piece of a word of the line is hidden
      {"a version's pieces", {"--profile=0.122", "--bogus-flag"}, "ERROR: unknown flag: --bogus-flag\n"},
      {"a word's piece", {"--profile=ersion", "--bogus-flag"}, "ERROR: unknown flag: --bogus-flag\n"},
      {"a name",
       {"--profile=prof-secret-1"},
       "ERROR: Failed to get config\nprofile '*** hidden ***' not found in file '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string home = MakeTempDir();
    std::vector<std::string> args = create;
    args.insert(args.end(), c.words.begin(), c.words.end());
    auto r = RunOru(args, {.home = home, .secrets = {{"password", "prof-secret-1"}}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    const std::string log = TraceLogOf(home);
    const size_t start = log.find("Starting CLI");
    ASSERT_NE(start, std::string::npos) << log;
    const std::string line = log.substr(start, log.find('\n', start) - start);
    EXPECT_EQ(line.find("hidden"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace oru::testing
