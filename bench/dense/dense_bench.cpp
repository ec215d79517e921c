// Encoder throughput for a random-weight model of the standard model's shape, next to
// the rate a plain Eigen matrix product reaches for the same matrix sizes on this machine.
//
// Usage: dense_bench [seconds per measurement] [tokens per sentence]
#include <Eigen/Core>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "dense/transformer.h"

using zephol::dense::Transformer;
using zephol::dense::TransformerConfig;

namespace {

// CPU time of this thread: on a machine shared with other work, wall time would measure
// the neighbours rather than the code.
double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <typename F>
double per_second(double min_seconds, F&& run) {  // runs per CPU second
  run();  // warm up
  long runs = 0;
  const double start = thread_seconds();
  double elapsed = 0;
  do {
    run();
    ++runs;
    elapsed = thread_seconds() - start;
  } while (elapsed < min_seconds);
  return static_cast<double>(runs) / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  const int tokens = argc > 2 ? std::atoi(argv[2]) : 24;

  TransformerConfig c;
  c.model_type = "bert";
  c.vocab_size = 250002;
  c.hidden_size = 384;
  c.num_layers = 12;
  c.num_heads = 12;
  c.intermediate_size = 1536;
  c.max_position_embeddings = 512;
  c.type_vocab_size = 2;
  c.pad_token_id = 0;
  auto model = Transformer::random(c, 7);
  const int H = c.hidden_size, I = c.intermediate_size;

  std::printf("model: hidden %d, %d layers, %d heads, FFN %d, vocabulary %d; %d tokens per sentence; "
              "1 thread, rates per CPU second; Eigen SIMD: %s\n\n",
              H, c.num_layers, c.num_heads, I, c.vocab_size, tokens, Eigen::SimdInstructionSetsInUse());
  std::printf("| batch | sentences/s | model GFLOP/s | plain GEMM GFLOP/s (same shapes) | share of GEMM rate |\n");
  std::printf("|------:|------------:|--------------:|---------------------------------:|-------------------:|\n");

  std::mt19937 rng(1);
  std::uniform_int_distribution<int> id(4, c.vocab_size - 1);
  for (int batch : {1, 32}) {
    std::vector<std::vector<int>> input(batch, std::vector<int>(tokens));
    for (auto& s : input) {
      for (auto& t : s) t = id(rng);
      s.front() = 0;
      s.back() = 2;
    }
    const double n = static_cast<double>(batch) * tokens;
    // Multiply-adds of the encoder per batch: projections and feed-forward per token, and
    // the two attention products per sentence.
    const double flops = c.num_layers * (2.0 * n * H * (4.0 * H + 2.0 * I) + 4.0 * batch * tokens * tokens * H);
    const double batches = per_second(seconds, [&] { (void)model->embed(input); });

    // The same four matrix products as plain Eigen GEMMs.
    const Eigen::Index rows = batch * tokens;
    Eigen::MatrixXf x = Eigen::MatrixXf::Random(rows, H), f = Eigen::MatrixXf::Random(rows, I);
    Eigen::MatrixXf wqkv = Eigen::MatrixXf::Random(H, 3 * H), wo = Eigen::MatrixXf::Random(H, H),
                    w1 = Eigen::MatrixXf::Random(H, I), w2 = Eigen::MatrixXf::Random(I, H);
    Eigen::MatrixXf y1(rows, 3 * H), y2(rows, H), y3(rows, I), y4(rows, H);
    const double gemm_flops = 2.0 * rows * H * (4.0 * H + 2.0 * I);
    const double gemms = per_second(seconds, [&] {
      y1.noalias() = x * wqkv;
      y2.noalias() = x * wo;
      y3.noalias() = x * w1;
      y4.noalias() = f * w2;
    });
    const double model_rate = batches * flops / 1e9, gemm_rate = gemms * gemm_flops / 1e9;
    std::printf("| %5d | %11.1f | %13.2f | %32.2f | %17.0f%% |\n", batch, batches * batch, model_rate,
                gemm_rate, 100.0 * model_rate / gemm_rate);
  }
  return 0;
}
