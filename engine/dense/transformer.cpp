/*
 * Turns batches of token ids into one vector per text with a BERT or XLM-R style encoder. A parsed
 * config fixes the dimensions, then the weights come either from a safetensors checkpoint or from
 * a seeded random generator, and both routes end in the same Weights object. Weights owns or
 * borrows the numbers and exposes them to the forward kernels as plain pointer views, which are
 * built once the layers are complete. embed sums the embeddings of all texts into one packed
 * matrix, normalises it, lets the kernels rewrite it in place and averages each text's rows.
 */
#include "dense/transformer.h"

#include <Eigen/Core>
#include <unsupported/Eigen/SpecialFunctions>
#include <cmath>
#include <optional>
#include <random>

#include "dense/forward_layers.h"
#include "dense/safetensors.h"
#include "util/error.h"

namespace zephol::dense {
namespace {

using RowMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using Vector = Eigen::Matrix<float, 1, Eigen::Dynamic>;

// An explicit null counts as missing, so it takes the fallback, or throws when there is none. A
// number written as 12.0 is refused, because it is not stored as an integer.
int get_int(const json& config, const char* key, std::optional<int> fallback = std::nullopt) {
  auto it = config.find(key);
  if (it == config.end() || it->is_null()) {
    if (fallback) return *fallback;
    throw Error(std::string("model config: '") + key + "' is missing");
  }
  if (!it->is_number_integer()) throw Error(std::string("model config: '") + key + "' is no integer");
  return it->get<int>();
}

// A linear layer y = x W^T + b with W stored as the checkpoint's [out, in] rows, which
// read column-major are W^T of shape [in, out]. The weights of each part (query, key and
// value are three parts of one layer) point into the memory-mapped checkpoint when it
// stores them as aligned float32, so processes that load the same file share those
// pages; otherwise (other dtypes, random weights) they are converted into `owned`.
struct Linear {
  // `parts` may point into these buffers. Moving a Linear keeps the pointers valid, since the heap
  // buffers move along, but a copy would still point at the buffers of its source.
  std::vector<std::vector<float>> owned;
  const float* parts[3] = {nullptr, nullptr, nullptr};
  // Number of entries of `parts` in use: 3 for a checkpoint's query, key and value, 1 for any
  // other layer and for random weights, where one block covers the whole output.
  int count = 1;
  Eigen::Index in = 0, out = 0;  // out: all parts together
  Vector b;                      // [out]
};

// Layer normalisation of each row, in place. The variance divides by h, not h - 1, and eps sits
// inside the root so that a constant row gives beta instead of a division by zero. With gamma 1
// and beta 0, the row [1, 3] has mean 2 and variance 1 and becomes about [-1, 1].
struct Norm {
  Vector gamma, beta;
  float eps = 1e-12f;
  void apply(RowMatrix& x) const {
    const Eigen::Index h = x.cols();
    for (Eigen::Index r = 0; r < x.rows(); ++r) {
      auto row = x.row(r);
      const float mean = row.sum() / static_cast<float>(h);
      row.array() -= mean;
      const float var = row.squaredNorm() / static_cast<float>(h);
      row *= 1.0f / std::sqrt(var + eps);
      row.array() = row.array() * gamma.array() + beta.array();
    }
  }
};

struct Layer {
  Linear qkv;  // query, key and value projections side by side: [H, 3H]
  Linear attn_out;
  Norm attn_norm;
  Linear ffn_in, ffn_out;
  Norm ffn_norm;
};

}  // namespace

struct Transformer::Weights {
  std::shared_ptr<const SafetensorsFile> file;  // keeps a mapped embedding table alive
  const float* word = nullptr;                  // [vocab, H] row-major
  std::vector<float> word_owned;
  RowMatrix position, token_type;
  Norm emb_norm;
  std::vector<Layer> layers;
  // The layers as the forward kernels read them (pointers into `layers`).
  std::vector<forward::LayerView> views;

