// The bridge's method registry: method name -> handler. Filled once at start-up by
// register_all_methods() (handlers/all_methods.cpp) and read-only afterwards, so
// dispatch from many worker threads needs no lock.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "util/json.h"

namespace zephol {

using Handler = std::function<ojson(const ojson& params)>;
// A handler whose answer is already compact JSON text: a large answer kept between
// requests goes to the wire without being copied and serialised again.
using TextHandler = std::function<std::shared_ptr<const std::string>(const ojson& params)>;

class Registry {
 public:
  // A name registered twice keeps the later handler.
  void add(const std::string& name, Handler handler);
  void add(const std::string& name, TextHandler handler);
  bool has(const std::string& name) const;
  // Runs the handler; throws Error("Method not found: <name>") for an unknown name.
  ojson dispatch(const std::string& name, const ojson& params) const;
  // The same answer as compact JSON text (what dump_compact of dispatch() would give).
  std::shared_ptr<const std::string> dispatch_text(const std::string& name,
                                                   const ojson& params) const;
  std::vector<std::string> names() const;

 private:
  using Entry = std::variant<Handler, TextHandler>;
  const Entry& find(const std::string& name) const;
  std::map<std::string, Entry> handlers_;
};

}  // namespace zephol
