// Seeding and reading a space for end-to-end tests, through the same doors the page
// uses: engine methods over the shell's call_sidecar command, and the space's git
// repository on disk. Also the one way a test opens the interface on a seeded shell.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { createEngineClient, type EngineClient } from "../src/engine/client";
import { createHttpShell } from "../src/shell/adapter";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll } from "vitest";
import { AppPage } from "./appPage";
import { launchBrowser, newPage, startApp, type RunningApp } from "./harness";

/** An engine client over the running shell's loopback host, as the page has one. */
export function engineOf(run: RunningApp): EngineClient {
  const url = new URL(run.url);
  const token = url.searchParams.get("token") ?? "";
  return createEngineClient(createHttpShell(token, url.origin));
}

/** Creates the identity space (so the first-run dialogs do not open) and returns its id. */
export async function bootstrap(engine: EngineClient): Promise<string> {
  const r = await engine.bootstrapIdentity();
  return r.space_id;
}

/** Commits each ZMD body as its own commit, in order. */
export async function seed(
  engine: EngineClient,
  spaceId: string,
  bodies: readonly string[],
): Promise<void> {
  for (const [i, body] of bodies.entries()) {
    await engine.commit({
      space_id: spaceId,
      subject: `Seed ${i + 1}`,
      headers: { "ZCP-Type": "progress_update" },
      body: body.endsWith("\n") ? body : `${body}\n`,
    });
  }
}

/** The folder of a space under the data root ("e2e/me" lives in repos/e2e_me). */
export function spaceDir(run: RunningApp, spaceId: string): string {
  return path.join(run.dataRoot, "repos", spaceId.replace(/\//g, "_"));
}

export function git(run: RunningApp, spaceId: string, args: readonly string[]): string {
  return execFileSync("git", ["-C", spaceDir(run, spaceId), ...args], {
    encoding: "utf8",
    env: { ...process.env, GIT_CONFIG_NOSYSTEM: "1", GIT_PAGER: "cat" },
  });
}

export function commitCount(run: RunningApp, spaceId: string): number {
  return Number(git(run, spaceId, ["rev-list", "--count", "HEAD"]).trim());
}

/** The tracked ZMD documents of a space, concatenated in path order. */
export function documents(run: RunningApp, spaceId: string): string {
  const files = git(run, spaceId, ["ls-files", "*.md", "**/*.md"])
    .split("\n")
    .filter(Boolean)
    .sort();
  return files.map((f) => fs.readFileSync(path.join(spaceDir(run, spaceId), f), "utf8")).join("\n");
}

export interface OpenedApp {
  page: Page;
  context: BrowserContext;
  app: AppPage;
  run: RunningApp;
  engine: EngineClient;
  origin: string;
}

export interface SeededApp extends OpenedApp {
  space: string;
}

export interface OpenOptions {
  /** Added to the shell's environment (see startApp). */
  env?: Record<string, string>;
  /** Sees the page before its first navigation. */
  beforeOpen?: (page: Page) => void;
}

/**
 * What the identity space holds before the page opens: ZMD bodies, each committed in
 * order, or the test's own step (seeding in its own way, setting a key, waiting for the
 * engine to be ready).
 */
export type Seeding = readonly string[] | ((engine: EngineClient, space: string) => Promise<void>);

/**
 * Starts the shell on a fresh data root, runs `prepare` on it, then opens the interface and
 * waits until it shows. When a step fails the shell is stopped again, so nothing outlives
 * the test.
 */
async function openWith<T extends object>(
  browser: Browser,
  options: OpenOptions,
  prepare: (engine: EngineClient) => Promise<T>,
): Promise<OpenedApp & T> {
  const run = await startApp("e2e", options.env);
  try {
    const engine = engineOf(run);
    const prepared = await prepare(engine);
    const { context, page } = await newPage(browser);
    options.beforeOpen?.(page);
    const app = new AppPage(page);
    await app.open(run.url);
    await app.waitForApp();
    return { ...prepared, page, context, app, run, engine, origin: new URL(run.url).origin };
  } catch (e) {
    await run.stop();
    throw e;
  }
}

/**
 * Opens the interface on an empty data root: the page bootstraps the identity space itself
 * and the first-run dialogs open.
 */
export function openApp(browser: Browser, options: OpenOptions = {}): Promise<OpenedApp> {
  return openWith(browser, options, async () => ({}));
}

/** Opens the interface on an identity space that already holds `seeding`. */
export function openSeeded(
  browser: Browser,
  seeding: Seeding,
  options: OpenOptions = {},
): Promise<SeededApp> {
  return openWith(browser, options, async (engine) => {
    const space = await bootstrap(engine);
    if (typeof seeding === "function") await seeding(engine, space);
    else await seed(engine, space, seeding);
    return { space };
  });
}

/**
 * The hooks of a file whose tests each open their own shell: one browser for the file, and
 * after each test the shell it opened is stopped, then what it handed to `defer` is undone
 * in the order given.
 */
export function shellPerTest() {
  let browser: Browser | null = null;
  let running: RunningApp | null = null;
  const deferred: Array<() => unknown> = [];
  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
  });
  afterEach(async () => {
    await running?.stop();
    running = null;
    for (const undo of deferred.splice(0)) await undo();
  });
  const started = <T extends OpenedApp>(opened: T): T => {
    running = opened.run;
    return opened;
  };
  return {
    openApp: async (options?: OpenOptions) => started(await openApp(browser!, options)),
    openSeeded: async (seeding: Seeding, options?: OpenOptions) =>
      started(await openSeeded(browser!, seeding, options)),
    defer(undo: () => unknown): void {
      deferred.push(undo);
    },
  };
}
