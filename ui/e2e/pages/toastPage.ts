// Page model of the corner notices: their words and their Undo.
import type { Page } from "playwright-core";

export class ToastPage {
  constructor(readonly page: Page) {}

  readonly toast = () => this.page.getByTestId("toast").last();

  async text(): Promise<string> {
    return (await this.toast().innerText()).trim();
  }

  async undo(): Promise<void> {
    await this.toast().getByTestId("toast-undo").click();
  }
}
