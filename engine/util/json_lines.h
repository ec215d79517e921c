// Writes JSON messages as whole lines (compact, UTF-8, one line feed, flushed at once) to
// one stream shared by several threads: the wire of the bridge and of the MCP server.
#pragma once

#include <mutex>
#include <ostream>

#include "util/json.h"

namespace zephol {

class JsonLineWriter {
 public:
  explicit JsonLineWriter(std::ostream& out) : out_(out) {}
  JsonLineWriter(const JsonLineWriter&) = delete;
  JsonLineWriter& operator=(const JsonLineWriter&) = delete;

  void write(const ojson& message) {
    std::string line = dump_compact(message) + "\n";
    std::lock_guard<std::mutex> lock(mu_);
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    out_.flush();
  }

 private:
  std::ostream& out_;
  std::mutex mu_;  // keeps each line whole
};

}  // namespace zephol
