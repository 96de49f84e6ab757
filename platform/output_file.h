#pragma once
// A file a program was told to write, its name trusted once. A regular file,
// or a name that leads nowhere yet, is replaced whole or not at all: the text
// goes to a temporary file of its own beside it (a new name, created
// exclusively, so no link planted there is followed), which then takes the
// file's name and permissions, and the directory's new entry is put on the
// disk. Anything else that takes a stream (a FIFO, a character device such
// as /dev/null or a terminal, the program's own stdout reached through
// /dev/stdout) is written into as it is, never replaced. A link is followed
// to what it leads to.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform {

class OutputFile {
 public:
  // kOutput: as above; a file made new is readable as the umask says.
  // kPrivateRecord: a record kept for this user alone: only a regular file
  // or a new name, which becomes this user's and 0600 whether it is new or
  // replaced; anything that takes a stream is refused, before it is opened.
  enum class Use { kOutput, kPrivateRecord };

  // A node the output must not be (the port about to be used, the file
  // being read): its path, and what it is, for the refusal.
  struct Avoided {
    std::string path;
    std::string what;
  };

  // Looks once at what `path` leads to and decides by what it finds there: a
  // stream is opened for writing now (a FIFO waits for its reader); a file is
  // left alone until WriteWhole. kInvalidArgument for a directory, any other
  // kind of node, or one of `avoided` ("<path>: <what>"), each refused
  // before anything is opened for writing; errors name `path`.
  static Result<std::unique_ptr<OutputFile>> Open(const std::string& path, Use use = Use::kOutput,
                                                  const std::vector<Avoided>& avoided = {});

  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes all of `text` into the stream, or makes it the file's content:
  // the temporary file is written and flushed to the disk before it takes
  // the name, and removed again when anything fails.
  Error WriteWhole(std::string_view text);

  struct Target;  // what was found, as the OS backend keeps it

 private:
  explicit OutputFile(std::unique_ptr<Target> target);

  std::unique_ptr<Target> m_target;
};

}  // namespace platform
