// Texts of the explore screens, English and Korean.
import type { Entry } from "../dict";

export const EXPLORE_TEXTS: Record<string, Entry> = {};
