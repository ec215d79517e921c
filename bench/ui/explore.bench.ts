// The whole-space views on large spaces: Map first display (graph read, pre-run, first
// drawing), the time until its layout comes to rest, and frame times while dragging a node at 500 and 2,000 nodes; Registry
// first display and scrolling at 10,000 entities; the palette's answer across spaces.
import os from "node:os";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, it } from "vitest";
import { AppPage } from "../../ui/e2e/appPage";
import {
  launchBrowser,
  missingBinaries,
  newPage,
  startApp,
  type RunningApp,
} from "../../ui/e2e/harness";
import { bootstrap, engineOf } from "../../ui/e2e/seed";
import type { EngineClient } from "../../ui/src/engine/client";
import { median, ms } from "./stats";

const RUNS = 3;
let running: RunningApp | null = null;
afterAll(async () => {
  await running?.stop();
});

const loadavg = () =>
  os
    .loadavg()
    .map((x) => x.toFixed(2))
    .join(", ");

const TYPES = ["person", "tool", "project", "resource", "event"];
// The shell takes request bodies up to 64 KB.
const CHUNK = 250;

/** Entities 0…n−1 of a space, each linked to the next and to one further away. */
async function seedSpace(
  engine: EngineClient,
  space: string,
  n: number,
): Promise<void> {
  for (let from = 0; from < n; from += CHUNK) {
    const out: string[] = [];
    for (let i = from; i < Math.min(n, from + CHUNK); i++) {
      out.push(
        `[[Node ${i}]]\n>>type: ${TYPES[i % TYPES.length]}\n>>note: topic${i % 97}`,
      );
      if (i + 1 < n) out.push(`[[Node ${i}]] →(works_with) [[Node ${i + 1}]]`);
      out.push(`[[Node ${i}]] →(uses) [[Node ${(i * 7 + 3) % n}]]`);
    }
    await engine.commit({
      space_id: space,
      subject: `Seed ${from / CHUNK + 1}`,
      headers: { "ZCP-Type": "progress_update" },
      body: `${out.join("\n\n")}\n`,
    });
  }
}

/** Presses a key in the page and measures, inside it, until `ready()` holds. */
async function timeTo(page: Page, key: string, ready: string): Promise<number> {
  return page.evaluate(
    ([k, test]) =>
      new Promise<number>((resolve) => {
        const check = new Function(`return (${test})`) as () => boolean;
        const t0 = performance.now();
        const poll = () =>
          check()
            ? resolve(performance.now() - t0)
            : requestAnimationFrame(poll);
        window.dispatchEvent(new KeyboardEvent("keydown", { key: k }));
        requestAnimationFrame(poll);
      }),
    [key, ready] as const,
  );
}

/**
 * Presses a key and measures, inside the page, until each of `steps` holds in turn (all
 * from the same start) and the frame showing it is drawn: a step seen in an animation frame
 * is timed by a message sent from that frame, which runs once the frame's style, layout and
 * paint are done.
 */
async function timeSteps(
  page: Page,
  key: string,
  steps: string[],
): Promise<number[]> {
  return page.evaluate(
    ([k, tests]) =>
      new Promise<number[]>((resolve) => {
        const checks = tests.map(
          (t) => new Function(`return (${t})`) as () => boolean,
        );
        const out: number[] = [];
        let seen = 0;
        const t0 = performance.now();
        const afterFrame = () => {
          const ch = new MessageChannel();
          ch.port1.onmessage = () => {
            out.push(performance.now() - t0);
            if (out.length === checks.length) resolve(out);
          };
          ch.port2.postMessage(0);
        };
        const poll = () => {
          while (seen < checks.length && checks[seen]()) {
            seen++;
            afterFrame();
          }
          if (seen < checks.length) requestAnimationFrame(poll);
        };
        window.dispatchEvent(new KeyboardEvent("keydown", { key: k }));
        requestAnimationFrame(poll);
      }),
    [key, steps] as const,
  );
}

/** Counts animation frames while `action` runs: frames per second and the longest frame. */
async function frames(
  page: Page,
  action: () => Promise<void>,
): Promise<{ fps: number; worst: number }> {
  await page.evaluate(() => {
    const w = window as unknown as { __frames: number[]; __stop: boolean };
    w.__frames = [];
    w.__stop = false;
    const tick = (t: number) => {
      w.__frames.push(t);
      if (!w.__stop) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await action();
  const times = await page.evaluate(() => {
    const w = window as unknown as { __frames: number[]; __stop: boolean };
    w.__stop = true;
    return w.__frames;
  });
  let worst = 0;
  for (let i = 1; i < times.length; i++)
    worst = Math.max(worst, times[i] - times[i - 1]);
  const span = times[times.length - 1] - times[0];
  return { fps: ((times.length - 1) * 1000) / span, worst };
}

async function goHome(page: Page) {
  await page.evaluate(() =>
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "d" })),
  );
  await page.getByTestId("screen-today").waitFor();
}

