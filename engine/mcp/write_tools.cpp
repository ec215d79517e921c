// The write tools: commit (through its gates, agent_commit.h) and rename.
#include "mcp/agent_commit.h"
#include "mcp/result_schema.h"
#include "mcp/tool_schema.h"
#include "mcp/tool_table.h"

namespace zephol::mcp {

// Each slot gets a definition for clients, an output schema added to it afterwards, and a handler
// that passes the request on. uses_space is not set here, so it keeps its default of true:
// run_tool settles the space before the handler runs and answers the "No active Space" error
// itself when there is none. Called that way, neither handler sees an empty space_id.
std::vector<Tool> write_tools() {
  // The JSON library turns a braced list into an object only when each element is a pair that
  // starts with a string; otherwise it becomes an array. Keep the pairs whole when adding a key.
  // The schema names role and target but marks neither as required, so a client's schema check
  // lets through an item that lacks one.
  ojson parent_item{{"type", "object"},
                    {"properties", ojson{{"role", string_schema()}, {"target", string_schema()}}}};
  // Describes an argument such as [{"role": "closes", "target": "Which tokenizer?"}]: a list, so
  // that one commit can attach to several parents at once.
  ojson parents{{"type", "array"}, {"items", parent_item}};
  // Both slots exist from the start and are filled by index. A third tool needs a larger count
  // here as well as its own block below; a slot left unfilled would be handed on with a null
  // definition and an empty handler.
  std::vector<Tool> tools(2);
  tools[0].definition = tool_definition(
      "commit", "Remember this", 
      R"ZD(Record knowledge into ZEPHOL as a STRUCTURED commit — the server serializes canonical ZMD for you, so you never hand-write brackets or sigils.

WRITE FOR A HUMAN READER (this shows up in the user's dashboard):
  • Entity names must be SELF-EXPLANATORY in plain language — never bare
    codenames or internal jargon. Bad: "Fork 2", "Tier 1". Good:
    "Fork 2 — drop quantization, keep priority gating". A stranger should
    grasp it without context.
  • A PROJECT's fields.status must be ONE canonical word: proposal | active
    | paused | shipped | archived. Put any nuance ('Tier 1 done, entering
    Tier 2') in fields.note or the body — NOT in status.

NAMING PROTOCOL (new project/goal — the NAME BELONGS TO THE USER):
  • NEVER invent or auto-derive a container's name from conversation flow.
    Korean agglutination WILL burn you: in '융기프로 하자' the trailing '로'
    is a particle — the project is '융기프' (=융합기초프로젝트), NOT '융기프로'.
  • Before creating a NEW project/goal, ASK in conversation — propose it
    ('이거 프로젝트로 만들까요? 어떤 이름으로 부를까요?') and use the user's
    EXACT wording as the name. Then commit with name_confirmed=true.
  • The engine REJECTS a new project/goal without name_confirmed=true, or
    without one sentence of content (body, or fields.what/why) — a name+links
    shell tells a future reader (human or AI) NOTHING.

PROJECT vs GOAL (type matters — they render very differently):
  • type=project — an ongoing body of WORK with steps ("AI ethics talk",
    "PCR research", "final-exam prep"). This is the default container; almost
    everything a user is 'working on' is a project.
  • type=goal — a specific TARGET/outcome INSIDE a project (its North Star or
    a milestone). Always set endeavor=<the project> so it nests, not floats.
  • Only use a STANDALONE goal (no endeavor) when there is genuinely no project
    yet. Don't default to goal for things that are really projects.

Fields:
  entity   (required) — canonical entity name (call resolve() first!)
  type                — person/org/project/event/tool/resource (subject)
                        OR decision/insight/question/idea/hypothesis/
                        blocker/goal/… (knowing). Determines the layer.
  endeavor (IMPORTANT) — the project or goal this thought belongs to
                        (e.g. "Mamba-Optimized Grammar"). The server links
                        the commit to it so it lands in THAT project's
                        history — not in an orphaned 'unfiled' pile. Set it
                        on EVERY decision/insight/question/goal you record
                        while working on a project. Pivots stay under the
                        same endeavor (use supersedes, below).
  fields  {k:v}       — rationale/context/confidence/status/deadline/…
  parents [{role,target}] — extra DAG links beyond the endeavor:
                        derived-from | supports | raises | closes | supersedes.
                        A PIVOT = a new decision with supersedes→the old
                        direction (keep both under the same endeavor).
                        ONLY these 6 roles (+ goal-of/milestone-of/part-of…)
                        attach a thought. Freeform labels (uses, leads, …) are
                        associations only — they do NOT file it.
  THE ENGINE REJECTS any decision/insight/question/goal/milestone/task with
  no endeavor and no canonical parent — it would float with no place in any
  project. So set endeavor on essentially every knowing/aspect commit.
  body                — plain-language prose of what changed.

PLAN STEPS (the project kanban):
  To build/advance a project's plan, commit type=milestone | deliverable
  | task with endeavor set — each becomes a kanban card under that project.
  fields.status drives the board lane (canonical values):
      'todo'         → To do        (also: planned/backlog)
      'in progress'  → In progress  (also: doing/wip/review)
      'done'         → Done         (also: complete/shipped/delivered)
  ADVANCING a step = commit it AGAIN with the new fields.status. Status is
  a Fact (the step's current state); every change you commit is appended to
  the project's History — the development trail. Move the user's work along
  the board on their behalf as it actually progresses.
  ONLY concrete WORK goes on the board (run X / write Y / analyze Z). A
  decision/insight/question is reasoning, NOT a task — never commit those as
  task/milestone. When you capture a work session, ALSO record the concrete
  NEXT ACTION(S) as task(s) with status 'todo' so the board shows what's next
  — that's what makes the kanban genuinely useful (lab/team style).

When a knowing entity is unattached, the engine REJECTS it and names the LIKELY PARENTS it found (so you attach the TRUE causal edge — closes/derived-from/supersedes — not just file it under a project). If it genuinely belongs to nothing yet, pass standalone=true. Even when filed under a project, the receipt may suggest a prior thought to connect — that's what builds the reasoning chain recall_why walks.

RESULT PROTOCOL — READ THE RESULT, THEN RESOLVE:
  The result is a CONTRACT, not chatter — ALWAYS read it before you reply.
  • [committed] / [updated] / [auto-unified] → it LANDED. Tell the user
    what was recorded, and act on any [grow]/[context] nudge on a later turn.
  • [GATED:...] → it was NOT committed. Parse the gate and CALL commit
    AGAIN with the fix — the result prints the exact JSON arg shape:
      [GATED:needs_parent]       → add parents=[{role,target}] (a TRUE causal
          edge: closes / derived-from / supersedes), or endeavor="<project>",
          or standalone=true (only if it genuinely roots nothing).
      [GATED:possible_duplicate] → entity="<the existing name>" to UPDATE it,
          or confirm_new=true only if it is genuinely distinct.
      [GATED:needs_user_naming]  → ASK the user for the name, then re-commit
          with name_confirmed=true + body="one sentence of what this is".
  Every GATED capture is ALSO saved to the user's pending inbox (never lost)
  — but resolving it inline lands it cleanly, with no manual repair needed.)ZD", false,
      {{"entity", string_schema(), nullptr, true},
       {"type", string_schema()},
       {"endeavor", string_schema(),
        "Owning project/goal — links this thought into that endeavor's history."},
       {"fields", ojson{{"type", "object"}}},
       {"parents", parents},
       {"body", string_schema()},
       {"confirm_new", boolean_schema(),
        "Set true ONLY after the engine flags a near-duplicate and you've confirmed this is a "
        "genuinely distinct, new entity."},
       {"name_confirmed", boolean_schema(),
        "For NEW project/goal entities: set true ONLY when the user explicitly stated or "
        "approved this exact name in conversation. Names belong to the user — ask before "
        "creating."},
       {"standalone", boolean_schema(),
        "Set true ONLY for a genuine ROOT thought that belongs to no project and descends from "
        "nothing yet. Bypasses the orphan gate. Do NOT use it to skip attaching a thought that "
        "really does have a parent — attach the real edge instead."}});
  // Declaring an output schema binds the tool to return structured content that follows it, so a
  // field added to or dropped from the receipt has to change in this schema too. An answer that
  // begins with "[ERROR]" is the exception: call_tool removes its structured content.
  tools[0].definition["outputSchema"] = commit_receipt_schema();
  // The lambda captures nothing and the request only holds references to the caller's arguments,
  // space id and session, so nothing from r may be kept beyond the call. An exception may leave
  // the handler, since run_tool turns it into error text. call_tool flags only text that begins
  // with "[ERROR]", so an answer that begins with "[GATED:" reaches the client as an ordinary
  // result, to be read and acted on.
  tools[0].handler = [](const ToolRequest& r) { return run_commit(r.args, r.space_id, r.session); };
  // The text sends the client here instead of to commit for a changed name, because a commit under
  // the new name would start a second entity with a separate history. Both properties carry the
  // trailing true: the current name finds the entity and the new one replaces what is displayed.
  tools[1].definition = tool_definition("rename", "Rename entity", 
      R"ZD(Reframe/rename an existing entity (e.g. a project that pivoted) WITHOUT losing its history. Keeps the SAME identity and every link — only the displayed name changes.

ALWAYS use this when something is renamed or reframed — never commit a new entity for the same thing, or you'll split its history into a disconnected node.

  entity (required) — the CURRENT name (call resolve() if unsure)
  to     (required) — the new display name)ZD", false,
                                        {{"entity", string_schema(), nullptr, true},
                                         {"to", string_schema(), nullptr, true}});
  // Set on the finished definition, as for commit; the receipt has its own schema, so the two can
  // change independently.
  tools[1].definition["outputSchema"] = rename_receipt_schema();
  tools[1].handler = [](const ToolRequest& r) { return run_rename(r.args, r.space_id, r.session); };
  return tools;
}

}  // namespace zephol::mcp
