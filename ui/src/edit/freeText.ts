// Free text a person types (thought bodies, notes) is written into ZMD documents, where a few
// line shapes are structure, not text: a line that is only "@@" closes a think block and one
// starting "@@note" opens one; three backticks anywhere open a code fence that runs to the
// next three backticks in the whole document; a line starting "---" can start the meta
// section, which cuts everything after it out of the document body. Typed text must not end
// a block early or hide the blocks written after it.
//
// Such text gets a WORD JOINER (U+2060) in front of the marker (and between backticks). It is
// invisible and not white space, so the reader keeps it (trimming does not remove it) and the
// line no longer starts with the marker; people see the text as they wrote it. Inserting is
// idempotent, and restoreFreeText takes exactly these marks out again for editing.

const MARK = "\u2060";

const LINE_MARKER = /^([ \t]*)(?=@@|---|~~~)/gm;
const MARKED_LINE = /^([ \t]*)\u2060(?=@@|---|~~~)/gm;

export function neutraliseFreeText(text: string): string {
  return text
    .replace(LINE_MARKER, `$1${MARK}`)
    .replace(/`{3,}/g, (run) => (run.match(/`{1,2}/g) as string[]).join(MARK));
}

export function restoreFreeText(text: string): string {
  return text.replace(MARKED_LINE, "$1").replace(/(?<=`)\u2060(?=`)/g, "");
}
