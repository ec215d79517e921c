// Packs, invites and sharing against the real desktop shell and engine: a local bare
// repository is the git remote, a small server on 127.0.0.1 stands in for the hosted
// workspace.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { dataRootEnv, missingBinaries, shellPath, shot, type RunningApp } from "./harness";
import { PacksDialog } from "./pages/packsDialog";
import { OpenedFilesDialog, ThisSpacePage } from "./pages/thisSpacePage";
import { git, shellPerTest } from "./seed";
import { TOKEN, startKeyring, startStandIn } from "./workspaceStandIn";

const missing = missingBinaries();

const SEED = [
  "[[Pricing V2]]\n>>type: project\n>>status: active",
  "[[@Ann]]\n>>role: lead",
  "[[Pricing V2]] →(owned_by) [[@Ann]]",
  "[[@Bob]]\n>>role: designer",
  "[[@Bob]]\n>>label: Robert",
];

function gitIn(cwd: string, args: readonly string[]): string {
  return execFileSync("git", args, {
    cwd,
    encoding: "utf8",
    env: { ...process.env, GIT_CONFIG_NOSYSTEM: "1", GIT_PAGER: "cat" },
  });
}

/** Starts the shell a second time with a file: it hands the file to the running one. */
async function openFileWithApp(run: RunningApp, file: string): Promise<void> {
  const child = spawn(shellPath, ["--no-window", file], {
    env: { ...dataRootEnv(run.root, run.userId), LANG: "C.UTF-8" },
    stdio: "ignore",
  });
  const code = await new Promise<number | null>((resolve) => child.once("exit", resolve));
  expect(code).toBe(0);
}

