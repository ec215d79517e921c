/*
 * Turns a bridge call's parameters into a space id, and that id into an opened repository.
 */
#include "handlers/space_context.h"

#include "bridge/params.h"

namespace zephol {

std::string resolve_space_id(const ojson& params) {
  return resolve_space(param_string_or(params, "space_id", ""));
}

MemoryRepository open_space(const ojson& params) {
  return MemoryRepository::open(resolve_space_id(params));
}

}  // namespace zephol
