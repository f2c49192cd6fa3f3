#!/usr/bin/env python3
"""Writes N synthetic messages, shaped like a cloud API's, as .proto files.

  gen_synthetic.py --messages 200 --per-file 10 --out DIR

Files go to DIR/bench/synthetic/v1/file_NNN.proto; a file is rewritten only
when its text changes, so a repeated run leaves the build up to date.
"""
import argparse
import os
import sys

FILE_HEAD = """syntax = "proto3";

package bench.synthetic.v1;

import "google/protobuf/field_mask.proto";
import "google/protobuf/timestamp.proto";

option optimize_for = CODE_SIZE;

enum Status{f} {{
  STATUS{f}_UNSPECIFIED = 0;
  STATUS{f}_ACTIVE = 1;
  STATUS{f}_DELETING = 2;
}}
"""

MESSAGE = """
message Resource{f}x{m} {{
  message Spec {{
    int64 cores = 1;
    int64 memory = 2;
    repeated string disk_ids = 3;
  }}

  string id = 1;
  string folder_id = 2;
  google.protobuf.Timestamp created_at = 3;
  string name = 4;
  string description = 5;
  map<string, string> labels = 6;
  Status{f} status = 7;
  Spec spec = 8;
  bool deletion_protection = 9;
  google.protobuf.FieldMask update_mask = 10;
}}
"""

SERVICE = """
service Service{f} {{
  rpc Get(Resource{f}x0) returns (Resource{f}x0);
}}
"""


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--messages", type=int, required=True)
    parser.add_argument("--per-file", type=int, default=10)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    out = os.path.join(args.out, "bench", "synthetic", "v1")
    os.makedirs(out, exist_ok=True)
    wanted = set()
    remaining = args.messages
    f = 0
    while remaining > 0:
        count = min(args.per_file, remaining)
        text = FILE_HEAD.format(f=f)
        text += "".join(MESSAGE.format(f=f, m=m) for m in range(count))
        text += SERVICE.format(f=f)
        name = "file_%03d.proto" % f
        write_if_changed(os.path.join(out, name), text)
        wanted.add(name)
        remaining -= count
        f += 1
    for name in os.listdir(out):
        if name.endswith(".proto") and name not in wanted:
            os.remove(os.path.join(out, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
