// Page model of the search palette (Command-K).
import type { Page } from "playwright-core";

export class PalettePage {
  constructor(readonly page: Page) {}

  readonly input = () => this.page.getByTestId("palette-input");
  readonly federated = () => this.page.getByTestId("palette-federated");
  readonly local = () => this.page.getByTestId("palette-local");

  async open(): Promise<void> {
    await this.page.keyboard.press("Control+k");
    await this.input().waitFor();
  }
}
