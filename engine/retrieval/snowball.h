// Snowball stemming (libstemmer): the only code that calls the libstemmer C API.
//
// Thread-safety: a libstemmer handle keeps per-call state, so each thread holds its own
// handle per language (created on first use, freed when the thread ends); the functions
// below may be called from any thread.
#pragma once

#include <string>
#include <string_view>

namespace zephol {

// Whether libstemmer has an algorithm for `language` (a Snowball name: "english",
// "russian", ...).
bool snowball_has(std::string_view language);

// The stem of a word (already case-folded, UTF-8) in `language`; the word itself when the
// language is unknown.
std::string snowball_stem(std::string_view language, std::string_view word);

}  // namespace zephol
