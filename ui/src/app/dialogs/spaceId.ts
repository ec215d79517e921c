/** A new space's id: the user id, "/", and a slug of the name (none when the slug is empty). */
export function newSpaceId(userId: string | undefined, name: string): string | null {
  const slug = name
    .trim()
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
  if (!slug) return null;
  return `${userId?.trim() || "me"}/${slug}`;
}
