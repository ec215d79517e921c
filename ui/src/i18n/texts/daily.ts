// Texts of the daily screens, English and Korean.
import type { Entry } from "../dict";

export const DAILY_TEXTS: Record<string, Entry> = {
  // Today: headline (the English texts carry the plural rules; see todayModel.ts)
  "today.headline.motionMore": {
    en: "{v} in motion, {more} more to move.",
    ko: "{vn}개 진행 중, {mn}개 더 움직일 차례예요.",
  },
  "today.headline.motion": { en: "{v} in motion — keep going.", ko: "{vn}개 진행 중 — 계속 가요." },
  "today.headline.threads": {
    en: "{o} {threads} worth moving today.",
    ko: "오늘 움직일 만한 실마리 {on}개.",
  },
  "today.headline.clear": {
    en: "All clear — a good moment to start something.",
    ko: "모두 정리됐어요 — 새로 시작하기 좋은 때예요.",
  },
  "today.headline.blank": {
    en: "A blank page. Capture the first thought.",
    ko: "빈 페이지예요. 첫 생각을 담아 보세요.",
  },
};
