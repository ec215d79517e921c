#include "service/space_documents.h"

#include <algorithm>
#include <mutex>

#include "core/config.h"
#include "core/paths.h"
#include "util/error.h"
#include "util/log.h"

namespace zephol {

namespace {

std::mutex& hooks_mutex() {
  static std::mutex m;
  return m;
}

std::vector<SpaceDeletedHook>& hooks() {
  static std::vector<SpaceDeletedHook> h;
  return h;
}

}  // namespace

std::string resolve_space(const std::string& requested) {
  std::string id = requested.empty() ? get_active_space() : requested;
  if (id.empty()) throw Error("No active space. Run 'zephol init' first.");
  return id;
}

std::string head_commit_id(const std::string& space_id) {
  try {
    return MemoryRepository(space_id).head_commit_id();
  } catch (const std::exception&) {
    return "";
  }
}

int layer_rank(const std::string& rel_path) {
  if (rel_path == kOverrideDocument) return 2;
  if (rel_path.rfind("_reasoning/", 0) == 0 || rel_path.rfind("_mcp/", 0) == 0) return 1;
  return 0;
}

std::vector<std::pair<std::string, std::string>> ordered_head_documents(
    const MemoryRepository& repo) {
  auto docs = repo.head_documents();
  std::vector<std::pair<std::string, std::string>> out(docs.begin(), docs.end());
  // std::string compares bytes; for UTF-8 that is code point order.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    int ra = layer_rank(a.first), rb = layer_rank(b.first);
    if (ra != rb) return ra < rb;
    return a.first < b.first;
  });
  return out;
}

std::vector<std::string> ordered_head_texts(const MemoryRepository& repo) {
  std::vector<std::string> texts;
  for (auto& [path, text] : ordered_head_documents(repo)) texts.push_back(std::move(text));
  return texts;
}

void on_space_deleted(SpaceDeletedHook hook) {
  std::lock_guard<std::mutex> guard(hooks_mutex());
  hooks().push_back(std::move(hook));
}

void notify_space_deleted(const std::string& space_id) {
  std::vector<SpaceDeletedHook> copy;
  {
    std::lock_guard<std::mutex> guard(hooks_mutex());
    copy = hooks();
  }
  for (const auto& hook : copy) {
    try {
      hook(space_id);
    } catch (const std::exception& e) {
      log_line(std::string("forgetting deleted space ") + space_id + " failed: " + e.what());
    }
  }
}

}  // namespace zephol
