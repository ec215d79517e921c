// Page model of the Inbox.
import type { Page } from "playwright-core";

export class InboxPage {
  constructor(readonly page: Page) {}

  readonly screen = () => this.page.getByTestId("screen-inbox");
  readonly rows = () => this.page.getByTestId("inbox-row");
  readonly detail = () => this.page.getByTestId("proposal-detail");
  readonly empty = () => this.page.getByTestId("inbox-empty");
  readonly error = () => this.page.getByTestId("proposal-error");

  row(title: string) {
    return this.rows().filter({ hasText: title });
  }

  async select(title: string): Promise<void> {
    await this.row(title).click();
    await this.detail().getByRole("heading", { name: title }).waitFor();
  }

  async choose(label: string): Promise<void> {
    await this.detail().getByLabel(label).check();
  }

  /**
   * Picks the first parent offered; returns its label. "Keep standalone" is there at once,
   * the engine's suggestions arrive after the detail opens: wait for one of them.
   */
  async firstParent(): Promise<string> {
    const option = this.detail()
      .locator("label.zp-radio")
      .filter({ hasNotText: /^Keep standalone/ })
      .first();
    await option.waitFor({ timeout: 20_000 });
    await option.getByRole("radio").check();
    return (await option.innerText()).trim();
  }

  async role(role: string): Promise<void> {
    await this.detail().getByRole("combobox", { name: "attach as" }).selectOption(role);
  }

  async confirm(): Promise<void> {
    await this.detail().getByTestId("proposal-confirm").click();
  }

  async reject(): Promise<void> {
    await this.detail().getByTestId("proposal-reject").click();
  }
}
