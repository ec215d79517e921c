import { describe, expect, it } from "vitest";
import type { GraphData } from "../../engine/types";
import { profileFields, profileLinks, selfNode, toggledTier } from "./profileModel";

const graph: GraphData = {
  nodes: [
    { id: "ann", label: "Ann" },
    { id: "jordan", label: "Jordan" },
    { id: "me_too", label: "Me too" },
    { id: "atlas", label: "Atlas" },
  ],
  edges: [
    { source: "jordan", target: "atlas", label: "works_on", kind: "relation" },
    { source: "jordan", target: "ann", label: "derives", kind: "dag" },
    { source: "ann", target: "jordan", label: "knows" },
  ],
  entity_fields: {
    ann: { self: "false" },
    jordan: { self: " TRUE ", type: "person", role: "Founder", _visibility_role: "masked" },
    me_too: { self: "true" },
  },
  entity_field_visibility: { jordan: { role: "masked" } },
};

describe("profile model", () => {
  it("finds the first node marked self, whatever its case", () => {
    expect(selfNode(graph)?.id).toBe("jordan");
    expect(selfNode({ nodes: [{ id: "a", label: "A" }] })).toBeNull();
  });

  it("shows the visible fields with their tier", () => {
    expect(profileFields(graph, "jordan").map((r) => [r.name, r.tier])).toEqual([
      ["role", "masked"],
    ]);
  });

  it("lists outgoing links but dag edges", () => {
    expect(profileLinks(graph, "jordan").map((l) => [l.label, l.target])).toEqual([
      ["works_on", "Atlas"],
    ]);
  });

  it("toggles open and masked; a secret field stays", () => {
    expect(toggledTier("open")).toBe("masked");
    expect(toggledTier("masked")).toBe("open");
    expect(toggledTier("secret")).toBeNull();
  });
});
