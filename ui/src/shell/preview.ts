// Preview mode: the interface opened in a plain browser (the Vite dev server) has no
// shell behind it. This small in-memory engine answers the frame's calls with a sample
// memory so screens can be developed and looked at.
import type { Args } from "./adapter";
import { createFakeShell, type FakeShell } from "./fake";

export function createPreviewShell(): FakeShell {
  let active = "jordan/me";
  const spaces = ["jordan/me", "founder/northwind", "researcher/sleep-study"];
  const node = (id: string, label: string, type: string, references: number) => ({
    id,
    label,
    type,
    references,
  });
  const graph = {
    nodes: [
      node("jordan_lee", "Jordan Lee", "person", 9),
      node("northwind_field_app", "Northwind field app", "project", 7),
      node("offline_sync", "Offline sync", "project", 4),
      node("sam_park", "Sam Park", "person", 5),
      node("alex_kim", "Alex Kim", "person", 3),
      node("sqlite", "SQLite", "tool", 3),
      node("ship_beta_in_march", "Ship beta in March", "goal", 2),
      node("use_crdts_for_sync", "Use CRDTs for sync", "decision", 4),
      node("is_battery_drain_acceptable", "Is battery drain acceptable?", "question", 2),
      node("field_teams_lose_signal", "Field teams lose signal", "insight", 2),
    ],
    edges: [],
    entity_fields: {},
    entity_thinks: {},
  };
  const endeavors = {
    endeavors: [
      {
        id: "northwind_field_app",
        label: "Northwind field app",
        type: "project",
        status: "active",
        parts: [
          { id: "ship_beta_in_march", label: "Ship beta in March", type: "goal" },
          { id: "use_crdts_for_sync", label: "Use CRDTs for sync", type: "decision" },
        ],
      },
      {
        id: "offline_sync",
        label: "Offline sync",
        type: "project",
        status: "active",
        parts: [{ id: "is_battery_drain_acceptable", label: "Is battery drain acceptable?" }],
      },
    ],
    unfiled: 3,
  };
  const methods: Record<string, (p: Args) => unknown> = {
    "space.list": () => spaces.map((id) => ({ space_id: id, name: id, is_active: id === active })),
    "config.get_active_space": () => active,
    "config.set_active_space": (p) => {
      active = String(p.space_id);
      return "ok";
    },
    "config.get_identity": () => ({ user_id: "jordan", user_name: "Jordan Lee" }),
    "space.bootstrap_identity": () => ({ space_id: "jordan/me", created: false }),
    "space.status": (p) => ({
      space_id: p.space_id ?? active,
      branch: "main",
      quality: 72.5,
      commit_count: 48,
      blockers: [],
      head_sha: "4f3c2a1b",
    }),
    "space.remote_status": () => ({ status: "no_remote" }),
    "graph.data": () => graph,
    "graph.reasoning_endeavors": () => endeavors,
    "crystallization.list": () => ({ items: [{ id: "p1" }, { id: "p2" }], count: 2 }),
  };
  return createFakeShell(methods, {}, false);
}
