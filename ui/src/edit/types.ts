// The type vocabulary every view shares: the built-in type table, the wider label table of
// lists and menus, the thought types the reader knows and the to-do statuses.

export type Layer = "subject" | "knowing";

export interface TypeDef {
  key: string;
  label: string;
  sigil: string;
  color: string;
  layer: Layer;
  description: string;
}

const row = (
  key: string,
  label: string,
  sigil: string,
  color: string,
  layer: Layer,
  description: string,
): TypeDef => ({ key, label, sigil, color, layer, description });

export const BUILTIN_TYPES: TypeDef[] = [
  row("person", "Person", "@", "#3b82f6", "subject", "People, teammates, contacts"),
  row("decision", "Decision", "*", "#8b5cf6", "knowing", "A choice you've already made"),
  row("blocker", "Blocker", "!", "#ef4444", "knowing", "An obstacle in your way"),
  row("action", "Action", ">", "#6366f1", "subject", "Something to do, a unit of execution"),
  row("concept", "Concept", "~", "#a8a29e", "knowing", "An abstract concept or theory"),
  row("question", "Question", "?", "#d946ef", "knowing", "An open question, unresolved"),
  row("goal", "Goal", "⊙", "#0ea5e9", "knowing", "Future intent, target to reach"),
  row("project", "Project", "◈", "#10b981", "subject", "Ongoing work context"),
  row("event", "Event", "✦", "#f59e0b", "subject", "A moment in time, milestone"),
  row("resource", "Resource", "☷", "#06b6d4", "subject", "Document, link, reference"),
  row("tool", "Tool", "⚙", "#64748b", "subject", "Software, system, instrument"),
  row("idea", "Idea", "◉", "#22c55e", "knowing", "A thought, hypothesis, spark"),
  row("feeling", "Feeling", ":", "#fb7185", "knowing", "Emotional state at a moment"),
  row("commitment", "Commitment", "&", "#eab308", "knowing", "Promise to self or other"),
  row("insight", "Insight", "^", "#84cc16", "knowing", "Realization about self or world"),
  row("note", "Note", "✎", "#94a3b8", "knowing", "A quick captured thought"),
  row(
    "todo",
    "To-do",
    "□",
    "#0ea5e9",
    "knowing",
    "A task; carries a status (backlog→done) + optional due",
  ),
  row(
    "hypothesis",
    "Hypothesis",
    "◇",
    "#f59e0b",
    "knowing",
    "A testable claim to confirm or refute",
  ),
  row("pattern", "Pattern", "=", "#14b8a6", "knowing", "Recurring observation"),
  row("stake", "Stake", "$", "#f97316", "knowing", "Wager / prediction with outcome window"),
  row("review", "Review", "<", "#94a3b8", "knowing", "Reflection on a past commit"),
  row("entity", "Other", "·", "#9ca3af", "subject", "Unclassified (default)"),
];

const BY_KEY = new Map(BUILTIN_TYPES.map((t) => [t.key, t]));

/** How a type key no table knows is shown: its key as label, sigil "·", neutral grey. */
export function unknownType(key: string): TypeDef {
  return {
    key,
    label: key || "Other",
    sigil: "·",
    color: "#9ca3af",
    layer: "subject",
    description: "",
  };
}

export function typeDef(key: string | undefined): TypeDef {
  const k = key ?? "";
  return BY_KEY.get(k) ?? unknownType(k);
}

/** "Fact" for the subject layer, "Thinking" for the knowing layer. */
export function layerLabel(layer: Layer): string {
  return layer === "knowing" ? "Thinking" : "Fact";
}

// Lists and menus name types through this wider table; its order is the entity page's
// type menu.
const WIDE_TYPE_LABELS: ReadonlyArray<readonly [string, string]> = [
  ["project", "Project"],
  ["goal", "Goal"],
  ["milestone", "Milestone"],
  ["deliverable", "Deliverable"],
  ["task", "Task"],
  ["requirement", "Requirement"],
  ["decision", "Decision"],
  ["insight", "Insight"],
  ["question", "Question"],
  ["idea", "Idea"],
  ["hypothesis", "Hypothesis"],
  ["blocker", "Blocker"],
  ["note", "Note"],
  ["todo", "To-do"],
  ["concept", "Concept"],
  ["person", "Person"],
  ["org", "Org"],
  ["company", "Company"],
  ["organization", "Org"],
  ["event", "Event"],
  ["tool", "Tool"],
  ["resource", "Resource"],
  ["document", "Document"],
  ["place", "Place"],
  ["group", "Group"],
  ["action", "Action"],
  ["experiment", "Experiment"],
  ["entity", "Item"],
  ["feeling", "Feeling"],
  ["commitment", "Commitment"],
  ["pattern", "Pattern"],
  ["stake", "Stake"],
  ["review", "Review"],
  ["objective", "Objective"],
  ["subtask", "Subtask"],
  ["scope", "Scope"],
];

const WIDE_BY_KEY = new Map(WIDE_TYPE_LABELS);

export const WIDE_TYPE_KEYS: readonly string[] = WIDE_TYPE_LABELS.map(([k]) => k);

/** The list/menu label of a type: "Item" for no type, the key itself when unknown. */
export function typeLabel(key: string | undefined): string {
  if (!key) return "Item";
  return WIDE_BY_KEY.get(key) ?? key;
}

/** The thought types the reader knows, in the order the capture dialog offers them. */
export const THOUGHT_TYPES = [
  "note",
  "question",
  "decision",
  "todo",
  "hypothesis",
  "insight",
] as const;
export type ThoughtType = (typeof THOUGHT_TYPES)[number];

export function isThoughtType(type: string): type is ThoughtType {
  return (THOUGHT_TYPES as readonly string[]).includes(type);
}

export const TODO_STATUSES = ["backlog", "todo", "doing", "done", "dropped"] as const;
export type TodoStatus = (typeof TODO_STATUSES)[number];

/** The capture dialog offers every status but "dropped"; a new to-do starts as "todo". */
export const CAPTURE_TODO_STATUSES: readonly TodoStatus[] = ["backlog", "todo", "doing", "done"];

export const VISIBILITY_TIERS = ["open", "masked", "secret"] as const;
export type VisibilityTier = (typeof VISIBILITY_TIERS)[number];

/** Schema entities (custom type and edge definitions) are hidden from every view. */
export function isSchemaNode(id: string): boolean {
  return id.startsWith("_type_") || id.startsWith("_edge_");
}
