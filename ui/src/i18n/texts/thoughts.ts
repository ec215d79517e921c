// Texts of the thoughts screens, English and Korean.
import type { Entry } from "../dict";

export const THOUGHTS_TEXTS: Record<string, Entry> = {};
