// Commit subjects this interface writes ("Think · note · Mina", "Rename A → B") are kept in
// English in the history; on screen they read in the interface's language. A subject
// written by anything else is shown as it is.
import type { Locale } from "../boot/boot";

type Rule = [RegExp, (m: RegExpExecArray, type: (key: string) => string) => string];

const KO_RULES: readonly Rule[] = [
  [/^Think · ([\w-]+) · (.+)$/s, (m, type) => `생각 · ${type(m[1])} · ${m[2]}`],
  [/^Update (.+) · (.+)$/s, (m) => `수정 · ${m[1]} · ${m[2]}`],
  [/^Remove (.+) · (.+)$/s, (m) => `속성 삭제 · ${m[1]} · ${m[2]}`],
  [/^Visibility (.+) · (.+) = (\w+)$/s, (m) => `공개 범위 · ${m[1]} · ${m[2]} = ${m[3]}`],
  [/^Link (.+) → (.+)$/s, (m) => `연결 · ${m[1]} → ${m[2]}`],
  [/^Rename (.+) → (.+)$/s, (m) => `이름 바꿈 · ${m[1]} → ${m[2]}`],
  [/^Merge (.+) → (.+)$/s, (m) => `병합 · ${m[1]} → ${m[2]}`],
  [/^Set (.+) type=([\w-]+)$/s, (m, type) => `유형 · ${m[1]} = ${type(m[2])}`],
  [/^Delete (.+)$/s, (m) => `삭제 · ${m[1]}`],
  [/^Schema · edge · (.+)$/s, (m) => `스키마 · 관계 · ${m[1]}`],
  [/^Schema · (.+)$/s, (m) => `스키마 · ${m[1]}`],
  [/^Profile · (.+)$/s, (m) => `프로필 · ${m[1]}`],
];

/** The subject in `locale`; `type` names a type key in that language. */
export function subjectText(
  subject: string,
  locale: Locale,
  type: (key: string) => string = (k) => k,
): string {
  if (locale !== "ko") return subject;
  for (const [re, say] of KO_RULES) {
    const m = re.exec(subject.trim());
    if (m) return say(m, type);
  }
  return subject;
}
