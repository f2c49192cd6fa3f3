// The vocabulary of a call through the SDK's reflective call layer: the call
// types the client middlewares share, and the getter of a service's connection.
#pragma once

#include <functional>
#include <memory>

#include "api/pkg/grpc/call/call.h"

namespace sdk::grpcclient {

using fendral::errors::Error;
using fendral::errors::Result;
using pkg::context::Context;

using api::grpc::call::CallOption;
using api::grpc::call::CallOptions;
using api::grpc::call::ClientStream;
using api::grpc::call::Conn;
using api::grpc::call::Metadata;
using api::grpc::call::OutgoingMetadata;
using api::grpc::call::StreamDesc;
using api::grpc::call::StreamInterceptor;
using api::grpc::call::Streamer;
using api::grpc::call::UnaryInterceptor;
using api::grpc::call::UnaryInvoker;

// Gives the connection of one service, dialling it on first use.
using ConnGetter = std::function<Result<std::shared_ptr<Conn>>(const Context& ctx)>;

}  // namespace sdk::grpcclient
