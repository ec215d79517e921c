// The answers of every retrieval operation: Card (one entity in compact form), Stub (one
// unloaded link the reader may follow next) and RetrievalResult (cards plus a measurement
// record), each with its text form (read by AI tools) and its JSON form (read by the
// desktop interface).
//
// Cards are plain values: each owns its fields, stubs and flags, and callers (workspace,
// briefing composer) may change a card in place after it was built.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/json.h"
#include "zmd/ordered_map.h"

namespace zephol {

struct Stub {
  std::string rel;           // reasoning role or edge label
  std::string target_id;     // normalised id of the other end
  std::string target_label;  // its display name, or its id when no entity has that id
  std::string target_type;   // its type, or "entity"
  std::string direction;     // "parent", "child" or "neighbor"

  // "  ← derived-from  Label [type] [stub]" (with its two leading spaces).
  std::string to_text() const;
  ojson to_dict() const;
  bool operator==(const Stub&) const = default;
};

// The commit that last wrote an entity; filled by callers from the space's history.
struct Provenance {
  std::string commit;
  std::string author;
  std::string time;
  bool operator==(const Provenance&) const = default;
};

struct Card {
  std::string id;
  std::string label;
  std::string type;
  std::string layer;
  OrderedMap<std::string> fields;
  std::vector<Stub> stubs;
  std::optional<Provenance> provenance;
  std::vector<std::string> flags;  // subset of open, contradicted, superseded, in that order
  std::optional<std::string> source;  // absent: the user's own space
  std::string phase;

  static constexpr int kDefaultFieldChars = 200;

  // The card's text form; field values longer than `field_chars` characters are cut.
  std::string to_text(int field_chars = kDefaultFieldChars) const;
  // Keys: id, label, type, layer, fields, stubs, flags, provenance, source, phase.
  ojson to_dict() const;
};

struct RetrievalResult {
  std::vector<Card> cards;
  ojson meta = ojson::object();

  // The cards' text forms joined by one empty line; "" without cards.
  std::string to_text() const;
  // {"cards": [...], "meta": {...}}.
  ojson to_dict() const;
};

// The one-character sigil that starts a card's text form ("·" for types without one).
const char* card_sigil(const std::string& type);

}  // namespace zephol
