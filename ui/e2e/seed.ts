// Seeding and reading a space for end-to-end tests, through the same doors the page
// uses: engine methods over the shell's call_sidecar command, and the space's git
// repository on disk.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { createEngineClient, type EngineClient } from "../src/engine/client";
import { createHttpShell } from "../src/shell/adapter";
import type { Browser, Page } from "playwright-core";
import { AppPage } from "./appPage";
import { newPage, startApp, type RunningApp } from "./harness";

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

export interface SeededApp {
  page: Page;
  app: AppPage;
  run: RunningApp;
  engine: EngineClient;
  space: string;
  origin: string;
}

/**
 * Starts the shell on a fresh data root, seeds its identity space with `bodies` and opens
 * the interface on it. `beforeOpen` sees the page before the first navigation. When a
 * step fails the shell is stopped again, so nothing outlives the test.
 */
export async function openSeeded(
  browser: Browser,
  bodies: readonly string[],
  beforeOpen?: (page: Page) => void,
): Promise<SeededApp> {
  const run = await startApp("e2e");
  try {
    const engine = engineOf(run);
    const space = await bootstrap(engine);
    await seed(engine, space, bodies);
    const { page } = await newPage(browser);
    beforeOpen?.(page);
    const app = new AppPage(page);
    await app.open(run.url);
    await app.waitForApp();
    return { page, app, run, engine, space, origin: new URL(run.url).origin };
  } catch (e) {
    await run.stop();
    throw e;
  }
}
