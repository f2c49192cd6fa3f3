// function invoke: a POST to the function's invoke address with a fresh IAM
// token, the body streamed from its source, the reply printed as it comes.
#include <algorithm>
#include <chrono>
#include <map>

#include <fmt/format.h>

#include "api/pkg/cliutil/fedcreds/server.h"
#include "api/pkg/log/logger.h"
#include "cli/pkg/encoder/visible_text.h"
#include "cli/pkg/resourcecmd/described.h"
#include "pkg/netconn/authority.h"
#include "pkg/netconn/http_client.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/serverless/functions/function/function_internal.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "sdk/nested_groups.h"
#include "sdk/pkg/retry/interceptor.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/serverless/functions/v1/function_service.oru.pb.h"

namespace cli::public_::serverless::functions::function {

namespace {

namespace fn = ::zarvok::cloud::serverless::functions::v1;
namespace rc = resourcecmd;
using fendral::errors::Error;
using fendral::errors::Result;

// The whole exchange, from the request to the last byte of the reply.
constexpr std::chrono::seconds kFunctionRequestTimeout{1410};
// The redirects followed before the call gives up.
constexpr int kMaxRedirects = 10;
// The most of a failed reply's body that its error quotes.
constexpr size_t kMaxQuotedBody = size_t{16} << 20;

std::string QueryUnescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The invoke address with its own query kept, "integration" and "tag" set,
// the keys sorted. The address is the cloud's, read as RFC 3986 reads it:
// the query and the fragment are looked for after the authority.
std::string InvokeURL(const std::string& raw, const std::string& tag) {
  const size_t sep = raw.find("://");
  const ::pkg::netconn::AddressAuthority read =
      ::pkg::netconn::ReadAuthority(raw, sep == std::string::npos ? 0 : sep + 3, ::pkg::netconn::AddressWriter::kPeer);
  const size_t path_at = raw.size() - read.rest.size();
  std::string base = raw;
  std::string fragment;
  if (size_t hash = base.find('#', path_at); hash != std::string::npos) {
    fragment = base.substr(hash);
    base.erase(hash);
  }
  std::multimap<std::string, std::string> query;
  if (size_t q = base.find('?', path_at); q != std::string::npos) {
    std::string text = base.substr(q + 1);
    base.erase(q);
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('&', start);
      if (end == std::string::npos) end = text.size();
      std::string pair = text.substr(start, end - start);
      if (!pair.empty()) {
        size_t eq = pair.find('=');
        query.emplace(QueryUnescape(pair.substr(0, eq)),
                      eq == std::string::npos ? "" : QueryUnescape(pair.substr(eq + 1)));
      }
      start = end + 1;
    }
  }
  query.erase("integration");
  query.emplace("integration", "raw");
  if (tag != kLatestTag) {
    query.erase("tag");
    query.emplace("tag", tag);
  }
  std::string encoded;
  for (const auto& [k, v] : query) encoded += (encoded.empty() ? "" : "&") + api::cliutil::fedcreds::QueryEscape(k) + "=" + api::cliutil::fedcreds::QueryEscape(v);
  return base + "?" + encoded + fragment;
}

class FunctionInvoke : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    object_.BindFlags(fs);
    pkg::cmdline::MarkText(*fs.String(&tag_, "tag", "", kLatestTag, "Tag. Default $latest."));
    fs.String(&data_, "data", "d", "", "Data to be sent");
    fs.String(&file_, "data-file", "", "", "Data (file location) to be sent");
    fs.Bool(&stdin_, "data-stdin", "", false, "Await stdin for data to be sent");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    int given = 0;
    for (const char* f : {"data", "data-file", "data-stdin"}) given += fs_->Changed(f);
    if (given > 1) {
      return framework::clierrors::New(
          "only one of the following flags should be set: '--data', '--data-file' or '--data-stdin'");
    }
    ORU_ASSIGN_OR_RETURN(::pkg::netconn::HttpRequest request, OpenBody(deps));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_RETURN_IF_ERROR(resolver::ResolveOne(ctx, *sdk, object_.Resolver(config, args)));
    fn::GetFunctionRequest get;
    get.set_function_id(object_.ID());
    ORU_ASSIGN_OR_RETURN(fn::Function function, sdk->Serverless().Functions().FunctionService().Get(ctx, get));
    if (function.http_invoke_url().empty()) return fendral::errors::Plain("function does not provide invoke url");
    const std::string url = InvokeURL(function.http_invoke_url(), tag_);
    // The token goes only where TLS with the system's roots vouches for the
    // host (plain http to loopback alone, for tests): checked before a token
    // is made. A redirect elsewhere is followed without it.
    ORU_ASSIGN_OR_RETURN(::pkg::netconn::URL parsed,
                         ::pkg::netconn::ParseURL(url, ::pkg::netconn::AddressWriter::kPeer));
    if (parsed.scheme != "https" && !::pkg::netconn::IsLoopbackHost(parsed.host)) {
      return fendral::errors::Plain(
          fmt::format("refusing to send the IAM token over plain http to {}; the invoke url must use https",
                      parsed.host));
    }
    ORU_ASSIGN_OR_RETURN(auto token, sdk->CreateIAMToken(ctx));
    const std::string trace_id = deps.TraceID();
    const std::string request_id = sdk::retry::NewUUID();
    deps.Log()->Debug("Request Function/HTTP/Invoke",
                      {api::log::String("url", url), api::log::String("method", "POST"),
                       api::log::String("x-client-trace-id", trace_id),
                       api::log::String("x-client-request-id", request_id)});
    request.method = "POST";
    request.headers = {{"Authorization", "Bearer " + token.iam_token},
                       {"X-Client-Trace-Id", trace_id},
                       {"X-Client-Request-Id", request_id},
                       {"X-Trace-Id", trace_id},
                       {"X-Request-Id", request_id}};
    // A successful reply goes to standard output as it arrives, whatever its
    // size; of any other the first part of the body is read to be quoted in
    // the error, the status kept however long the body is and wherever it
    // breaks off. The body is the function's text: unchanged to a file or a
    // pipe, on a terminal shown as it would be whole, however it is cut.
    Error write_err;
    encoder::ReceivedStream body(deps.Stdout());
    auto to_stdout = [&](int status) -> ::pkg::netconn::BodySink {
      if (status != 200) return nullptr;
      return [&](std::string_view piece) {
        write_err = body.Write(piece);
        return write_err;
      };
    };
    // The reply's head is logged when it arrives, before its body goes out
    // and whether or not the body then arrives whole.
    auto log_head = [&](const ::pkg::netconn::HttpResponse& head) {
      deps.Log()->Debug("Response Function/HTTP/Invoke",
                        {api::log::String("status", head.status_text), api::log::String("header", head.header)});
    };
    auto [call_ctx, cancel] = ctx.WithTimeout(kFunctionRequestTimeout);
    auto reply = ::pkg::netconn::HttpDo(call_ctx, url, request,
                                        {.use_env_proxy = true,
                                         .require_tls = true,
                                         .address_writer = ::pkg::netconn::AddressWriter::kPeer,
                                         .max_redirects = kMaxRedirects,
                                         .max_body = kMaxQuotedBody,
                                         .cut_long_body = true,
                                         .keep_broken_body = true,
                                         .body_sink = to_stdout,
                                         .on_head = log_head});
    cancel();
    // What is held of a body that broke off goes out before the error.
    if (!write_err) write_err = body.Flush();
    if (write_err) return write_err;
    ORU_RETURN_IF_ERROR(fendral::errors::ErrorOf(reply));
    if (reply->status != 200) {
      std::string note;
      if (reply->body_cut) note = fmt::format(" (the body is cut at {} bytes)", kMaxQuotedBody);
      if (const auto& broken = reply->broken_off) {
        note = fmt::format(" (the body broke off after {}", reply->body.size());
        if (broken->length) note += fmt::format(" of {}", *broken->length);
        note += " bytes";
        if (!broken->closed) note += ": " + fendral::errors::TextOf(reply->body_error);
        note += ")";
      }
      return fendral::errors::Plain(
          fmt::format("non-OK response from function: {}, {}{}", reply->status_text, reply->body, note));
    }
    ORU_RETURN_IF_ERROR(deps.Stdout().Write("\n"));
    return encoder::Value();
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.serverless.functions.v1.FunctionService.Get",
             .request_fields = {"function_id"},
             .reply_fields = {"http_invoke_url"}}};
  }

 private:
  using Body = std::function<Result<size_t>(std::span<char>)>;

  // The request with the body's source, opened before anything is looked
  // up; no body for none. A text given on the command line goes with its
  // length and can be sent again after a redirect.
  Result<::pkg::netconn::HttpRequest> OpenBody(framework::Deps& deps) {
    if (fs_->Changed("data")) {
      if (data_ == "@-") return ::pkg::netconn::HttpRequest{.body = StdinBody(deps)};
      if (!data_.empty() && data_[0] == '@') return FileRequest(data_.substr(1));
      return ::pkg::netconn::TextBody("POST", data_);
    }
    if (fs_->Changed("data-file")) return FileRequest(file_);
    // --data-stdin=false asks for no body, as leaving it out does.
    if (flags::SwitchOn(*fs_, "data-stdin")) return ::pkg::netconn::HttpRequest{.body = StdinBody(deps)};
    return ::pkg::netconn::HttpRequest{};
  }

  static Body StdinBody(framework::Deps& deps) { return ReaderBody(&deps.Stdin(), nullptr); }

  // Reads the body from `in`, the end of its input the end of the body;
  // `owner` keeps `in` open while the body lives.
  static Body ReaderBody(pkg::ioutil2::Reader* in, std::shared_ptr<void> owner) {
    return [in, owner](std::span<char> buf) -> Result<size_t> {
      auto n = in->Read(buf);
      if (!n.ok() && fendral::errors::Is(n.error(), fendral::errors::EndOfInput())) return size_t{0};
      return n;
    };
  }

  // The file as given, streamed in chunks whatever it is (a regular file of
  // any size, a pipe, a FIFO, /dev/stdin): the open waits for a FIFO's
  // writer, and the file is closed when the command returns.
  static Result<::pkg::netconn::HttpRequest> FileRequest(const std::string& path) {
    ORU_ASSIGN_OR_RETURN(std::shared_ptr<::pkg::fs::File> file,
                         ::pkg::fs::OpenNamedFile(::pkg::fs::OsFileSystem::Instance(), path));
    return ::pkg::netconn::HttpRequest{.body = ReaderBody(file.get(), file)};
  }

  pkg::cmdline::FlagSet* fs_ = nullptr;
  rc::pieces::ObjectArg object_{FunctionKind()};
  std::string tag_;
  std::string data_;
  std::string file_;
  bool stdin_ = false;
};

}  // namespace

std::shared_ptr<framework::BindRunner> FunctionInvokeCmd() { return std::make_shared<FunctionInvoke>(); }

}  // namespace cli::public_::serverless::functions::function
