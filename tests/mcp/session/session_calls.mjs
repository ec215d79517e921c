// The fixed 100-call MCP session: writes, reads, recall, proposals and errors, in one order.
// `ranked: true` marks the calls whose answer lists search results in ranking order: the
// comparison checks those as sets of lines, so a change of ranking alone shows apart from
// a change of content. Every other answer is compared byte for byte (masked).

export const SEED = `[[Atlas]]
>>type: project
>>what: A search engine for personal notes

[[Beacon]]
>>type: project
>>what: A lighthouse dashboard for harbour pilots

[[*Use SQLite]]
>>why: fast local storage without a server
>>supports: [[Atlas]]
>>part-of: [[Atlas]]

[[*Pick Postgres]]
>>why: one shared server for the whole crew
>>contradicts: [[Use SQLite]]
>>part-of: [[Atlas]]

[[?Which index]]
>>raises: [[Use SQLite]]
>>part-of: [[Atlas]]

[[Tide tables parser]]
>>type: blocker
>>note: the harbour feed changes its columns without warning
>>part-of: [[Beacon]]

[[@Ann Lee]]
>>role: founder

[[@Bob Kim]]
>>role: engineer
>>works-on: [[Beacon]]
`;

export const SECOND_SEED = `[[Garden]]
>>type: project
>>what: Vegetable beds behind the workshop
`;

const S = { space_id: "team/notes" };

