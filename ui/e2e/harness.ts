// End-to-end harness: starts the real desktop shell (without a window) with the real
// engine on a temporary data root, and drives the page in headless Chromium.
import { spawn, type ChildProcess } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const uiDir = path.resolve(here, "..");

export const buildDir = path.resolve(
  uiDir,
  process.env.ZEPHOL_BUILD_DIR ?? path.join("..", "build", "release"),
);
export const shellPath = path.join(buildDir, "shell", "desktop-shell");
export const sidecarPath =
  process.env.ZEPHOL_SIDECAR_PATH ?? path.join(buildDir, "engine", "zephol-sidecar");
export const chromiumPath = process.env.ZEPHOL_CHROMIUM ?? "/usr/bin/chromium";

export function missingBinaries(): string | null {
  for (const p of [shellPath, sidecarPath]) if (!fs.existsSync(p)) return p;
  return null;
}

let shotDir: string | null = null;

/** The folder screenshots go to, printed once per run. */
export function screenshotDir(): string {
  if (!shotDir) {
    shotDir =
      process.env.ZEPHOL_E2E_SHOTS ??
      path.join(uiDir, "e2e-artifacts", new Date().toISOString().replace(/[:.]/g, "-"));
    fs.mkdirSync(shotDir, { recursive: true });
    console.log(`[e2e] screenshots: ${shotDir}`);
  }
  return shotDir;
}

export async function shot(page: Page, name: string): Promise<void> {
  // A dialog that is still rising would be caught half transparent.
  await page.waitForFunction(() =>
    document
      .getAnimations()
      .every((a) => a.playState !== "running" || a.effect?.getTiming().iterations === Infinity),
  );
  await page.screenshot({ path: path.join(screenshotDir(), `${name}.png`) });
}

export interface RunningApp {
  url: string;
  shell: ChildProcess;
  root: string;
  dataRoot: string;
  userId: string;
  stderr: () => string;
  stop(): Promise<void>;
}

/**
 * What puts a process on the data root under `root` as `userId`: its home, the git identity
 * written there and no system git configuration. A second shell or `serve` started with it
 * sees the same spaces as the running one.
 */
export function dataRootEnv(root: string, userId = "e2e") {
  const home = path.join(root, "home");
  return {
    PATH: process.env.PATH ?? "/usr/bin:/bin",
    HOME: home,
    ZEPHOL_DIR: path.join(home, ".zephol"),
    ZEPHOL_USER_ID: userId,
    GIT_CONFIG_GLOBAL: path.join(root, "gitconfig"),
    GIT_CONFIG_NOSYSTEM: "1",
  };
}

/** Starts `desktop-shell --no-window` on a fresh data root and waits for its address. */
export async function startApp(
  userId = "e2e",
  extraEnv: Record<string, string> = {},
): Promise<RunningApp> {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "zephol-e2e-"));
  const base = dataRootEnv(root, userId);
  const dataRoot = base.ZEPHOL_DIR;
  fs.mkdirSync(base.HOME, { recursive: true });
  fs.writeFileSync(
    base.GIT_CONFIG_GLOBAL,
    "[user]\n\tname = E2E Tester\n\temail = e2e@example.invalid\n",
  );
  const env: NodeJS.ProcessEnv = {
    ...base,
    ZEPHOL_SIDECAR_PATH: sidecarPath,
    ZEPHOL_DEV: "1",
    LANG: "C.UTF-8",
    // No dense model: these tests are about the interface, so search stays lexical and
    // nothing is fetched (a test of semantic search passes ZEPHOL_SEMANTIC: "" instead).
    ZEPHOL_SEMANTIC: "off",
    // A freshly built interface folder, served instead of the shell's embedded copy.
    ...(process.env.ZEPHOL_UI_DIR ? { ZEPHOL_UI_DIR: process.env.ZEPHOL_UI_DIR } : {}),
    ...extraEnv,
  };
  const shell = spawn(shellPath, ["--no-window"], { env, stdio: ["ignore", "pipe", "pipe"] });
  let err = "";
  shell.stderr!.on("data", (d: Buffer) => (err += d.toString()));
  const url = await new Promise<string>((resolve, reject) => {
    let out = "";
    const timer = setTimeout(
      () => reject(new Error(`desktop-shell printed no address within 60 s\n${err}`)),
      60_000,
    );
    shell.stdout!.on("data", (d: Buffer) => {
      out += d.toString();
      const m = /^ZEPHOL_URL=(\S+)$/m.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    shell.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`desktop-shell exited with ${code}\n${err}`));
    });
  });
  return {
    url,
    shell,
    root,
    dataRoot,
    userId,
    stderr: () => err,
    async stop() {
      if (shell.exitCode === null && shell.signalCode === null) {
        const exited = new Promise((r) => shell.once("exit", r));
        shell.kill("SIGTERM");
        const timer = setTimeout(() => shell.kill("SIGKILL"), 10_000);
        await exited;
        clearTimeout(timer);
      }
      fs.rmSync(root, { recursive: true, force: true });
    },
  };
}

/** The engine process the shell started (its child running zephol-sidecar), if any. */
export function enginePid(shellPid: number): number | null {
  const taskDir = `/proc/${shellPid}/task`;
  let children: string[] = [];
  try {
    for (const tid of fs.readdirSync(taskDir)) {
      const text = fs.readFileSync(path.join(taskDir, tid, "children"), "utf8").trim();
      if (text) children = children.concat(text.split(/\s+/));
    }
  } catch {
    return null;
  }
  for (const pid of children) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
      if (cmd.includes("zephol-sidecar")) return Number(pid);
    } catch {
      // gone already
    }
  }
  return null;
}

export async function launchBrowser(): Promise<Browser> {
  // Playwright gives every launch a fresh temporary --user-data-dir.
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--disable-dev-shm-usage",
    ],
  });
}

export async function newPage(browser: Browser): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({
    viewport: { width: 1240, height: 820 },
    locale: "en-US",
    colorScheme: "dark",
  });
  const page = await context.newPage();
  // Record which start-up screens were shown, however briefly.
  await page.addInitScript(() => {
    const seen: string[] = [];
    (window as unknown as { __zpSeen: string[] }).__zpSeen = seen;
    new MutationObserver(() => {
      for (const id of ["splash", "engine-down", "app"]) {
        if (!seen.includes(id) && document.querySelector(`[data-testid="${id}"]`)) seen.push(id);
      }
    }).observe(document, { childList: true, subtree: true });
  });
  return { context, page };
}
