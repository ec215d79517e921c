// Editing memory on the entity page, against the real desktop shell and engine: every
// gesture becomes a commit on the same entity, and refused input writes nothing.
import { describe, expect, it } from "vitest";
import { AppPage } from "./appPage";
import { missingBinaries, shot } from "./harness";
import { EntityPage } from "./pages/entityPage";
import { ToastPage } from "./pages/toastPage";
import { commitCount, documents, git, shellPerTest } from "./seed";

const missing = missingBinaries();

const SEED = [
  "[[Pricing V2]]\n>>type: project\n>>status: active\n>>now: drafting the tiers\n>>why: the old plan undercharges teams",
  "[[@Ann]]\n>>role: lead",
  "[[Old Pricing]]\n>>type: project\n>>status: archived",
  "[[Pricing V2]] →(owned_by) [[@Ann]]",
];

describe.skipIf(missing !== null)("entity page in the desktop shell", () => {
  const shell = shellPerTest();

  async function boot() {
    const seeded = await shell.openSeeded(SEED);
    return { ...seeded, entity: new EntityPage(seeded.page) };
  }

  it("a masked property, its edit, a rename and another property all land on the same entity", async () => {
    const { page, entity, run, space, origin } = await boot();
    await entity.open(origin, "pricing_v2");
    expect(await entity.titleText()).toBe("Pricing V2");
    await shot(page, "entity-dark");

    await entity.addProperty("api key", "abc123", "masked");
    await entity.property("api_key").waitFor();
    await entity.editProperty("api_key", "def456");
    await expect.poll(() => documents(run, space)).toContain(">>api_key: def456");
    await entity.rename("Pricing Three");
    await expect.poll(() => entity.titleText()).toBe("Pricing Three");
    await entity.addProperty("owner", "ann");
    await entity.property("owner").waitFor();

    // Every commit the page made names the entity by its canonical name.
    const log = git(run, space, ["log", "-p", "--format=@@commit %s", "-4"]);
    const commits = log.split("@@commit ").filter(Boolean);
    expect(commits).toHaveLength(4);
    for (const c of commits) expect(c).toContain("+[[Pricing V2]]");
    // A masked value is never in a commit without its tier.
    for (const c of commits) {
      if (/^\+>>api_key: /m.test(c)) expect(c).toMatch(/^\+>>_visibility_api_key: masked$/m);
    }
    expect(log).toContain("+>>label: Pricing Three");
    expect(log).toContain("+>>owner: ann");
    // The page still reads the same entity after the rename, with both properties.
    await page.reload();
    await entity.title().waitFor();
    expect(await entity.titleText()).toBe("Pricing Three");
    await entity.property("api_key").waitFor();
    expect(await entity.property("api_key").innerText()).not.toContain("def456");
    await shot(page, "entity-properties-dark");
    await page.evaluate(() => {
      localStorage.setItem("zephol.theme", "light");
      localStorage.setItem("zephol.locale", "ko");
    });
    await page.reload();
    await entity.property("owner").waitFor();
    await shot(page, "entity-light-ko");
    await page.evaluate(() => localStorage.setItem("zephol.locale", "en"));
    await page.reload();
    await entity.property("owner").waitFor();
    await shot(page, "entity-light");

    // Deleted fields come back with Undo, the masked one still masked.
    const toasts = new ToastPage(page);
    await entity.deleteProperties(["api_key", "owner"]);
    await entity.property("owner").waitFor({ state: "detached" });
    expect(await toasts.text()).toContain("Removed 2 fields from Pricing Three");
    await toasts.undo();
    await entity.property("owner").waitFor();
    await entity.property("api_key").waitFor();
    expect(await entity.property("api_key").innerText()).not.toContain("def456");
    const undo = git(run, space, ["log", "-p", "--format=@@commit %s", "-2"]);
    expect(undo).toContain("+>>owner: ann");
    expect(undo).toMatch(/^\+>>api_key: def456\n\+>>_visibility_api_key: masked\n/m);
  });

  it("a link, a merge into another entity and a delete: pages and history follow", async () => {
    const { page, entity, run, space, origin } = await boot();
    await entity.open(origin, "old_pricing");
    await entity.addLink("depends_on", "Ann", "ann");
    await expect.poll(() => entity.links().innerText()).toContain("Ann");
    expect(git(run, space, ["log", "-1", "-p"])).toContain(
      "+[[Old Pricing]] →(depends_on) [[@Ann]]",
    );

    await entity.mergeInto("Pricing", "pricing_v2");
    await expect.poll(() => new AppPage(page).path()).toBe("/entity?id=pricing_v2");
    await expect.poll(() => entity.titleText()).toBe("Pricing V2");
    expect(git(run, space, ["log", "-1", "-p"])).toContain("+>>alias: Old Pricing");
    await expect
      .poll(() => entity.historyLines())
      .toContainEqual(expect.stringContaining("Merge Old Pricing → Pricing V2"));

    // A delete leaves a notice with Undo; Undo writes the entity back and opens it.
    const toasts = new ToastPage(page);
    await entity.delete();
    await page.getByTestId("screen-registry").waitFor();
    expect(git(run, space, ["log", "-1", "-p"])).toContain("+>>deleted: true");
    expect(await toasts.text()).toContain("Deleted Pricing V2");
    await shot(page, "entity-deleted-undo");
    await toasts.undo();
    await expect.poll(() => new AppPage(page).path()).toBe("/entity?id=pricing_v2");
    await expect.poll(() => entity.titleText()).toBe("Pricing V2");
    expect(git(run, space, ["log", "-1", "-p"])).toContain("+>>deleted: false");

    await entity.delete();
    await page.getByTestId("screen-registry").waitFor();
    await page.goto(`${origin}/entity?id=pricing_v2`);
    await page.getByTestId("entity-unknown").waitFor();
  });

  it("refuses a name with [[ and a field name with a colon without writing anything", async () => {
    const { page, entity, run, space, origin } = await boot();
    await entity.open(origin, "pricing_v2");
    const before = commitCount(run, space);

    await entity.rename("Bad [[name");
    await expect
      .poll(() => entity.error().innerText())
      .toBe("Name can't contain ZMD characters like [[ ]] >> →");
    await page.getByTestId("entity-rename").press("Escape");

    await entity.addProperty("a:b", "x");
    await expect
      .poll(() => entity.dialogMessage("property"))
      .toBe("Field name can't contain : or line breaks");
    await shot(page, "entity-property-refused-dark");
    await page.keyboard.press("Escape");
    expect(commitCount(run, space)).toBe(before);
  });
});
