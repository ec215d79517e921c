/*
 * Pins the exact text and JSON forms of cards, stubs and retrieval results, then the phase
 * functions: classification, the weight multiplier and date reading. Card tests compare whole
 * strings, so a changed space, sigil or key order fails them. Phase tests are mostly tables of
 * inputs and expected answers, worked through in one loop. They pass a fixed instant as the
 * current time, so the expected weights do not depend on when the tests run.
 */
#include "retrieval/cards.h"

#include <gtest/gtest.h>

#include <cmath>

#include "retrieval/phases.h"

namespace zephol {
namespace {

// Leaves source and provenance unset on purpose: the text test then expects no origin note in the
// head line, and the JSON test expects the defaults "vault" and null.
Card pricing_card() {
  Card c;
  c.id = "pricing_v2";
  c.label = "Pricing V2";
  c.type = "decision";
  c.layer = "knowing";
  c.fields.insert_or_assign("rationale", "per-space price");
  // The stub's values go in by position: relation, target id, target label, target type,
  // direction. Reordering the struct's members would silently swap these strings, since all five
  // are text.
  c.stubs.push_back({"derived-from", "per_seat_punitive", "Per Seat Punitive", "decision", "parent"});
  c.flags = {"contradicted"};
  c.phase = "event";
  return c;
}

TEST(CardText, MatchesTheDocumentedExample) {
  EXPECT_EQ(pricing_card().to_text(),
            "* Pricing V2  (decision)  [contradicted]\n"
            "  rationale: per-space price\n"
            "  ← derived-from  Per Seat Punitive [decision] [stub]");
}

// A type without a sigil of its own falls back to "·", and so does "Decision" because of its
// capital letter. The origin note appears for "team" but not for an absent source or for "vault".
// Several flags share one pair of brackets, joined by a comma and a space.
TEST(CardText, HeadLineVariants) {
  struct Case {
    std::string type;
    std::optional<std::string> source;
    std::vector<std::string> flags;
    std::string head;
  };
  const std::vector<Case> cases = {
      {"milestone", std::nullopt, {}, "· X  (milestone)"},
      {"Decision", std::nullopt, {}, "· X  (Decision)"},  // the sigil lookup is exact
      {"hypothesis", std::nullopt, {}, "◇ X  (hypothesis)"},
      {"tool", std::string("vault"), {}, "⚙ X  (tool)"},
      {"question", std::string("team"), {"open", "superseded"},
       "? X  (question)  ·from team  [open, superseded]"},
  };
  for (const Case& c : cases) {
    Card card;
    card.label = "X";
    card.type = c.type;
    card.source = c.source;
    card.flags = c.flags;
    EXPECT_EQ(card.to_text(), c.head) << c.type;
  }
}

// The default limit is 200 characters, not bytes. Exactly 200 pass uncut, while 201 become 200
// plus an ellipsis. Each Hangul syllable here takes three bytes in UTF-8, so a cut at 200 bytes
// would land inside the 67th syllable and break it. A newline within a value is kept as it is.
TEST(CardText, CutsLongFieldValuesByCharacters) {
  Card card;
  card.label = "X";
  card.type = "idea";
  card.fields.insert_or_assign("a", std::string(200, 'a'));
  card.fields.insert_or_assign("b", std::string(201, 'b'));
  std::string korean;
  for (int i = 0; i < 201; ++i) korean += "가";
  card.fields.insert_or_assign("c", korean);
  card.fields.insert_or_assign("d", "line one\nline two");
  std::string cut_korean;
  for (int i = 0; i < 200; ++i) cut_korean += "가";
  EXPECT_EQ(card.to_text(), "◉ X  (idea)\n  a: " + std::string(200, 'a') + "\n  b: " +
                                std::string(200, 'b') + "…\n  c: " + cut_korean +
                                "…\n  d: line one\nline two");
  // The argument replaces the default limit and applies to each field value separately; the label
  // and type stay whole.
  EXPECT_EQ(card.to_text(3), "◉ X  (idea)\n  a: aaa…\n  b: bbb…\n  c: 가가가…\n  d: lin…");
}

// A direction that is none of the known words, such as "sideways", is drawn with the child's
// arrow. The target's label and type are printed, but its id "l" is not.
TEST(CardText, StubArrowsByDirection) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"parent", "  ← r  L [t] [stub]"},
      {"child", "  → r  L [t] [stub]"},
      {"neighbor", "  · r  L [t] [stub]"},
      {"sideways", "  → r  L [t] [stub]"},
  };
  for (const auto& [direction, text] : cases) {
    EXPECT_EQ((Stub{"r", "l", "L", "t", direction}.to_text()), text);
  }
}

