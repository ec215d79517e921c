// The read tools: recall, find, recall_facts, recall_why, recall_open, recall_conflicts,
// expand, query and resolve. They answer from the space's cached retriever (read_tools.h).
#include "mcp/read_tools.h"
#include "mcp/result_schema.h"
#include "mcp/tool_schema.h"
#include "mcp/tool_table.h"
#include "util/text.h"

namespace zephol::mcp {

namespace {

// Lets a caller send either one string or a list for the same argument: "decision" gives a vector
// of one, ["decision", "question"] a vector of two, in the order sent. An absent or null argument
// gives an empty vector, and the callers below store that as it is.
std::vector<std::string> list_arg(const ojson& args, const char* key) {
  std::vector<std::string> out;
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return out;
  if (it->is_array()) {
    // A non-string element is kept as its compact JSON text, so ["a", 3] gives "a" and "3". Asking
    // the JSON library for a string on a number would throw instead and fail the whole query.
    for (const auto& v : *it) out.push_back(v.is_string() ? v.get<std::string>() : dump_compact(v));
  } else {
    std::string v = text_arg(args, key);
    // An empty single value adds nothing, so {"type": ""} gives the same empty vector as leaving
    // the argument out.
    if (!v.empty()) out.push_back(v);
  }
  return out;
}

// Turns the arguments of the query tool into the filter that Retriever::match takes. For
// type='question', flags=['open'] it holds type ["question"], flags ["open"], empty role and
// target_type, and limit 200, while layer and in_endeavor stay as MatchQuery initialises them.
MatchQuery match_query(const ojson& args) {
  MatchQuery mq;
  mq.type = list_arg(args, "type");
  // Assigned only when there is text, so an empty layer leaves the field at its initial value
  // instead of becoming a filter on the empty string.
  if (std::string layer = text_arg(args, "layer"); !layer.empty()) mq.layer = layer;
  mq.flags = list_arg(args, "flags");
  mq.role = list_arg(args, "role");
  mq.target_type = list_arg(args, "target_type");
  // The project name goes through norm like the entity arguments of the other tools; type, flags,
  // role and target_type are passed on as the caller wrote them.
  if (std::string e = text_arg(args, "in_endeavor"); !e.empty()) mq.in_endeavor = norm(e);
  mq.limit = static_cast<int>(int_arg(args, "limit", 200));
  return mq;
}

// A read tool: its definition and the read it makes. Its structured content is the
// cards; `with_query` adds the query argument to it (recall, find).
Tool read_tool(ojson definition, bool reports_progress,
               std::function<ReadAnswer(const Retriever&, const ojson&)> read,
               bool with_query = false) {
  Tool t;
  t.definition = std::move(definition);
  // Set after the definition has been moved in, so this schema replaces any outputSchema the
  // definition brought. It describes the structured content that answer_read builds, and the two
  // must change together.
  t.definition["outputSchema"] = cards_result_schema();
  t.reports_progress = reports_progress;
  // The handler outlives this function, so it owns `read` by move and with_query by value. The
  // inner lambda can capture by reference because the request and `read` both last for the whole
  // handler call; it adapts the two-argument read to the one-argument form answer_read expects.
  t.handler = [read = std::move(read), with_query](const ToolRequest& r) {
    ToolResult answer = answer_read(
        r.space_id, [&](const Retriever& retriever) { return read(retriever, r.args); },
        r.structured);
    // Added after rendering, because answer_read never receives the arguments. Without structured
    // content the answer is text only, so nothing is added then.
    if (with_query && r.structured) answer.structured["query"] = text_arg(r.args, "query");
    return answer;
  };
  return t;
}

}  // namespace

// Builds the table anew on each call and returns it by value. The kind string in each ReadAnswer
// selects the briefing's shape: "why", "open" and "conflicts" have their own, while "find" and
// "facts" are rendered as plain lists.
std::vector<Tool> recall_tools() {
  std::vector<Tool> tools;
  // The one card tool whose kind is not fixed here: route_recall picks it from the query text, so
  // the same tool can answer with an "open" or a "why" briefing.
  tools.push_back(read_tool(
      tool_definition("recall", "Recall memory", 
                      R"ZD(Navigate the user's ZEPHOL memory. Call this at the START of a conversation to ground yourself, and whenever you need context.

Routes automatically by query:
  • 'why did we …' / '왜'  → reasoning (Why?) chain for the best match
  • 'blockers' / 'open' / 'stuck' / '막힌'  → open questions + active blockers
  • 'conflict' / '모순'  → contradictions in active memory
  • empty query  → what's currently open
  • anything else  → entity search (entry Cards)

Returns Cards: a compact node + ranked typed link [stub]s you can expand() only if you still lack that context. Retrieval is navigation, not a dump — token cost is bounded per hop.)ZD", true,
                      {{"query", string_schema(), "natural-language query", true}}),
      true, [](const Retriever& r, const ojson& args) { return route_recall(r, text_arg(args, "query")); },
      true));
  tools.push_back(read_tool(
      tool_definition("find", "Find entities", 
                      R"ZD(Entry search — the only fuzzy step. Returns up to k entry Cards matching a query. Use this to get an entity id, then recall_facts / recall_why / expand to navigate from there.)ZD", true,
                      {{"query", string_schema(), nullptr, true},
                       {"k", integer_schema(), "max results (default 5)"}}),
      true, [](const Retriever& r, const ojson& args) {
        // The query is handed to the search as free text, without the norm that the entity
        // arguments of the tools below go through.
        std::string query = text_arg(args, "query");
        return ReadAnswer{"find", r.find(query, static_cast<int>(int_arg(args, "k", 5)))};
      },
      true));
  tools.push_back(read_tool(
      tool_definition("recall_facts", "Recall facts", 
                      R"ZD(Subject layer: an entity Card + its ranked subject neighbors (who/what it relates to). Use for people, orgs, projects, tools — things that exist independent of reasoning.)ZD", true,
                      {{"entity", string_schema(), "entity id or label", true}}),
      false, [](const Retriever& r, const ojson& args) {
        // norm is applied so that a label or an id reaches the retriever in one normalised form;
        // recall_why, recall_conflicts and expand do the same.
        return ReadAnswer{"facts", r.recall_facts(norm(text_arg(args, "entity")))};
      }));
  tools.push_back(read_tool(
      tool_definition("recall_why", "Trace the why", 
                      R"ZD(Knowing DAG: the upstream reasoning chain for a decision / insight / question — anchor first, then its parents (derived-from, supports, raises, closes, supersedes). This is the replayable 'why' behind a conclusion. THE unique ZEPHOL unlock.)ZD", true,
                      {{"entity", string_schema(), "entity id or label", true},
                       {"depth", integer_schema(), "max chain depth (default 6)"}}),
      true, [](const Retriever& r, const ojson& args) {
        // depth bounds how far up the parent chain the read climbs. The default of 6 here is also
        // stated in the schema's description, so a change has to be made in both.
        return ReadAnswer{"why", r.recall_why(norm(text_arg(args, "entity")),
                                              static_cast<int>(int_arg(args, "depth", 6)))};
      }));
  tools.push_back(read_tool(tool_definition("recall_open", "What's open", 
                      R"ZD(What's stuck: open questions + active blockers, most-referenced first.)ZD", true, {}),
                            true, [](const Retriever& r, const ojson&) {
                              // Takes no arguments and makes the same read, with the same kind, as
                              // reading a space resource in resources.cpp.
                              return ReadAnswer{"open", r.recall_open()};
                            }));
  tools.push_back(read_tool(
      tool_definition("recall_conflicts", "Find contradictions", 
                      R"ZD(Surface contradictions in active memory (optionally scoped to one entity).)ZD", true,
                      {{"entity", string_schema(), "(optional) scope to one entity"}}),
      true, [](const Retriever& r, const ojson& args) {
        std::string entity = text_arg(args, "entity");
        // An empty entity must take the overload without an argument, which covers the whole
        // memory; passing norm of an empty string would ask for conflicts of an entity with no
        // name.
        return ReadAnswer{"conflicts",
                          entity.empty() ? r.recall_conflicts() : r.recall_conflicts(norm(entity))};
      }));
  tools.push_back(read_tool(
      tool_definition("expand", "Expand node", 
                      R"ZD(Stub → full Card: every field and every link of one entity. The navigation primitive — call this on a [stub] you decided you need.)ZD", true,
                      {{"entity_id", string_schema(), nullptr, true}}),
      false, [](const Retriever& r, const ojson& args) {
        // Answers with kind "find" because an expanded entity is rendered as a list like a search
        // result, so the composer needs no kind of its own for it.
        return ReadAnswer{"find", r.expand(norm(text_arg(args, "entity_id")))};
      }));
  // The schema restricts each flag to these three words, and the array around it is built by hand.
  // list_arg is looser than the schema and also takes a single string.
  ojson flags_item = enum_schema({"open", "contradicted", "superseded"});
  ojson flags{{"type", "array"}, {"items", flags_item}};
  tools.push_back(read_tool(
      tool_definition(
          "query", "Query memory", 
                      R"ZD(Structured RELATIONAL query over the memory graph — answers precise questions that keyword/semantic search can't, by filtering on type, epistemic state, typed causal/containment edges, and project membership. Use this (not `recall`) whenever the question is about RELATIONSHIPS or STATE, e.g.:
  • decisions that closed a question in a project →
      type='decision', role='closes', target_type='question', in_endeavor='<project>'
  • open questions no decision has resolved → type='question', flags=['open']
  • what a decision superseded → type='decision', role='supersedes', target_type='decision'
  • contradictions in the thinking layer → layer='knowing', flags=['contradicted']
  • everything inside a project → in_endeavor='<project>'
Returns exactly the matching Cards (a set, not a ranked guess). `role` is the AUTHORED direction (X --role--> target_type).)ZD", true,
          {{"type", string_schema(), "entity type, e.g. decision/question/blocker/insight/project/goal"},
           {"layer", enum_schema({"subject", "knowing"}), "(optional) epistemic layer"},
           {"flags", flags, "(optional) require these relational-state flags"},
           {"role", string_schema(),
            "(optional) a typed edge the node authors: "
            "closes/derived-from/supports/raises/supersedes/contradicts/part-of/goal-of"},
           {"target_type", string_schema(), "(optional) the type the `role` edge points at"},
           {"in_endeavor", string_schema(),
            "(optional) scope to a project/goal by name (containment + direct anchor)"},
           {"limit", integer_schema(), "(optional) max results, default 200"}}),
      false, [](const Retriever& r, const ojson& args) {
        // Also kind "find": the matching cards are a set, shown as a list without a special
        // briefing.
        return ReadAnswer{"find", r.match(match_query(args))};
      }));
  // Built by hand instead of through read_tool because it answers how a name matches and returns
  // no cards, so it needs its own output schema and handler.
  Tool resolve;
  resolve.definition = tool_definition("resolve", "Resolve name", 
                      R"ZD(Look up an entity name against existing canonical entities BEFORE writing it, to prevent duplicate/orphan nodes. Returns:
  [exact]   CanonicalName     — reuse this exactly
  [similar] Name1, Name2      — consider reusing one of these
  [new]     Name              — no match; safe to create
ALWAYS call before commit if unsure of an entity's canonical name.)ZD", true,
                                       {{"name", string_schema(), nullptr, true}});
  resolve.definition["outputSchema"] = resolution_schema();
  // Captures nothing: the space and the arguments come with each request, and resolve_answer does
  // the rest.
  resolve.handler = [](const ToolRequest& r) {
    return resolve_answer(r.space_id, r.args);
  };
  tools.push_back(std::move(resolve));
  return tools;
}

}  // namespace zephol::mcp
