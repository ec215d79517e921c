// The whole-space views against the real desktop shell and engine: the Map draws the
// seeded graph and keeps its layout across a reload, the Registry groups and searches,
// the Projects view commits status and filing, and Command-K reaches other spaces.
import { describe, expect, it } from "vitest";
import { AppPage } from "./appPage";
import { missingBinaries, shot } from "./harness";
import { MapPage } from "./pages/mapPage";
import { PalettePage } from "./pages/palettePage";
import { ProjectPage } from "./pages/projectPage";
import { RegistryPage } from "./pages/registryPage";
import { documents, seed, shellPerTest } from "./seed";

const missing = missingBinaries();

// ann, pricing, kit and bob are linked by association edges; "reasoned" has only a
// reasoning edge and "why" is a thinking-layer entity, so neither is drawn.
const SEED = [
  "[[Pricing V2]]\n>>type: project\n>>status: active\n>>note: tiers for teams",
  "[[@Ann]]\n>>role: lead\n>>principal: true",
  "[[@Bob]]\n>>role: designer",
  "[[Kit]]\n>>type: tool\n>>note: licence renews in March",
  "[[Reasoned]]\n>>type: event",
  "[[*Why teams]]\n>>rationale: seats",
  "[[@Ann]] →(works_on) [[Pricing V2]]",
  "[[@Ann]] →(works_on) [[Pricing V2]]",
  "[[@Ann]] →(works_on) [[Pricing V2]]",
  "[[@Ann]] →(works_on) [[Pricing V2]]",
  "[[@Bob]] →(works_on) [[Pricing V2]]",
  "[[Kit]] →(used_by) [[@Ann]]",
  "[[Reasoned]] →(derived_from) [[*Why teams]]",
  "[[@Ann]] →(decided) [[*Why teams]]",
  "[[Launch]]\n>>type: goal",
  // Bob's newest field write is dated past everything else the seed writes.
  "_2030-01-02 09:00:00 UTC_\n[[@Bob]]\n>>focus: pricing",
  '@@note on="Pricing V2" at=2025-01-01T10:00:00Z id=t_first\nFirst idea\nthen> t_second\n@@',
  '@@note on="Pricing V2" at=2025-01-02T10:00:00Z id=t_second\nSecond idea\n@@',
];

