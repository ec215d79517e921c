// The full-text index's term statistics held in memory, so that ranking a query whose
// words are in most rows does not cost one SQLite bm25() call per matching row.
//
// The statistics are read from FTS5's own vocabulary of the index (every token instance
// per row, as the index's tokenizer produced it), and the score repeats FTS5's bm25
// arithmetic step by step (k1 = 1.2, b = 0.75, every column weighted 1, idf floored at
// 1e-6), so the order equals "MATCH '"t1" OR "t2" …' ORDER BY rank" with ties in rowid
// order. Each phrase must be one token of the index's tokenizer (the engine's query
// tokens are runs of ASCII letters and digits or of Hangul syllables, which it keeps whole).
//
// Immutable after load(): concurrent rank() calls are safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/sqlite.h"

namespace zephol {

class FtsRanker {
 public:
  // Reads the statistics of `table` (an FTS5 table of `db`'s main schema). Throws when the
  // vocabulary cannot be read.
  static std::unique_ptr<FtsRanker> load(sqlite::Database& db, const std::string& table);

  // Rowids of the rows holding any of the phrases, best first.
  std::vector<int64_t> rank(const std::vector<std::string>& phrases) const;

 private:
  struct Posting {
    int64_t rowid;
    uint32_t count;  // instances of the term in the row, over all columns
  };
  std::unordered_map<std::string, std::vector<Posting>> postings_;  // by rowid
  std::unordered_map<int64_t, uint32_t> row_tokens_;                // tokens of each row
  int64_t rows_ = 0;
  double avgdl_ = 0;
};

}  // namespace zephol