describe.skipIf(missing !== null)("packs, invites and sharing in the desktop shell", () => {
  const shell = shellPerTest();
  const boot = (env: Record<string, string> = {}) => shell.openSeeded(SEED, { env });

  it("connects a bare remote, syncs, reports a conflict, and an invite opened here is already joined", async () => {
    const { run, space, page, origin } = await boot();
    const bare = path.join(run.root, "remote.git");
    gitIn(run.root, ["init", "--bare", "-q", bare]);

    const page_ = new ThisSpacePage(page);
    await page_.open(origin);
    await shot(page, "space-no-remote-dark");
    await page_.connect(bare);
    expect(await page_.message().innerText()).toContain("Connected — first push done.");
    expect(await page_.remoteUrl().innerText()).toBe(bare);

    expect(await page_.syncNow()).toBe(
      "Synced — nothing new from the remote; your changes are on it.",
    );
    await expect.poll(() => page_.message().getAttribute("role")).toBe("status");

    const invite = path.join(run.root, "join-team.zepholinvite");
    await page_.saveInvite(invite);
    expect(await page_.message().innerText()).toContain("Invite saved");
    const written = JSON.parse(fs.readFileSync(invite, "utf8"));
    expect(written).toMatchObject({ format: "zephol-invite/1", space_id: space, git_url: bare });
    await shot(page, "space-remote-dark");

    // The file reaches the page through the shell's "soul-file" event.
    await openFileWithApp(run, invite);
    const opened = new OpenedFilesDialog(page);
    await opened.dialog().waitFor({ timeout: 30_000 });
    expect(await opened.name().innerText()).toBe("join-team");
    await expect.poll(() => opened.go().isEnabled()).toBe(true);
    await shot(page, "opened-invite-dark");
    await opened.go().click();
    await opened.already().waitFor({ timeout: 60_000 });
    expect(await opened.already().innerText()).toContain(`Already joined — ${space}`);
    await page.getByRole("button", { name: "Done" }).click();

    // A teammate adds to the same document as this side: both additions are kept.
    const file = git(run, space, ["ls-files"])
      .split("\n")
      .find((f) => f.endsWith(".md"))!;
    const mine = path.join(run.dataRoot, "repos", space.replace(/\//g, "_"), file);
    const mate = path.join(run.root, "mate");
    gitIn(run.root, ["clone", "-q", bare, mate]);
    fs.appendFileSync(path.join(mate, file), "\n## Theirs\n\n[[Theirs]]\n>>type: idea\n");
    gitIn(mate, ["commit", "-qam", "theirs"]);
    gitIn(mate, ["push", "-q", "origin", "HEAD"]);
    fs.appendFileSync(mine, "\n## Mine\n\n[[Mine]]\n>>type: idea\n");
    git(run, space, ["commit", "-qam", "mine"]);
    expect(await page_.syncNow()).toBe(
      "Synced — took in new work from the remote (commits: 1, files: 1); your changes are on it.",
    );
    expect(fs.readFileSync(mine, "utf8")).toContain("[[Theirs]]");
    expect(fs.readFileSync(mine, "utf8")).toContain("[[Mine]]");

    // Then both change the same existing line: a real conflict, and nothing changes here.
    gitIn(mate, ["pull", "-q", "origin", "HEAD"]);
    const firstLine = (text: string, line: string) => text.replace(/^[^\n]*/, line);
    fs.writeFileSync(
      path.join(mate, file),
      firstLine(fs.readFileSync(path.join(mate, file), "utf8"), "# Theirs"),
    );
    gitIn(mate, ["commit", "-qam", "theirs again"]);
    gitIn(mate, ["push", "-q", "origin", "HEAD"]);
    fs.writeFileSync(mine, firstLine(fs.readFileSync(mine, "utf8"), "# Mine"));
    git(run, space, ["commit", "-qam", "mine again"]);

    const text = await page_.syncNow();
    expect(text).not.toContain("Synced");
    expect(text).toContain("the same lines were changed");
    expect(text).toContain(file);
    expect(fs.readFileSync(mine, "utf8").startsWith("# Mine\n")).toBe(true);
    await expect.poll(() => page_.message().getAttribute("role")).toBe("alert");
    await shot(page, "space-conflict-dark");
  });

  it("exports a pack, peeks, lays it over the Map and opens it as a space", async () => {
    const { run, engine, page, app, origin } = await boot();
    const packs = new PacksDialog(page);
    await packs.open(origin, "/map");
    await shot(page, "packs-empty-dark");
    await packs.exportTo();
    expect(await packs.exported().innerText()).toMatch(
      /\d+ thoughts · \d+ connections · \d+(\.\d)? (B|KB|MB)/,
    );
    await packs.rows().first().waitFor();
    expect(await packs.rows().count()).toBe(1);

    const row = packs.rows().first();
    await row.getByTestId("pack-peek").click();
    await packs.peekList().waitFor();
    expect(await packs.peekList().innerText()).toContain("Pricing V2");
    // Peek names an entity as it is called now, not as it was made.
    expect(await packs.peekList().innerText()).toContain("Robert");
    expect(await packs.peekList().innerText()).not.toContain("Bob");
    await row.getByTestId("pack-overlay").click();
    await expect.poll(() => row.getByTestId("pack-overlay").innerText()).toBe("Overlaid");
    await shot(page, "packs-dark");

    // The Map draws the overlay once the dialog closes.
    await page.keyboard.press("Escape");
    await page.getByTestId("map-controls-toggle").click();
    await page.getByTestId("map-overlays").waitFor({ timeout: 30_000 });
    expect(await page.getByTestId("map-overlays").innerText()).toContain("me");
    await shot(page, "packs-overlay-map-dark");

    await app.look("light", "ko");
    await packs.open(origin);
    await packs.rows().first().getByTestId("pack-peek").click();
    await packs.peekList().waitFor();
    await shot(page, "packs-light-ko");
    await packs.closePeek();
    await packs.peekList().waitFor({ state: "detached" });
    await app.look("dark", "en");

    await packs.open(origin);
    await packs.rows().first().getByTestId("pack-open").click();
    await packs.dialog().waitFor({ state: "detached", timeout: 60_000 });
    await expect.poll(() => app.headerSpace().innerText()).toContain("soul-");

    // The same pack opened from the file manager: its seal names this device's key.
    const [pack] = (await engine.listPacks()).packs;
    await openFileWithApp(run, pack.path);
    const opened = new OpenedFilesDialog(page);
    await opened.seal().waitFor({ timeout: 30_000 });
    const me = await engine.identityWhoami();
    expect(await opened.seal().innerText()).toBe(`✓ sealed by ◈ ${me.fingerprint}`);
    await shot(page, "opened-pack-dark");
    await opened.go().click();
    await opened.dialog().waitFor({ state: "detached", timeout: 60_000 });
    await expect
      .poll(async () => (await engine.listSpaces()).filter((s) => s.space_id.startsWith("soul-")))
      .toHaveLength(2);
  });

  it("signs in to the hosted workspace, shares, signs out on no_auth, and deletes a space", async () => {
    const standIn = await startStandIn();
    shell.defer(() => standIn.close());
    const keyring = await startKeyring(fs.mkdtempSync(path.join(os.tmpdir(), "zephol-keyring-")));
    shell.defer(() => keyring.stop());
    const { engine, page, app, origin, space } = await boot({
      ZEPHOL_CLOUD_URL: standIn.url,
      ...keyring.env,
    });
    const page_ = new ThisSpacePage(page);
    await page_.open(origin);
    await page_.signInForm().waitFor();

    await page_.signIn("ana@acme.test", "wrong");
    await expect
      .poll(() => page_.cloud().getByTestId("cloud-signin-error").innerText())
      .toBe("Wrong email or password.");
    await page_.signIn("ana@acme.test", "correct horse");
    await expect
      .poll(() => page_.cloudMessage().innerText())
      .toBe("Signed in as ana@acme.test — you can share now.");
    // The page keeps the sign-in without its token (the shell's credential store has it).
    const stored = await page.evaluate(() => JSON.stringify(localStorage));
    expect(stored).toContain("ana@acme.test");
    expect(stored).not.toContain(TOKEN);
    expect(stored).not.toContain("correct horse");
    const whoami = await engine.identityWhoami();
    await expect
      .poll(() => standIn.received.find((r) => r.path === "/device/register")?.body.fingerprint)
      .toBe(whoami.fingerprint);

    // Two workspaces: choosing the second switches the sign-in's org.
    const choice = page.getByTestId("space-cloud-workspace");
    await choice.waitFor();
    await choice.selectOption("w2");
    await expect
      .poll(() => standIn.received.some((r) => r.path === "/workspace/switch"))
      .toBe(true);
    await page_.shareButton().click();
    await expect
      .poll(() => page_.cloudMessage().innerText(), { timeout: 60_000 })
      .toBe(`Shared — this space is now “me” in Beta Labs's console (Memory view).`);
    const upload = standIn.received.find((r) => r.path === "/pack/upload")!;
    expect(upload.body).toMatchObject({ token: TOKEN, name: "me" });
    expect(String(upload.body.content_b64).length).toBeGreaterThan(100);
    await page.getByTestId("header").getByTestId("shared-badge").waitFor();
    expect(await page_.shareButton().innerText()).toBe("Update share");
    await shot(page, "space-shared-dark");
    await app.look("light", "en");
    await page_.cloud().scrollIntoViewIfNeeded();
    await shot(page, "space-shared-light");
    await app.look("dark", "ko");
    await page_.cloud().scrollIntoViewIfNeeded();
    await shot(page, "space-shared-ko");
    await app.look("dark", "en");
    await page.goto(`${origin}/settings/account`);
    await page.getByTestId("cloud-signed-in").waitFor();
    await shot(page, "account-signed-in-dark");
    await page_.open(origin);

    // The token expired: the upload answers no_auth, the page signs out and says so.
    standIn.expireToken();
    await page_.shareButton().click();
    await expect
      .poll(() => page_.cloudMessage().innerText(), { timeout: 60_000 })
      .toBe("session expired — sign in again");
    await page_.signInForm().waitFor();
    expect(await page.evaluate(() => localStorage.getItem("zephol.cloud.auth"))).toBeNull();
    expect(await engine.cloudConfig()).toMatchObject({ configured: true, signed_in: false });

    // The Account page shows the same signed-out row with the workspace address.
    await page.goto(`${origin}/settings/account`);
    await page.getByTestId("cloud-account-row").waitFor();
    expect(await page.getByTestId("cloud-address").inputValue()).toBe(standIn.url);
    await shot(page, "account-cloud-dark");

    // Deleting a space needs its id typed exactly; its display name does not unlock it.
    await engine.createSpace("e2e/scratch", "scratch");
    await engine.setActiveSpace("e2e/scratch");
    await page_.open(origin);
    await expect.poll(() => page.getByTestId("space-active-id").innerText()).toBe("e2e/scratch");
    await page_.deleteSpace("scratch");
    expect(await page.getByTestId("space-delete-go").isEnabled()).toBe(false);
    await page.getByTestId("space-delete-input").fill("e2e/scratch");
    await shot(page, "space-delete-dark");
    await page.getByTestId("space-delete-go").click();
    await expect
      .poll(async () => (await engine.listSpaces()).map((s) => s.space_id))
      .not.toContain("e2e/scratch");
    await expect.poll(() => page.getByTestId("space-active-id").innerText()).toBe(space);
  });
});
