// Capturing and moving thoughts against the real desktop shell and engine: what the
// dialog shows is what lands in the space's documents, and refused or failed captures
// write nothing and lose nothing.
import fs from "node:fs";
import { describe, expect, it } from "vitest";
import { thinkAdd } from "../src/edit/operations";
import { missingBinaries, shot } from "./harness";
import { CapturePage } from "./pages/capturePage";
import { EntityPage } from "./pages/entityPage";
import { ThoughtBoard, ThoughtPage } from "./pages/thoughtPage";
import { commitCount, documents, git, shellPerTest, spaceDir } from "./seed";

const missing = missingBinaries();

const SEED = [
  "[[Pricing V2]]\n>>type: project\n>>status: active",
  '@@todo on="Pricing V2" at=2025-03-01T10:00:00Z status=todo id=t_price\nWrite the tier table\n@@',
  '@@note on="Pricing V2" at=2025-03-02T10:00:00Z id=n_price\nTeams pay per seat\n@@',
];

describe.skipIf(missing !== null)("thoughts in the desktop shell", () => {
  const shell = shellPerTest();
  const boot = () => shell.openSeeded(SEED);

  it('"c" captures a thought on an entity, exactly as rendered, and it stays after a reload', async () => {
    const { page, run, space, origin } = await boot();
    const entity = new EntityPage(page);
    const capture = new CapturePage(page);
    await entity.open(origin, "pricing_v2");
    await capture.openWithKey();
    await capture.write("Call the printer");
    await capture.mention("Pric", "Pricing V2");
    await shot(page, "capture-dialog-dark");
    await capture.save();
    await capture.dialog().waitFor({ state: "hidden" });

    await expect
      .poll(() => documents(run, space), { timeout: 20_000 })
      .toContain("Call the printer");
    const doc = documents(run, space);
    const m = /@@note on="Pricing V2"(?: by=\S+)? at=(\S+) id=(pricing_v2\.t[0-9a-z]+)\n/.exec(doc);
    expect(m).not.toBeNull();
    const by = /@@note on="Pricing V2" by=(\S+) /.exec(doc)?.[1];
    const rendered = thinkAdd(
      { id: "pricing_v2", label: "Pricing V2", type: "project", sigil: "", references: 0 },
      { type: "note", text: "Call the printer\n@[[Pricing V2]]", at: m![1], id: m![2], author: by },
    );
    expect(rendered.ok).toBe(true);
    if (rendered.ok) expect(doc).toContain(rendered.record.body);

    await page.reload();
    await entity.title().waitFor();
    await expect.poll(() => entity.thoughts().innerText()).toContain("Call the printer");
  });

  it("moves a to-do across the board and continues a thought with its lineage both ways", async () => {
    const { page, run, space, origin } = await boot();
    const entity = new EntityPage(page);
    const board = new ThoughtBoard(page);
    await entity.open(origin, "pricing_v2");
    await board.show("board");
    await board.card("t_price").waitFor();
    await shot(page, "entity-board-dark");
    await board.setStatus("t_price", "Done");
    await board.lane("done").locator('[data-thought-id="t_price"]').waitFor();
    await expect.poll(() => git(run, space, ["log", "-1", "-p"])).toMatch(/status=done id=t_price/);
    expect(git(run, space, ["log", "-1", "-p"])).toContain("+Write the tier table");

    const thought = new ThoughtPage(page);
    const capture = new CapturePage(page);
    await thought.open(origin, "n_price");
    await thought.continueIt();
    await capture.dialog().waitFor();
    await capture.write("Seats for teams of five and more");
    await capture.save();
    await capture.dialog().waitFor({ state: "hidden" });
    await expect
      .poll(() => documents(run, space), { timeout: 20_000 })
      .toMatch(/then> pricing_v2\.t/);
    const newId = /then> (pricing_v2\.t[0-9a-z]+)/.exec(documents(run, space))![1];

    await thought.open(origin, newId);
    await expect.poll(() => thought.from().innerText()).toContain("Teams pay per seat");
    await shot(page, "thought-page-dark");
    await page.evaluate(() => {
      localStorage.setItem("zephol.theme", "light");
      localStorage.setItem("zephol.locale", "ko");
    });
    await page.reload();
    await thought.from().waitFor();
    await shot(page, "thought-page-light-ko");
    await page.evaluate(() => localStorage.setItem("zephol.theme", "dark"));
    await entity.open(origin, "pricing_v2");
    await board.show("board");
    await board.card("t_price").waitFor();
    await shot(page, "entity-board-dark-ko");
    await page.getByTestId("add-thought").click();
    await new CapturePage(page).dialog().waitFor();
    await shot(page, "capture-dialog-dark-ko");
    await page.keyboard.press("Escape");
    await page.evaluate(() => localStorage.setItem("zephol.locale", "en"));
    await thought.open(origin, "n_price");
    await expect.poll(() => thought.then().innerText()).toContain("Seats for teams");
  });

  it("an empty thought is refused, and a capture that fails keeps what was typed", async () => {
    const { page, run, space, origin } = await boot();
    const entity = new EntityPage(page);
    const capture = new CapturePage(page);
    await entity.open(origin, "pricing_v2");
    const before = commitCount(run, space);

    await page.getByTestId("add-thought").click();
    await capture.dialog().waitFor();
    // Nothing to save: the button is off and Control-Enter sends nothing.
    expect(await capture.saveButton().isDisabled()).toBe(true);
    await capture.title().fill("   ");
    await capture.save();
    expect(await capture.saveButton().isDisabled()).toBe(true);
    expect(await capture.dialog().isVisible()).toBe(true);
    expect(commitCount(run, space)).toBe(before);

    // The space's folder disappears under the engine: the commit fails.
    const dir = spaceDir(run, space);
    fs.renameSync(dir, `${dir}.away`);
    try {
      await capture.write("Keep this text");
      await capture.save();
      await capture.error().waitFor({ timeout: 20_000 });
      expect(await capture.title().inputValue()).toContain("Keep this text");
      await shot(page, "capture-failed-dark");
    } finally {
      fs.renameSync(`${dir}.away`, dir);
    }
    expect(commitCount(run, space)).toBe(before);
  });
});
