// The ready-made schema packs a space can adopt: types and edge labels for a field of work.
import type { EdgeCategory, EdgeDef } from "../../edit/schema";
import type { Layer, TypeDef } from "../../edit/types";

export interface SchemaPack {
  id: string;
  title: string;
  tagline: string;
  audience: string;
  types: TypeDef[];
  /** Each label is its key. */
  edges: EdgeDef[];
}

const T = (
  key: string,
  label: string,
  sigil: string,
  color: string,
  layer: Layer,
  description: string,
): TypeDef => ({ key, label, sigil, color, layer, description });

const E = (
  key: string,
  from: string[],
  to: string[],
  category: EdgeCategory,
  description: string,
): EdgeDef => ({ key, label: key, from, to, category, description });

export const IDENTITY_PACK: SchemaPack = {
  id: "identity",
  title: "Identity",
  tagline: "Who you are. People, roles, skills, values — your foundation.",
  audience: "Anyone — start here to give AI a self-portrait",
  types: [
    T("person", "Person", "@", "#d1d5db", "subject", "People in your life"),
    T("role", "Role", "▣", "#60a5fa", "subject", "A role you play (founder, student, parent)"),
    T("skill", "Skill", "✺", "#84cc16", "subject", "Something you can do"),
    T("value", "Value", "♦", "#a78bfa", "knowing", "A principle or belief"),
    T("interest", "Interest", "◉", "#fbbf24", "knowing", "A passion or curiosity"),
    T("place", "Place", "⌂", "#06b6d4", "subject", "A location that matters"),
    T("org", "Organization", "⊞", "#10b981", "subject", "A company, school, group"),
  ],
  edges: [
    E("plays", ["person"], ["role"], "structural", "Person plays this role"),
    E("has_skill", ["person"], ["skill"], "structural", "Person can do this"),
    E("values", ["person"], ["value"], "structural", "Anchor commitment"),
    E("interested_in", ["person"], ["interest"], "structural", "Curiosity, not commitment"),
    E("works_at", ["person"], ["org"], "structural", "Affiliation"),
    E("knows", ["person"], ["person"], "structural", "Known to"),
    E("located_in", ["org", "person"], ["place"], "structural", "Geography"),
  ],
};

const RESEARCHER: SchemaPack = {
  id: "researcher",
  title: "Researcher",
  tagline: "Hypothesis → experiment → finding. Built for AI/ML, biology, math.",
  audience: "PhD students, professors, R&D engineers",
  types: [
    T("hypothesis", "Hypothesis", "?", "#a78bfa", "knowing", "A claim you mean to test"),
    T("finding", "Finding", "✓", "#4ade80", "knowing", "What a result showed"),
    T("paper", "Paper", "§", "#60a5fa", "subject", "A publication, preprint or draft"),
    T("experiment", "Experiment", "⚗", "#f97316", "subject", "A run, study or trial"),
    T("dataset", "Dataset", "▦", "#06b6d4", "subject", "Data you collect or use"),
    T("method", "Method", "⚙", "#9ca3af", "subject", "A technique, model or protocol"),
  ],
  edges: [
    E("tests", ["experiment"], ["hypothesis"], "support", "The experiment puts it to the test"),
    E("supports", ["finding"], ["hypothesis"], "support", "Evidence in favour"),
    E("refutes", ["finding"], ["hypothesis"], "oppose", "Evidence against"),
    E("extends", ["paper", "method"], ["paper", "method"], "cite", "Builds on earlier work"),
    E("contradicts", ["finding", "paper"], ["finding", "paper"], "oppose", "The two disagree"),
    E("uses", ["experiment"], ["dataset", "method"], "structural", "What the run relies on"),
    E("applies", ["method"], ["hypothesis", "paper"], "cite", "Where the method is put to use"),
  ],
};

