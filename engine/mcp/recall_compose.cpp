/*
 * Turns a retrieval result and a space's briefing context into the text shown to the reader.
 * render chooses the voice from the space id, prepares the cards' provenance and passes both to
 * one shape function per answer kind, with the plain list for kinds it does not know. The shapes
 * collect lines, use blank strings as section breaks and end in finish, which joins them. An
 * exception on the way drops to a simple text form of the result, so a failing section does not
 * cost the reader the answer.
 */
#include "mcp/recall_compose.h"

#include <algorithm>
#include <limits>
#include <set>

#include "identity/owner_identity.h"
#include "mcp/recall_context.h"
#include "mcp/recall_text.h"
#include "util/text.h"
#include "util/time.h"

namespace zephol::mcp {

namespace {

using namespace briefing;
using Lines = std::vector<std::string>;

// Who the briefing speaks about: the owner, or (for an imported pack) its author in the
// third person.
struct Voice {
  // Set for space ids that start with "soul-"; it switches the sentences from "you" to "they".
  bool soul = false;
  std::string name;   // safe text
  std::string space;  // the space id
};

bool has_flag(const Card& card, const char* flag) {
  return std::find(card.flags.begin(), card.flags.end(), flag) != card.flags.end();
}

bool any_flagged(const std::vector<Card>& cards, const char* flag) {
  return std::any_of(cards.begin(), cards.end(), [&](const Card& c) { return has_flag(c, flag); });
}

// Leaves out empty parts, so callers can list optional pieces without ending up with doubled
// separators.
std::string join_nonempty(const Lines& parts, std::string_view sep) {
  Lines kept;
  for (const std::string& p : parts)
    if (!p.empty()) kept.push_back(p);
  return join(kept, sep);
}

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t' || s.back() == '\r'))
    s.pop_back();
  return s;
}

// Sections close with a blank line for the next one; the trim removes the blank left after the
// last section.
std::string finish(const Lines& lines) { return rtrim(join(lines, "\n")); }

// Changes only ASCII a to z, so a leading digit or the first byte of a multi-byte character stays
// as it is.
std::string upper_first(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// Gives, for example, "◈ Ann · main — 12 commits · 40% woven · synced". Facts that are unknown
// drop out, and with none left the dash goes too. The woven share needs at least one reasoning
// node, as a percentage of nothing would mislead.
std::string header(const Voice& v, const BriefingContext& ctx) {
  Lines bits;
  if (ctx.n() > 0) {
    std::string s = std::to_string(ctx.n()) + " commits";
    if (std::string sp = span(ctx.oldest, ctx.newest); !sp.empty()) s += " over " + sp;
    bits.push_back(s);
  }
  if (ctx.density && ctx.n_knowing > 0) bits.push_back(std::to_string(*ctx.density) + "% woven");
  // Three states: an unset remote says nothing here, while false is stated as solo.
  if (ctx.remote) bits.push_back(*ctx.remote ? "synced" : "solo (no remote)");
  std::string h = "◈ " + v.name + " · " + v.space;
  if (!bits.empty()) h += " — " + join(bits, " · ");
  return h;
}

// Unlike the header, it gives the commit count even at zero and words an unset remote as local.
std::string footer(const Voice& v, const BriefingContext& ctx) {
  Lines parts = {std::to_string(ctx.n()) + " commits", span(ctx.oldest, ctx.newest)};
  if (ctx.density && ctx.n_knowing > 0)
    parts.push_back(std::to_string(*ctx.density) + "% woven (" + std::to_string(ctx.n_knowing) +
                    " reasoning nodes)");
  parts.push_back("◈ " + v.space + (ctx.remote.value_or(false) ? " (synced)" : " (local, not synced)"));
  return "_" + join_nonempty(parts, " · ") + "_";
}

// Empty when the context holds no touch for the label, which callers use to leave out the
// brackets.
std::string touch_age(const BriefingContext& ctx, const std::string& label, int64_t now) {
  const TouchEntry* t = ctx.touch_of(label);
  return t ? age(t->newest, now) : "";
}

// Author, age and the first seven characters of the commit id, whichever are present; empty for a
// card without provenance.
std::string provenance_line(const Card& card, int64_t now) {
  if (!card.provenance) return "";
  const Provenance& p = *card.provenance;
  Lines parts;
  if (!p.author.empty()) parts.push_back(safe_text(p.author, 24));
  if (!p.time.empty()) parts.push_back(age(p.time, now));
  if (!p.commit.empty()) parts.push_back(p.commit.substr(0, 7));
  return join_nonempty(parts, " · ");
}

const char* arrow(const Stub& s) { return s.direction == "parent" ? "←" : "→"; }

// Draws the first links of a card as an aligned column. A relation over 13 characters is cut to 12
// plus an ellipsis, so it fits the 14-cell column: "derived_directly_from" becomes "derived
// dire…".
void edge_lines(Lines& out, const Card& card, size_t limit = 4) {
  for (size_t i = 0; i < card.stubs.size() && i < limit; ++i) {
    const Stub& s = card.stubs[i];
    std::string rel = replace_all(s.rel.empty() ? std::string("·") : s.rel, "_", " ");
    if (utf8_length(rel) > 13) rel = first_chars(rel, 12) + "…";
    out.push_back("   " + std::string(arrow(s)) + " " + pad_cells(rel, 14) +
                  label_text(s.target_label, 40));
  }
}

// Decides which cards count as work in progress. Other cards of the subject layer serve only as a
// fallback in the opening sentence of general_shape.
bool is_endeavor(const Card& c) {
  return c.layer == "subject" && (c.type == "project" || c.type == "goal");
}

// ----- general ---------------------------------------------------------------------------

std::string general_shape(const Voice& v, const RetrievalResult& result, const Retriever& retriever,
                          const BriefingContext& ctx, int64_t now) {
  // Builds the briefing from top to bottom: prose, work, open items, recent moves, graph, footer.
  // Prose, work, moves and graph vanish when they have nothing to show; the open section is always
  // printed, with a wording of its own for the empty case.
  const std::vector<Card>& cards = result.cards;
  Lines out = {header(v, ctx), ""};

  // The prose paragraph.
  Lines sentences;
  // Takes the first endeavor in result order, the retriever's best match. It need not be the one
  // that leads "Working on", which is sorted by last touch.
  const Card* project = nullptr;
  for (const Card& c : cards)
    if (is_endeavor(c)) {
      project = &c;
      break;
    }
  if (project) {
    std::string g = gist(*project, 100);
    std::string s = v.soul ? "This is **" + v.name + "**'s mind — built around **" +
                                 label_text(project->label) + "**"
                           : "You're **" + v.name + "**, building **" + label_text(project->label) + "**";
    s += g.empty() ? "." : " — *\"" + g + "\".*";
    sentences.push_back(s);
  } else {
    for (const Card& c : cards)
      if (c.layer == "subject") {
        sentences.push_back("This space centers on **" + label_text(c.label) + "**.");
        break;
      }
  }
  if (!ctx.decisions.empty()) {
    const Decision& d = ctx.decisions.front();
    std::string a = age(d.when, now);
    // With an age of "yesterday" the sentence opens "Yesterday, you decided"; without an age it
    // falls back to "You recently decided".
    std::string lead = a.empty() ? (v.soul ? "They recently decided" : "You recently decided")
                                 : upper_first(a) + ", " + (v.soul ? "they decided" : "you decided");
    std::string s = lead + " **" + safe_text(d.what, 90) + "**";
    if (std::string why = safe_text(d.why, 110); !why.empty()) s += " — *\"" + why + "\"*";
    sentences.push_back(s + ".");
  }
  std::vector<std::string> whys;
  for (const Decision& d : ctx.decisions) whys.push_back(d.why);
  const std::string through = throughline(whys);
  if (!through.empty())
    sentences.push_back(std::string(v.soul ? "These recent calls" : "Both your recent calls") +
                        " keep circling one word — **" + through +
                        "** — nailing things down so a reset can't move them.");
  // The rule is added only below actual prose, so a briefing without sentences does not open with
  // a bare divider.
  if (!sentences.empty()) {
    out.push_back(join(sentences, " "));
    out.insert(out.end(), {"", "───", ""});
  }

  // Working on.
  std::vector<const Card*> working;
  for (const Card& c : cards)
    if (is_endeavor(c)) working.push_back(&c);
  // No touch entry and an unreadable time both give nullopt, and the sort below treats them alike.
  auto touched = [&](const Card* c) {
    const TouchEntry* t = ctx.touch_of(c->label);
    return t ? parse_time(t->newest) : std::nullopt;
  };
  // Newest touch first, undated cards last. The sort is stable, so undated cards keep the
  // retriever's order among themselves: A undated, B on day 3 and C on day 5 come out as C, B, A.
  std::stable_sort(working.begin(), working.end(), [&](const Card* a, const Card* b) {
    auto ta = touched(a), tb = touched(b);
    if (ta && tb) return *ta > *tb;
    return ta.has_value() && !tb.has_value();
  });
  if (!working.empty()) {
    out.push_back("**Working on**");
    for (size_t i = 0; i < working.size() && i < 3; ++i) {
      const Card& c = *working[i];
      std::string line = "  " + std::string(sigil(c.type)) + " " + label_text(c.label);
      if (std::string g = gist(c, 78); !g.empty()) line += " — " + g;
      // The pointer is null when the card has no status field; the meta text then holds just the
      // age, or nothing.
      const std::string* status = c.fields.find("status");
      std::string meta = join_nonempty(
          {status ? safe_text(*status, 18) : "", touch_age(ctx, c.label, now)}, " · ");
      if (!meta.empty()) line += " (" + meta + ")";
      out.push_back(line);
    }
    out.push_back("");
  }

  // Open / contested.
  out.push_back("**Open / contested**");
  // The open items come from a query of their own, because the cards at hand answer a different
  // question. An exception there is held back so the other sections still appear.
  std::vector<Card> open;
  try {
    open = retriever.recall_open().cards;
  } catch (const std::exception&) {
    open.clear();
  }
  if (!open.empty()) {
    std::string line = "  " + std::to_string(open.size()) + " open — oldest: " +
                       label_text(open.front().label);
    if (std::string a = touch_age(ctx, open.front().label, now); !a.empty()) line += " (" + a + ")";
    out.push_back(line + ".");
  } else {
    std::string line = "  Nothing open — clear head.";
    // The remark on standing decisions is withheld when a card of this result is flagged as
    // contradicted.
    if (!ctx.decisions.empty() && !any_flagged(cards, "contradicted"))
      line += " " + std::to_string(ctx.decisions.size()) + " decisions stand, none contested.";
    out.push_back(line);
  }
  out.push_back("");

  // Recent moves: what the briefing has not already named.
  std::vector<std::string> shown;
  // Remembers a text as already named. Empty keys must stay out: an empty string is contained in
  // every key, so the overlap test below would hide every move.
  auto show = [&](const std::string& text) {
    if (std::string k = nkey(text); !k.empty()) shown.push_back(k);
  };
  for (size_t i = 0; i < ctx.decisions.size() && i < 3; ++i) {
    show(ctx.decisions[i].what);
    if (ctx.decisions[i].card) show(label_text(ctx.decisions[i].card->label));
  }
  for (size_t i = 0; i < working.size() && i < 3; ++i) show(label_text(working[i]->label));
  // Added separately because the sort may have moved this card behind the three that "Working on"
  // prints.
  if (project) show(label_text(project->label));
  Lines moves;
  std::set<std::string> seen;
  for (const CommitRecord& c : ctx.log) {
    // Stops at four moves that were kept; noise, repeats and overlaps do not use up a place.
    if (moves.size() >= 4) break;
    auto [type, raw] = move_of(c);
    if (is_move_noise(type)) continue;
    std::string text = safe_text(raw, 72);
    std::string key = nkey(text);
    if (key.empty() || seen.count(key)) continue;
    // Containment counts in both directions: with "atlas" already named, a move keyed "atlas
    // search" is dropped, and the reverse holds as well. Moves are compared with each other only
    // for equal keys, through seen.
    bool overlaps = std::any_of(shown.begin(), shown.end(), [&](const std::string& s) {
      return key.find(s) != std::string::npos || s.find(key) != std::string::npos;
    });
    if (overlaps) continue;
    seen.insert(key);
    std::string line = "  " + std::string(sigil(type)) + " " + type + " · " + text;
    if (std::string a = age(c.time, now); !a.empty()) line += " · " + a;
    moves.push_back(line);
  }
  if (!moves.empty()) {
    out.push_back("**Recent moves**");
    out.insert(out.end(), moves.begin(), moves.end());
    out.push_back("");
  }

  // The graph around the result.
  if (!cards.empty()) {
    // The code fence keeps the padded columns aligned; in running text the spaces would collapse.
    // At most six cards are drawn, with up to four links each.
    out.push_back("```");
    for (size_t i = 0; i < cards.size() && i < 6; ++i) {
      const Card& c = cards[i];
      // Labels are cut to 22 and padded to 23, which leaves a gap before the gist; with an empty
      // gist rtrim removes the padding.
      out.push_back(rtrim(std::string(sigil(c.type)) + " " + pad_cells(label_text(c.label, 22), 23) +
                          gist(c, 60)));
      edge_lines(out, c);
    }
    out.insert(out.end(), {"```", ""});
  }

  out.push_back(footer(v, ctx));
  return finish(out);
}

// ----- why -------------------------------------------------------------------------------

bool shares_name(const std::string& a, const std::string& b) {
  // Two labels count as the same when their cleaned forms have one non-empty key in common; the
  // full sets need not agree.
  std::set<std::string> ka = name_keys(clean_label(a)), kb = name_keys(clean_label(b));
  for (const std::string& k : ka)
    if (!k.empty() && kb.count(k)) return true;
  return false;
}

std::string why_shape(const Voice& v, const RetrievalResult& result, const BriefingContext& ctx,
                      int64_t now) {
  // Explains the first card only. The others supply details for its links and enter the superseded
  // and contested counts, so the caller must put the card to be traced first.
  const std::vector<Card>& cards = result.cards;
  if (cards.empty()) return finish({header(v, ctx), "", "_No matching thread to trace._"});
  const Card& anchor = cards.front();
  Lines out = {"◈ " + v.name + " · " + v.space + " — tracing the *why* behind **" +
                   label_text(anchor.label) + "**",
               ""};

  // Built in the order of ctx.decisions, so the index that decision_for returns is valid for both
  // lists.
  std::vector<std::string> whats;
  for (const Decision& d : ctx.decisions) whats.push_back(d.what);
  std::optional<size_t> di = decision_for(anchor.label, whats);
  const Decision* decision = di ? &ctx.decisions[*di] : nullptr;
  std::string when = decision ? decision->when : "";
  // A missing decision, or one without a time, falls back to the last touch of the label; if that
  // is missing too, the age sentence is left out.
  if (when.empty())
    if (const TouchEntry* t = ctx.touch_of(anchor.label)) when = t->newest;
  std::string frame = "**Why \"" + label_text(anchor.label, 70) + "\".**";
  if (std::string a = age(when, now); !a.empty())
    frame += v.soul ? " This call was made " + a + "." : " You made this call " + a + ".";
  out.insert(out.end(), {frame, ""});

  // The reason comes from the matching decision first, then from the card's own fields under
  // English or Korean names. Only when both are blank are other fields listed as what it rests on.
  std::string why = decision ? decision->why : "";
  if (trim(why).empty()) why = first_field(anchor, {"rationale", "why", "근거", "이유"});
  if (!trim(why).empty()) {
    out.insert(out.end(), {"> *\"" + safe_text(why, 320) + "\"*", ""});
  } else {
    std::vector<std::pair<std::string, std::string>> rests;
    // Plain descriptions are passed over, since they say what the card is and not what supports
    // it.
    for (auto& [k, val] : gist_fields(anchor))
      if (k != "note" && k != "desc" && k != "description") rests.emplace_back(k, val);
    if (!rests.empty()) {
      out.push_back("It rests on —");
      for (size_t i = 0; i < rests.size() && i < 3; ++i)
        out.push_back("  • **" + replace_all(rests[i].first, "_", " ") + "** — " +
                      safe_text(rests[i].second, 130));
      out.push_back("");
    }
  }

  if (anchor.stubs.empty()) {
    out.insert(out.end(), {"_This is a root thought — nothing upstream yet._", ""});
  } else {
    out.push_back("```");
    std::string anchor_line = std::string(sigil(anchor.type)) + " " + label_text(anchor.label, 48) +
                              "   (" + anchor.type;
    if (std::string a = touch_age(ctx, anchor.label, now); !a.empty()) anchor_line += " · " + a;
    out.push_back(anchor_line + ")");
    for (size_t i = 0; i < anchor.stubs.size() && i < 5; ++i) {
      const Stub& s = anchor.stubs[i];
      out.push_back("   " + relation_verb(s.rel) + "   " + sigil(s.target_type) + " " +
                    label_text(s.target_label, 40));
      // Starts at 1 to pass over the anchor itself. A link finds its card by id or, failing that,
      // by a shared name, and the break keeps it to one card even when later ones match too.
      for (size_t j = 1; j < cards.size(); ++j) {
        if (cards[j].id != s.target_id && !shares_name(cards[j].label, s.target_label)) continue;
        auto fields = gist_fields(cards[j]);
        for (size_t f = 0; f < fields.size() && f < 3; ++f)
          out.push_back(std::string(18, ' ') + fields[f].first + ": " +
                        safe_text(fields[f].second, 54));
        break;
      }
    }
    out.insert(out.end(), {"```", ""});
  }

  std::vector<std::string> whys;
  for (const Decision& d : ctx.decisions) whys.push_back(d.why);
  const std::string through = throughline(whys);
  // The word is worth a remark only when the anchor is itself a decision and there are at least
  // two decisions for it to recur in.
  if (!through.empty() && anchor.type == "decision" && ctx.decisions.size() >= 2)
    out.insert(out.end(), {std::string("The recurring word across ") + (v.soul ? "these" : "your") +
                               " recent decisions is **" + through +
                               "** — every call exists to stop it.",
                           ""});

  const size_t n = ctx.decisions.size();
  // Only a count of one takes the singular: "1 decision stands in main", but "0 decisions stand in
  // main".
  Lines closing = {std::to_string(n) + (n == 1 ? " decision stands in " : " decisions stand in ") +
                   v.space};
  // Both counts cover the cards of this result, not the whole space, and a card with both flags is
  // counted in each.
  const auto superseded = std::count_if(cards.begin(), cards.end(),
                                        [](const Card& c) { return has_flag(c, "superseded"); });
  const auto contested = std::count_if(cards.begin(), cards.end(),
                                       [](const Card& c) { return has_flag(c, "contradicted"); });
  closing.push_back(superseded == 0 && contested == 0
                        ? "neither superseded nor contested"
                        : std::to_string(superseded) + " superseded · " + std::to_string(contested) +
                              " contested");
  // May be empty; join_nonempty then drops it together with its separator.
  closing.push_back(provenance_line(anchor, now));
  out.push_back("_" + join_nonempty(closing, " · ") + "_");
  return finish(out);
}

// ----- open, conflicts, list -------------------------------------------------------------

std::string open_shape(const Voice& v, const RetrievalResult& result, const BriefingContext& ctx,
                       int64_t now) {
  // Prints up to six cards and gives the rest as a number, so eight cards end with "+2 more open".
  const std::vector<Card>& cards = result.cards;
  Lines out = {header(v, ctx), ""};
  if (cards.empty()) {
    std::string line = "**Open** — Nothing open, clear head.";
    if (!ctx.decisions.empty())
      line += " (" + std::to_string(ctx.decisions.size()) + " decisions stand, none contested.)";
    out.push_back(line);
    return finish(out);
  }
  out.push_back("**막힌 것 / Open**");
  for (size_t i = 0; i < cards.size() && i < 6; ++i) {
    const Card& c = cards[i];
    std::string line = "  " + std::string(sigil(c.type)) + " " + label_text(c.label);
    if (std::string g = gist(c, 64); !g.empty()) line += " — " + g;
    std::string meta;
    if (const TouchEntry* t = ctx.touch_of(c.label)) {
      std::string sp = span(t->oldest, t->newest);
      // Three or more touches over a measurable span read as "circled" for that span; otherwise
      // the age of the last touch is given. A card without a touch entry gets no bracket at all.
      meta = t->n >= 3 && !sp.empty() ? "circled " + sp : age(t->newest, now);
    }
    if (!meta.empty()) line += " (" + meta + ")";
    out.push_back(line);
  }
  if (cards.size() > 6) out.push_back("  +" + std::to_string(cards.size() - 6) + " more open");
  return finish(out);
}

std::string conflicts_shape(const Voice& v, const RetrievalResult& result,
                            const BriefingContext& ctx) {
  // Takes no clock value because it prints no ages. Beyond six cards it stops without saying how
  // many remain.
  const std::vector<Card>& cards = result.cards;
  Lines out = {header(v, ctx), ""};
  if (cards.empty()) {
    out.push_back("**충돌 / Conflicts** — No active contradictions. The active set is coherent.");
    return finish(out);
  }
  out.push_back("**In tension / 충돌**");
  for (size_t i = 0; i < cards.size() && i < 6; ++i) {
    std::string line = "  ⚠ " + label_text(cards[i].label);
    if (std::string g = gist(cards[i], 90); !g.empty()) line += " — " + g;
    out.push_back(line);
  }
  return finish(out);
}

std::string list_shape(const Voice& v, const RetrievalResult& result, const BriefingContext& ctx,
                       int64_t now) {
  // The general-purpose shape. Unlike the others it prints every card it is given, so the length
  // depends on how many the caller asked for; only the links are limited, to three per card.
  Lines out = {header(v, ctx), ""};
  if (result.cards.empty()) {
    out.push_back("_No matches._");
    return finish(out);
  }
  for (const Card& c : result.cards) {
    std::string line = std::string(sigil(c.type)) + " " + label_text(c.label) + " (" + c.type + ")";
    if (!c.flags.empty()) line += " [" + join(c.flags, ", ") + "]";
    if (std::string g = gist(c, 88); !g.empty()) line += " — " + g;
    if (std::string p = provenance_line(c, now); !p.empty()) line += "  ·" + p;
    out.push_back(line);
    if (!c.stubs.empty()) {
      Lines links;
      for (size_t i = 0; i < c.stubs.size() && i < 3; ++i) {
        const Stub& s = c.stubs[i];
        links.push_back(std::string(arrow(s)) + " " + replace_all(s.rel, "_", " ") + " " +
                        label_text(s.target_label, 36));
      }
      out.push_back("   " + join(links, "  ·  "));
    }
  }
  return finish(out);
}

// The last resort after a shape has thrown. It catches failures of to_text as well, since an
// exception from here would leave render.
std::string fallback(const std::string& head, const RetrievalResult& result) {
  std::string text;
  try {
    text = result.to_text();
  } catch (...) {
    text.clear();
  }
  return head + "\n\n" + (text.empty() ? "_No matches._" : text);
}

}  // namespace

std::string render(const std::string& kind, RetrievalResult& result, const Retriever& retriever,
                   const MemoryRepository& repo, const UserIdentity& identity,
                   const std::string& space_id, const std::string&) {
  // Builds the context itself for callers that hold none. If that fails, the answer is rendered
  // with an empty context, without history but with its cards. The unnamed last argument is not
  // used.
  BriefingContext ctx;
  try {
    ctx = build_context(repo, retriever, space_id);
  } catch (...) {
    ctx = BriefingContext{};
  }
  return render(kind, result, retriever, ctx, identity, space_id);
}

std::string render(const std::string& kind, RetrievalResult& result, const Retriever& retriever,
                   const BriefingContext& ctx, const UserIdentity& identity,
                   const std::string& space_id) {
  Voice v;
  v.space = space_id;
  // rfind with position 0 can match only at the start, so this is a prefix test. For such a space
  // the name is the rest of the id, "soul-ann" giving "ann", and the user's identity is not
  // consulted.
  v.soul = space_id.rfind("soul-", 0) == 0;
  v.name = safe_text(v.soul ? space_id.substr(5) : (identity.user_name.empty() ? "you" : identity.user_name));

  // A plain heading is set before the try block, so fallback has one to print even if header
  // itself throws.
  std::string head = "◈ " + v.name + " · " + v.space;
  try {
    head = header(v, ctx);
    // Must come before the shapes, because the list and the why answer print the provenance of the
    // cards.
    enrich_provenance(result.cards, ctx);
    // Both conditions are needed: cards without commits, or commits without matching cards, still
    // go to a shape. The language of the welcome follows the script of the name.
    if (ctx.n() == 0 && result.cards.empty()) {
      return head + "\n\n" +
             (has_hangul_syllable(v.name)
                  ? "아직 비어 있어요 — 첫 생각을 남겨보세요."
                  : "Your space is empty — capture a first thought and I'll have something to say back.");
    }
    // Read once and handed down, so all ages in one answer refer to the same moment.
    const int64_t now = now_unix();
    if (kind == "general") return general_shape(v, result, retriever, ctx, now);
    if (kind == "why") return why_shape(v, result, ctx, now);
    if (kind == "open") return open_shape(v, result, ctx, now);
    if (kind == "conflicts") return conflicts_shape(v, result, ctx);
    // Reached by the kinds find and facts, and by any kind not named above.
    return list_shape(v, result, ctx, now);
  } catch (...) {
    return fallback(head, result);
  }
}

}  // namespace zephol::mcp
