// Texts of the daily screens, English and Korean.
import type { Entry } from "../dict";

export const DAILY_TEXTS: Record<string, Entry> = {};
