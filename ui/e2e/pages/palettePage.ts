// Page model of the search palette (Command-K).
import type { Page } from "playwright-core";

export class PalettePage {
  constructor(readonly page: Page) {}

  readonly input = () => this.page.getByTestId("palette-input");
  readonly federated = () => this.page.getByTestId("palette-federated");
  readonly local = () => this.page.getByTestId("palette-local");
  readonly recent = () => this.page.getByTestId("palette-recent");
  readonly commands = () => this.page.getByTestId("palette-command");
  readonly command = (id: string) =>
    this.page.locator(`[data-testid=palette-command][data-id="${id}"]`);

  /** Each row's kind and id, in screen order. */
  async rows(): Promise<string[]> {
    return this.page
      .getByTestId("palette-list")
      .locator("[role=option]")
      .evaluateAll((els) =>
        els.map((e) => `${e.getAttribute("data-testid")}:${e.getAttribute("data-id")}`),
      );
  }

  async open(): Promise<void> {
    await this.page.keyboard.press("Control+k");
    await this.input().waitFor();
  }
}
