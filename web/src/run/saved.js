// Each program's session kept in sessionStorage, so that a reload brings it back: the screen,
// the input, the history and where each picture's step stands in the terminal.

const PREFIX = "lernprogramme.session.";
const DELAY_MS = 250;
const waiting = new Map();

/** The session of `name` kept from before, or null. */
export function loadSession(name) {
  try {
    const text = sessionStorage.getItem(PREFIX + name);
    const saved = text ? JSON.parse(text) : null;
    // Only what this page wrote: anything else starts the program afresh.
    const strings = ["typed", "settled", "transcript", "line"].every((key) => typeof saved?.[key] === "string");
    return strings && Number.isInteger(saved.shownBytes) && Array.isArray(saved.history) ? saved : null;
  } catch {
    return null;
  }
}

/** Keeps `session`'s state a moment later: a run of Enters writes it once. */
export function saveSession(session) {
  if (waiting.has(session)) return;
  waiting.set(
    session,
    setTimeout(() => saveNow(session), DELAY_MS),
  );
}

/** Keeps `session`'s state at once (the page is going away). */
export function saveNow(session) {
  clearTimeout(waiting.get(session));
  waiting.delete(session);
  if (session.state === "closed") return;
  try {
    sessionStorage.setItem(PREFIX + session.program.name, JSON.stringify(snapshotOf(session)));
  } catch {
    // Full or refused storage: the session lives on in the page, only a reload loses it.
  }
}

/** What is kept of `session` (a ProgramSession): what loadSession hands its restore. */
function snapshotOf(session) {
  const rowsOf = (picture) => (picture.rows ? { from: { row: picture.rows.from.row }, to: picture.rows.to } : null);
  return {
    typed: session.typed,
    settled: session.settled,
    complete: session.complete,
    transcript: session.transcript.join(""),
    shownBytes: session.shownBytes,
    line: session.editor.text,
    history: session.editor.history,
    status: session.statusText,
    marks: session.view.pictures.map(rowsOf),
  };
}

/** Forgets the session of `name`: the program starts afresh next time. */
export function forgetSession(name) {
  try {
    sessionStorage.removeItem(PREFIX + name);
  } catch {
    // Nothing kept, nothing to forget.
  }
}