const ACADEMIC: SchemaPack = {
  id: "academic",
  title: "Academic",
  tagline: "Theorems, proofs, citations. Built for theoretical research.",
  audience: "Math, theoretical CS, philosophy, formal sciences",
  types: [
    T("theorem", "Theorem", "∴", "#10b981", "subject", "A statement that has been proved"),
    T("proof", "Proof", "☑", "#4ade80", "subject", "An argument that settles a statement"),
    T("lemma", "Lemma", "⊢", "#06b6d4", "subject", "A stepping stone towards a theorem"),
    T("conjecture", "Conjecture", "?", "#a78bfa", "knowing", "Believed true, not yet proved"),
    T("definition", "Definition", "≝", "#60a5fa", "subject", "What a term means, exactly"),
    T("paper", "Paper", "§", "#9ca3af", "subject", "A publication or manuscript"),
    T("counterexample", "Counterexample", "⨯", "#f87171", "subject", "A case that breaks a claim"),
  ],
  edges: [
    E("cites", ["paper"], ["paper"], "cite", "Refers to earlier work"),
    E("extends", ["paper", "theorem"], ["paper", "theorem"], "cite", "Generalises or builds on"),
    E("proves", ["proof"], ["theorem", "lemma"], "support", "Establishes the statement"),
    E("depends_on", ["theorem", "proof"], ["lemma", "definition"], "structural", "Needs this"),
    E("defines", ["paper", "definition"], ["definition"], "cite", "Where a term is fixed"),
    E(
      "contradicts",
      ["counterexample", "paper"],
      ["theorem", "conjecture", "paper"],
      "oppose",
      "Shows the claim fails",
    ),
    E("promotes", ["proof"], ["conjecture"], "support", "Turns a conjecture into a result"),
  ],
};

const FOUNDER: SchemaPack = {
  id: "founder",
  title: "Founder",
  tagline: "Decisions, milestones, customers. Track why you chose what you chose.",
  audience: "Startup founders, small team leads",
  types: [
    T("milestone", "Milestone", "◈", "#10b981", "subject", "A point the company means to reach"),
    T("customer", "Customer", "&", "#fbbf24", "subject", "Someone who pays or might"),
    T("competitor", "Competitor", "×", "#f87171", "subject", "Another answer to the same need"),
    T("metric", "Metric", "▴", "#22d3ee", "subject", "A number you watch"),
    T("feature", "Feature", "◉", "#a78bfa", "subject", "Something the product does"),
    T("investor", "Investor", "$", "#84cc16", "subject", "A backer, current or prospective"),
  ],
  edges: [
    E("supersedes", ["decision"], ["decision"], "temporal", "Replaces an earlier decision"),
    E("alternative_to", ["decision"], ["decision"], "correlate", "A road not taken"),
    E("targets", ["milestone"], ["metric"], "structural", "The number that marks it reached"),
    E("requested", ["customer"], ["feature"], "causal", "Asked for by a customer"),
    E("differs_in", ["competitor"], ["feature"], "oppose", "Where they do it differently"),
    E("funded_by", ["feature"], ["investor"], "structural", "Who pays for the work"),
    E("blocks", ["blocker"], ["milestone"], "oppose", "Stands in the way"),
  ],
};

const STOCK: SchemaPack = {
  id: "stock",
  title: "Stock",
  tagline: "Tickers, theses, positions. Think before you trade.",
  audience: "Retail investors, finance students, analysts",
  types: [
    T("ticker", "Ticker", "$", "#10b981", "subject", "A listed company or fund"),
    T("thesis", "Thesis", "?", "#a78bfa", "knowing", "Why you think it will move"),
    T("position", "Position", "◉", "#fbbf24", "subject", "What you hold, and at what price"),
    T("earnings", "Earnings", "✦", "#60a5fa", "subject", "A reported quarter"),
    T("catalyst", "Catalyst", "▲", "#f97316", "subject", "An event that could move the price"),
    T("metric", "Metric", "▴", "#22d3ee", "subject", "A number you track"),
    T("filing", "Filing", "§", "#84cc16", "subject", "A regulatory document"),
    T("macro_event", "Macro Event", "☷", "#f87171", "subject", "A rate move, a shock, a policy"),
  ],
  edges: [
    E("supports", ["thesis"], ["position"], "support", "The reason for holding"),
    E("falsifies", ["catalyst", "earnings"], ["thesis"], "oppose", "Proves the thesis wrong"),
    E("triggers", ["catalyst"], ["ticker", "position"], "causal", "Sets a move in motion"),
    E("affects", ["macro_event"], ["ticker", "thesis"], "causal", "Reaches this from outside"),
    E("supersedes", ["thesis"], ["thesis"], "temporal", "A revised view replaces the old"),
    E("discloses", ["filing"], ["ticker", "metric"], "structural", "Where the number comes from"),
    E("tracks", ["metric"], ["ticker"], "structural", "Measures this company"),
  ],
};

