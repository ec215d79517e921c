// The recall benchmark's memories and questions, generated deterministically from
// templates written for it: conversation turns (two people talking about what they did)
// and notes (decisions about projects), in English and in Korean. Every question names
// the memories that answer it and belongs to the tuning or the checking half.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace recall_bench {

struct Memory {
  std::string name;  // the entity name (unique)
  std::string type;
  std::vector<std::pair<std::string, std::string>> fields;
};

struct Question {
  std::string text;
  std::vector<std::string> answers;  // entity names
  bool tuning = false;               // else checking
  std::string kind;                  // "conversation" or "note"
};

struct Corpus {
  std::string language;
  std::vector<Memory> memories;
  std::vector<Question> questions;
};

// A tiny deterministic generator (the standard distributions differ between libraries).
class Dice {
 public:
  explicit Dice(uint64_t seed) : state_(seed * 2654435761u + 1) {}
  uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  size_t below(size_t n) { return n ? static_cast<size_t>(next() % n) : 0; }
  template <typename T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }

 private:
  uint64_t state_;
};

// `conversations` dialogues plus the notes, questions split into halves by dialogue/topic.
Corpus english_corpus(int conversations, uint64_t seed);
Corpus korean_corpus(int conversations, uint64_t seed);

// Replaces every "{key}" in `text` by its value.
std::string fill(std::string text, const std::vector<std::pair<std::string, std::string>>& vars);

}  // namespace recall_bench
