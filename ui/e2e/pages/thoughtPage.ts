// Page model of the thought page ("/think?id=…") and of the thought board on entity pages.
import type { Page } from "playwright-core";

export class ThoughtPage {
  constructor(readonly page: Page) {}

  readonly screen = () => this.page.getByTestId("thought-page");
  readonly title = () => this.page.getByTestId("thought-title");
  readonly host = () => this.page.getByTestId("thought-host");
  readonly error = () => this.page.getByTestId("thought-error");
  readonly from = () => this.page.getByTestId("lineage-from");
  readonly then = () => this.page.getByTestId("lineage-then");

  async open(origin: string, id: string): Promise<void> {
    await this.page.goto(`${origin}/think?id=${encodeURIComponent(id)}`);
    await this.title().waitFor({ timeout: 60_000 });
  }

  async setStatus(status: string): Promise<void> {
    await this.page.getByTestId("thought-status").click();
    await this.page.getByRole("menuitemradio", { name: new RegExp(status, "i") }).click();
  }

  async edit(title: string, detail?: string): Promise<void> {
    await this.page.getByTestId("thought-edit").click();
    await this.page.getByTestId("thought-edit-title").fill(title);
    if (detail !== undefined) await this.page.getByTestId("thought-edit-detail").fill(detail);
    await this.page.getByTestId("thought-edit-save").click();
  }

  async continueIt(): Promise<void> {
    await this.page.getByTestId("thought-continue").click();
  }
}

/** The thought lists inside a page (entity page, daily screens). */
export class ThoughtBoard {
  constructor(readonly page: Page) {}

  readonly lane = (lane: "todo" | "progress" | "done") => this.page.getByTestId(`lane-${lane}`);
  readonly card = (id: string) =>
    this.page.locator(`[data-testid="thought-card"][data-thought-id="${id}"]`);

  async show(view: "list" | "board" | "byType" | "timeline" | "table"): Promise<void> {
    await this.page.getByTestId(`thought-view-${view}`).click();
  }

  /** Moves a to-do by dragging its card onto another lane. */
  async drag(id: string, lane: "todo" | "progress" | "done"): Promise<void> {
    await this.card(id).dragTo(this.lane(lane));
  }

  /** Moves a to-do through its status menu; `status` is the shown label ("Done", "To do"). */
  async setStatus(id: string, status: string): Promise<void> {
    await this.page.getByTestId(`status-${id}`).click();
    await this.page.getByRole("menuitemradio", { name: new RegExp(status, "i") }).click();
  }
}