async function useSpace(
  page: Page,
  app: AppPage,
  origin: string,
  engine: EngineClient,
  space: string,
) {
  await engine.setActiveSpace(space);
  await page.goto(`${origin}/today`);
  await app.waitForApp();
}

/** A fresh page on the same space: no kept answers, no layout held in memory. */
async function freshPage(page: Page, app: AppPage) {
  await page.goto(`${new URL(page.url()).origin}/today`);
  await app.waitForApp();
  await page.getByTestId("screen-today").waitFor();
}

const mapDrawn = (n: number) =>
  `!!document.querySelector('[data-testid=map-canvas][data-drawn="${n}"]')`;
const mapAtRest = `!document.querySelector("[data-testid=map-canvas][data-settling]")`;

async function mapRow(page: Page, app: AppPage, n: number): Promise<string> {
  // First display without a saved layout: graph read, pre-run, first drawing of every node
  // on screen; then the time until the layout comes to rest (a big graph settles in view
  // after it is shown).
  const firsts: number[] = [];
  const rests: number[] = [];
  for (let r = 0; r < RUNS; r++) {
    await page.evaluate(() => {
      for (const k of Object.keys(localStorage))
        if (k.startsWith("zephol.glayout")) localStorage.removeItem(k);
    });
    await freshPage(page, app);
    const [first, rest] = await timeSteps(page, "g", [mapDrawn(n), mapAtRest]);
    firsts.push(first);
    rests.push(rest);
  }
  // ZEPHOL_BENCH_SHOTS=<folder>: the Map as first shown and at rest, to look at.
  const shots = process.env.ZEPHOL_BENCH_SHOTS;
  if (shots) {
    await page.evaluate(() => {
      for (const k of Object.keys(localStorage))
        if (k.startsWith("zephol.glayout")) localStorage.removeItem(k);
    });
    await freshPage(page, app);
    await timeSteps(page, "g", [mapDrawn(n)]);
    await page.screenshot({ path: path.join(shots, `map-${n}-first.png`) });
    await page.waitForFunction(
      () => !document.querySelector("[data-testid=map-canvas][data-settling]"),
      undefined,
      { timeout: 60_000 },
    );
    await page.screenshot({ path: path.join(shots, `map-${n}-rest.png`) });
  }
  // Reopening in the same page: the kept graph and the layout held in memory, drawn on
  // screen.
  const reopens: number[] = [];
  for (let r = 0; r < RUNS; r++) {
    await goHome(page);
    reopens.push((await timeSteps(page, "g", [mapDrawn(n)]))[0]);
  }
  // At rest, with the node list (it follows the drawing) giving the positions.
  await page.waitForFunction(
    (count) =>
      !document.querySelector("[data-testid=map-canvas][data-settling]") &&
      document.querySelectorAll("[data-testid=map-node-list] button").length ===
        count,
    n,
    { timeout: 60_000 },
  );
  // Drag the first node in a circle for about a second.
  const p = await page.$eval("[data-testid=map-node-list] button", (el) => ({
    x: Number(el.getAttribute("data-x")),
    y: Number(el.getAttribute("data-y")),
  }));
  const box = (await page.getByTestId("map-canvas").boundingBox())!;
  const view =
    (await page.getByTestId("map-canvas").getAttribute("data-transform")) ??
    "0,0,1";
  const [tx, ty, k] = view.split(",").map(Number);
  const sx = box.x + tx + k * p.x;
  const sy = box.y + ty + k * p.y;
  const drag = await frames(page, async () => {
    await page.mouse.move(sx, sy);
    await page.mouse.down();
    for (let i = 0; i < 60; i++) {
      const a = (i / 60) * 2 * Math.PI;
      await page.mouse.move(sx + 80 * Math.cos(a), sy + 80 * Math.sin(a));
    }
    await page.mouse.up();
  });
  // A drag that missed the node pans the view instead: that would time the wrong thing.
  const after = await page
    .getByTestId("map-canvas")
    .getAttribute("data-transform");
  if (after !== view)
    throw new Error(
      `the drag at ${n} nodes missed its node and panned the view`,
    );
  return `| Map, ${String(n).padStart(5)} nodes | ${ms(median(firsts))} | ${ms(Math.max(...firsts))} | ${ms(median(reopens))} | ${drag.fps.toFixed(1).padStart(7)} | ${ms(drag.worst)} | ${ms(median(rests))} |`;
}