// Compares the serialized string rather than parsed values, so the order of the keys is part of
// what is checked. An absent provenance must still appear as null and an unset source as "vault".
TEST(CardJson, KeysInOrderWithDefaults) {
  Card c = pricing_card();
  EXPECT_EQ(dump_compact(c.to_dict()),
            R"({"id":"pricing_v2","label":"Pricing V2","type":"decision","layer":"knowing",)"
            R"("fields":{"rationale":"per-space price"},"stubs":[{"rel":"derived-from",)"
            R"("target_id":"per_seat_punitive","target_label":"Per Seat Punitive",)"
            R"("target_type":"decision","direction":"parent"}],"flags":["contradicted"],)"
            R"("provenance":null,"source":"vault","phase":"event"})");
  c.provenance = Provenance{"abcd1234", "Ana", "2025-03-02T09:15:00+00:00"};
  c.source = "team";
  ojson d = c.to_dict();
  EXPECT_EQ(dump_compact(d["provenance"]),
            R"({"commit":"abcd1234","author":"Ana","time":"2025-03-02T09:15:00+00:00"})");
  EXPECT_EQ(d["source"], "team");
}

// An empty result gives an empty string, yet its JSON keeps both keys, with an empty array and an
// empty object instead of null. Cards are separated by one blank line, with no newline after the
// last.
TEST(RetrievalResultForms, EmptyAndJoined) {
  RetrievalResult empty;
  EXPECT_EQ(empty.to_text(), "");
  EXPECT_EQ(dump_compact(empty.to_dict()), R"({"cards":[],"meta":{}})");

  RetrievalResult two;
  Card a;
  a.label = "A";
  a.type = "person";
  Card b;
  b.label = "B";
  b.type = "event";
  two.cards = {a, b};
  two.meta["op"] = "find";
  EXPECT_EQ(two.to_text(), "@ A  (person)\n\n✦ B  (event)");
  EXPECT_EQ(two.to_dict()["cards"].size(), 2u);
  EXPECT_EQ(two.to_dict()["meta"]["op"], "find");
}

// ----- phases -------------------------------------------------------------------------------

OrderedMap<std::string> fields(std::initializer_list<std::pair<std::string, std::string>> kv) {
  OrderedMap<std::string> m;
  for (const auto& [k, v] : kv) m.insert_or_assign(k, v);
  return m;
}

constexpr double kNow = 1735689600;  // 2025-01-01T00:00:00Z
constexpr double kDay = 86400;

// Takes fractional days, but the cast drops part seconds: 0.0001 days is 8.64 seconds and comes
// out as kNow plus 8 seconds. The text is always formatted in UTC, to match the "Z" at its end.
std::string iso_days_from_now(double days) {
  std::time_t t = static_cast<std::time_t>(kNow + days * kDay);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
  return buf;
}

// The rows show which evidence wins: a readable date first, then a known volatility word, then a
// confidence below 0.5, and last the type. Evidence that cannot be used falls through to the next
// kind, so "May 2024" leaves a question liquid and "sometimes" leaves a decision an event. A
// confidence of exactly 0.5 is not low.
TEST(Phases, ClassifyByFieldsThenType) {
  struct Case {
    std::optional<std::string> type;
    OrderedMap<std::string> f;
    std::string phase;
  };
  const std::vector<Case> cases = {
      {"question", fields({{"valid_from", iso_days_from_now(7)}}), "prospective"},
      {"person", fields({{"valid_until", "2020-01-01"}}), "prospective"},
      {"question", fields({{"valid_from", "May 2024"}}), "liquid"},  // unreadable date
      {"decision", fields({{"volatility", " Stable "}}), "crystalline"},
      {"person", fields({{"volatility", "evolving"}}), "slow-drift"},
      {"person", fields({{"volatility", "volatile"}}), "liquid"},
      {"decision", fields({{"volatility", "sometimes"}}), "event"},
      {"decision", fields({{"confidence", "0.3"}}), "liquid"},
      {"decision", fields({{"confidence", "abc"}}), "event"},
      {"decision", fields({{"confidence", "0.5"}}), "event"},
      {"Company", {}, "crystalline"},
      {"experiment", {}, "event"},
      {"hypothesis", {}, "liquid"},
      {"milestone", {}, "slow-drift"},
      {"action", {}, "decaying"},
      {std::nullopt, {}, "decaying"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify(c.type, c.f), c.phase) << c.type.value_or("<none>");
  }
}

