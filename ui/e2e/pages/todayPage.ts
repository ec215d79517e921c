// Page model of Today, located by test id and role.
import type { Page } from "playwright-core";

export class TodayPage {
  constructor(readonly page: Page) {}

  readonly screen = () => this.page.getByTestId("screen-today");
  readonly headline = () => this.page.getByTestId("today-headline");
  readonly brief = () => this.page.getByTestId("today-brief");
  readonly rows = () => this.page.getByTestId("today-row");
  readonly more = () => this.page.getByTestId("today-more");
  readonly recent = () => this.page.getByTestId("recent-row");
  readonly capture = () => this.page.getByTestId("quick-capture").first();

  async rowLabels(): Promise<string[]> {
    return this.rows().locator(".zp-today-label").allInnerTexts();
  }

  /** Types into the quick capture box, picks a type and the first suggested parent; returns its label. */
  async quickCapture(text: string, type: string): Promise<string> {
    const box = this.capture();
    await box.getByRole("radio", { name: new RegExp(`${type}$`, "i") }).click();
    await box.getByRole("textbox").fill(text);
    const chip = box.getByTestId("quick-capture-parents").getByRole("button").first();
    await chip.click();
    await box.getByRole("button", { pressed: true }).waitFor();
    const label = (await chip.innerText()).replace(/^✓ /, "").split(" · ").slice(1).join(" · ");
    await box.getByRole("button", { name: "Capture", exact: true }).click();
    return label;
  }
}
