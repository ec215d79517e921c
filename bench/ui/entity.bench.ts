// The entity page on a 10,000-entity space: time to content when moving from one entity
// to the next (warm: the graph is already in the page), and the capture round trip from
// Save to the engine's commit and to the page showing it.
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
import { median, ms } from "./stats";

const ENTITIES = 10_000;
const HOPS = 15;
const CAPTURES = 10;
// The shell takes requests of at most 64 KB: the space is seeded in commits of 200.
const SEED_BATCH = 200;

let running: RunningApp | null = null;
afterAll(async () => {
  await running?.stop();
});

function body(from: number, to: number): string {
  const out: string[] = [];
  for (let i = from; i < to; i++) {
    const next = i + 1 < ENTITIES ? `\n>>next: [[Entity ${i + 1}]]` : "";
    out.push(
      `[[Entity ${i}]]\n>>type: ${i % 5 === 0 ? "project" : "person"}\n>>note: topic${i % 97}${next}`,
    );
    if (i + 1 < ENTITIES)
      out.push(`[[Entity ${i}]] →(leads_to) [[Entity ${i + 1}]]`);
  }
  return `${out.join("\n\n")}\n`;
}

/** Clicks the link to `target` and measures, inside the page, until its title and its history show. */
async function hop(
  page: Page,
  target: string,
): Promise<{ title: number; full: number }> {
  return page.evaluate(
    (label) =>
      new Promise<{ title: number; full: number }>((resolve) => {
        const t0 = performance.now();
        let title = 0;
        const check = () => {
          const h = document.querySelector('[data-testid="entity-title"]');
          if (!title && h?.textContent === label)
            title = performance.now() - t0;
          const hist = document.querySelector(
            '[data-testid="entity-history"] li',
          );
          if (title && hist) {
            observer.disconnect();
            resolve({ title, full: performance.now() - t0 });
          }
        };
        const observer = new MutationObserver(check);
        observer.observe(document.body, {
          childList: true,
          subtree: true,
          characterData: true,
        });
        const link = [
          ...document.querySelectorAll<HTMLButtonElement>(".zp-link-row"),
        ].find((b) => b.textContent?.includes(label));
        link!.click();
      }),
    target,
  );
}

async function capture(
  page: Page,
  text: string,
): Promise<{ commit: number; shown: number }> {
  await page.getByTestId("add-thought").click();
  await page.getByTestId("capture-title").fill(text);
  return page.evaluate(
    () =>
      new Promise<{ commit: number; shown: number }>((resolve) => {
        // The Thoughts section's count comes from the graph read again after the commit
        // (the list itself already shows the thought optimistically).
        const count = () =>
          Number(
            document.querySelector('[data-testid="entity-thoughts"] .zp-count')
              ?.textContent ?? 0,
          );
        const before = count();
        let commit = 0;
        const t0 = performance.now();
        window.addEventListener(
          "zephol:captured",
          () => (commit = performance.now() - t0),
          {
            once: true,
          },
        );
        const observer = new MutationObserver(() => {
          if (commit && count() > before) {
            observer.disconnect();
            resolve({ commit, shown: performance.now() - t0 });
          }
        });
        observer.observe(document.body, {
          childList: true,
          subtree: true,
          characterData: true,
        });
        document
          .querySelector<HTMLButtonElement>('[data-testid="capture-save"]')!
          .click();
      }),
  );
}

it.skipIf(missingBinaries() !== null)(
  "entity page and capture on 10,000 entities",
  async () => {
    running = await startApp("bench");
    const engine = engineOf(running);
    const space = await bootstrap(engine);
    const seedStart = performance.now();
    for (let i = 0; i < ENTITIES; i += SEED_BATCH) {
      await engine.commit({
        space_id: space,
        subject: `Seed ${i / SEED_BATCH + 1}`,
        headers: { "ZCP-Type": "progress_update" },
        body: body(i, Math.min(ENTITIES, i + SEED_BATCH)),
      });
    }
    const seeded = performance.now() - seedStart;

    const browser = await launchBrowser();
    try {
      const { page } = await newPage(browser);
      const app = new AppPage(page);
      await app.open(running.url);
      await app.waitForApp();
      const origin = new URL(running.url).origin;
      const coldStart = Date.now();
      await page.goto(`${origin}/entity?id=entity_5000`);
      await page.getByTestId("entity-title").waitFor({ timeout: 120_000 });
      const cold = Date.now() - coldStart;
      await page
        .locator('[data-testid="entity-history"] li')
        .first()
        .waitFor({ timeout: 120_000 });

      const titles: number[] = [];
      const fulls: number[] = [];
      for (let i = 1; i <= HOPS; i++) {
        // The link to follow is on the page before the clock starts.
        await page
          .locator(".zp-link-row", { hasText: `Entity ${5000 + i}` })
          .first()
          .waitFor({ timeout: 120_000 });
        const r = await hop(page, `Entity ${5000 + i}`);
        titles.push(r.title);
        fulls.push(r.full);
      }
      const commits: number[] = [];
      const shown: number[] = [];
      for (let i = 0; i < CAPTURES; i++) {
        const r = await capture(page, `Bench thought ${i}`);
        commits.push(r.commit);
        shown.push(r.shown);
      }
      console.log(
        [
          "",
          `entity page on ${ENTITIES.toLocaleString("en-US")} entities (seeded in ${(seeded / 1000).toFixed(1)} s)`,
          "| measure                                        |  median |     max |",
          "|------------------------------------------------|---------|---------|",
          `| first entity page, cold (ms, includes page load) | ${ms(cold)} |       — |`,
          `| entity page warm: title shown (ms)             | ${ms(median(titles))} | ${ms(Math.max(...titles))} |`,
          `| entity page warm: all five reads shown (ms)    | ${ms(median(fulls))} | ${ms(Math.max(...fulls))} |`,
          `| capture: Save to engine commit done (ms)       | ${ms(median(commits))} | ${ms(Math.max(...commits))} |`,
          `| capture: Save to page showing it from the graph (ms)  | ${ms(median(shown))} | ${ms(Math.max(...shown))} |`,
        ].join("\n"),
      );
    } finally {
      await browser.close();
    }
  },
);