const STUDENT: SchemaPack = {
  id: "student",
  title: "Student",
  tagline: "Concepts, formulas, problem sets. Make AI your study partner.",
  audience: "University students, lifelong learners",
  types: [
    T("topic", "Topic", "◇", "#60a5fa", "subject", "A subject area to learn"),
    T("formula", "Formula", "ƒ", "#a78bfa", "subject", "An equation or rule to remember"),
    T("problem", "Problem", "?", "#fbbf24", "subject", "An exercise to work through"),
    T("exam", "Exam", "◊", "#f87171", "subject", "A test with a date"),
    T("course", "Course", "§", "#10b981", "subject", "A class you take"),
    T("professor", "Professor", "@", "#d1d5db", "subject", "Who teaches it"),
  ],
  edges: [
    E("covers", ["course"], ["topic"], "structural", "Taught in this course"),
    E("requires", ["topic"], ["formula"], "structural", "Needed to understand the topic"),
    E("tested_by", ["topic"], ["exam"], "structural", "Comes up in this exam"),
    E("assigned", ["professor"], ["problem"], "causal", "Set as homework"),
    E("solves", ["formula"], ["problem"], "support", "The tool that cracks it"),
  ],
};

const ECONOMY: SchemaPack = {
  id: "economy",
  title: "Economy",
  tagline: "Indicators, regimes, forecasts. Separable claims about the macro.",
  audience: "Macro analysts, policy researchers, finance students",
  types: [
    T("indicator", "Indicator", "▴", "#22d3ee", "subject", "A published series (CPI, jobs…)"),
    T("forecast", "Forecast", "?", "#a78bfa", "knowing", "A call about where it goes next"),
    T("policy", "Policy", "*", "#f97316", "subject", "A rate, a rule, a programme"),
    T("regime", "Regime", "☷", "#9ca3af", "knowing", "The conditions a claim holds under"),
    T("central_bank", "Central Bank", "⊞", "#10b981", "subject", "A monetary authority"),
    T("macro_event", "Macro Event", "✦", "#fbbf24", "subject", "A shock, a crisis, a turn"),
    T("metric", "Metric", "▾", "#06b6d4", "subject", "A derived number you compute"),
  ],
  edges: [
    E("causes", ["policy", "regime"], ["indicator", "forecast"], "causal", "Drives the change"),
    E("correlates_with", ["indicator"], ["indicator"], "correlate", "Moves together"),
    E("precedes", ["macro_event", "indicator"], ["indicator"], "correlate", "Tends to come first"),
    E("suggests", ["indicator"], ["forecast"], "support", "A reading that backs the call"),
    E("refutes", ["indicator"], ["forecast"], "oppose", "A reading against the call"),
    E(
      "within_regime",
      ["indicator", "forecast"],
      ["regime"],
      "structural",
      "Holds only under this regime",
    ),
    E("issued_by", ["policy"], ["central_bank"], "structural", "Who set the policy"),
    E("tracks", ["metric"], ["indicator"], "structural", "Derived from this series"),
  ],
};

