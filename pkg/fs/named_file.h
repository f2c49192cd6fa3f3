// The files a user names on a command line, read and written as the path
// says: a symbolic link is followed, and a pipe, a FIFO, a device or a
// descriptor path (/dev/stdin, /dev/stdout, a shell's <(...) or >(...)) is
// read or written as it is; the process's own standard streams are written
// at their descriptors. The tool's own files (caches, locks, the profiles file)
// go through FileLock and ReadFile instead, which lock them; ReadFile never
// waits for a FIFO's writer (the profiles file's loader opens it itself).
//
//   ORU_ASSIGN_OR_RETURN(std::string spec, pkg::fs::ReadNamedFile(fs, path, pkg::fs::InputKind::kData));
//   ORU_RETURN_IF_ERROR(pkg::fs::WriteNamedFile(path, key_json, 0600));
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fendral/errors/error.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/input_kind.h"

namespace pkg::fs {

// Opens the path for reading as given, for a reader that streams: a FIFO
// waits for its writer as any reader of it does. A directory is refused
// ("cannot read x: is a directory"), and so is this run's own standard
// output or error (see RefuseReadingOwnOutput); other failures give the
// system's reason ("cannot open x: no such file or directory"). Each
// private key that the file gives is a secret of the run as soon as the
// reads have given it (pkg::logutil::StreamedKeys), a key cut between two
// reads too, up to kSmallFileLimit bytes of a key; a file of any size
// streams through it.
fendral::errors::Result<std::unique_ptr<File>> OpenNamedFile(FileSystem& fs, const std::string& path);

// The run's reader of its standard input: descriptor 0, by which each
// private key it gives is a secret of the run as OpenNamedFile's file makes
// one, whatever reads it (a body sent as it is read, lines, a payload read
// whole, an answer).
std::shared_ptr<pkg::ioutil2::FdReader> StandardInput();

// All of what the path gives, opened as OpenNamedFile does, up to `limit`
// bytes: more is refused, naming the path and the limit ("cannot read x: it
// is larger than the limit of 100 MiB"), a regular file before any of it is
// read. What holds a private key is a secret of the run from its reading on
// (pkg::logutil::RegisterSecret), whatever it is read for.
fendral::errors::Result<std::string> ReadNamedFile(FileSystem& fs, const std::string& path, int64_t limit);

// The bound of a file of that kind read whole: kSmallFileLimit for keys and
// certificates, kInputFileLimit for data.
constexpr int64_t InputLimit(InputKind kind) { return kind == InputKind::kData ? kInputFileLimit : kSmallFileLimit; }

// ReadNamedFile up to the bound of what the file holds; every flag that
// names a file to read whole reads it so, by the kind of its content.
fendral::errors::Result<std::string> ReadNamedFile(FileSystem& fs, const std::string& path, InputKind kind);

// The standard stream that `path` names: 0, 1 or 2 when the path, its
// links followed as the kernel follows them, opens the file open at that
// descriptor through the descriptor's own entry under /proc, whatever is
// open there (/dev/stdout, /dev/fd/1, /proc/self/fd/1, a link to any of
// them, /dev/./stdout); or, for 1 and 2, when it leads to the very file open
// for writing there (the same device and inode, such as the file a shell
// sent standard output to); none otherwise. A file that a stream only reads
// is not where the process prints, and /dev/null is no stream however a
// stream is opened on it. Where /proc cannot be read, the names Linux gives
// the streams (/dev/stdin, /dev/fd/0, /proc/self/fd/0 and their twins) stand
// for them. A path is a stream only where the kernel opens one by it:
// /proc/self/fd/01, or /dev/stdout/ with a trailing slash, names none.
std::optional<int> StandardStreamAt(const std::string& path);

// Nothing when the standard stream `fd` (see StandardStreamAt) is open for
// writing; else the refusal, naming `path` ("cannot write /dev/stdout:
// standard output is closed or not open for writing"; "standard input" for
// 0). The program opens a stream it was started without on /dev/null,
// read-only, so that what is written to it is refused rather than lost.
fendral::errors::Error CheckStandardStream(int fd, const std::string& path);

// The refusal to rewrite what `path` opens, links followed, checked before
// the file is read (and before a program that reads it runs): a pipe (a
// FIFO, a shell's <(...), standard input from a pipe) or a socket, which
// gives its bytes once and holds no file that a write could replace ("'x'
// is a pipe, which holds no kubeconfig to rewrite", `what` naming the file
// meant); a standard stream (see StandardStreamAt) that is closed or open
// only for reading, which the program opened on /dev/null if it was closed
// ("'/dev/stdout' is standard output, closed or open only for reading,
// which holds no ..."); and a terminal by any name: /dev/tty, a terminal's
// own device, this run's standard input, output or error on one ("'/dev/tty'
// is a terminal, which holds no ..."), where a read would wait for typing
// and a write would show the file on the screen. Nothing for anything else:
// a missing path, a regular file (a standard stream that opens one is that
// file), another device.
fendral::errors::Error RefuseRewritingStream(const std::string& path, std::string_view what);

// The refusal to read `file`, just opened by its name, as input when it is
// this run's own standard output or error (see StandardStreamAt) and that
// is a pipe, a FIFO, a socket or a terminal: its bytes would have to come
// from the run itself, or from a person typing at no prompt, so a read
// would wait for ever ("cannot read /dev/stdout: it is this run's own
// standard output, which gives no input"). Nothing for a regular file, a
// directory or a device such as /dev/null, however a stream is opened on
// it; `info` is what the open file is.
fendral::errors::Error RefuseReadingOwnOutput(const File& file, const FileInfo& info);

// The refusal to read `file`, just opened by its name, as one of the files
// the tool keeps and rewrites (the profiles file and those beside it) when
// it is a terminal by any name (/dev/tty, /dev/stdin on one): it holds no
// such file, and a read would wait for typing at no prompt ("cannot read
// /dev/tty: it is a terminal, not a file"). Nothing for anything else; a
// file the user hands a command, read with ReadNamedFile, may well be typed.
fendral::errors::Error RefuseReadingTerminal(const File& file, const FileInfo& info);

// Whether the directory of `path`, its links followed, lies under /proc,
// where the entries of /dev/stdout, /dev/fd/N, /proc/self/fd/N and the like
// are a process's open files rather than names in a directory, and no file
// can be made beside them; so too where the directory cannot be followed.
bool UnderProc(const std::string& path);

// Writes data as the whole content of what the path names, links followed.
// The process's own standard input, output or error (see StandardStreamAt)
// takes the bytes through its descriptor, at its place in what the process
// prints there, once CheckStandardStream finds it open for writing. A FIFO, a
// device or another descriptor path takes the bytes in place. An existing
// regular file keeps everything it has but its content (see
// RewriteExisting): replaced through a temporary file beside it and a rename
// where the new file can be the old one in all else, so that it holds the
// old or the new content and never a part, and written in place otherwise
// (see WriteInPlace: a full disk leaves it as it was); a file the process
// may not write is refused. A new file gets `mode` less the umask. Errors
// name the path as given.
fendral::errors::Error WriteNamedFile(const std::string& path, std::string_view data, Mode mode);

}  // namespace pkg::fs
