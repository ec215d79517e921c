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

const ENTITIES = 10_000;
const HOPS = 15;
const CAPTURES = 10;

let running: RunningApp | null = null;
afterAll(async () => {
  await running?.stop();
});

const median = (xs: number[]) =>
  [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x: number) => x.toFixed(0).padStart(7);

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
    (wanted) =>
      new Promise<{ commit: number; shown: number }>((resolve) => {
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
          const lines = document.querySelectorAll(
            '[data-testid="entity-history"] li',
          );
          if (
            commit &&
            [...lines].some((l) => l.textContent?.includes(wanted))
          ) {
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
    text,
  );
}

it.skipIf(missingBinaries() !== null)(
  "entity page and capture on 10,000 entities",
  async () => {
    running = await startApp("bench");
    const engine = engineOf(running);
    const space = await bootstrap(engine);
    const seedStart = performance.now();
    for (let i = 0; i < ENTITIES; i += 1000) {
      await engine.commit({
        space_id: space,
        subject: `Seed ${i / 1000 + 1}`,
        headers: { "ZCP-Type": "progress_update" },
        body: body(i, Math.min(ENTITIES, i + 1000)),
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
          `| capture: Save to page showing the commit (ms)  | ${ms(median(shown))} | ${ms(Math.max(...shown))} |`,
        ].join("\n"),
      );
    } finally {
      await browser.close();
    }
  },
);
