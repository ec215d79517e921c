/**
 * A type key as typed by the user, made safe for a "_type_" entity name: lower-cased, each
 * run of other characters one "_", no "_" at either end, at most 32 characters.
 */
export function typeKeyOf(typed: string): string {
  return typed
    .toLowerCase()
    .replace(/[^a-z0-9_]+/g, "_")
    .replace(/^_+|_+$/g, "")
    .slice(0, 32);
}
