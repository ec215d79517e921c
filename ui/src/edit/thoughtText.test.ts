import { describe, expect, it } from "vitest";
import type { GraphData, Thought } from "../engine/types";
import {
  captureHost,
  captureText,
  chipsToDisplay,
  continuesFrom,
  displayToChips,
  findThought,
  newThoughtId,
  thenTargets,
  thoughtDisplay,
  thoughtParts,
} from "./thoughtText";

describe("capture text", () => {
  it.each([
    [" Title ", " detail \n", "Title\ndetail"],
    ["Title", "  ", "Title"],
    ["", " only detail", "only detail"],
    ["", "", ""],
  ])("%j + %j", (title, detail, want) => {
    expect(captureText(title, detail)).toBe(want);
  });

  it("new ids are the host id, .t and the time in base 36", () => {
    expect(newThoughtId("pricing_v2", 36 ** 3 + 35)).toBe("pricing_v2.t100z");
  });
});

describe("chips", () => {
  it("shows chips as @label and writes inserted labels back", () => {
    const written = "ask @[[Ann Lee]] and @[[Bo]] about [[X]]";
    const shown = chipsToDisplay(written);
    expect(shown).toBe("ask @Ann Lee and @Bo about [[X]]");
    expect(displayToChips(shown, ["Bo", "Ann", "Ann Lee"])).toBe(written);
  });

  it("does not wrap a chip twice", () => {
    expect(displayToChips("@[[Bo]] @Bo", ["Bo"])).toBe("@[[Bo]] @[[Bo]]");
  });
});

describe("thought parts", () => {
  it("splits title and detail without then-lines and shows chips", () => {
    const body =
      "Call @[[Ann Lee]]\nthen> pricing.t1\nabout the quote\n  then>  pricing.t2  \nthen> two words";
    expect(thoughtDisplay(body)).toEqual({
      title: "Call @Ann Lee",
      detail: "about the quote\nthen> two words",
    });
    expect(thenTargets(body)).toEqual(["pricing.t1", "pricing.t2"]);
  });

  it("gives back what the person typed, without the neutralising marks", () => {
    expect(thoughtParts("Code\n``\u2060`\n\u2060@@")).toEqual({ title: "Code", detail: "```\n@@" });
  });
});

describe("capture host", () => {
  const isEntity = (id: string) => ["ann_lee", "pricing"].includes(id);
  it.each<[string, Parameters<typeof captureHost>[0], string | null]>([
    ["the given host", { host: "x", continuedHost: "y", detail: "@[[Pricing]]", isEntity }, "x"],
    ["the continued thought's host", { continuedHost: "y", detail: "@[[Pricing]]", isEntity }, "y"],
    [
      "the first chip that is an entity",
      { detail: "@[[Nobody]] then @[[Ann Lee]], @[[Pricing]]", isEntity },
      "ann_lee",
    ],
    ["none: cannot be saved", { detail: "plain [[Pricing]] @Pricing", isEntity }, null],
  ])("%s", (_name, opts, want) => {
    expect(captureHost(opts)).toBe(want);
  });
});

describe("finding thoughts", () => {
  const t = (id: string, then: string[] = []): Thought => ({
    id,
    type: "note",
    body: id,
    author: "",
    at: "",
    status: "",
    due: "",
    mentions: [],
    then,
  });
  const graph: GraphData = { entity_thinks: { a: [t("a.t1", ["b.t2"])], b: [t("b.t2"), t("")] } };

  it("finds a thought with its host, and the one it continues", () => {
    expect(findThought(graph, "b.t2")?.hostId).toBe("b");
    expect(continuesFrom(graph, "b.t2")?.thought.id).toBe("a.t1");
    expect(findThought(graph, "")).toBeNull();
    expect(continuesFrom(graph, "a.t1")).toBeNull();
  });
});
