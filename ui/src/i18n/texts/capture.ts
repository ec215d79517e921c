// Texts of the capture screens, English and Korean.
import type { Entry } from "../dict";

export const CAPTURE_TEXTS: Record<string, Entry> = {};
