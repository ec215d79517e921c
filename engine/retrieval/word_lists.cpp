/*
 * Answers word lookups from constant tables: stop words, irregular verb forms and Korean endings.
 * A table is built on the first call that needs it, as a function-local static, and is not changed
 * afterwards, so concurrent callers need no lock. The lookup functions at the end compare exact
 * bytes, which is why a word must already be in search form. The tables hold views of string
 * literals, so a returned view stays valid for the life of the program.
 */
#include "retrieval/word_lists.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zephol {
namespace {

// The fragments belong to contractions split at the apostrophe: "didn't" gives "didn" and "t", and
// both are listed.
const std::unordered_set<std::string_view>& english_stop_words() {
  static const std::unordered_set<std::string_view> words = {
      "a", "about", "above", "after", "again", "against", "all", "am", "an", "and", "any",
      "are", "as", "at", "be", "because", "been", "before", "being", "below", "between",
      "both", "but", "by", "can", "could", "d", "did", "do", "does", "doing", "down",
      "during", "each", "few", "for", "from", "further", "had", "has", "have", "having", "he",
      "her", "here", "hers", "herself", "him", "himself", "his", "how", "i", "if", "in",
      "into", "is", "it", "its", "itself", "just", "ll", "m", "me", "more", "most", "my",
      "myself", "no", "nor", "not", "now", "of", "off", "on", "once", "only", "or", "other",
      "ought", "our", "ours", "ourselves", "out", "over", "own", "re", "s", "same", "shall",
      "she", "should", "so", "some", "such", "t", "than", "that", "the", "their", "theirs",
      "them", "themselves", "then", "there", "these", "they", "this", "those", "through",
      "to", "too", "under", "until", "up", "ve", "very", "was", "we", "were", "what", "when",
      "where", "which", "while", "who", "whom", "why", "will", "with", "would", "you",
      "your", "yours", "yourself", "yourselves", "didn", "doesn", "don", "isn", "wasn",
      "weren", "won", "wouldn", "couldn", "shouldn", "hasn", "haven", "hadn", "aren"};
  return words;
}

// Matched against whole words, so "무엇을" is found once its particle is taken off. A one-syllable
// entry such as "것" matches the bare word: korean_suffix_length returns 0 for "것은", since one
// syllable would remain.
const std::unordered_set<std::string_view>& korean_stop_words() {
  static const std::unordered_set<std::string_view> words = {
      "무엇", "뭐", "무슨", "어떤", "어느", "어디", "언제", "누구", "누가", "어떻게", "얼마나",
      "몇", "것", "거", "수", "등", "그", "이", "저", "그것", "이것", "저것", "그리고", "하지만",
      "그런데", "그래서", "또는", "및", "때", "더", "좀", "잘", "또", "우리", "저희", "나", "내",
      "제", "있나요", "있어", "있었나요", "했나요", "인가요", "인지", "였나요", "했어", "했지"};
  return words;
}

// Particles and 하다-endings, longest first so the longest match wins.
const std::vector<std::string_view>& korean_suffixes() {
  // The lambda sorts the list once, during initialisation, so lookups can rely on the order. New
  // entries may go anywhere in the literal list.
  static const std::vector<std::string_view> suffixes = [] {
    std::vector<std::string_view> s = {
        "에서부터", "으로부터", "했습니다", "하였습니다", "에게서", "한테서", "께서는", "에서는",
        "에서도", "에게는", "으로는", "이라고", "하였다", "했는데", "했었다", "합니다", "했다",
        "했어", "했고", "했던", "했음", "했지", "한다", "하는", "하고", "하기", "해서", "하여",
        "라고", "까지", "부터", "에서", "에게", "한테", "으로", "처럼", "보다", "이랑", "께서",
        "에는", "에도", "와는", "과는", "이나", "이며", "이고", "이다", "랑", "와", "과", "은",
        "는", "이", "가", "을", "를", "의", "에", "로", "도", "만", "한", "할", "함", "해"};
    // Length here is in bytes. "에서는" (9) must come before "는" (3), or "회사에서는" would shed 3 bytes
    // and keep "회사에서" instead of "회사". Two different suffixes of equal length cannot both match
    // one word, so their relative order does not affect the result.
    std::stable_sort(s.begin(), s.end(),
                     [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
    return s;
  }();
  return suffixes;
}

// Keyed by the irregular form, with the base as value. A base is not entered as a key by its own
// row.
const std::unordered_map<std::string_view, std::string_view>& english_irregulars() {
  // base, then its irregular forms
  static const std::unordered_map<std::string_view, std::string_view> forms = [] {
    // The first column must be the base: the loop below maps the later columns to it, so {"write",
    // "wrote", "written"} yields wrote → write and written → write.
    const std::vector<std::vector<std::string_view>> table = {
        {"arise", "arose", "arisen"}, {"awake", "awoke", "awoken"}, {"bear", "bore", "borne"},
        {"beat", "beaten"}, {"become", "became"}, {"begin", "began", "begun"}, {"bend", "bent"},
        {"bite", "bitten"}, {"bleed", "bled"}, {"blow", "blew", "blown"},
        {"break", "broke", "broken"}, {"breed", "bred"}, {"bring", "brought"}, {"build", "built"},
        {"burn", "burnt"}, {"buy", "bought"}, {"catch", "caught"}, {"choose", "chose", "chosen"},
        {"come", "came"}, {"creep", "crept"}, {"deal", "dealt"}, {"dig", "dug"},
        {"draw", "drew", "drawn"}, {"dream", "dreamt"}, {"drink", "drank", "drunk"},
        {"drive", "drove", "driven"}, {"eat", "ate", "eaten"}, {"fall", "fallen"},
        {"feed", "fed"}, {"fight", "fought"}, {"flee", "fled"}, {"fly", "flew", "flown"},
        {"forbid", "forbade", "forbidden"}, {"forget", "forgot", "forgotten"},
        {"forgive", "forgave", "forgiven"}, {"freeze", "froze", "frozen"}, {"get", "got", "gotten"},
        {"give", "gave", "given"}, {"go", "went", "gone"}, {"grow", "grew", "grown"},
        {"hang", "hung"}, {"hear", "heard"}, {"hide", "hid", "hidden"}, {"hold", "held"},
        {"keep", "kept"}, {"kneel", "knelt"}, {"know", "knew", "known"}, {"lead", "led"},
        {"leap", "leapt"}, {"learn", "learnt"}, {"lend", "lent"}, {"lose", "lost"},
        {"make", "made"}, {"mean", "meant"}, {"meet", "met"}, {"pay", "paid"},
        {"ride", "rode", "ridden"}, {"ring", "rang", "rung"}, {"rise", "risen"}, {"run", "ran"},
        {"say", "said"}, {"see", "seen"}, {"seek", "sought"}, {"sell", "sold"}, {"send", "sent"},
        {"shake", "shook", "shaken"}, {"shine", "shone"}, {"shoot", "shot"}, {"show", "shown"},
        {"shrink", "shrank", "shrunk"}, {"sing", "sang", "sung"}, {"sink", "sank", "sunk"},
        {"sit", "sat"}, {"sleep", "slept"}, {"slide", "slid"}, {"speak", "spoke", "spoken"},
        {"spend", "spent"}, {"spin", "spun"}, {"stand", "stood"}, {"steal", "stole", "stolen"},
        {"sting", "stung"}, {"strike", "struck"}, {"swear", "swore", "sworn"},
        {"sweep", "swept"}, {"swim", "swam", "swum"}, {"swing", "swung"},
        {"take", "took", "taken"}, {"teach", "taught"}, {"tear", "tore", "torn"},
        {"tell", "told"}, {"think", "thought"}, {"throw", "threw", "thrown"},
        {"understand", "understood"}, {"wake", "woke", "woken"}, {"wear", "wore", "worn"},
        {"weave", "wove", "woven"}, {"win", "won"}, {"write", "wrote", "written"}};
    std::unordered_map<std::string_view, std::string_view> out;
    // emplace does not overwrite, so a form added to two rows would keep the base of the earlier
    // row. The views outlive the table because they point at the literals, not into the vectors.
    for (const auto& row : table)
      for (size_t i = 1; i < row.size(); ++i) out.emplace(row[i], row[0]);
    return out;
  }();
  return forms;
}

}  // namespace

// An empty result means that the word should be kept as it is; a base form such as "write" gives
// that too.
std::string_view english_irregular_base(std::string_view word) {
  auto it = english_irregulars().find(word);
  return it == english_irregulars().end() ? std::string_view() : it->second;
}

bool is_english_stop_word(std::string_view word) { return english_stop_words().count(word) > 0; }

bool is_korean_stop_word(std::string_view word) { return korean_stop_words().count(word) > 0; }

// The word must consist of precomposed Hangul syllables, because the limit is counted in bytes.
// The caller removes the returned number of bytes from the end.
size_t korean_suffix_length(std::string_view word) {
  // Every Hangul syllable is three bytes in UTF-8: two syllables must remain.
  for (std::string_view s : korean_suffixes()) {
    // The size test comes first because it also keeps the subtraction from wrapping below zero. A
    // long suffix that leaves too little does not end the search: in "집에서는" (12 bytes) "에서는" would
    // need 15, so the loop goes on to "는", which needs 9, and returns 3.
    if (word.size() >= s.size() + 6 && word.substr(word.size() - s.size()) == s) return s.size();
  }
  return 0;
}

}  // namespace zephol
