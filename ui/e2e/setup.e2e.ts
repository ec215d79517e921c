// First run, Profile and Schema against the real desktop shell and engine: the first-run
// flow on an empty data root, the self node and its fields, a new type and a schema pack.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { missingBinaries, shot } from "./harness";
import { SettingsPage } from "./pages/settingsPage";
import { SetupPage } from "./pages/setupPage";
import { commitCount, documents, engineOf, git, shellPerTest } from "./seed";

const missing = missingBinaries();

/** A folder with stand-in `claude` and `gemini` programs that answer every call with success. */
function fakeClis(): string {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "zephol-fake-cli-"));
  for (const name of ["claude", "gemini"]) {
    fs.writeFileSync(path.join(dir, name), "#!/bin/sh\nexit 0\n", { mode: 0o755 });
  }
  return dir;
}

describe.skipIf(missing !== null)("setup screens in the desktop shell", () => {
  const shell = shellPerTest();

  it("first run: language, connection dialog, setup form etching three records", async () => {
    const bin = fakeClis();
    shell.defer(() => fs.rmSync(bin, { recursive: true, force: true }));
    const { page, run, origin } = await shell.openApp({
      env: { PATH: `${bin}:${process.env.PATH ?? "/usr/bin:/bin"}` },
    });
    const setup = new SetupPage(page);

    await setup.language().waitFor();
    await shot(page, "first-run-language");
    await setup.chooseLanguage("English");

    await setup.toolsListed();
    const found = setup.connect().locator(".zp-tools").first();
    await expect
      .poll(() => found.locator(".zp-tools-head").textContent())
      .toBe("Found on this computer · 2");
    for (const id of ["claude-code", "gemini"]) {
      expect(await found.getByTestId(`tool-${id}`).innerText()).toContain(
        "Set up in your terminal",
      );
    }
    expect(await setup.connect().getByText("Welcome to your history").count()).toBe(1);
    await shot(page, "first-run-connect");

    await setup.connectTool("cursor");
    await setup.tool("cursor").getByText("Config written — please restart Cursor").waitFor();
    const config = JSON.parse(
      fs.readFileSync(path.join(run.root, "home", ".cursor", "mcp.json"), "utf8"),
    ) as { mcpServers: Record<string, { command: string; args: string[] }> };
    expect(config.mcpServers.zephol.args).toEqual(["serve"]);
    await shot(page, "first-run-connect-written");
    // Terminal tools show the exact command, naming the engine this app runs.
    for (const [id, start] of [
      ["claude-code", "claude mcp add zephol -- "],
      ["gemini", "gemini mcp add zephol "],
    ]) {
      const command = await setup.terminalCommand(id);
      expect(command.startsWith(start)).toBe(true);
      expect(command).toMatch(/zephol-sidecar'? serve$/);
    }
    // Disconnect takes the entry out of the file again; the row stays where it was.
    const order = await setup.toolOrder();
    await setup.disconnectTool("cursor");
    await setup.page.getByTestId("disconnected-cursor").waitFor();
    const after = JSON.parse(
      fs.readFileSync(path.join(run.root, "home", ".cursor", "mcp.json"), "utf8"),
    ) as { mcpServers: Record<string, unknown> };
    expect(after.mcpServers.zephol).toBeUndefined();
    expect(await setup.toolOrder()).toEqual(order);
    await setup.disconnectTool("claude-code");
    await setup.page.getByTestId("disconnected-claude-code").waitFor();
    // VS Code: the engine writes the entry into settings.json, and Disconnect finds it there.
    const vscode = path.join(run.root, "home", ".config", "Code", "User", "settings.json");
    await setup.connectTool("vscode");
    await expect.poll(() => fs.existsSync(vscode)).toBe(true);
    await setup.disconnectTool("vscode");
    await setup.page.getByTestId("disconnected-vscode").waitFor();
    const settings = JSON.parse(fs.readFileSync(vscode, "utf8")) as {
      mcp?: { servers?: Record<string, unknown> };
    };
    expect(settings.mcp?.servers?.zephol).toBeUndefined();
    await shot(page, "first-run-connect-disconnected");
    await setup.closeConnect();

    const space = await engineOf(run).getActiveSpace();
    const before = commitCount(run, space);
    await page.goto(`${origin}/inbox`);
    await page.getByTestId("inbox-setup-row").click();
    await setup.form().waitFor();
    await setup.fill({ role: "Founder" });
    expect(await setup.etchButton().innerText()).toBe("Fill in to begin");
    expect(await setup.etchButton().isDisabled()).toBe(true);
    await setup.fill({ name: "Jordan Lee", projects: "Atlas\n  ", people: "Ann" });
    expect(await setup.etchButton().innerText()).toBe("Etch 3");
    await shot(page, "first-run-setup");
    await setup.etchButton().click();
    await setup.form().waitFor({ state: "detached" });

    expect(commitCount(run, space)).toBe(before + 3);
    const docs = documents(run, space);
    expect(docs).toContain(">>self: true");
    expect(docs).toContain(">>role: Founder");
    expect(docs).toContain("[[Atlas]]");
    expect(docs).toContain("[[@Ann]]");
    // The person is linked to what they named, and the name typed is the author from now on.
    expect(docs).toContain("→(works_on) [[Atlas]]\n→(works_with) [[@Ann]]");
    expect(git(run, space, ["log", "-1", "--format=%an"]).trim()).toBe("Jordan Lee");
    expect((await engineOf(run).getIdentity()).user_name).toBe("Jordan Lee");
    await expect.poll(() => page.getByTestId("inbox-setup-row").count()).toBe(0);
  });

  it("profile: creates the self node, adds a property and toggles its mask", async () => {
    const { page, app, run, space, origin } = await shell.openSeeded([
      "[[Atlas]]\n>>type: project",
    ]);
    const settings = new SettingsPage(page);
    await settings.open(origin, "profile");
    await settings.createCard().waitFor();
    await shot(page, "settings-profile-create");

    await settings.createProfile("[[Jordan Lee]]");
    expect(documents(run, space)).toContain("[[@Jordan Lee]]\n>>type: person\n>>self: true");
    expect(await page.getByTestId("profile-name").innerText()).toBe("Jordan Lee");

    await settings.addProperty("role", "Founder");
    await settings.property("role").waitFor();
    expect(await settings.tier("role").getAttribute("data-tier")).toBe("open");
    await settings.tier("role").click();
    await expect.poll(() => settings.tier("role").getAttribute("data-tier")).toBe("masked");
    expect(documents(run, space)).toContain(">>_visibility_role: masked");
    await shot(page, "settings-profile");

    await settings.go("preferences");
    await page.getByTestId("search-standard").waitFor();
    await shot(page, "settings-preferences");
    await settings.go("account");
    await expect.poll(() => page.getByTestId("device-key").innerText()).not.toContain("…");
    await shot(page, "settings-account");

    await app.look("light", "ko");
    await shot(page, "settings-account-ko-light");
    await settings.go("profile");
    await settings.property("role").waitFor();
    await shot(page, "settings-profile-ko-light");
    await settings.go("preferences");
    await page.getByTestId("search-standard").waitFor();
    await shot(page, "settings-preferences-ko-light");

    // The connection dialog from Settings, and the setup form from the Inbox, in Korean.
    const setup = new SetupPage(page);
    await page.locator(".zp-settings-nav").getByRole("button", { name: "연결" }).click();
    await setup.toolsListed();
    await shot(page, "connect-ko-light");
    await setup.closeConnect();
    await page.goto(`${origin}/inbox`);
    await page.getByTestId("inbox-setup-row").click();
    await setup.form().waitFor();
    await shot(page, "setup-form-ko-light");
  });

  it("schema: creates a type, applies the Identity pack twice and writes nothing the second time", async () => {
    const { page, app, run, space, origin } = await shell.openSeeded([]);
    const settings = new SettingsPage(page);
    await settings.open(origin, "schema");
    await page.getByTestId("schema-empty").waitFor();

    await settings.createType("Side Project", "Side project", "★");
    await settings.typeRow("side_project").waitFor();
    expect(await settings.typeRow("side_project").innerText()).toContain("Custom");
    expect(documents(run, space)).toContain("[[_type_side_project]]\n>>label: Side project");
    await shot(page, "settings-schema");

    await page.getByTestId("schema-import-pack").click();
    await page.getByTestId("packs-advanced").click();
    await page.getByTestId("pack-detective").waitFor();
    await shot(page, "schema-packs-list");
    await page.getByTestId("pack-detective").click();
    await settings.packs().getByText("→(undermines)").scrollIntoViewIfNeeded();
    await shot(page, "schema-pack-detective");
    await page.getByRole("button", { name: "← Back" }).click();
    await page.getByTestId("pack-identity").click();
    await shot(page, "schema-pack-identity");
    const before = commitCount(run, space);
    await settings.applyOpenPack();
    // Person is built in: six types and seven edge labels.
    expect(commitCount(run, space)).toBe(before + 13);
    expect(documents(run, space)).toContain("[[_edge_located_in]]");

    await settings.openPack("identity");
    await expect.poll(() => settings.packs().getByText("Skipped (exists)").count()).toBe(7);
    await settings.applyOpenPack();
    expect(commitCount(run, space)).toBe(before + 13);

    await app.look("light", "ko");
    await settings.typeRow("role").click();
    await page.getByTestId("type-editor").waitFor();
    await shot(page, "settings-schema-ko-light");

    await page.goto(`${origin}/today`);
    await page.getByTestId("screen-today").waitFor();
    await page.keyboard.press("p");
    await page.getByTestId("new-project-dialog").waitFor();
    await shot(page, "new-project-ko-light");
  });
});
