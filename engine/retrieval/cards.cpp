/*
 * Renders retrieval results in two forms, compact text and JSON. A result delegates to its cards
 * and each card to its stubs, so the layout of each level is decided in one place. The text form
 * shortens long values and leaves out ids, layer, phase, provenance and meta; the JSON form keeps
 * full values and a fixed set of keys.
 */
#include "retrieval/cards.h"

#include <string_view>
#include <utility>

#include "util/text.h"

namespace zephol {
namespace {

constexpr std::pair<std::string_view, const char*> kSigils[] = {
    {"decision", "*"},   {"question", "?"},  {"insight", "^"},  {"blocker", "!"},
    {"concept", "~"},    {"person", "@"},    {"action", ">"},   {"idea", "◉"},
    {"goal", "⊙"},       {"project", "◈"},   {"event", "✦"},    {"resource", "☷"},
    {"hypothesis", "◇"}, {"pattern", "="},   {"commitment", "&"}, {"stake", "$"},
    {"review", "<"},     {"tool", "⚙"},
};

const char* arrow_of(const std::string& direction) {
  if (direction == "parent") return "←";
  if (direction == "neighbor") return "·";
  // Covers "child" and also any direction not named above.
  return "→";
}

}  // namespace

const char* card_sigil(const std::string& type) {
  for (const auto& [t, sigil] : kSigils) {
    if (t == type) return sigil;
  }
  return "·";
}

std::string Stub::to_text() const {
  std::string out = "  ";
  out += arrow_of(direction);
  out += ' ';
  out += rel;
  out += "  ";
  out += target_label;
  out += " [";
  out += target_type;
  out += "] [stub]";
  return out;
}

ojson Stub::to_dict() const {
  ojson out = ojson::object();
  out["rel"] = rel;
  out["target_id"] = target_id;
  out["target_label"] = target_label;
  out["target_type"] = target_type;
  out["direction"] = direction;
  return out;
}

std::string Card::to_text(int field_chars) const {
  std::string out = card_sigil(type);
  out += ' ';
  out += label;
  out += "  (";
  out += type;
  out += ')';
  // An absent source and "vault" mean the same, so neither prints an origin. to_dict writes
  // "vault" for both.
  if (source && *source != "vault") {
    out += "  ·from ";
    out += *source;
  }
  if (!flags.empty()) {
    out += "  [";
    out += join(flags, ", ");
    out += ']';
  }
  // A negative limit is treated as 0, which reduces every non-empty value to the ellipsis; cast
  // directly it would become a huge limit and cut nothing.
  const size_t limit = field_chars < 0 ? 0 : static_cast<size_t>(field_chars);
  for (const auto& [key, value] : fields) {
    out += "\n  ";
    out += key;
    out += ": ";
    // Counted in characters so that multi-byte text is not split. The ellipsis comes on top: with
    // a limit of 200, a value of 201 characters gives 200 plus "…".
    if (utf8_length(value) > limit) {
      out += first_chars(value, limit);
      out += "…";
    } else {
      out += value;
    }
  }
  for (const Stub& stub : stubs) {
    out += '\n';
    out += stub.to_text();
  }
  return out;
}

ojson Card::to_dict() const {
  ojson out = ojson::object();
  out["id"] = id;
  out["label"] = label;
  out["type"] = type;
  out["layer"] = layer;
  ojson f = ojson::object();
  for (const auto& [key, value] : fields) f[key] = value;
  out["fields"] = std::move(f);
  ojson s = ojson::array();
  for (const Stub& stub : stubs) s.push_back(stub.to_dict());
  out["stubs"] = std::move(s);
  out["flags"] = flags;
  if (provenance) {
    ojson p = ojson::object();
    p["commit"] = provenance->commit;
    p["author"] = provenance->author;
    p["time"] = provenance->time;
    out["provenance"] = std::move(p);
  } else {
    // The key stays present as null, so readers need not test whether it exists.
    out["provenance"] = nullptr;
  }
  out["source"] = source.value_or("vault");
  out["phase"] = phase;
  return out;
}

std::string RetrievalResult::to_text() const {
  std::string out;
  for (size_t i = 0; i < cards.size(); ++i) {
    if (i) out += "\n\n";
    // Uses the default field limit for each card; callers wanting another must render the cards
    // themselves.
    out += cards[i].to_text();
  }
  return out;
}

ojson RetrievalResult::to_dict() const {
  ojson out = ojson::object();
  ojson list = ojson::array();
  for (const Card& card : cards) list.push_back(card.to_dict());
  out["cards"] = std::move(list);
  out["meta"] = meta;
  return out;
}

}  // namespace zephol
