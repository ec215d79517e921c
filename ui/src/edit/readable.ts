// Names stored as keys ("job_title", "works-with", "worksWith") read as words on screen.

/** "job_title" → "job title", "worksWith" → "works with"; other text stays as written. */
export function readableKey(key: string): string {
  const s = key.trim();
  if (!s || /\s/.test(s)) return s;
  return s
    .replace(/([a-z0-9])([A-Z])/g, "$1 $2")
    .replace(/[_-]+/g, " ")
    .replace(/\s+/g, " ")
    .trim()
    .toLowerCase();
}
