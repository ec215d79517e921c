/*
 * Ranks rows for a set of terms from statistics read once out of an FTS5 index. load() turns the
 * index's token instances into a posting list per term, a token count per row and an average row
 * length. rank() merges the posting lists of the query's terms in rowid order, scores each row and
 * sorts the scores. That merge relies on load() leaving every list ascending by rowid.
 */
#include "store/fts_ranker.h"

#include <algorithm>
#include <cmath>

namespace zephol {

std::unique_ptr<FtsRanker> FtsRanker::load(sqlite::Database& db, const std::string& table) {
  auto ranker = std::unique_ptr<FtsRanker>(new FtsRanker());
  // The vocabulary table lives in the connection's temporary schema: reading a pack never
  // writes to it. The table name is a constant of the caller, never outside text.
  db.exec(("CREATE VIRTUAL TABLE IF NOT EXISTS temp._zephol_vocab USING fts5vocab(main, " +
           table + ", instance)")
              .c_str());
  int64_t tokens = 0;
  {
    // Instances come grouped by term, then by row.
    sqlite::Statement stmt = db.prepare("SELECT term, doc FROM temp._zephol_vocab");
    std::string term;
    std::vector<Posting>* list = nullptr;
    while (stmt.step()) {
      std::string t = stmt.text(0);
      const int64_t rowid = stmt.int64(1);
      if (!list || t != term) {
        term = std::move(t);
        // The pointer survives later insertions because an unordered_map does not move its
        // elements when it rehashes.
        list = &ranker->postings_[term];
      }
      // Repeats of a term within a row arrive together, so comparing with the last posting is
      // enough to count them.
      if (!list->empty() && list->back().rowid == rowid) {
        ++list->back().count;
      } else {
        list->push_back({rowid, 1});
      }
      ++ranker->row_tokens_[rowid];
      ++tokens;
    }
  }
  // Dropped so that a later load() on this connection builds the vocabulary for its own table; IF
  // NOT EXISTS would otherwise keep this one.
  db.exec("DROP TABLE temp._zephol_vocab");
  for (auto& [term, list] : ranker->postings_) {
    std::sort(list.begin(), list.end(),
              [](const Posting& a, const Posting& b) { return a.rowid < b.rowid; });
  }
  sqlite::Statement count = db.prepare("SELECT count(*) FROM " + table);
  ranker->rows_ = count.step() ? count.int64(0) : 0;
  // Rows without tokens still count in the average. An empty index gives 0.0 / 0.0, a NaN that
  // rank() never uses because no posting exists.
  ranker->avgdl_ = static_cast<double>(tokens) / static_cast<double>(ranker->rows_);
  return ranker;
}

std::vector<int64_t> FtsRanker::rank(const std::vector<std::string>& phrases) const {
  constexpr double k1 = 1.2;
  constexpr double b = 0.75;
  // Per phrase: its idf and its postings (none for an unknown term).
  std::vector<double> idf(phrases.size());
  std::vector<const std::vector<Posting>*> lists(phrases.size(), nullptr);
  std::vector<int64_t> rows;
  for (size_t i = 0; i < phrases.size(); ++i) {
    auto it = postings_.find(phrases[i]);
    const int64_t hits = it == postings_.end() ? 0 : static_cast<int64_t>(it->second.size());
    // With 10 rows, a term in 2 of them gets ln(8.5 / 2.5), about 1.22. One in 6 gets ln(4.5 /
    // 6.5), which is negative and is raised to 1e-6, so a common term still adds a little.
    double value = std::log((rows_ - hits + 0.5) / (hits + 0.5));
    if (value <= 0.0) value = 1e-6;
    idf[i] = value;
    if (it != postings_.end()) {
      lists[i] = &it->second;
      for (const Posting& p : it->second) rows.push_back(p.rowid);
    }
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

  // Each phrase's counts walked alongside the ascending rows.
  std::vector<size_t> cursor(phrases.size(), 0);
  std::vector<std::pair<double, int64_t>> scored;
  scored.reserve(rows.size());
  for (int64_t rowid : rows) {
    // at() cannot fail here: each candidate row comes from a posting, and load() counted its
    // tokens.
    const double D = static_cast<double>(row_tokens_.at(rowid));
    double score = 0.0;
    for (size_t i = 0; i < phrases.size(); ++i) {
      double freq = 0.0;
      if (const auto* list = lists[i]) {
        // Cursors only move forward, so each list is walked once in total. A repeated phrase has
        // its own cursor and adds its score again.
        size_t& c = cursor[i];
        while (c < list->size() && (*list)[c].rowid < rowid) ++c;
        if (c < list->size() && (*list)[c].rowid == rowid) freq = (*list)[c].count;
      }
      // For a row of average length, one occurrence gives 2.2 / 2.2 = 1 times the idf and two give
      // 4.4 / 3.2 = 1.375, so repeats add less and less; longer rows score lower.
      score += idf[i] * ((freq * (k1 + 1.0)) / (freq + k1 * (1 - b + b * D / avgdl_)));
    }
    // Negated as FTS5's rank is, so the plain ascending sort puts the best row first.
    scored.emplace_back(-1.0 * score, rowid);
  }
  std::sort(scored.begin(), scored.end());  // rank ascending, then rowid
  std::vector<int64_t> out;
  out.reserve(scored.size());
  for (const auto& [rank, rowid] : scored) out.push_back(rowid);
  return out;
}

}  // namespace zephol
