/*
 * Turns a corpus into ZMD text for indexing and scores a search against its questions, matching
 * results to answers by entity id.
 */
#include "measure.h"

#include <algorithm>

#include "zmd/compose.h"
#include "zmd/models.h"

namespace recall_bench {

std::vector<std::string> zmd_texts(const Corpus& corpus) {
  std::string text;
  for (const Memory& m : corpus.memories) {
    zephol::EntityDraft draft;
    draft.entity = m.name;
    draft.type = m.type;
    draft.fields = m.fields;
    text += zephol::compose_commit(draft);
    text += "\n";
  }
  return {text};
}

Score measure(const std::vector<Question>& questions, bool tuning, const Search& search,
              const MissFn& on_miss) {
  Score s;
  for (const Question& q : questions) {
    if (q.tuning != tuning) continue;
    std::vector<std::string> ids = search(q.text);
    std::vector<std::string> answers;
    for (const std::string& name : q.answers) answers.push_back(zephol::entity_id(name));
    int found = 0;
    double rr = 0;
    for (size_t r = 0; r < ids.size() && r < 10; ++r) {
      if (std::find(answers.begin(), answers.end(), ids[r]) == answers.end()) continue;
      if (r < 5) ++found;
      // Set by the best-ranked answer alone: answers at ranks 3 and 7 give rr = 1/3 and found = 1.
      if (rr == 0) rr = 1.0 / static_cast<double>(r + 1);
    }
    // A question answered only at ranks 6 to 10 is reported here yet still adds to MRR.
    if (on_miss && found == 0) on_miss(q, answers.empty() ? "" : answers[0], ids);
    // A question without answers adds 0 but is still counted below, lowering both averages.
    s.recall5 += answers.empty() ? 0 : static_cast<double>(found) / static_cast<double>(answers.size());
    s.mrr += rr;
    ++s.questions;
  }
  // With no question in the chosen half, the zeros stand.
  if (s.questions) {
    s.recall5 /= s.questions;
    s.mrr /= s.questions;
  }
  return s;
}

std::vector<std::string> card_ids(const zephol::RetrievalResult& r) {
  std::vector<std::string> ids;
  for (const auto& c : r.cards) ids.push_back(c.id);
  return ids;
}

}  // namespace recall_bench
