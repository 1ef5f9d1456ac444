// The session's controls beside the terminal: Stop, the replay link, the transcript, and the
// timeline's marks in the terminal (each step's lines, and back to the latest step).
import { linkOf, saveTranscript } from "./run/replay.js";

/**
 * Wires the controls to whichever session `current()` returns; `onStep(picture)` hears of each
 * step the timeline moves to. Returns `update(session)`.
 */
export function wireControls({ current, term, view, onStep }) {
  const stop = document.querySelector("#stop");
  const copy = document.querySelector("#copy-link");
  const field = document.querySelector("#session-link");
  const transcript = document.querySelector("#save-transcript");
  const latest = document.querySelector("#timeline-latest");

  stop.addEventListener("click", () => current()?.stop("Stopp-Knopf"));
  transcript.addEventListener("click", () => current() && saveTranscript(current()));
  copy.addEventListener("click", async () => {
    const session = current();
    if (!session) return;
    field.value = linkOf(location.href.split("#")[0], session);
    field.hidden = false;
    try {
      await navigator.clipboard.writeText(field.value);
      copy.textContent = "Link kopiert";
    } catch {
      // No clipboard for this page (a file:// page, a refused permission): the link is shown.
      field.select();
    }
  });

  /** Marks the lines of the step on show, or, at the latest step, the screen as it is. */
  function mark() {
    const picture = view.pictures[view.index];
    const last = view.index === view.pictures.length - 1;
    latest.disabled = last;
    onStep(picture);
    if (last || !picture?.rows) {
      term.clearSelection();
      if (last) term.scrollToBottom();
      return;
    }
    const { from, to } = picture.rows;
    term.selectLines(from.row, Math.max(from.row, to));
    term.scrollToLine(from.row);
  }
  // PictureView handles these first (it listens first); the index is the new one here.
  for (const id of ["#timeline-back", "#timeline-forward"]) document.querySelector(id).addEventListener("click", mark);
  document.querySelector("#timeline-slider").addEventListener("input", mark);
  latest.addEventListener("click", () => {
    view.show(view.pictures.length - 1);
    mark();
  });

  return function update(session) {
    stop.disabled = !session || session.over;
    copy.textContent = "Link kopieren";
    latest.disabled = view.index >= view.pictures.length - 1;
  };
}
