/*
 * Keeps both kinds of handler in one map and converts between JSON values and JSON text when a
 * caller asks for the form the handler does not produce. Exceptions thrown by a handler pass
 * through to the caller.
 */
#include "bridge/registry.h"

#include "util/error.h"

namespace zephol {

void Registry::add(const std::string& name, Handler handler) {
  handlers_[name] = std::move(handler);
}

void Registry::add(const std::string& name, TextHandler handler) {
  handlers_[name] = std::move(handler);
}

bool Registry::has(const std::string& name) const { return handlers_.count(name) > 0; }

const Registry::Entry& Registry::find(const std::string& name) const {
  auto it = handlers_.find(name);
  if (it == handlers_.end()) throw Error("Method not found: " + name);
  return it->second;
}

ojson Registry::dispatch(const std::string& name, const ojson& params) const {
  const Entry& entry = find(name);
  if (const auto* plain = std::get_if<Handler>(&entry)) return (*plain)(params);
  // A text handler's answer is parsed back into a value, a cost that dispatch_text avoids.
  return ojson::parse(*std::get<TextHandler>(entry)(params));
}

std::shared_ptr<const std::string> Registry::dispatch_text(const std::string& name,
                                                           const ojson& params) const {
  const Entry& entry = find(name);
  // A text handler's shared string is passed on as it is; a plain handler's value is serialised
  // into a new one.
  if (const auto* text = std::get_if<TextHandler>(&entry)) return (*text)(params);
  return std::make_shared<const std::string>(dump_compact(std::get<Handler>(entry)(params)));
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : handlers_) out.push_back(k);
  return out;
}

}  // namespace zephol
