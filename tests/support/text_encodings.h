// A UTF-8 text as another encoding writes it, with the byte order mark that
// names the encoding first, as an editor or a shell redirect saves a file.
//
//   Write("r.yaml", Encoded("name: t1\n", TextEncoding::kUTF16LE));
#pragma once

#include <string>
#include <string_view>

namespace oru::testing {

enum class TextEncoding { kUTF16LE, kUTF16BE, kUTF32LE, kUTF32BE };

// The byte order mark and then each character of `utf8` (valid UTF-8) in
// the encoding.
std::string Encoded(std::string_view utf8, TextEncoding encoding);

}  // namespace oru::testing
