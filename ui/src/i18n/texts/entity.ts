// Texts of the entity screens, English and Korean.
import type { Entry } from "../dict";

export const ENTITY_TEXTS: Record<string, Entry> = {};