it.skipIf(missingBinaries() !== null)(
  "Map, Registry and palette on large spaces",
  async () => {
    running = await startApp("bench");
    const engine = engineOf(running);
    const home = await bootstrap(engine);
    const spaces: Array<[string, number]> = [
      ["bench/m500", 500],
      ["bench/m2000", 2000],
      ["bench/r10000", 10_000],
    ];
    const seedStart = performance.now();
    for (const [id, n] of spaces) {
      await engine.createSpace(id, id.split("/")[1]);
      await seedSpace(engine, id, n);
    }
    const seeded = (performance.now() - seedStart) / 1000;

    const browser = await launchBrowser();
    try {
      const { page } = await newPage(browser);
      const app = new AppPage(page);
      await app.open(running.url);
      await app.waitForApp();
      const origin = new URL(running.url).origin;
      const rows: string[] = [];

      for (const [id, n] of spaces.slice(0, 2)) {
        await useSpace(page, app, origin, engine, id);
        rows.push(await mapRow(page, app, n));
      }

      await useSpace(page, app, origin, engine, "bench/r10000");
      const regFirst: number[] = [];
      const regKept: number[] = [];
      const regReady = `!!document.querySelector("[data-testid=registry-item]")`;
      for (let r = 0; r < RUNS; r++) {
        await freshPage(page, app);
        regFirst.push(await timeTo(page, "r", regReady));
        await goHome(page);
        regKept.push(await timeTo(page, "r", regReady));
      }
      const scroll = await frames(page, async () => {
        await page.evaluate(
          () =>
            new Promise<void>((resolve) => {
              const el = document.querySelector<HTMLElement>(
                "[data-testid=registry-list]",
              )!;
              let i = 0;
              const step = () => {
                el.scrollTop += 600;
                if (++i < 120) requestAnimationFrame(step);
                else resolve();
              };
              requestAnimationFrame(step);
            }),
        );
      });
      rows.push(
        `| Registry, 10,000 entities | ${ms(median(regFirst))} | ${ms(Math.max(...regFirst))} | ${ms(median(regKept))} | ${scroll.fps.toFixed(1).padStart(7)} | ${ms(scroll.worst)} |`,
      );

      // Palette: from the second character to the hits of every space (includes the 260 ms pause).
      await useSpace(page, app, origin, engine, home);
      const answers: number[] = [];
      for (let r = 0; r < RUNS; r++) {
        await page.keyboard.press("Control+k");
        await page.getByTestId("palette-input").fill("N");
        answers.push(
          await page.evaluate(
            () =>
              new Promise<number>((resolve) => {
                const input = document.querySelector<HTMLInputElement>(
                  "[data-testid=palette-input]",
                )!;
                const t0 = performance.now();
                const setter = Object.getOwnPropertyDescriptor(
                  HTMLInputElement.prototype,
                  "value",
                )!.set!;
                setter.call(input, "No");
                input.dispatchEvent(new Event("input", { bubbles: true }));
                const poll = () =>
                  document.querySelector("[data-testid=palette-federated]")
                    ? resolve(performance.now() - t0)
                    : requestAnimationFrame(poll);
                requestAnimationFrame(poll);
              }),
          ),
        );
        await page.keyboard.press("Escape");
      }

      console.log(
        [
          "",
          `explore views (spaces seeded in ${seeded.toFixed(1)} s; ${RUNS} runs; load ${loadavg()})`,
          "| view                      | first ms | worst ms | reopen ms | frames/s | longest frame ms | at rest ms |",
          "|---------------------------|---------:|---------:|----------:|---------:|-----------------:|-----------:|",
          ...rows,
          `| palette: "No" across 4 spaces, answer (ms) | ${ms(median(answers))} | ${ms(Math.max(...answers))} |`,
          "first: a fresh page, nothing kept (Map: no saved layout, so the pre-run runs),",
          "until the frame drawing every node is on screen;",
          "at rest: from the same start until the Map's layout stops moving;",
          "reopen: the same page again (kept graph; Map: the layout held in memory, drawn on screen). Medians.",
          "Map frames/s: dragging a node; Registry frames/s: scrolling 600 px a frame.",
        ].join("\n"),
      );
    } finally {
      await browser.close();
    }
  },
);
