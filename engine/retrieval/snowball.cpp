/*
 * Stems words through a cache of libstemmer handles. Both public functions go through
 * handle_for(), which creates a handle on the first request for a language and returns the same
 * one afterwards; the map keeps ownership, so callers must not delete it.
 */
#include "retrieval/snowball.h"

#include <libstemmer.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace zephol {
namespace {

struct StemmerDeleter {
  void operator()(sb_stemmer* s) const { sb_stemmer_delete(s); }
};
using StemmerHandle = std::unique_ptr<sb_stemmer, StemmerDeleter>;

// This thread's handle for a language; null when libstemmer does not know it.
sb_stemmer* handle_for(std::string_view language) {
  thread_local std::unordered_map<std::string, StemmerHandle> handles;
  auto it = handles.find(std::string(language));
  if (it == handles.end()) {
    std::string name(language);
    // A null handle is stored too, so an unknown language is tried only once per thread.
    it = handles.emplace(name, StemmerHandle(sb_stemmer_new(name.c_str(), "UTF_8"))).first;
  }
  return it->second.get();
}

}  // namespace

bool snowball_has(std::string_view language) { return handle_for(language) != nullptr; }

std::string snowball_stem(std::string_view language, std::string_view word) {
  sb_stemmer* s = handle_for(language);
  if (!s || word.empty()) return std::string(word);
  const sb_symbol* out = sb_stemmer_stem(s, reinterpret_cast<const sb_symbol*>(word.data()),
                                         static_cast<int>(word.size()));
  if (!out) return std::string(word);  // out of memory: the word unstemmed still matches itself
  // The stem lives in a buffer owned by the handle and overwritten by its next call, so it is
  // copied out here.
  return std::string(reinterpret_cast<const char*>(out),
                     static_cast<size_t>(sb_stemmer_length(s)));
}

}  // namespace zephol
