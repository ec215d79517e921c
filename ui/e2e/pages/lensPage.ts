// Page model of the lens list, a lens and its editor.
import type { Page } from "playwright-core";

export class LensPage {
  constructor(readonly page: Page) {}

  readonly screen = () => this.page.getByTestId("screen-lens");
  readonly cards = () => this.page.getByTestId("lens-card");
  readonly name = () => this.page.getByTestId("lens-name");
  readonly summary = () => this.page.getByTestId("lens-summary");
  readonly rows = () => this.page.getByTestId("lens-row");
  readonly editor = () => this.page.getByTestId("lens-editor");

  /** Fills the open editor: name, layer, a type, only-open, and saves. */
  async fill(opts: { name: string; layer?: string; type?: string; open?: boolean }): Promise<void> {
    const ed = this.editor();
    await ed.getByRole("textbox").fill(opts.name);
    if (opts.layer) await ed.getByRole("radio", { name: opts.layer, exact: true }).click();
    if (opts.type) await ed.getByRole("radio", { name: opts.type, exact: true }).click();
    if (opts.open !== undefined) await ed.getByLabel("Only open").setChecked(opts.open);
    await ed.getByRole("button", { name: /^(Create|Save) lens$/ }).click();
  }
}