// Confidence c gives 0.4 + 0.6c after clamping to [0, 1], so 0.3 yields 0.58, 1.7 yields 1.0 and
// -2 yields 0.4. A start 7 days ahead gives 1 + 0.5 * 7 / 14 = 1.25, and one 20 days ahead gives
// the flat 0.7. The tolerance absorbs the 8 seconds left in the last row.
TEST(Phases, WeightFactors) {
  // With no timestamps the decay step is skipped, so the prospective rows measure their date
  // factors alone.
  OrderedMap<double> no_ts;
  struct Case {
    std::string phase;
    OrderedMap<std::string> f;
    double expected;
  };
  const std::vector<Case> cases = {
      {"event", fields({{"confidence", "0.3"}}), 0.58},
      {"event", fields({{"confidence", "abc"}}), 1.0},
      {"event", fields({{"confidence", "1.7"}}), 1.0},
      {"event", fields({{"confidence", "-2"}}), 0.4},
      {"prospective", fields({{"valid_from", iso_days_from_now(7)}}), 1.25},
      {"prospective", fields({{"valid_from", iso_days_from_now(20)}}), 0.7},
      {"prospective", fields({{"valid_until", "2024-12-01"}}), 0.3},
      {"prospective", fields({{"valid_until", "2025-02-01"}}), 1.0},
      {"prospective", fields({{"valid_from", iso_days_from_now(0.0001)}}), 1.5},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(weight(c.phase, c.f, no_ts, kNow), c.expected, 1e-3) << c.phase;
  }
}

// An age equal to the phase's time constant gives exp(-1): 30 days for decaying, 180 for
// slow-drift. At 300 days exp(-10) falls under the floor, hence 0.05. A timestamp of 0 means
// undated, and if all are 0 nothing decays. Crystalline and event ignore even very old timestamps.
TEST(Phases, DecayUsesTheNewestFieldTimestamp) {
  OrderedMap<std::string> f = fields({{"a", "x"}, {"b", "y"}});
  auto ts = [](double a, double b) {
    OrderedMap<double> m;
    m.insert_or_assign("a", a);
    m.insert_or_assign("b", b);
    return m;
  };
  EXPECT_NEAR(weight("decaying", f, ts(0, kNow - 30 * kDay), kNow), std::exp(-1.0), 1e-9);
  EXPECT_NEAR(weight("decaying", f, ts(kNow - 300 * kDay, kNow - 400 * kDay), kNow), 0.05, 1e-12);
  EXPECT_NEAR(weight("slow-drift", f, ts(kNow - 180 * kDay, 0), kNow), std::exp(-1.0), 1e-9);
  EXPECT_EQ(weight("decaying", f, ts(0, 0), kNow), 1.0);
  EXPECT_EQ(weight("decaying", f, OrderedMap<double>{}, kNow), 1.0);
  EXPECT_EQ(weight("crystalline", f, ts(1, 1), kNow), 1.0);
  EXPECT_EQ(weight("event", f, ts(1, 1), kNow), 1.0);
  EXPECT_EQ(weight("decaying", f, ts(kNow + kDay, 0), kNow), 1.0);  // future counts as now
}

// Offsets are taken off to reach UTC: 10:00 at +02:00 is 08:00, or 28800 seconds, and 10:00 at
// -0100 is 11:00, or 39600. Unreadable text after a space or "T" falls back to the date alone. A
// day that does not exist, such as February 30, is refused and not rolled into March.
TEST(Phases, ReadInstant) {
  const double may1 = 1714521600;  // 2024-05-01T00:00:00Z
  struct Case {
    std::string text;
    std::optional<double> seconds;
  };
  const std::vector<Case> cases = {
      {"2024-05-01", may1},
      {" 2024-05-01 10:00 ", may1 + 36000},
      {"2024-05-01T10:00:00Z", may1 + 36000},
      {"2024-05-01T10:00:00+02:00", may1 + 28800},
      {"2024-05-01T10:00:00.5-0100", may1 + 39600.5},
      {"2024-05-01 (approx)", may1},
      {"2024-05-01Tlater", may1},
      {"May 2024", std::nullopt},
      {"2024-02-30", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = read_instant(c.text);
    // ASSERT rather than EXPECT, because a mismatch must end the test before the optionals below
    // are dereferenced.
    ASSERT_EQ(got.has_value(), c.seconds.has_value()) << c.text;
    if (got) EXPECT_DOUBLE_EQ(*got, *c.seconds) << c.text;
  }
}

}  // namespace
}  // namespace zephol