  // The views hold raw pointers into the buffers of `layers`, so this must run after the last
  // layer is added and again if one is replaced.
  void make_views() {
    auto lin = [](const Linear& l) {
      return forward::LinearView{{l.parts[0], l.parts[1], l.parts[2]}, l.b.data(), l.in, l.out, l.count};
    };
    // The view carries no eps: every norm here is built with the config's value, which embed hands
    // to the kernels once for the whole model.
    auto nrm = [](const Norm& n) { return forward::NormView{n.gamma.data(), n.beta.data()}; };
    views.clear();
    for (const Layer& l : layers)
      views.push_back({lin(l.qkv), lin(l.attn_out), lin(l.ffn_in), lin(l.ffn_out), nrm(l.attn_norm),
                       nrm(l.ffn_norm)});
  }
};

TransformerConfig TransformerConfig::from_json(const json& config) {
  if (!config.is_object()) throw Error("model config: not a JSON object");
  TransformerConfig c;
  c.model_type = config.value("model_type", std::string("bert"));
  if (c.model_type != "bert" && c.model_type != "xlm-roberta" && c.model_type != "roberta")
    throw Error("model config: unsupported model_type '" + c.model_type + "'");
  c.vocab_size = get_int(config, "vocab_size");
  c.hidden_size = get_int(config, "hidden_size");
  c.num_layers = get_int(config, "num_hidden_layers");
  c.num_heads = get_int(config, "num_attention_heads");
  c.intermediate_size = get_int(config, "intermediate_size");
  c.max_position_embeddings = get_int(config, "max_position_embeddings");
  c.type_vocab_size = get_int(config, "type_vocab_size", 1);
  // The default matters beyond padding: for models other than bert, position_offset derives the
  // first position row from this id.
  c.pad_token_id = get_int(config, "pad_token_id", c.model_type == "bert" ? 0 : 1);
  if (config.contains("layer_norm_eps") && config["layer_norm_eps"].is_number())
    c.layer_norm_eps = config["layer_norm_eps"].get<float>();
  const std::string act = config.value("hidden_act", std::string("gelu"));
  if (act != "gelu")
    throw Error("model config: unsupported activation '" + act + "' (only gelu)");
  // The order counts: num_heads is known to be positive before the remainder is taken. A hidden
  // size of 384 passes with 12 heads and fails with 10, which leaves 4 over. Two tokens is the
  // least a text takes, its start and end marks.
  if (c.vocab_size <= 0 || c.hidden_size <= 0 || c.num_layers <= 0 || c.num_heads <= 0 ||
      c.intermediate_size <= 0 || c.type_vocab_size <= 0 || c.hidden_size % c.num_heads != 0 ||
      c.max_tokens() < 2)
    throw Error("model config: impossible model dimensions");
  return c;
}

// Non-bert position tables start counting after the padding id: with pad_token_id 1 the first
// token of a text uses row 2.
int TransformerConfig::position_offset() const {
  return model_type == "bert" ? 0 : pad_token_id + 1;
}

namespace {

// Finds the common prefix of the checkpoint's names ("", "bert.", "roberta.", ...).
std::string weight_prefix(const SafetensorsFile& f) {
  const std::string probe = "embeddings.word_embeddings.weight";
  for (auto& [name, info] : f.tensors()) {
    // Compares name endings; the size test comes first so that the subtraction cannot wrap.
    // "bert.embeddings.word_embeddings.weight" yields "bert.", and the bare name yields an empty
    // prefix.
    if (name.size() >= probe.size() && name.compare(name.size() - probe.size(), probe.size(), probe) == 0)
      return name.substr(0, name.size() - probe.size());
  }
  throw Error("model weights " + f.path().string() +
              ": tensor embeddings.word_embeddings.weight is missing");
}

}  // namespace

// `file` must not be null. Every tensor is looked up under the prefix found here, and its shape is
// checked against the config.
Transformer::Transformer(const TransformerConfig& config, std::shared_ptr<const SafetensorsFile> file)
    : config_(config), w_(std::make_unique<Weights>()) {
  const SafetensorsFile& f = *file;
  const std::string p = weight_prefix(f);
  const int64_t H = config.hidden_size, I = config.intermediate_size;
  auto vec = [&](const std::string& name, int64_t n) {
    auto v = f.read_floats(p + name, {n});
    // The map only looks at `v`, which dies on return, so the values are copied into an owning
    // Vector.
    return Vector(Eigen::Map<Vector>(v.data(), n));
  };
  auto norm = [&](const std::string& base) {
    Norm n;
    // Some checkpoints name the scale and shift gamma and beta. The old names are used only when
    // the new scale name is absent and the old one is present.
    const bool old = !f.has(p + base + ".weight") && f.has(p + base + ".gamma");
    n.gamma = vec(base + (old ? ".gamma" : ".weight"), H);
    n.beta = vec(base + (old ? ".beta" : ".bias"), H);
    n.eps = config.layer_norm_eps;
    return n;
  };
  auto table = [&](const std::string& name, int64_t rows) {
    auto v = f.read_floats(p + name, {rows, H});
    return RowMatrix(Eigen::Map<RowMatrix>(v.data(), rows, H));
  };
  auto linear = [&](const std::vector<std::string>& bases, int64_t in, int64_t out_each) {
    Linear l;
    l.count = static_cast<int>(bases.size());
    l.in = in;
    l.out = out_each * static_cast<int64_t>(bases.size());
    l.b.resize(l.out);
    l.owned.reserve(bases.size());
    for (size_t i = 0; i < bases.size(); ++i) {
      const std::string weight = p + bases[i] + ".weight";
      // f32_data returns a bare pointer and knows nothing of the expected shape, so the shape has
      // to be settled before the pointer is taken.
      if (f.info(weight).shape != std::vector<int64_t>{out_each, in})
        (void)f.read_floats(weight, {out_each, in});  // throws the shape message
      l.parts[i] = f.f32_data(weight);
      if (!l.parts[i]) {
        l.owned.push_back(f.read_floats(weight, {out_each, in}));
        l.parts[i] = l.owned.back().data();
      }
      auto b = f.read_floats(p + bases[i] + ".bias", {out_each});
      // The biases are laid end to end in the order of `bases`: with out_each 384, the second part
      // fills elements 384 to 767.
      l.b.segment(static_cast<Eigen::Index>(i) * out_each, out_each) =
          Eigen::Map<Vector>(b.data(), out_each);
    }
    return l;
  };

  const std::string word = p + "embeddings.word_embeddings.weight";
  const auto& wi = f.info(word);
  if (wi.shape != std::vector<int64_t>{config.vocab_size, H})
    (void)f.read_floats(word, {config.vocab_size, H});  // throws the shape message
  w_->word = f.f32_data(word);
  if (!w_->word) {
    w_->word_owned = f.read_floats(word);
    w_->word = w_->word_owned.data();
  }
  w_->position = table("embeddings.position_embeddings.weight", config.max_position_embeddings);
  w_->token_type = table("embeddings.token_type_embeddings.weight", config.type_vocab_size);
  w_->emb_norm = norm("embeddings.LayerNorm");
  for (int i = 0; i < config.num_layers; ++i) {
    const std::string l = "encoder.layer." + std::to_string(i) + ".";
    Layer layer;
    layer.qkv = linear({l + "attention.self.query", l + "attention.self.key",
                        l + "attention.self.value"}, H, H);
    layer.attn_out = linear({l + "attention.output.dense"}, H, H);
    layer.attn_norm = norm(l + "attention.output.LayerNorm");
    layer.ffn_in = linear({l + "intermediate.dense"}, H, I);
    layer.ffn_out = linear({l + "output.dense"}, I, H);
    layer.ffn_norm = norm(l + "output.LayerNorm");
    w_->layers.push_back(std::move(layer));
  }
  // `word` and the layers' parts may point into the mapping, so the weights must share ownership
  // of the file for as long as they live.
  w_->file = std::move(file);
  w_->make_views();
}

// Takes weights that are already complete, with make_views done.
Transformer::Transformer(const TransformerConfig& config, std::unique_ptr<Weights> weights)
    : config_(config), w_(std::move(weights)) {}

std::unique_ptr<Transformer> Transformer::random(const TransformerConfig& c, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> normal(0.0f, 0.02f);
  auto fill = [&](auto& m) {
    for (Eigen::Index i = 0; i < m.size(); ++i) m.data()[i] = normal(rng);
  };
  const Eigen::Index H = c.hidden_size, I = c.intermediate_size;
  // Leaves count at 1, so the joint query, key and value layer is a single block of 3H outputs and
  // the other two parts stay null.
  auto linear = [&](Eigen::Index in, Eigen::Index out) {
    Linear l;
    l.in = in;
    l.out = out;
    l.owned.emplace_back(static_cast<size_t>(in * out));
    for (float& x : l.owned.back()) x = normal(rng);
    l.parts[0] = l.owned.back().data();
    l.b.resize(out);
    fill(l.b);
    return l;
  };
  // Scale 1 and shift 0, so a fresh norm only standardises its row.
  auto norm = [&] {
    Norm n;
    n.gamma = Vector::Ones(H);
    n.beta = Vector::Zero(H);
    n.eps = c.layer_norm_eps;
    return n;
  };
  auto w = std::make_unique<Weights>();
  w->word_owned.resize(static_cast<size_t>(c.vocab_size) * H);
  for (float& x : w->word_owned) x = normal(rng);
  w->word = w->word_owned.data();
  w->position.resize(c.max_position_embeddings, H);
  fill(w->position);
  w->token_type.resize(c.type_vocab_size, H);
  fill(w->token_type);
  w->emb_norm = norm();
  for (int i = 0; i < c.num_layers; ++i) {
    // Braced initialisers are evaluated left to right, which fixes the order of the random draws;
    // reordering them would change the model a given seed produces.
    Layer layer{linear(H, 3 * H), linear(H, H), norm(), linear(H, I), linear(I, H), norm()};
    w->layers.push_back(std::move(layer));
  }
  w->make_views();
  return std::unique_ptr<Transformer>(new Transformer(c, std::move(w)));
}

Transformer::~Transformer() = default;

// Texts are packed one after another without padding. `start` has one more entry than the batch:
// lengths 3 and 2 give {0, 3, 5}, so text s owns rows start[s] up to start[s + 1]. The result
// follows the batch order and is not scaled to unit length.
std::vector<std::vector<float>> Transformer::embed(const std::vector<std::vector<int>>& batch) const {
  const Eigen::Index H = config_.hidden_size;
  const int heads = config_.num_heads;
  std::vector<int64_t> start(batch.size() + 1, 0);
  for (size_t s = 0; s < batch.size(); ++s) {
    const auto& ids = batch[s];
    // An empty text would make the final mean divide by zero, and one that is too long would run
    // past the position table.
    if (ids.empty() || static_cast<int>(ids.size()) > config_.max_tokens())
      throw Error("dense encoder: input of " + std::to_string(ids.size()) +
                  " tokens is outside 1.." + std::to_string(config_.max_tokens()));
    start[s + 1] = start[s] + static_cast<Eigen::Index>(ids.size());
  }
  const Eigen::Index n = start.back();

  // Embeddings.
  RowMatrix x(n, H);
  const int offset = config_.position_offset();
  for (size_t s = 0; s < batch.size(); ++s) {
    for (size_t t = 0; t < batch[s].size(); ++t) {
      const int id = batch[s][t];
      // Must precede the lookup, which is plain pointer arithmetic into the word table with no
      // bounds check of its own.
      if (id < 0 || id >= config_.vocab_size)
        throw Error("dense encoder: token id " + std::to_string(id) + " is outside the vocabulary");
      const Eigen::Index r = start[s] + static_cast<Eigen::Index>(t);
      // Positions restart at `offset` for each text, wherever its rows lie in the batch. All
      // tokens take type row 0, as each input is a single segment.
      x.row(r) = Eigen::Map<const Vector>(w_->word + static_cast<size_t>(id) * H, H) +
                 w_->position.row(offset + static_cast<Eigen::Index>(t)) + w_->token_type.row(0);
    }
  }
  w_->emb_norm.apply(x);

  // The kernel is picked on the first call and kept for the life of the process; initialising a
  // local static is thread-safe.
  static const forward::RunLayers run_layers = forward::pick_run_layers();
  const forward::ModelView model{H, heads, config_.layer_norm_eps, w_->views.data(), w_->views.size()};
  run_layers(model, x.data(), n, start.data(), batch.size());

  std::vector<std::vector<float>> out(batch.size(), std::vector<float>(H));
  for (size_t s = 0; s < batch.size(); ++s) {
    const Eigen::Index b = start[s], len = start[s + 1] - start[s];
    // Plain mean over all the text's rows, start and end marks included. With starts {0, 3, 5},
    // the second text averages rows 3 and 4.
    Eigen::Map<Vector>(out[s].data(), H) =
        x.middleRows(b, len).colwise().sum() / static_cast<float>(len);
  }
  return out;
}

}  // namespace zephol::dense
