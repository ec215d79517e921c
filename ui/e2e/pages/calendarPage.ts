// Page model of the Calendar.
import type { Page } from "playwright-core";

export class CalendarPage {
  constructor(readonly page: Page) {}

  readonly screen = () => this.page.getByTestId("screen-calendar");
  readonly month = () => this.page.getByTestId("cal-month");

  day(date: string) {
    return this.page.locator(`[data-testid="cal-day"][data-date="${date}"]`);
  }

  async items(date: string): Promise<string[]> {
    return this.day(date).getByTestId("cal-item").allInnerTexts();
  }

  async more(date: string): Promise<string | null> {
    const more = this.day(date).getByTestId("cal-more");
    return (await more.count()) ? more.innerText() : null;
  }

  async next(): Promise<void> {
    await this.page.getByRole("button", { name: "Next month" }).click();
  }
}
