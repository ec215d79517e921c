// Space sigils: a user's choice per space (stored), else a default by the first segment
// of the space id. Also the split of a space id into owner and name for display.
import { KEYS, readJson, writeJson } from "./storage";

export const SIGIL_EVENT = "zephol-sigils-changed";

export const SPACE_SIGILS = [..."ℒℳℛℱℋ∴∵∮∂∇◉◈◇◊◆○●§¶†‡★☆$&@%#⊙⊕⊗⊞⊠▲▼▴▾▶▷✦✧❖❋♦♢♥♡♣♠·"];

const DEFAULTS: Record<string, string> = {
  identity: "◉",
  researcher: "§",
  academic: "∴",
  founder: "◈",
  stock: "$",
  student: "◇",
  blank: "·",
};

export function defaultSigil(spaceId: string): string {
  const first = spaceId.split("/")[0];
  return Object.prototype.hasOwnProperty.call(DEFAULTS, first) ? DEFAULTS[first] : "·";
}

export function storedSigils(): Record<string, string> {
  const value = readJson<unknown>(KEYS.spaceSigils, {});
  return value && typeof value === "object" && !Array.isArray(value)
    ? (value as Record<string, string>)
    : {};
}

export function sigilOf(spaceId: string, stored = storedSigils()): string {
  const s = stored[spaceId];
  return typeof s === "string" && s !== "" ? s : defaultSigil(spaceId);
}

export function chooseSigil(spaceId: string, sigil: string): void {
  writeJson(KEYS.spaceSigils, { ...storedSigils(), [spaceId]: sigil });
  window.dispatchEvent(new CustomEvent(SIGIL_EVENT));
}

/** "ann/me" → owner "ann", name "me", shown as "Your mind". */
export function splitSpaceId(spaceId: string): { owner: string; name: string; isMind: boolean } {
  const slash = spaceId.indexOf("/");
  const owner = slash < 0 ? "" : spaceId.slice(0, slash);
  const name = slash < 0 ? spaceId : spaceId.slice(slash + 1);
  return { owner, name, isMind: name === "me" };
}
