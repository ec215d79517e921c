#include "util/json.h"

namespace zephol {

namespace {
template <typename J>
std::string dump_with(const J& value, int indent) {
  return value.dump(indent, ' ', /*ensure_ascii=*/false, J::error_handler_t::replace);
}
}  // namespace

std::string dump_compact(const json& value) { return dump_with(value, -1); }
std::string dump_compact(const ojson& value) { return dump_with(value, -1); }
std::string dump_file(const json& value) { return dump_with(value, 2) + "\n"; }
std::string dump_file(const ojson& value) { return dump_with(value, 2) + "\n"; }

}  // namespace zephol
