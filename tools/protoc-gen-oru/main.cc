// protoc-gen-oru: generates the SDK's typed clients from service definitions.
#include <google/protobuf/compiler/plugin.h>

#include "tools/protoc-gen-oru/generator.h"

int main(int argc, char* argv[]) {
  oru::gen::Generator generator;
  return google::protobuf::compiler::PluginMain(argc, argv, &generator);
}
