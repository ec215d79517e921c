// Page model of the entity page ("/entity?id=…"), located by test id and role.
import type { Page } from "playwright-core";

export class EntityPage {
  constructor(readonly page: Page) {}

  readonly screen = () => this.page.getByTestId("screen-entity");
  readonly title = () => this.page.getByTestId("entity-title");
  readonly error = () => this.page.getByTestId("entity-error");
  readonly property = (name: string) => this.page.getByTestId(`property-${name}`);
  readonly links = () => this.page.getByTestId("entity-links");
  readonly history = () => this.page.getByTestId("entity-history");
  readonly thoughts = () => this.page.getByTestId("entity-thoughts");

  async open(origin: string, id: string): Promise<void> {
    await this.page.goto(`${origin}/entity?id=${encodeURIComponent(id)}`);
    await this.title().waitFor({ timeout: 60_000 });
  }

  async titleText(): Promise<string> {
    return this.title().innerText();
  }

  async addProperty(name: string, value: string, tier: "open" | "masked" | "secret" = "open") {
    await this.page.getByTestId("add-property").click();
    await this.page.getByTestId("property-name").fill(name);
    await this.page.getByTestId("property-value").fill(value);
    await this.page.getByTestId(`property-tier-${tier}`).click();
    await this.page.getByTestId("property-save").click();
  }

  /** Selects one property and edits its value through the selection bar. */
  async editProperty(name: string, value: string) {
    await this.property(name).locator("input[type=checkbox]").check();
    await this.page.getByTestId("selection-bar").getByRole("button", { name: "Edit" }).click();
    await this.page.getByTestId("property-value").fill(value);
    await this.page.getByTestId("property-save").click();
  }

  /** Selects the properties and deletes them through the selection bar. */
  async deleteProperties(names: readonly string[]) {
    for (const name of names) await this.property(name).locator("input[type=checkbox]").check();
    await this.page.getByTestId("selection-delete").click();
  }

  async dialogMessage(dialog: "property" | "link" | "merge"): Promise<string> {
    return this.page.getByTestId(`${dialog}-message`).innerText();
  }

  async rename(label: string) {
    await this.title().click();
    await this.page.getByTestId("entity-rename").fill(label);
    await this.page.getByTestId("entity-rename").press("Enter");
  }

  async addLink(label: string, targetSearch: string, targetId: string) {
    await this.page.getByTestId("add-link").click();
    await this.page.getByTestId("link-label").fill(label);
    await this.page.getByTestId("link-target").fill(targetSearch);
    await this.page.getByTestId(`link-match-${targetId}`).click();
    await this.page.getByTestId("link-save").click();
  }

  async mergeInto(search: string, canonicalId: string) {
    await this.page.getByTestId("entity-merge").click();
    await this.page.getByTestId("merge-search").fill(search);
    await this.page.getByTestId(`merge-option-${canonicalId}`).click();
    await this.page.getByTestId("merge-confirm").click();
  }

  async delete() {
    await this.page.getByTestId("entity-delete").click();
    await this.page.getByTestId("entity-delete-confirm").click();
  }

  async historyLines(): Promise<string[]> {
    return this.history().locator(".zp-entity-history-line").allInnerTexts();
  }
}