describe.skipIf(missing !== null)("explore views in the desktop shell", () => {
  const shell = shellPerTest();
  const boot = (bodies: readonly string[] = SEED) => shell.openSeeded(bodies);

  it("the Map draws the seeded nodes, keeps them in place across a reload, filters, and opens a node's page", async () => {
    const { page, origin, engine, space } = await boot();
    const map = new MapPage(page);
    await map.open(origin);
    await map.waitForNodes(4);
    expect(await map.nodeIds()).toEqual(["ann", "bob", "kit", "pricing_v2"]);
    await shot(page, "map-dark");

    // The layout is written at most every 400 ms; wait until it is stored, then reload.
    await page.waitForFunction(() =>
      Object.keys(localStorage).some((k) => k.startsWith("zephol.glayout.")),
    );
    const before = await map.positions();
    await page.reload();
    await map.waitForNodes(4);
    expect(await map.positions()).toEqual(before);

    // Search fades the others and counts the matches; the mention minimum hides nodes.
    await map.search().fill("an");
    await expect.poll(() => map.matches().innerText()).toBe("1 matches");
    expect(await map.fadedIds()).toEqual(["bob", "kit", "pricing_v2"]);
    await map.search().press("Escape");
    await expect.poll(() => map.fadedIds()).toEqual([]);
    // Ann and Pricing V2 are named more often than Bob and Kit: a minimum just above
    // Bob's and Kit's mentions leaves the two of them.
    const refs = Object.fromEntries(
      ((await engine.getGraphData(space)).nodes ?? []).map((n) => [n.id, n.references ?? 0]),
    );
    const min = Math.max(refs.bob, refs.kit) + 1;
    expect(min).toBeLessThanOrEqual(10);
    expect(Math.min(refs.ann, refs.pricing_v2)).toBeGreaterThanOrEqual(min);
    await map.setMinMentions(min);
    await map.waitForNodes(2);
    expect(await map.nodeIds()).toEqual(["ann", "pricing_v2"]);
    await expect
      .poll(() => page.getByTestId("map-min-caption").innerText())
      .toContain(`${min} · 2/4`);

    await map.clickNode("ann");
    await page.getByTestId("screen-entity").waitFor();
    expect(await new AppPage(page).path()).toBe("/entity?id=ann&from=map");
    await expect.poll(() => page.locator(".zp-crumbs").innerText()).toContain("Map");
  });

  it("the Registry puts principal entities in focus, groups by type and finds a field value", async () => {
    const { page, origin } = await boot();
    const reg = new RegistryPage(page);
    await reg.open(origin);
    const groups = await reg.groups();
    expect(groups.map((g) => g.title)).toEqual([
      "In focus · 1",
      "Person",
      "Project",
      "Event",
      "Tool",
    ]);
    expect(groups[0].ids).toEqual(["ann"]);
    expect(groups[1].ids).toEqual(["ann", "bob"]);
    await shot(page, "registry-dark");

    await reg.search().fill("march");
    await expect
      .poll(async () => (await reg.groups()).map((g) => g.title).join("|"))
      .toBe("Results · 1");
    expect((await reg.groups())[0].ids).toEqual(["kit"]);
    await reg.search().fill("");

    // Sorted by name or by recent activity the entities form one list; a type keeps one.
    const titles = async () => (await reg.groups()).map((g) => g.title).join("|");
    await reg.sortBy("name");
    await expect.poll(titles).toMatch(/^All · \d+$/);
    const byName = (await reg.groups())[0].ids;
    expect(byName.slice(0, 2)).toEqual(["ann", "bob"]);
    await reg.sortBy("recent");
    // Activity is an entity's newest field write or thought: Bob's dated write leads.
    await expect.poll(async () => (await reg.groups())[0].ids[0]).toBe("bob");
    expect([...(await reg.groups())[0].ids].sort()).toEqual([...byName].sort());
    await reg.onlyType("person");
    await expect.poll(titles).toBe("All · 2");
    // The choice lives in the address: a reload keeps it.
    await reg.open(origin, new URL(page.url()).search);
    await expect.poll(titles).toBe("All · 2");
    await reg.sortBy("type");
    await expect.poll(titles).toBe("In focus · 1|Person");
    await shot(page, "registry-one-type");
    await reg.onlyType("");

    // The same screen in the light theme and in Korean.
    await page.evaluate(() => {
      localStorage.setItem("zephol.theme", "light");
      localStorage.setItem("zephol.locale", "ko");
    });
    await reg.open(origin);
    await expect.poll(async () => (await reg.groups())[0]?.title).toBe("집중 · 1");
    await shot(page, "registry-light-ko");
  });

  it("the thinking layer shows a continuation as its thought's child", async () => {
    const { page, origin } = await boot();
    const map = new MapPage(page);
    await map.open(origin, "?layer=thinking");
    await map.thinkNodes().first().waitFor({ timeout: 60_000 });
    const parent = await page
      .locator("[data-testid=think-node][data-id=t_second]")
      .getAttribute("data-parent");
    expect(parent).toBe("t_first");
    await page.locator("[data-testid=think-node][data-id=t_first]").click();
    await page.getByTestId("think-card").waitFor();
    await shot(page, "map-thinking-dark");
  });

  it("a project's status and a goal filed under it land as commits", async () => {
    const { page, origin, run, space } = await boot();
    const projects = new ProjectPage(page);
    await projects.openList(origin);
    await shot(page, "projects-dark");
    await projects.open(origin, "pricing_v2");
    await projects.statusMenu().selectOption("paused");
    await expect.poll(() => documents(run, space)).toContain(">>status: paused");
    await expect.poll(() => projects.statusMenu().inputValue()).toBe("paused");
    // Its people, linked to it (the same link four times is one row).
    await expect.poll(() => projects.linkedIds("people")).toEqual(["ann", "bob"]);
    expect(await projects.people().innerText()).toContain("← works on");
    await projects.people().scrollIntoViewIfNeeded();
    await shot(page, "project-people-dark");

    await projects.open(origin, "launch");
    await projects.fileUnder().selectOption({ label: "◈ Pricing V2" });
    await expect.poll(() => documents(run, space)).toMatch(/goal-of.*Pricing V2/);
    expect(await projects.failure().count()).toBe(0);

    // The goal now belongs to the project: its panel holds the goal's own entity page.
    await projects.open(origin, "pricing_v2");
    await projects.goals().filter({ hasText: "Launch" }).click();
    const embedded = projects.partPanel().getByTestId("screen-entity");
    await expect.poll(() => embedded.locator(".zp-entity-title").innerText()).toBe("Launch");
    expect(await projects.title().innerText()).toBe("Pricing V2");
    // A goal has its own section: it is not listed again among the links.
    expect(await projects.links().count()).toBe(0);
    await shot(page, "project-part-dark");
  });

  it("Command-K with nothing typed lists the pages visited last, then the commands", async () => {
    const { page, origin } = await boot();
    const reg = new RegistryPage(page);
    await reg.open(origin);
    await page.locator("[data-testid=registry-item][data-id=bob]").first().click();
    await page.getByTestId("screen-entity").waitFor();
    await page.goBack();
    await page.locator("[data-testid=registry-item][data-id=kit]").first().click();
    await page.getByTestId("screen-entity").waitFor();

    const palette = new PalettePage(page);
    await palette.open();
    const rows = await palette.rows();
    // Newest first, each once, named as they are now; then the commands, then the spaces.
    expect(rows.filter((r) => r.startsWith("palette-recent"))).toEqual([
      "palette-recent:/entity?id=kit",
      "palette-recent:/entity?id=bob",
    ]);
    expect(await palette.recent().first().innerText()).toContain("Kit");
    const firstCommand = rows.findIndex((r) => r.startsWith("palette-command"));
    const firstSpace = rows.findIndex((r) => r.startsWith("palette-space"));
    expect(firstCommand).toBe(2);
    expect(firstSpace).toBeGreaterThan(firstCommand);
    await shot(page, "palette-empty-dark");

    // Typed words find commands by name; a command's dialog takes the palette's place.
    await palette.input().fill("shortcuts");
    await expect.poll(() => palette.rows()).toEqual(["palette-command:keys"]);
    await palette.input().press("Enter");
    await page.getByTestId("keys-dialog").waitFor();
    await page.keyboard.press("Escape");
    await palette.open();
    await palette.recent().first().click();
    await expect.poll(() => new AppPage(page).path()).toBe("/entity?id=kit");
  });

  it("Command-K finds an entity in another space and switches to it; one character stays local", async () => {
    const { page, engine } = await boot();
    await engine.createSpace("e2e/lab", "Lab");
    await seed(engine, "e2e/lab", ["[[Zebra Protocol]]\n>>type: project\n>>note: stripes"]);
    const palette = new PalettePage(page);
    await palette.open();
    await palette.input().fill("Zebra");
    await palette.federated().first().waitFor({ timeout: 30_000 });
    expect(await palette.federated().first().getAttribute("data-id")).toBe("zebra_protocol");
    await shot(page, "palette-dark");
    // One character: the answer for the longer text is not shown, nothing else is asked.
    await palette.input().fill("Z");
    expect(await palette.federated().count()).toBe(0);
    await palette.input().fill("Zebra");
    await palette.federated().first().waitFor();
    await palette.federated().first().click();
    await page.getByTestId("screen-entity").waitFor();
    await expect.poll(() => new AppPage(page).path()).toBe("/entity?id=zebra_protocol&from=search");
    // The space made active is the space itself, not its folder name.
    await expect.poll(() => engine.getActiveSpace()).toBe("e2e/lab");
  });
});
