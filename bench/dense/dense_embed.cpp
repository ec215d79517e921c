// Runs our encoder over a file of texts, for the parity and speed comparisons beside an
// independent implementation (bench/dense/parity.py, speed.py).
//
// Usage: dense_embed <texts.json> <out.json>        token ids and vectors of every text
//        dense_embed --speed <texts.json> <batch>    texts/s in batches, single-text latency
// The model is the standard one, loaded by name (the local model cache, downloading it on
// first use) or from ZEPHOL_MODEL_DIR. Load time and resident memory are reported too.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dense/embedding_model.h"
#include "util/fs.h"
#include "util/json.h"

using zephol::json;
using zephol::dense::EmbeddingModel;

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Resident memory now, in MB (from /proc/self/status).
double rss_mb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool speed = argc > 1 && std::strcmp(argv[1], "--speed") == 0;
  if (argc != 3 + (speed ? 1 : 0)) {
    std::fprintf(stderr, "usage: dense_embed <texts.json> <out.json> | --speed <texts.json> <batch>\n");
    return 2;
  }
  const char* texts_path = argv[speed ? 2 : 1];
  auto text = zephol::read_file(texts_path);
  if (!text) {
    std::fprintf(stderr, "cannot read %s\n", texts_path);
    return 1;
  }
  const auto texts = json::parse(*text).get<std::vector<std::string>>();
  const double rss_before = rss_mb();
  const double t0 = now();
  auto model = EmbeddingModel::load(zephol::dense::kDefaultModel, [](const std::string&) {});
  const double load_s = now() - t0;
  (void)model->encode({"warmup"});
  json out;
  out["load_seconds"] = load_s;
  out["rss_mb_before"] = rss_before;
  out["rss_mb_loaded"] = rss_mb();
  if (!speed) {
    json items = json::array();
    const auto vectors = model->encode(texts);
    for (size_t i = 0; i < texts.size(); ++i)
      items.push_back({{"ids", model->token_ids(texts[i])}, {"vector", vectors[i]}});
    out["items"] = items;
    out["rss_mb_after"] = rss_mb();
    std::ofstream(argv[2]) << out.dump();
    return 0;
  }
  const size_t batch = static_cast<size_t>(std::max(1, std::atoi(argv[3])));
  // Batches: every text once, `batch` at a time.
  double start = now();
  for (size_t i = 0; i < texts.size(); i += batch) {
    std::vector<std::string> part(texts.begin() + static_cast<long>(i),
                                  texts.begin() + static_cast<long>(std::min(texts.size(), i + batch)));
    (void)model->encode(part);
  }
  out["batch"] = batch;
  out["texts_per_second"] = static_cast<double>(texts.size()) / (now() - start);
  // Single queries: one text at a time, the first 200.
  std::vector<double> single;
  for (size_t i = 0; i < std::min<size_t>(texts.size(), 200); ++i) {
    start = now();
    (void)model->encode({texts[i]}, true);
    single.push_back((now() - start) * 1000.0);
  }
  std::sort(single.begin(), single.end());
  out["single_ms_p50"] = single[single.size() / 2];
  out["single_ms_p90"] = single[single.size() * 9 / 10];
  out["rss_mb_after"] = rss_mb();
  std::printf("%s\n", out.dump().c_str());
  return 0;
}
