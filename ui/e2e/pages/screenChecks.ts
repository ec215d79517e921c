// Checks any screen takes in the tour: nothing scrolls sideways, and on a Korean screen no
// interface text is left in English.
import type { Page } from "playwright-core";
import { englishWords } from "../../src/i18n/untranslated";

/** Elements wider than their box (the page, the view, pages and cards), as "tag.class". */
export async function sidewaysOverflow(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const out: string[] = [];
    const boxes = [
      document.scrollingElement,
      document.getElementById("zp-view"),
      ...Array.from(
        document.querySelectorAll(
          ".zp-page, .zp-entity-main, .zp-card, .zp-modal, .zp-map-controls-head",
        ),
      ),
    ];
    for (const el of boxes) {
      if (!el) continue;
      const style = getComputedStyle(el);
      if (style.overflowX === "hidden" || style.overflowX === "clip") continue;
      if (el.scrollWidth > el.clientWidth + 1)
        out.push(
          `${el.tagName.toLowerCase()}.${[...el.classList].join(".")} ${el.scrollWidth}>${el.clientWidth}`,
        );
    }
    return out;
  });
}

/** The visible texts of the page and its titles, labels and placeholders. */
export async function visibleTexts(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const out: string[] = [];
    const hidden = (start: Element | null): boolean => {
      for (let e = start; e; e = e.parentElement) {
        if (e.getAttribute("aria-hidden") === "true") return true;
        // translate="no": text that stays as it is in every language (a terminal command).
        if (e.getAttribute("translate") === "no") return true;
        const s = getComputedStyle(e);
        if (s.display === "none" || s.visibility === "hidden") return true;
        if (e.tagName === "SCRIPT" || e.tagName === "STYLE") return true;
      }
      return false;
    };
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const text = (n.textContent ?? "").trim();
      if (text && !hidden(n.parentElement)) out.push(text);
    }
    for (const el of Array.from(document.querySelectorAll("[title],[aria-label],[placeholder]"))) {
      if (hidden(el)) continue;
      for (const attr of ["title", "aria-label", "placeholder"]) {
        const v = el.getAttribute(attr)?.trim();
        if (v) out.push(v);
      }
    }
    return out;
  });
}

/** English words on a Korean screen outside the person's own data. */
export async function untranslated(page: Page, personData: readonly string[]): Promise<string[]> {
  return englishWords(await visibleTexts(page), personData);
}