const MILITARY: SchemaPack = {
  id: "military",
  title: "Military",
  tagline: "Observation vs assessment. Sources rated. No mirror-imaging.",
  audience: "Geopolitical analysts, OSINT researchers, defense studies",
  types: [
    T("actor", "Actor", "@", "#d1d5db", "subject", "A state, force or group"),
    T("asset", "Asset", "⊙", "#9ca3af", "subject", "Equipment, a unit, a site"),
    T("operation", "Operation", "▲", "#f97316", "subject", "An action in the field"),
    T("capability", "Capability", "⚙", "#6b7280", "subject", "What an actor is able to do"),
    T("intent_estimate", "Intent", "?", "#a78bfa", "knowing", "What an actor is judged to want"),
    T("observation", "Observation", "✦", "#22d3ee", "subject", "Something seen or reported"),
    T("assessment", "Assessment", "~", "#888888", "knowing", "A judgement drawn from evidence"),
    T("source", "Source", "§", "#10b981", "subject", "Where a report came from, rated"),
  ],
  edges: [
    E("supports", ["observation"], ["assessment"], "support", "Evidence for the judgement"),
    E(
      "does_not_support",
      ["observation"],
      ["assessment"],
      "oppose",
      "Evidence that cuts against it",
    ),
    E("challenges", ["capability"], ["intent_estimate"], "oppose", "Means that do not fit"),
    E("enables", ["capability"], ["operation"], "causal", "Makes the operation possible"),
    E("operates", ["actor"], ["operation"], "structural", "Who carries it out"),
    E("owns", ["actor"], ["asset"], "structural", "Who controls it"),
    E("sourced_from", ["observation"], ["source"], "structural", "Where it was reported"),
    E("corroborates", ["observation"], ["observation"], "support", "An independent match"),
    E(
      "mirrors",
      ["assessment"],
      ["intent_estimate"],
      "oppose",
      "Projects our own logic onto theirs",
    ),
  ],
};

const DETECTIVE: SchemaPack = {
  id: "detective",
  title: "Detective",
  tagline: "Evidence vs inference. Alternatives stay alive. Contradictions visible.",
  audience: "Investigators, security researchers, legal teams, detective fiction",
  types: [
    T("evidence", "Evidence", "§", "#10b981", "subject", "Something found, logged or recorded"),
    T("hypothesis", "Hypothesis", "?", "#a78bfa", "knowing", "A possible account of events"),
    T("suspect", "Suspect", "@", "#f87171", "subject", "A person under consideration"),
    T("alibi", "Alibi", "⊢", "#4ade80", "subject", "A claim of being elsewhere"),
    T("witness", "Witness", "✺", "#84cc16", "subject", "Someone who saw or heard"),
    T("scene", "Scene", "⌂", "#06b6d4", "subject", "A place where it happened"),
    T("motive", "Motive", "♦", "#fbbf24", "knowing", "A reason someone might act"),
    T(
      "contradiction",
      "Contradiction",
      "⨯",
      "#f87171",
      "knowing",
      "Two things that cannot both be",
    ),
  ],
  edges: [
    E("supported_by", ["hypothesis"], ["evidence"], "support", "What backs the account"),
    E("contradicts", ["evidence"], ["evidence"], "oppose", "The two do not agree"),
    E(
      "refutes",
      ["alibi", "evidence"],
      ["hypothesis", "suspect"],
      "oppose",
      "Rules the account out",
    ),
    E("competes_with", ["hypothesis"], ["hypothesis"], "correlate", "A rival account"),
    E("places_at", ["evidence"], ["suspect"], "causal", "Puts the suspect in the picture"),
    E("has_motive", ["suspect"], ["motive"], "structural", "A reason to act"),
    E("testifies", ["witness"], ["evidence"], "support", "Vouches for it"),
    E("found_at", ["evidence"], ["scene"], "structural", "Where it was found"),
    E(
      "undermines",
      ["contradiction"],
      ["evidence", "hypothesis"],
      "oppose",
      "Weakens what it touches",
    ),
  ],
};

/** All nine packs in the order the dialog lists them; Identity comes first. */
export const SCHEMA_PACKS: readonly SchemaPack[] = [
  IDENTITY_PACK,
  RESEARCHER,
  ACADEMIC,
  FOUNDER,
  STOCK,
  STUDENT,
  ECONOMY,
  MILITARY,
  DETECTIVE,
];
