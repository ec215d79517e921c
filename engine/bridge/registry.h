// The bridge's method registry: method name -> handler. Filled once at start-up by
// register_all_methods() (handlers/all_methods.cpp) and read-only afterwards, so
// dispatch from many worker threads needs no lock.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "util/json.h"

namespace zephol {

using Handler = std::function<ojson(const ojson& params)>;

class Registry {
 public:
  // A name registered twice keeps the later handler.
  void add(const std::string& name, Handler handler);
  bool has(const std::string& name) const;
  // Runs the handler; throws Error("Method not found: <name>") for an unknown name.
  ojson dispatch(const std::string& name, const ojson& params) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, Handler> handlers_;
};

}  // namespace zephol
