// Page model of the Map ("/map"): the facts canvas, its node list (positions in graph
// coordinates), the controls panel and the thinking tree.
import type { Page } from "playwright-core";

export interface NodePosition {
  id: string;
  x: number;
  y: number;
}

export class MapPage {
  constructor(readonly page: Page) {}

  readonly canvas = () => this.page.getByTestId("map-canvas");
  readonly controls = () => this.page.getByTestId("map-controls");
  readonly search = () => this.page.getByTestId("map-search");
  readonly matches = () => this.page.getByTestId("map-matches");
  readonly thinkNodes = () => this.page.getByTestId("think-node");

  async open(origin: string, query = ""): Promise<void> {
    await this.page.goto(`${origin}/map${query}`);
  }

  async waitForNodes(count: number): Promise<void> {
    await this.page.waitForFunction(
      (n) => document.querySelectorAll("[data-testid=map-node-list] button").length === n,
      count,
      { timeout: 60_000 },
    );
  }

  /** Every drawn node with its position, sorted by id. */
  async positions(): Promise<NodePosition[]> {
    return this.page.$$eval("[data-testid=map-node-list] button", (els) =>
      els
        .map((el) => ({
          id: el.getAttribute("data-id") ?? "",
          x: Number(el.getAttribute("data-x")),
          y: Number(el.getAttribute("data-y")),
        }))
        .sort((a, b) => a.id.localeCompare(b.id)),
    );
  }

  async nodeIds(): Promise<string[]> {
    return (await this.positions()).map((p) => p.id);
  }

  /** The drawn nodes the search fades, sorted by id. */
  async fadedIds(): Promise<string[]> {
    return this.page.$$eval("[data-testid=map-node-list] button[data-faded]", (els) =>
      els.map((el) => el.getAttribute("data-id") ?? "").sort(),
    );
  }

  /** Clicks a node on the canvas where it is drawn. */
  async clickNode(id: string): Promise<void> {
    const p = (await this.positions()).find((n) => n.id === id);
    if (!p) throw new Error(`node ${id} is not drawn`);
    const tr = (await this.canvas().getAttribute("data-transform")) ?? "0,0,1";
    const [tx, ty, k] = tr.split(",").map(Number);
    await this.canvas().click({ position: { x: tx + k * p.x, y: ty + k * p.y } });
  }

  async expandControls(): Promise<void> {
    const toggle = this.page.getByTestId("map-controls-toggle");
    if ((await toggle.getAttribute("aria-expanded")) !== "true") await toggle.click();
  }

  async setMinMentions(n: number): Promise<void> {
    await this.expandControls();
    await this.page.getByTestId("map-min").fill(String(n));
  }
}
