/*
 * Serves two kinds of search from one model preference. For the desktop, a request takes the
 * space's head commit id, asks the shared cache for a retriever and, on a miss, builds one from
 * the head texts with whatever encoder is ready at that moment. The encoder is loaded by a
 * detached thread, which publishes it under a mutex and then empties the cache so that later
 * requests pick it up. The AI tools' search keeps a separate encoder, loaded within the call that
 * first needs it, and works on the same index files.
 */
#include "service/live_retrievers.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/config.h"
#include "core/memory_repository.h"
#include "core/paths.h"
#include "dense/model_store.h"
#include "store/pack.h"
#include "retrieval/semantic.h"
#include "retrieval/vector_cache.h"
#include "retrieval/word_encoder.h"
#include "service/engine_service.h"
#include "service/head_cache.h"
#include "service/space_documents.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/log.h"
#include "util/mutex.h"
#include "util/text.h"

namespace zephol {

namespace {

namespace fs = std::filesystem;

// The state moves from off to loading, then to ready or error; a model switch sets it back to off.
// An error does not block the next attempt.
struct SemanticState {
  Mutex mu;
  std::string state GUARDED_BY(mu) = "off";  // off, loading, ready, error
  std::shared_ptr<const DenseEncoder> enc GUARDED_BY(mu);
  std::optional<std::string> model GUARDED_BY(mu);
  std::optional<std::string> err GUARDED_BY(mu);
  uint64_t epoch GUARDED_BY(mu) = 0;  // bumped by every reset, so a superseded load does not report
};

SemanticState& semantic() {
  static auto* s = new SemanticState();  // outlives detached loader threads
  return *s;
}

// Trimming and lowercasing make " MAX\n" count as max. A missing, unreadable or unknown preference
// falls back to standard.
std::string model_preference() {
  try {
    auto text = read_file(paths().semantic_model_file);
    std::string mode = text ? lower_unicode(trim(*text)) : "";
    if (mode == "max") return "max";
  } catch (...) {
  }
  return "standard";
}

// The dense model the preference names.
std::string preferred_model() { return model_preference() == "max" ? MAX_RECALL_MODEL : DEFAULT_MODEL; }

HeadCache<Retriever>& cache() {
  static auto* c = new HeadCache<Retriever>();  // outlives detached loader threads
  return *c;
}

// Returns a shared pointer, so a caller's encoder stays alive when a model switch resets the
// state. Null means the index is built without embeddings.
std::shared_ptr<const DenseEncoder> ready_encoder() {
  auto& s = semantic();
  MutexLock lock(s.mu);
  return s.state == "ready" ? s.enc : nullptr;
}

}  // namespace

void clear_live_retrievers() { cache().clear(); }

std::filesystem::path vector_cache_file() { return paths().index_dir / "dense_vectors.sqlite"; }

bool semantic_switched_off() {
  const char* v = std::getenv("ZEPHOL_SEMANTIC");
  return v && lower_unicode(trim(v)) == "off";
}

void ensure_semantic() {
  if (semantic_switched_off()) return;
  auto& s = semantic();
  uint64_t epoch;
  {
    MutexLock lock(s.mu);
    if (s.state == "loading" || s.state == "ready") return;
    // Set under the same lock as the check above, so concurrent callers start only one loader
    // thread.
    s.state = "loading";
    epoch = s.epoch;
  }
  std::string wanted = preferred_model();
  std::thread([wanted, epoch] {
    auto& st = semantic();
    try {
      std::shared_ptr<const DenseEncoder> enc = with_vector_cache(
          load_dense(wanted), vector_cache_file(), [](const std::string& line) { log_line(line); });
      // Encodes once before publishing, so an encoder that throws here ends in the error state
      // instead of failing a user's request.
      enc->encode_one("warmup");
      {
        MutexLock lock(st.mu);
        // A load begun at epoch 0 that finds epoch 1 was overtaken by a model switch, so its
        // result is dropped.
        if (st.epoch != epoch) return;
        st.state = "ready";
        st.enc = enc;
        st.model = enc->name().empty() ? wanted : enc->name();
        st.err.reset();
      }
      // Must follow the switch to ready: retrievers built without the encoder are dropped, and
      // rebuilt ones then find it.
      clear_live_retrievers();
      log_line("semantic search ready");
    } catch (const std::exception& e) {
      MutexLock lock(st.mu);
      if (st.epoch != epoch) return;
      st.state = "error";
      st.err = e.what();
      log_line(std::string("semantic load failed: ") + e.what());
    }
  }).detach();
}

SemanticStatus semantic_status() {
  auto& s = semantic();
  // Read before ensure_semantic(), which turns error into loading. A failed load therefore reports
  // error on this call, while the next one reports the retry's state.
  std::optional<std::string> failed;
  {
    MutexLock lock(s.mu);
    if (s.state == "error") failed = s.err.value_or("");
  }
  ensure_semantic();
  SemanticStatus out;
  {
    MutexLock lock(s.mu);
    out.state = failed ? std::string("error") : s.state;
    out.model = s.model;
  }
  out.preference = model_preference();
  out.error = failed;
  return out;
}

void set_semantic_model(const std::string& mode) {
  if (mode != "standard" && mode != "max") throw Error("mode must be 'standard' or 'max'");
  ensure_data_root();
  // Written before the epoch is bumped: a loader that takes the new epoch is then sure to read the
  // new preference, and one holding the old epoch is discarded.
  write_file_atomic(paths().semantic_model_file, mode);
  {
    auto& s = semantic();
    MutexLock lock(s.mu);
    s.state = "off";
    s.enc.reset();
    s.model.reset();
    s.err.reset();
    ++s.epoch;
  }
  clear_live_retrievers();
  std::error_code ec;
  for (fs::directory_iterator it(paths().index_dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".db") {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
  ensure_semantic();
}

namespace {

// The AI tools' model: one per process, loaded on first need; a failed load is not retried.
struct ToolsModel {
  Mutex mu;
  std::string name GUARDED_BY(mu);
  std::shared_ptr<const DenseEncoder> encoder GUARDED_BY(mu);
  bool failed GUARDED_BY(mu) = false;
};

ToolsModel& tools_model() {
  static auto* m = new ToolsModel();
  return *m;
}

}  // namespace

bool tools_semantic_allowed() {
  if (semantic_switched_off()) return false;
  try {
    auto text = read_file(paths().data_root / "semantic_tools.txt");
    if (text && lower_unicode(trim(*text)) == "off") return false;
  } catch (...) {
  }
  return true;
}

std::optional<ToolsDense> tools_dense_search(const std::string& space_id,
                                             const std::vector<std::string>& texts,
                                             const std::string& head) {
  if (!tools_semantic_allowed() || head.empty()) return std::nullopt;
  const std::string wanted = preferred_model();
  if (!dense::model_files_present(wanted)) return std::nullopt;
  const fs::path index = index_file_for(space_id);
  std::error_code ec;
  if (!fs::exists(index, ec)) return std::nullopt;
  try {
    std::shared_ptr<ZepholPack> pack = ZepholPack::open(index.string());
    if (pack->manifest_get("dense_model").value_or("") != wanted) return std::nullopt;
    std::shared_ptr<const DenseEncoder> encoder;
    {
      ToolsModel& m = tools_model();
      MutexLock lock(m.mu);
      if (m.name != wanted) {
        // Recorded before loading, so a failure sticks to this name; only a changed preference
        // leads to another attempt. The lock is held throughout, so concurrent callers wait for
        // the one load.
        m.name = wanted;
        m.encoder.reset();
        m.failed = false;
        try {
          m.encoder = with_vector_cache(load_dense(wanted, [](const std::string&) {}), vector_cache_file(),
                                        [](const std::string& line) { log_line(line); });
        } catch (const std::exception& e) {
          m.failed = true;
          log_line(std::string("semantic search for the AI tools unavailable: ") + e.what());
        }
      }
      if (m.failed) return std::nullopt;
      encoder = m.encoder;
    }
    // A stale head or another sparse encoder makes the index unusable as it stands, even though
    // its dense model matches.
    if (pack->manifest_get("head_sha").value_or("") != head ||
        pack->manifest_get("sparse_model").value_or("") != engine_sparse_encoder()->name()) {
      pack->close();
      // Only the pack is wanted: the tools build their own view of the graph.
      pack = open_or_build_index_pack(index.string(), texts, head, engine_sparse_encoder(), encoder);
    }
    if (!pack || !pack->has_dense()) return std::nullopt;
    return ToolsDense{pack, encoder};
  } catch (const std::exception& e) {
    log_line("index of " + space_id + " unavailable to the AI tools' semantic search: " + e.what());
    return std::nullopt;
  }
}

std::shared_ptr<Retriever> live_retriever(const std::string& space_id) {
  // Every cached retriever was made here, so hooking at the first call is soon enough.
  static std::once_flag hooked;
  std::call_once(hooked, [] {
    on_space_deleted([](const std::string& space_id) { cache().forget(space_id); });
  });
  ensure_semantic();
  // Read before the texts: if a commit lands in between, the newer texts are stored under the
  // older id and the next request rebuilds. The reverse order could keep old texts under the new
  // id.
  std::string head = head_commit_id(space_id);
  return cache().get(space_id, head, [&](std::shared_ptr<Retriever>) {
    // Opened outside the try block, so a failure to open the space reaches the caller instead of
    // the in-memory fallback.
    MemoryRepository repo = MemoryRepository::open(space_id);
    std::vector<std::string> texts = ordered_head_texts(repo);
    std::shared_ptr<Retriever> retriever;
    try {
      std::error_code ec;
      fs::create_directories(paths().index_dir, ec);
      retriever = open_or_build_index(index_file_for(space_id).string(), texts, head,
                                      engine_sparse_encoder(), ready_encoder());
    } catch (const std::exception& e) {
      log_line("index of " + space_id + " unavailable, searching in memory: " + e.what());
      // The fallback gets no dense encoder. It is cached like any other retriever, so the index
      // file is tried again only after a new head or a cleared cache.
      retriever = retriever_from_contents(texts, nullptr, engine_sparse_encoder());
    }
    return retriever;
  });
}

}  // namespace zephol