export const CALLS = [
  // Session tools.
  { tool: "whoami" },
  { tool: "spaces" },
  { tool: "checkout", args: { space: "ghost" } },
  { tool: "checkout", args: { space: "" } },
  { tool: "checkout", args: { space: "team_notes" } },
  { tool: "whoami" },
  { tool: "spaces" },
  { tool: "status" },
  { tool: "status", args: { space_id: "home_garden" } },
  { tool: "status", args: { space_id: "nope" } },
  // Reads with unambiguous fixtures (one entity matches).
  { tool: "find", args: { ...S, query: "lighthouse" }, ranked: true },
  { tool: "find", args: { ...S, query: "harbour feed columns", k: 1 }, ranked: true },
  { tool: "find", args: { ...S, query: "zzzqqq" } },
  { tool: "find", args: { ...S, query: "" }, ranked: true },
  { tool: "find", args: { ...S, query: "SQLite", k: "three" } },
  { tool: "find", args: { ...S, query: 42 } },
  { tool: "recall", args: { ...S, query: "what is open" } },
  { tool: "recall", args: { ...S, query: "any conflicts?" } },
  { tool: "recall", args: { ...S, query: "why lighthouse" } },
  { tool: "recall", args: { ...S, query: "" } },
  { tool: "recall", args: { ...S, query: "harbour pilots dashboard" }, ranked: true },
  { tool: "recall_facts", args: { ...S, entity: "Use SQLite" } },
  { tool: "recall_facts", args: { ...S, entity: "use_sqlite" } },
  { tool: "recall_facts", args: { ...S, entity: "Nobody Here" } },
  { tool: "recall_facts", args: S },
  { tool: "recall_why", args: { ...S, entity: "Use SQLite" } },
  { tool: "recall_why", args: { ...S, entity: "Which index", depth: 1 } },
  { tool: "recall_why", args: { ...S, entity: "Which index", depth: "deep" } },
  { tool: "recall_open", args: S },
  { tool: "recall_conflicts", args: S },
  { tool: "recall_conflicts", args: { ...S, entity: "Pick Postgres" } },
  { tool: "expand", args: { ...S, entity_id: "Atlas" } },
  { tool: "expand", args: { ...S, entity_id: "bob_kim" } },
  { tool: "expand", args: { ...S, entity_id: "ghost" } },
  { tool: "query", args: { ...S, type: "decision" } },
  { tool: "query", args: { ...S, type: ["decision", "question"], limit: 1 } },
  { tool: "query", args: { ...S, layer: "knowing", flags: ["contradicted"] } },
  { tool: "query", args: { ...S, role: "raises", target_type: "decision" } },
  { tool: "query", args: { ...S, in_endeavor: "Atlas" } },
  { tool: "query", args: { ...S, type: "project", limit: "many" } },
  { tool: "resolve", args: { ...S, name: "use sqlite" } },
  { tool: "resolve", args: { ...S, name: "Use SQLit" } },
  { tool: "resolve", args: { ...S, name: "Nothing like it" } },
  { tool: "resolve", args: S },
  // Writes and their gates.
  { tool: "commit", args: { ...S, entity: "" } },
  { tool: "commit", args: { ...S, entity: "Bad\nName" } },
  { tool: "commit", args: { ...S, entity: "Typed", type: 7 } },
  { tool: "commit", args: { ...S, entity: "Fields", fields: "not an object" } },
  { tool: "commit", args: { ...S, entity: "Parents", parents: [{ role: "closes" }, "x"] } },
  { tool: "commit", args: { ...S, entity: "Broken field", fields: { note: "two\nlines" } } },
  { tool: "commit", args: { ...S, entity: "Quokka zebra", type: "decision", body: "Xylophone quartz." } },
  { tool: "commit", args: { ...S, entity: "Moonshot", type: "project" } },
  { tool: "commit", args: { ...S, entity: "Moonshot", type: "project", name_confirmed: true } },
  { tool: "commit", args: { ...S, entity: "Use SQLit", type: "tool", body: "db" } },
  { tool: "commit", args: { ...S, entity: "Keep SQLite files small", type: "decision", body: "Vacuum weekly.", parents: [{ role: "derived-from", target: "Use SQLite" }] } },
  { tool: "commit", args: { ...S, entity: "Cache the index", type: "decision", endeavor: "Atlas", body: "Reuse it per head." } },
  { tool: "commit", args: { ...S, entity: "Pilot rota", type: "task", endeavor: "Beacon", fields: { owner: "Bob Kim" } } },
  { tool: "commit", args: { ...S, entity: "First principle", type: "insight", standalone: true, body: "Notes are local first." } },
  { tool: "commit", args: { ...S, entity: "Carol Park", type: "person", fields: { role: "designer" } } },
  { tool: "commit", args: { ...S, entity: "Carol Park", type: "person", fields: { team: "Beacon" } } },
  { tool: "commit", args: { ...S, entity: "Ann Lee", type: "person", body: "Runs the company." } },
  { tool: "commit", args: { ...S, entity: "Harbour", type: "place", fields: { city: "Busan" } } },
  { tool: "commit", args: { ...S, entity: "Nightly backup", type: "decision", confirm_new: true, standalone: true, body: "Copy the data folder every night." } },
  { tool: "commit", args: { ...S, entity: "Tide tables parser", fields: { status: "fixed" } } },
  { tool: "commit", args: { entity: "Pear tree", type: "tool", fields: { age: "3" } } },
  { tool: "commit", args: { ...S, entity: "한글 메모", type: "insight", standalone: true, body: "유니코드도 저장된다." } },
  { tool: "rename", args: { ...S, entity: "Carol Park", to: "" } },
  { tool: "rename", args: { ...S, entity: "Carol Park", to: "Carol\nPark" } },
  { tool: "rename", args: { ...S, entity: "Carol Park", to: "Carol Park-Lee" } },
  // Reads after the writes.
  { tool: "status" },
  { tool: "recall_facts", args: { ...S, entity: "Carol Park" } },
  { tool: "recall_facts", args: { ...S, entity: "Carol Park-Lee" } },
  { tool: "recall_why", args: { ...S, entity: "Keep SQLite files small" } },
  { tool: "recall_open", args: S },
  { tool: "expand", args: { ...S, entity_id: "Beacon" } },
  { tool: "expand", args: { ...S, entity_id: "Cache the index" } },
  { tool: "query", args: { ...S, in_endeavor: "Beacon" } },
  { tool: "query", args: { ...S, type: "person" } },
  { tool: "resolve", args: { ...S, name: "carol park-lee" } },
  { tool: "resolve", args: { ...S, name: "Skyline" } },
  { tool: "find", args: { ...S, query: "Vacuum weekly" }, ranked: true },
  { tool: "find", args: { ...S, query: "유니코드" }, ranked: true },
  { tool: "recall", args: { ...S, query: "blocked" } },
  // Other space, soul-less checkout and back.
  { tool: "checkout", args: { space: "home/garden" } },
  { tool: "status" },
  { tool: "recall_facts", args: { entity: "Garden" } },
  { tool: "commit", args: { entity: "Compost", type: "resource", fields: { bin: "left" } } },
  { tool: "expand", args: { entity_id: "Compost" } },
  { tool: "spaces" },
  { tool: "checkout", args: { space: "team/notes" } },
  // Sync without a remote, unknown tools and odd arguments.
  { tool: "sync", args: S },
  { tool: "sync", args: { ...S, mode: "push" } },
  { tool: "sync", args: { ...S, mode: "sideways" } },
  { tool: "forget", args: S },
  { tool: "find", args: { space_id: 5, query: "x" } },
  { tool: "whoami" },
  { tool: "recall_conflicts", args: { ...S, entity: ["Use SQLite"] } },
  { tool: "expand", args: { ...S, entity_id: null } },
  { tool: "recall", args: { ...S, query: "why lighthouse" } },
  // Its likely parents come from search ranking (and may attach it): last, so nothing follows.
  { tool: "commit", args: { ...S, entity: "Skyline", type: "goal", name_confirmed: true, body: "Ship the dashboard to two harbours." }, ranked: true },
];
