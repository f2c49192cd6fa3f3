/*
 * Answers gRPC calls through the core C API, with one completion queue drained by one thread. The
 * constructor binds a port and starts that thread, which keeps a request for the next call posted
 * with the server. A heap-allocated Call serves as the tag of two events, first the request's
 * arrival and then the end of its answer, and is freed after the second or on failure. The
 * destructor starts the shutdown, and the thread ends once the queue has drained.
 */
#include "tests/support/status_server.h"

#include <grpc/grpc.h>
#include <grpc/grpc_security.h>
#include <grpc/slice.h>
#include <grpc/support/time.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace oru::testing {
namespace {

// One call from its request to its answer's completion.
struct Call {
  // Stays null until a request arrives, so a Call whose request failed has nothing to unref.
  grpc_call* call = nullptr;
  grpc_call_details details;
  grpc_metadata_array request_header;
  int cancelled = 0;
  // Tells the two events of one tag apart: false when the request arrives, true when the answer's
  // batch completes.
  bool answered = false;

  Call() {
    grpc_call_details_init(&details);
    grpc_metadata_array_init(&request_header);
  }
  ~Call() {
    if (call != nullptr) grpc_call_unref(call);
    grpc_call_details_destroy(&details);
    grpc_metadata_array_destroy(&request_header);
  }
};

// The tag of the server's shutdown; every other tag is a Call.
char shutdown_tag;

}  // namespace

StatusServer::StatusServer(int code, std::string message) : code_(code), message_(std::move(message)) {
  grpc_init();
  queue_ = grpc_completion_queue_create_for_next(nullptr);
  server_ = grpc_server_create(nullptr, nullptr);
  grpc_server_register_completion_queue(server_, queue_, nullptr);
  grpc_server_credentials* plain = grpc_insecure_server_credentials_create();
  const int port = grpc_server_add_http2_port(server_, "127.0.0.1:0", plain);
  grpc_server_credentials_release(plain);
  if (port <= 0) throw std::runtime_error("the status server found no port");
  address_ = "127.0.0.1:" + std::to_string(port);
  grpc_server_start(server_);
  // Last, because Serve uses the queue, the server and the message at once.
  thread_ = std::thread([this] { Serve(); });
}

StatusServer::~StatusServer() {
  grpc_server_shutdown_and_notify(server_, queue_, &shutdown_tag);
  // The shutdown tag comes only when no call is left, so open calls are cancelled rather than
  // waited for.
  grpc_server_cancel_all_calls(server_);
  thread_.join();
  grpc_server_destroy(server_);
  grpc_completion_queue_destroy(queue_);
  grpc_shutdown();
}

void StatusServer::Serve() {
  const auto request = [this] {
    auto* next = new Call;
    if (grpc_server_request_call(server_, &next->call, &next->details, &next->request_header, queue_, queue_, next) !=
        GRPC_CALL_OK) {
      // A refused request puts no event on the queue, so nothing else would free this Call.
      delete next;
    }
  };
  request();
  grpc_slice text = grpc_slice_from_copied_string(message_.c_str());
  for (;;) {
    grpc_event event = grpc_completion_queue_next(queue_, gpr_inf_future(GPR_CLOCK_REALTIME), nullptr);
    if (event.type == GRPC_QUEUE_SHUTDOWN) break;
    if (event.type != GRPC_OP_COMPLETE) continue;
    if (event.tag == &shutdown_tag) {
      // The queue still hands out what it holds, then reports GRPC_QUEUE_SHUTDOWN, which ends the
      // loop.
      grpc_completion_queue_shutdown(queue_);
      continue;
    }
    std::unique_ptr<Call> call(static_cast<Call*>(event.tag));
    // A request that failed (the server stops), or an answer sent.
    if (!event.success || call->answered) continue;
    // Counted before the answer goes out, so a client that has its status is already in calls().
    ++calls_;
    request();
    grpc_op ops[3];
    std::memset(ops, 0, sizeof ops);
    ops[0].op = GRPC_OP_SEND_INITIAL_METADATA;
    ops[1].op = GRPC_OP_RECV_CLOSE_ON_SERVER;
    ops[1].data.recv_close_on_server.cancelled = &call->cancelled;
    ops[2].op = GRPC_OP_SEND_STATUS_FROM_SERVER;
    // Copied as a number: the code need not be one the enumeration names.
    static_assert(sizeof(grpc_status_code) == sizeof(code_));
    std::memcpy(&ops[2].data.send_status_from_server.status, &code_, sizeof code_);
    ops[2].data.send_status_from_server.status_details = &text;
    call->answered = true;
    // Once the batch has started, the queue holds the Call until its tag returns; otherwise it is
    // freed here.
    if (grpc_call_start_batch(call->call, ops, 3, call.get(), nullptr) == GRPC_CALL_OK) call.release();
  }
  grpc_slice_unref(text);
}

}  // namespace oru::testing
