// Writes JSON messages as whole lines (compact, UTF-8, one line feed, flushed at once) to
// one stream shared by several threads: the wire of the bridge and of the MCP server.
// Thread-safe: every write holds the writer's lock; the stream belongs to the caller and
// must outlive the writer.
#pragma once

#include <ostream>

#include "util/json.h"
#include "util/mutex.h"

namespace zephol {

class JsonLineWriter {
 public:
  explicit JsonLineWriter(std::ostream& out) : out_(out) {}
  JsonLineWriter(const JsonLineWriter&) = delete;
  JsonLineWriter& operator=(const JsonLineWriter&) = delete;

  void write(const ojson& message) { write_line(dump_compact(message) + "\n"); }

  // `line` is one compact JSON message ended by a line feed.
  void write_line(const std::string& line) EXCLUDES(mu_) {
    MutexLock lock(mu_);
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    out_.flush();
  }

 private:
  Mutex mu_;  // keeps each line whole
  std::ostream& out_;  // written only with mu_ held
};

}  // namespace zephol
