#include "bridge/registry.h"

#include "util/error.h"

namespace zephol {

void Registry::add(const std::string& name, Handler handler) {
  handlers_[name] = std::move(handler);
}

bool Registry::has(const std::string& name) const { return handlers_.count(name) > 0; }

ojson Registry::dispatch(const std::string& name, const ojson& params) const {
  auto it = handlers_.find(name);
  if (it == handlers_.end()) throw Error("Method not found: " + name);
  return it->second(params);
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : handlers_) out.push_back(k);
  return out;
}

}  // namespace zephol
