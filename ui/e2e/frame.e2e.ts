// The interface frame against the real desktop shell and engine.
import fs from "node:fs";
import path from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { enginePid, missingBinaries, screenshotDir, shellPath, shot } from "./harness";
import { shellPerTest } from "./seed";

const missing = missingBinaries();
if (missing) {
  console.warn(
    `[e2e] SKIPPED: ${missing} does not exist. Build the desktop shell and the engine ` +
      `first (make build), or point ZEPHOL_BUILD_DIR at a build (shell: ${shellPath}).`,
  );
}

describe.skipIf(missing !== null)("interface frame in the desktop shell", () => {
  beforeAll(() => {
    screenshotDir();
  });
  const shell = shellPerTest();
  const boot = () => shell.openApp();

  it("first start on an empty data root shows the splash, bootstraps the identity space and shows it", async () => {
    const { page, app, run } = await boot();
    expect(await app.seen()).toEqual(["splash", "app"]);
    // The identity space exists on disk and is the one in the header.
    expect(fs.existsSync(path.join(run.dataRoot, "repos", "e2e_me", ".git"))).toBe(true);
    await expect.poll(() => app.headerSpace().innerText()).toBe("e2e/Your mind");
    // The token left the address; the first route is Today.
    expect(await app.path()).toBe("/today");
    // The engine created the space, so the first-run language choice opens.
    await page.getByTestId("language-dialog").waitFor();
    await shot(page, "first-run-language");
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByTestId("connect-dialog").waitFor();
    await page.getByRole("button", { name: "Maybe later" }).click();
    await app
      .commitCount()
      .waitFor({ timeout: 20_000 })
      .catch(() => {});
    await shot(page, "today-dark");
  });

  it("shows the engine-down screen when the engine dies and comes back on Try again", async () => {
    const { page, app, run } = await boot();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByRole("button", { name: "Maybe later" }).click();
    await page.keyboard.press("g");
    await page.getByTestId("screen-map").waitFor();

    let pid: number | null = null;
    await expect.poll(() => (pid = enginePid(run.shell.pid!)), { timeout: 30_000 }).not.toBeNull();
    process.kill(pid!, "SIGKILL");
    await app.engineDown().waitFor({ timeout: 30_000 });
    await expect
      .poll(() => app.engineDown().innerText())
      .toContain("The memory engine didn't start");
    await shot(page, "engine-down");

    await page.getByRole("button", { name: "Try again" }).click();
    await app.waitForApp();
    await expect.poll(() => app.headerSpace().innerText()).toBe("e2e/Your mind");
    // Navigation state survives the engine restart.
    expect(await app.path()).toBe("/map");
    expect(enginePid(run.shell.pid!)).not.toBe(pid);
  });

  it("keeps theme and language across a reload", async () => {
    const { page, app } = await boot();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByRole("button", { name: "Maybe later" }).click();
    await page.getByTestId("user-menu").click();
    await page.getByRole("menuitem", { name: "Settings" }).click();
    await page.getByRole("button", { name: "Preferences" }).click();
    expect(await app.path()).toBe("/settings/preferences");
    await page.getByTestId("theme-light").click();
    await page.getByTestId("locale-ko").click();
    expect(await app.root("data-theme")).toBe("light");
    expect(await app.root("lang")).toBe("ko");

    await page.reload();
    await app.waitForApp();
    expect(await app.root("data-theme")).toBe("light");
    expect(await app.root("lang")).toBe("ko");
    expect(await app.root("data-locale")).toBe("ko");
    await page.getByRole("heading", { name: "환경설정" }).waitFor();
    expect(await app.path()).toBe("/settings/preferences");
    await shot(page, "settings-light-ko");

    await page.getByRole("button", { name: "앱으로 돌아가기" }).click();
    await page.getByTestId("screen-today").waitFor();
    await shot(page, "today-light-ko");
    await page.evaluate(() => localStorage.setItem("zephol.theme", "dark"));
    await page.reload();
    await app.waitForApp();
    await page.getByTestId("screen-today").waitFor();
    await shot(page, "today-dark-ko");
  });

  it("navigates with single keys, but not while typing in a field", async () => {
    const { page, app } = await boot();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByRole("button", { name: "Maybe later" }).click();

    await page.keyboard.press("g");
    await page.getByTestId("screen-map").waitFor();
    expect(await app.path()).toBe("/map");
    await page.keyboard.press("r");
    await page.getByTestId("screen-registry").waitFor();

    // A text field in the page: "g" types the letter and stays.
    await page.evaluate(() => {
      const input = document.createElement("input");
      input.id = "e2e-field";
      document.getElementById("zp-view")!.prepend(input);
    });
    await page.locator("#e2e-field").click();
    await page.keyboard.press("g");
    expect(await page.locator("#e2e-field").inputValue()).toBe("g");
    expect(await app.path()).toBe("/registry");

    // Control-K opens the space search from anywhere, even from the field.
    await page.keyboard.press("Control+k");
    await page.getByRole("dialog", { name: "Search" }).waitFor();
    await shot(page, "space-search");
    await page.keyboard.press("Escape");

    // Back and forward follow the interface's own history.
    await page.getByRole("button", { name: "Back" }).click();
    await page.getByTestId("screen-map").waitFor();
    await page.getByRole("button", { name: "Forward" }).click();
    await page.getByTestId("screen-registry").waitFor();
    await shot(page, "registry-dark");
  });
});
